#include "app/FontChain.h"
#include "app/src/ZvxLookAndFeel.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/style/LookAndFeelCatalog.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using tarvelion_program::FontChain;

// Liberation Sans (fontconfig's face for "Arial") has no glyph for these; DejaVu Sans has.
const juce::String forAll = juce::String::charToString(0x2200);    // in DejaVu Sans Mono too
const juce::String scriptL = juce::String::charToString(0x2113);   // in Liberation Sans, not DejaVu Sans Mono
const juce::String capitalDz = juce::String::charToString(0x01c4); // in DejaVu Sans alone
const juce::String cjkOne = juce::String::charToString(0x4e00);    // in none of them

/** Liberation Sans from the tree (scripts/install-deps unpacks it) as an application font of
    fontconfig's, so "Arial" finds it; the chain starts empty and is emptied again. */
class FontChainFallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File folder(juce::String(TARVELION_SOURCE_DIR)
                                + "/.deps/fonts/usr/share/fonts/truetype/liberation");
        ASSERT_TRUE(folder.getChildFile("LiberationSans-Regular.ttf").existsAsFile())
            << folder.getFullPathName() << " is missing: run scripts/install-deps";
        ASSERT_TRUE(
            FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder.getFullPathName().toRawUTF8())));
        FontChain::clear();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
        FontChain::clear();
        FcConfigAppFontClear(nullptr);
        ormolay::LookAndFeelCatalog::deleteInstance();
        ormolay::ColorIdRegistry::deleteInstance();
        ormolay::DeveloperConsole::deleteInstance();
    }

    static juce::Typeface::Ptr faceNamed(const juce::String& family)
    {
        juce::MemoryBlock data;
        const auto file = FontChain::resolveFile(family);
        EXPECT_TRUE(file.loadFileAsData(data)) << family;
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }

    static juce::Rectangle<float> outlineBounds(juce::Typeface& face, const juce::String& character)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions(character, glyphs, offsets);
        juce::Path outline;
        if (glyphs.size() != 1 || !face.getOutlineForGlyph(glyphs[0], outline))
            return {};
        return outline.getBounds();
    }

    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    }

    static int inkedPixels(const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    }

    /** The text as a label `width` wide draws it, with whatever look and feel is the desktop's
        default. The framework keeps the glyphs it laid out by font, text and area, not by typeface:
        each look and feel draws with a width of its own. */
    static juce::Image labelImage(const juce::String& text, int width)
    {
        juce::Label label({}, text);
        label.setFont(juce::Font(24.0f));
        label.setColour(juce::Label::textColourId, juce::Colours::black);
        label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setBounds(0, 0, width, 40);
        juce::Image image(juce::Image::ARGB, 120, 40, true);
        juce::Graphics g(image);
        label.paintEntireComponent(g, false);
        return image;
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(FontChainFallbackTest, TheProgramsLookAndFeelMeasuresAndDrawsWhatItsFaceLacksWithTheChain)
{
    FontChain::setUp();
    ASSERT_TRUE(FontChain::resolveFile("Arial").getFileName().startsWith("LiberationSans"));
    const auto liberation = faceNamed("Liberation Sans");

    juce::LookAndFeel_V3 plain;
    plain.setDefaultSansSerifTypeface(liberation);
    tarvelion_program::ZvxLookAndFeel program;
    program.setDefaultSansSerifTypeface(liberation);
    // A font keeps the typeface it was first given: one for each look and feel.
    const auto use = [](juce::LookAndFeel& lookAndFeel) {
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
        return juce::Font(24.0f);
    };

    // Without the chain a character the face lacks is the face's empty box, as any other it lacks.
    auto font = use(plain);
    const auto plainWidth = font.getStringWidthFloat("AB");
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("A" + forAll + "B"), font.getStringWidthFloat("A" + cjkOne + "B"));
    const auto box = labelImage(cjkOne, 120);
    EXPECT_GT(inkedPixels(box), 0);
    EXPECT_TRUE(samePixels(labelImage(forAll, 120), box));

    // Arial is Liberation Sans again; the next name, Osaka, is what fontconfig has instead.
    font = use(program);
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("AB"), plainWidth);
    EXPECT_NEAR(font.getStringWidthFloat("A" + forAll + "B"),
                plainWidth + faceNamed("Osaka")->getStringWidth(forAll) * font.getHeight(), 0.01f);
    const auto drawn = labelImage(forAll, 119);
    EXPECT_GT(inkedPixels(drawn), 0);
    EXPECT_FALSE(samePixels(drawn, box));
    EXPECT_TRUE(samePixels(labelImage(cjkOne, 119), box)); // nobody has it
}

TEST_F(FontChainFallbackTest, TheFirstFaceOfTheChainWithTheGlyphServesIt)
{
    const auto mono = faceNamed("DejaVu Sans Mono");
    const auto liberation = faceNamed("Liberation Sans");
    const auto dejaVu = faceNamed("DejaVu Sans");
    ASSERT_NE(liberation->getStringWidth(scriptL), dejaVu->getStringWidth(scriptL));

    struct Case
    {
        std::vector<std::pair<juce::String, int>> chain; // name, priority, in the order added
        juce::String character;
        juce::Typeface* servedBy; // the face in use, with its empty box, when no chain face has it
    };
    const Case cases[] = {
        { { { "Liberation Sans", 0 }, { "DejaVu Sans", 1 } }, scriptL, liberation.get() },
        { { { "Liberation Sans", 1 }, { "DejaVu Sans", 0 } }, scriptL, dejaVu.get() },
        { { { "DejaVu Sans", 0 }, { "Liberation Sans", 0 } }, scriptL, dejaVu.get() },
        { { { "Liberation Sans", 0 }, { "DejaVu Sans", 1 } }, capitalDz, dejaVu.get() },
        { { { "Arial", 0 }, { "Osaka", 1 }, { "LiHei Pro", 2 } }, scriptL, liberation.get() },
        { { { "Liberation Sans", 0 } }, capitalDz, mono.get() },
        { {}, scriptL, mono.get() },
        { { { "Liberation Sans", 0 }, { "DejaVu Sans", 1 } }, cjkOne, mono.get() },
        // What the face in use has is never looked for elsewhere.
        { { { "Liberation Sans", 0 } }, forAll, mono.get() },
    };
    for (const auto& testCase : cases)
    {
        FontChain::clear();
        juce::String chain;
        for (const auto& [name, priority] : testCase.chain)
        {
            FontChain::add(name, priority);
            chain << name << " (" << priority << ") ";
        }
        SCOPED_TRACE(("U+" + juce::String::toHexString((int) testCase.character[0]) + " chain " + chain).toStdString());

        const auto chained = FontChain::withFallback(mono);
        const float expectedWidth = testCase.servedBy->getStringWidth(testCase.character);
        EXPECT_FLOAT_EQ(chained->getStringWidth("x" + testCase.character) - mono->getStringWidth("x"), expectedWidth);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        chained->getGlyphPositions(testCase.character + "x", glyphs, offsets);
        ASSERT_EQ(glyphs.size(), 2);
        EXPECT_FLOAT_EQ(offsets[1], expectedWidth);
        EXPECT_EQ(glyphs[1], 'x');
        const auto expectedOutline = outlineBounds(*testCase.servedBy, testCase.character);
        ASSERT_FALSE(expectedOutline.isEmpty());
        juce::Path outline;
        EXPECT_TRUE(chained->getOutlineForGlyph(glyphs[0], outline));
        EXPECT_EQ(outline.getBounds(), expectedOutline);
        std::unique_ptr<juce::EdgeTable> edges(
            chained->getEdgeTableForGlyph(glyphs[0], juce::AffineTransform::scale(40.0f), 40.0f));
        ASSERT_NE(edges, nullptr);
        EXPECT_FALSE(edges->isEmpty());
    }
}

TEST_F(FontChainFallbackTest, ThreadsMeetingAFaceForTheFirstTimeAllGetIt)
{
    FontChain::add("Liberation Sans", 0);
    FontChain::add("DejaVu Sans", 1);
    const auto chained = FontChain::withFallback(faceNamed("DejaVu Sans Mono"));
    const auto expected = faceNamed("DejaVu Sans")->getStringWidth(capitalDz);

    std::vector<float> widths(4, -1.0f);
    std::vector<std::thread> threads;
    for (auto& width : widths)
        threads.emplace_back([&chained, &width] { width = chained->getStringWidth(capitalDz); });
    for (auto& thread : threads)
        thread.join();
    for (const auto width : widths)
        EXPECT_FLOAT_EQ(width, expected);
}
} // namespace
