#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// The folder of this file, from ormolay/CMakeLists.txt: the pixel script lives beside it.
#ifndef ORMOLAY_TESTS_DIR
#error "ORMOLAY_TESTS_DIR must name ormolay/tests"
#endif

namespace ormolay
{
namespace
{
juce::Image scriptPictureOf(int width, int height, const std::function<juce::Colour(int, int)>& colourAt)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, colourAt(x, y));
    return image;
}

/** Paints, writes PNGs and the case list, and runs the script that recomputes the pixels from the
    painting rules (tests/painter_pixels.py) over them. */
class PainterPixelScriptTest : public test::ConsoleFixture
{
protected:
    void writePng(const juce::String& name, const juce::Image& image)
    {
        auto file = folder.getChildFile(name);
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    }

    template <typename Painter>
    void paintInto(const juce::String& name, int width, int height, Painter& painter)
    {
        juce::Image canvas(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        writePng(name, canvas);
    }

    void addCase(const juce::String& line) { cases << line << "\n"; }

    /** The script's exit code and output. */
    std::pair<int, juce::String> runScript()
    {
        folder.write("cases.txt", cases);
        juce::ChildProcess script;
        if (!script.start(juce::StringArray { "python3", juce::String(ORMOLAY_TESTS_DIR) + "/painter_pixels.py",
                                              folder.get().getFullPathName() }))
            return { -1, "python3 did not start" };
        const auto output = script.readAllProcessOutput();
        if (!script.waitForProcessToFinish(60000))
            return { -1, output };
        return { static_cast<int>(script.getExitCode()), output };
    }

    test::TemporaryFolder folder;
    juce::String cases;
};
} // namespace

TEST_F(PainterPixelScriptTest, KeyingDashesAndSliceMapsMatchThePixelsTheRulesGive)
{
    // Keying: six colours over a 32 x 32 picture, keyed for a few keys and (p0, p1) and drawn over
    // the checkerboard; p0 = p1 = 0 keeps every pixel opaque.
    const juce::Colour colours[] = { juce::Colour(0xff00ff00), juce::Colour(0xff20e020), juce::Colour(0xff808080),
                                     juce::Colour(0xffff0000), juce::Colour(0x00000000), juce::Colour(0xff60c040) };
    const auto picture = scriptPictureOf(32, 32, [&](int x, int y) { return colours[(y * 32 + x) % 6]; });
    writePng("keyed-source.png", picture);
    struct KeyCase
    {
        juce::uint32 key;
        float p0, p1;
    };
    int index = 0;
    for (const auto& c : { KeyCase { 0xff00ff00, 0.1f, 0.3f }, KeyCase { 0xff00ff00, 0.05f, 0.6f },
                           KeyCase { 0xffff0000, 0.2f, 0.25f }, KeyCase { 0xff00ff00, 0.0f, 0.0f } })
    {
        BackgroundPainter painter;
        painter.setNormalImage(picture);
        painter.setSize(32, 32);
        painter.setKeying(true);
        painter.setKeyParameter(0, c.p0);
        painter.setKeyParameter(1, c.p1);
        painter.setKeyColour(juce::Colour(c.key));
        const auto name = "keyed-" + juce::String(index++) + ".png";
        paintInto(name, 32, 32, painter);
        addCase("keying " + name + " keyed-source.png " + juce::String::toHexString(static_cast<int>(c.key)) + " "
                + juce::String(c.p0) + " " + juce::String(c.p1));
    }

    // A dashed top border of width 2 on a 100-wide box.
    BorderPainter dashed;
    LayoutComponentStyle dashStyle;
    dashStyle.setProperty("border-type", "1");
    dashStyle.setProperty("border-top", "2");
    dashStyle.setProperty("border-color", "ff000000");
    dashed.applyStyle(dashStyle);
    dashed.setPosition(0, 4);
    dashed.setSize(100, 10);
    paintInto("dashes.png", 100, 20, dashed);
    addCase("dashes dashes.png 4 2");

    // A 400 x 400 picture drawn by its slice map into 600 x 400, with eight values and with four
    // (all horizontal cuts 0: row 4 is the whole height). Red runs with x and green with y, so a
    // misplaced cell shows; blue tells the 5 x 5 cells apart.
    const int cuts[] = { 80, 160, 240, 320 };
    const auto band = [&cuts](int v) {
        int b = 0;
        while (b < 4 && v >= cuts[b])
            ++b;
        return b;
    };
    const auto cells = scriptPictureOf(400, 400, [&](int x, int y) {
        return juce::Colour(static_cast<juce::uint8>(x * 255 / 399), static_cast<juce::uint8>(y * 255 / 399),
                            static_cast<juce::uint8>(40 * band(x) + 8 * band(y)));
    });
    writePng("cells.png", cells);
    for (const juce::String map : { "80 160 240 320 80 160 240 320", "80 160 240 320" })
    {
        BackgroundPainter painter;
        painter.setNormalImage(cells);
        LayoutIntArray array;
        array = map;
        painter.setImageMap(array);
        painter.setSize(600, 400);
        const auto name = "slices-" + juce::String(array.size()) + ".png";
        paintInto(name, 600, 400, painter);
        addCase("slices " + name + " cells.png " + map.replaceCharacter(' ', ',') + " 80,160,240,320");
    }

    const auto [exitCode, output] = runScript();
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_TRUE(output.contains("in 7 cases")) << output;
}
} // namespace ormolay
