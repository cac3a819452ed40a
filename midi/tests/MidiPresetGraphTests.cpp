// The presets' graph documents: what the program compiles in is what the generator writes from its
// tables, and each kind names one of them.
#include "midi/PresetOptionTable.h"

#include <MidiPresetGraphs.h>

#include <gtest/gtest.h>

// Names are compared first and contents second, so a missing or surplus document shows up as well
// as a changed one.
TEST(MidiPresetGraphs, TheCommittedDocumentsAreTheGeneratorsOutputAndTheCompiledIn)
{
    const juce::File source(TARVELION_MIDI_SOURCE_DIR);
    const juce::TemporaryFile folder;
    juce::ChildProcess generator;
    ASSERT_TRUE(generator.start(
        juce::StringArray { "python3", source.getChildFile("tools/make-preset-graphs.py").getFullPathName(),
                            folder.getFile().getFullPathName() }));
    // Reading to the end waits until the script closes its output, which also keeps a full pipe
    // from blocking it. The exit code is asked for only afterwards.
    const auto output = generator.readAllProcessOutput();
    ASSERT_EQ(generator.getExitCode(), 0u) << output;

    const auto written = folder.getFile().findChildFiles(juce::File::findFiles, false, "*.xml");
    const auto committed = source.getChildFile("resources").findChildFiles(juce::File::findFiles, false, "*.xml");
    juce::StringArray writtenNames, committedNames;
    for (const auto& f : written)
        writtenNames.add(f.getFileName());
    for (const auto& f : committed)
        committedNames.add(f.getFileName());
    // The directory search promises no order, so both lists are sorted before they are compared.
    writtenNames.sort(false);
    committedNames.sort(false);
    EXPECT_EQ(committedNames, writtenNames) << "run midi/tools/make-preset-graphs.py midi/resources";
    EXPECT_EQ(midi_preset_graphs::namedResourceListSize, writtenNames.size()) << "reconfigure to compile them in";

    for (const auto& file : written)
    {
        SCOPED_TRACE(file.getFileName());
        const auto expected = file.loadFileAsString();
        EXPECT_EQ(source.getChildFile("resources").getChildFile(file.getFileName()).loadFileAsString(), expected);
        int size = -1;
        const char* compiled = midi::getPresetGraphResource(file.getFileName().toRawUTF8(), size);
        // Stops here on null, since the next line reads size bytes from the pointer.
        ASSERT_NE(compiled, nullptr);
        EXPECT_EQ(juce::String::fromUTF8(compiled, size), expected);
    }
    // TemporaryFile deletes a plain file by itself, but not a folder that still has files in it.
    folder.getFile().deleteRecursively();

    int size = -1;
    EXPECT_EQ(midi::getPresetGraphResource("JogHandlerSpeed.xml", size), nullptr);
    EXPECT_EQ(size, 0);
}
