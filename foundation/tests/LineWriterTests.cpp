/*
 * Checks what line writers leave in their target: a file, a JUCE or standard stream, a string
 * array or a text editor. A writer is given a target and fed lines, and the result is compared
 * whole, so line endings and encoding count as much as the text. The pretty printer sits in front
 * of another writer and adds an indent that depends on its current level.
 */
#include "foundation/slyde/FileLineWriter.h"
#include "foundation/slyde/LineWriter.h"
#include "foundation/slyde/PrettyLinePrinter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    // The block's size is passed so that a zero byte would not end the string early.
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

const juce::String euro = juce::String::fromUTF8("\xe2\x82\xac");
} // namespace

TEST(FileLineWriter, AppendsLinesEndingInCarriageReturnLineFeed)
{
    juce::TemporaryFile temporary(".txt");
    const auto& file = temporary.getFile();
    ASSERT_TRUE(file.replaceWithData("x\n", 2));

    {
        // The block ends the writer's life before the file is read back, so the check does not
        // depend on when it flushes.
        slyde::FileLineWriter writer(file);
        EXPECT_TRUE(writer.openedOk());
        writer.writeLine("a");
        writer.writeLine("b");
    }
    EXPECT_EQ(bytesOf(file), "x\na\r\nb\r\n");

    // A second writer appends after the first; lone line feeds inside a line become CR LF, CR LF stays,
    // and the text goes out as UTF-8.
    {
        slyde::FileLineWriter writer(file);
        writer.writeLine("p\nq");
        writer.writeLine("r\r\ns" + euro);
    }
    EXPECT_EQ(bytesOf(file), "x\na\r\nb\r\np\r\nq\r\nr\r\ns\xe2\x82\xac\r\n");
}

TEST(FileLineWriter, UnopenableFileDropsLines)
{
    juce::TemporaryFile temporary;
    // The parent folder does not exist, so the file cannot be opened for writing.
    const auto file = temporary.getFile().getChildFile("missing-folder").getChildFile("x.txt");
    slyde::FileLineWriter writer(file);
    EXPECT_FALSE(writer.openedOk());
    writer.writeLine("lost");
    EXPECT_FALSE(file.exists());
}

TEST(TemporaryFileLineWriter, CreatesPrivateFileAndDeletesItWhenDone)
{
    juce::File first;
    {
        slyde::TemporaryFileLineWriter writer;
        slyde::TemporaryFileLineWriter other;
        first = writer.getFile();
        ASSERT_TRUE(first.existsAsFile());
        EXPECT_TRUE(first.getFileName().endsWith(".tmp"));
        EXPECT_NE(first, other.getFile());

        // Reachable only by this user: the file and its folder allow nobody else in.
        struct stat info
        {
        };
        ASSERT_EQ(::stat(first.getFullPathName().toRawUTF8(), &info), 0);
        // 077 masks the permission bits of group and others: mode 0600 gives 0, mode 0644 would
        // give 044.
        EXPECT_EQ(info.st_mode & 077, 0u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        // lstat does not follow a symbolic link, so a link standing in for the folder would fail
        // the directory check.
        ASSERT_EQ(::lstat(first.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);
        EXPECT_EQ(info.st_uid, ::geteuid());

        writer.writeLine("line");
    }
    EXPECT_FALSE(first.exists());
}

TEST(LineWriter, StreamWritersEncodeUtf8AndEndLines)
{
    juce::MemoryOutputStream memory;
    slyde::OutputStreamLineWriter streamWriter(&memory);
    streamWriter.writeLine(euro);
    streamWriter.writeLine({});
    EXPECT_EQ(memory.toString(), euro + "\r\n\r\n");

    std::ostringstream standard;
    slyde::OStreamLineWriter ostreamWriter(&standard);
    ostreamWriter.writeLine("a" + euro);
    ostreamWriter.writeLine("b");
    EXPECT_EQ(standard.str(), "a\xe2\x82\xac\nb\n");
}

TEST(LineWriter, StringArrayWriterAndListOperations)
{
    juce::StringArray lines;
    slyde::StringArrayLineWriter writer(&lines);
    writer.writeLine("a");
    writer.writeLine("b");
    EXPECT_EQ(lines, juce::StringArray({ "a", "b" }));

    lines.clear();
    const juce::StringArray items { "x", "y", "z" };
    const std::vector<juce::String> none;
    // The arguments are separator, line prefix and suffix, then item prefix and suffix: x, y, z
    // become <[x]; [y]; [z]> on one line.
    writer.writeItems(items, "; ", "<", ">", "[", "]");
    writer.writeTabSeparated(items, "T:");
    writer.writeCommaSeparated(items, "C:");
    // An empty list still gives one line, with the outer brackets alone.
    writer.writeItems(none, ",", "(", ")", "[", "]");
    writer.writeEachItem(items);
    EXPECT_EQ(lines, juce::StringArray({ "<[x]; [y]; [z]>", "T:x\ty\tz", "C:x,y,z", "()", "x", "y", "z" }));
}

TEST(LineWriter, TextEditorWriterAppendsAtTheEnd)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TextEditor editor;
    editor.setMultiLine(true);
    editor.setText("start\n");
    editor.setCaretPosition(0); // the writer appends wherever the caret is
    slyde::TextEditorLineWriter writer(&editor);
    writer.writeLine("a");
    writer.writeLine("b");
    EXPECT_EQ(editor.getText(), "start\na\nb\n");
}

TEST(PrettyLinePrinter, IndentsByWidthTimesLevel)
{
    juce::StringArray lines;
    slyde::StringArrayLineWriter target(&lines);
    // Unit, width, start level: 2 spaces times level 1 indents by 2. After outdent the level is 0
    // and nothing is put in front.
    slyde::PrettyLinePrinter printer(&target, " ", 2, 1);

    printer.writeLine("x");
    printer.outdent();
    printer.print("x");
    {
        slyde::PrettyLinePrinter::ScopedIndent outer(printer);
        slyde::PrettyLinePrinter::ScopedIndent inner(printer);
        printer.writeLine("deep");
    }
    printer.writeLine("back");
    // Takes the level from 0 to -1. It is not clamped, but a negative level prints without indent.
    printer.outdent();
    printer.writeLine("below zero");
    EXPECT_EQ(lines, juce::StringArray({ "  x", "x", "    deep", "back", "below zero" }));
    EXPECT_EQ(printer.getLevel(), -1);

    lines.clear();
    // A unit may be longer than one character: it is repeated 1 x 2 times.
    slyde::PrettyLinePrinter tabs(&target, "\t-", 1, 2);
    tabs.writeLine("y");
    EXPECT_EQ(lines, juce::StringArray({ "\t-\t-y" }));
}
