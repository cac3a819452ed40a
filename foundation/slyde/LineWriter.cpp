/*
 * Sends lines of text to a JUCE stream, a string array, a text editor or a standard stream, each
 * with its own line end. A null target drops the line.
 */
#include "foundation/slyde/LineWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace slyde
{
void OutputStreamLineWriter::writeLine(const juce::String& text)
{
    if (stream != nullptr)
        stream->writeText(text + "\n", false, false, "\r\n");
}

void StringArrayLineWriter::writeLine(const juce::String& text)
{
    if (array != nullptr)
        array->add(text);
}

void TextEditorLineWriter::writeLine(const juce::String& text)
{
    if (editor == nullptr)
        return;
    // Insertion happens at the caret and replaces a selection; moving to the end first drops the
    // selection, so existing text stays intact.
    editor->moveCaretToEnd();
    editor->insertTextAtCaret(text);
    editor->insertTextAtCaret("\n");
}

void OStreamLineWriter::writeLine(const juce::String& text)
{
    if (stream == nullptr)
        return;
    // The length is in bytes, not characters, and leaves out the terminating null.
    stream->write(text.toRawUTF8(), static_cast<std::streamsize>(text.getNumBytesAsUTF8()));
    stream->put(stream->widen('\n'));
    stream->flush();
}

StandardOutputLineWriter::StandardOutputLineWriter() : OStreamLineWriter(&std::cout) {}
} // namespace slyde
