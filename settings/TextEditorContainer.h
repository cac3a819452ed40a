#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
/** A component that edits through a text editor, which others may style or inspect. */
class TextEditorContainer
{
public:
    virtual ~TextEditorContainer() = default;

    /** The text editor the component edits with. */
    virtual juce::TextEditor* getTextEditor() = 0;

private:
    JUCE_LEAK_DETECTOR(TextEditorContainer)
};
} // namespace settings
