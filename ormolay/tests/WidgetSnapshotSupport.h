#pragma once

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

// The folder of the tests, from ormolay/CMakeLists.txt: the pixel script lives beside them.
#ifndef ORMOLAY_TESTS_DIR
#error "ORMOLAY_TESTS_DIR must name ormolay/tests"
#endif

namespace ormolay::test
{
/** Paints widgets over black into PNGs, lists the cases and runs tests/widget_pixels.py, which
    recomputes the pixels from the widgets' drawing rules and reads the PNGs with ImageMagick. */
class WidgetSnapshots
{
public:
    /** The component over an opaque black picture of its size, children included. */
    static juce::Image snapshotOf(juce::Component& component)
    {
        juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        component.paintEntireComponent(g, false);
        return image;
    }

    /** Writes the picture as name (a PNG in the folder) and adds the case line "kind name rest". */
    void add(const juce::String& kind, const juce::String& name, const juce::Image& image, const juce::String& rest)
    {
        auto file = folder.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
        cases << kind << " " << name << " " << rest << "\n";
        ++count;
    }

    /** Runs the script over the cases; fails the test on any mismatch. With ORMOLAY_SNAPSHOT_DIR
        set, the pictures and cases are copied there to be looked at. */
    void check()
    {
        folder.write("cases.txt", cases);
        if (const auto keep = juce::SystemStats::getEnvironmentVariable("ORMOLAY_SNAPSHOT_DIR", {}); keep.isNotEmpty())
            for (const auto& file : folder.get().findChildFiles(juce::File::findFiles, false))
                file.copyFileTo(juce::File(keep).getChildFile(file.getFileName()));
        juce::ChildProcess script;
        ASSERT_TRUE(script.start(juce::StringArray { "python3", juce::String(ORMOLAY_TESTS_DIR) + "/widget_pixels.py",
                                                     folder.get().getFullPathName() }));
        const auto output = script.readAllProcessOutput();
        ASSERT_TRUE(script.waitForProcessToFinish(120000)) << output;
        EXPECT_EQ(script.getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("in " + juce::String(count) + " cases")) << output;
    }

    static juce::String hex(juce::Colour colour) { return colour.toDisplayString(true); }

private:
    TemporaryFolder folder;
    juce::String cases;
    int count = 0;
};
} // namespace ormolay::test
