/*
 * Checks the values of a text style, its measuring and drawing, and the process-wide default
 * style. The fixture keeps JUCE running for fonts, images and the desktop, and puts the built-in
 * default back after each test, because that default is shared state. Some checks compare values
 * with the inequality operator; others compare addresses, where it matters which object is
 * returned.
 */
#include "foundation/slyde/Initialise.h"
#include "foundation/slyde/Style.h"
#include "tests/ThreadJoiner.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using slyde::Style;

namespace
{
class StyleTest : public testing::Test
{
protected:
    // Runs while the gui member is still alive. Without it, a test that fails early could leave
    // the default pointing at a destroyed local style.
    void TearDown() override { Style::setDefault(nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(StyleTest, DefaultsAndInequality)
{
    const Style style;
    EXPECT_EQ(style.getHeightFactors(), Style::HeightFactors(0.666f, 1.333f));
    EXPECT_EQ(style.getColour(), juce::Colours::black);
    EXPECT_EQ(style.getJustification(), juce::Justification(juce::Justification::left));
    EXPECT_FALSE(style.getFirstFlag());
    EXPECT_FALSE(style.getSecondFlag());
    EXPECT_FALSE(style != Style(style));

    juce::LookAndFeel_V4 lookAndFeel;
    // Each entry alters one compared property, so a property left out of the comparison shows up
    // by its index. The height factors need two entries, one for each half of the pair.
    const std::vector<std::function<void(Style&)>> changes = {
        [](Style& s) { s.setFont(juce::Font(31.0f)); },
        [](Style& s) {
            s.setHeightFactors({ 0.5f, 1.333f });
        },
        [](Style& s) {
            s.setHeightFactors({ 0.666f, 2.0f });
        },
        [](Style& s) { s.setColour(juce::Colours::red); },
        [](Style& s) { s.setJustification(juce::Justification::centred); },
        [](Style& s) { s.setFirstFlag(true); },
        [&](Style& s) { s.setLookAndFeel(&lookAndFeel); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        Style changed;
        changes[i](changed);
        EXPECT_TRUE(changed != style) << "change " << i;
    }

    Style second;
    second.setSecondFlag(true);
    EXPECT_FALSE(second != style); // not part of the comparison

    // The copied flag is read through its getter, since the inequality operator would not reveal a
    // lost one.
    Style assigned;
    assigned = second;
    EXPECT_TRUE(assigned.getSecondFlag());
}

TEST_F(StyleTest, LookAndFeelFallsBackToDesktopDefault)
{
    Style style;
    EXPECT_EQ(&style.getLookAndFeel(), &juce::Desktop::getInstance().getDefaultLookAndFeel());
    juce::LookAndFeel_V4 own;
    style.setLookAndFeel(&own);
    EXPECT_EQ(&style.getLookAndFeel(), &own);
}

TEST_F(StyleTest, MeasureFillsOrderedWidthsAndSkipsEmptyText)
{
    const Style style;
    // Three recognisable values, so that a write made for the empty text would be noticed.
    slyde::DrawnSize size(1, 2, 3);
    style.measure({}, size);
    EXPECT_EQ(size, slyde::DrawnSize(1, 2, 3));

    style.measure("Measured text", size);
    EXPECT_EQ(size.getPreferred(), static_cast<int>(std::ceil(style.getFont().getStringWidthFloat("Measured text"))));
    EXPECT_GT(size.getSmallest(), 0);
    EXPECT_LT(size.getSmallest(), size.getPreferred());
    EXPECT_LT(size.getPreferred(), size.getLargest());
}

TEST_F(StyleTest, DrawUsesColourInsideArea)
{
    Style style;
    style.setColour(juce::Colours::red);
    style.setFont(juce::Font(18.0f));
    // Cleared on creation, so a pixel with non-zero alpha is one that the text touched.
    juce::Image image(juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g(image);
        style.draw(g, "WWWWWWWWWWWWWWWWWW", { 10, 10, 50, 20 }); // too long: shortened to fit
    }
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            if (pixel.getAlpha() == 0)
                continue;
            // Blended glyph edges vary in alpha, but red has no green at any strength.
            EXPECT_EQ(pixel.getGreen(), 0);
            (juce::Rectangle<int>(10, 10, 50, 20).contains(x, y) ? inside : outside)++;
        }
    // Guards the next check, which would also hold if nothing had been drawn.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(StyleTest, DefaultExistsBeforeInitialiseAndStaysOnce)
{
    // Usable without any start-up call: the built-in default is created on first use.
    const Style& builtIn = Style::getDefault();
    EXPECT_FALSE(builtIn != Style());

    // Start-up from several threads installs one default, the same every time.
    std::vector<std::thread> threads;
    tarvelion::test::ThreadJoiner joinThreads(threads);
    // One slot per thread, sized beforehand: the threads share no element and the references stay
    // valid. The slots are read after the joins.
    std::vector<const Style*> seen(8);
    for (auto& slot : seen)
        threads.emplace_back([&slot] {
            slyde::initialise();
            slot = &Style::getDefault();
        });
    for (auto& thread : threads)
        thread.join();
    for (const Style* style : seen)
        EXPECT_EQ(style, &builtIn);

    // A default set by the program wins, also over a later start-up call.
    Style custom;
    custom.setColour(juce::Colours::blue);
    Style::setDefault(&custom);
    slyde::initialise();
    EXPECT_EQ(&Style::getDefault(), &custom);
    // Clearing the program's default brings back the built-in values, and does so before custom
    // goes out of scope.
    Style::setDefault(nullptr);
    EXPECT_FALSE(Style::getDefault() != Style());
}
