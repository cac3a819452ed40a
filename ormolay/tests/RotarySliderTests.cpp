/*
 * Checks the image and drawable rotary knobs by painting them into small pictures and reading
 * single pixels. The fixture writes strips, masks and a marker picture into a temporary skin
 * folder, and the knobs load them through one shared source. A test calls make first, which parses
 * the style and sets the 30 x 30 bounds, then sets a value, then renders; without bounds there
 * would be no picture to read. Frame selection, mask arithmetic and the default position switch
 * are also tested directly, without painting.
 */
#include "ormolay/components/StylableRotarySliderComponents.h"
#include "ormolay/layout/SkinSource.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
using control::ControlValue;
constexpr float rotaryTestPi = juce::MathConstants<float>::pi;

// Opaque and all different, so a single pixel tells exactly which frame was drawn.
const juce::uint32 rotaryFrameColours[] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff };

/** A skin folder with the pictures the knobs use: a strip of four 10 x 10 frames (red, green, blue,
    white) side by side and one stacked, a ghost strip, and masks for the arcs. */
class RotarySliderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.write("manifest.xml", "<manifest><name>Knobs</name></manifest>");
        folder.write("application.xml", "<application><body/></application>");
        writeStrip("strip.png", true, rotaryFrameColours);
        writeStrip("stacked.png", false, rotaryFrameColours);
        // None of these occurs in the normal strip, so a ghost frame cannot be mistaken for a
        // value frame.
        const juce::uint32 ghost[] = { 0xff800080, 0xff808000, 0xff008080, 0xff404040 };
        writeStrip("ghost.png", true, ghost);
        writeImage("clear.png", 30, 30, [](int, int) { return juce::Colour(0x00000000); });
        // Opaque on the left half: the arcs show on the right only.
        writeImage("left.png", 30, 30, [](int x, int) { return juce::Colour(x < 15 ? 0xff000000 : 0x00000000); });
        writeImage("full.png", 30, 30, [](int, int) { return juce::Colour(0xff000000); });
        writeImage("knob.png", 30, 30, [](int x, int y) {
            return juce::Colour(x >= 13 && x < 17 && y < 8 ? 0xffffff00 : 0x00000000); // a marker at 12 o'clock
        });
        source = std::make_unique<SkinSourceFile>(folder.get().getFullPathName(), -1);
    }

    void writeImage(const char* name, int width, int height, const std::function<juce::Colour(int, int)>& pixel)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt(x, y, pixel(x, y));
        auto file = folder.getChildFile(name);
        // A JUCE FileOutputStream continues at the end of an existing file, so an older picture
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
    void writeStrip(const char* name, bool horizontal, const juce::uint32 (&colours)[4])
    {
        // Dividing the coordinate along the strip by 10 gives the frame: x = 25 in a horizontal
        // strip is frame 2, blue.
        writeImage(name, horizontal ? 40 : 10, horizontal ? 10 : 40,
                   [&](int x, int y) { return juce::Colour(colours[(horizontal ? x : y) / 10]); });
    }

    // Each XML attribute becomes one style property, so the text must be well-formed attributes.
    // An empty text is allowed and leaves the style at its defaults.
    static LayoutComponentStyle styleOf(const juce::String& properties)
    {
        LayoutComponentStyle style;
        const auto element = juce::parseXML("<s " + properties + "/>");
        for (int index = 0; index < element->getNumAttributes(); ++index)
            style.setProperty(element->getAttributeName(index), element->getAttributeValue(index));
        return style;
    }
    // Sets a knob up without a window or a parent. The params are child elements, wrapped in a
    // root so that an empty text still parses; the picture source stays owned by the fixture.
    template <typename Slider>
    void make(Slider& slider, const juce::String& properties, const juce::String& params = {})
    {
        const auto element = juce::parseXML("<knob>" + params + "</knob>");
        slider.initialise(styleOf(properties), {}, source.get(), element.get());
        slider.setBounds(0, 0, 30, 30);
    }
    // Calls paint directly, so child components are not drawn. The image starts transparent, and a
    // pixel the knob leaves alone therefore reads 0.
    static juce::Image render(juce::Component& component)
    {
        juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g(image);
        component.paint(g);
        return image;
    }
    static juce::uint32 at(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB(); }

    test::TemporaryFolder folder;
    std::unique_ptr<SkinSourceFile> source;
};
} // namespace

TEST_F(RotarySliderTest, TheFrameIndexRunsFromTheFirstFrameAtZeroToTheLastAtAFullTurn)
{
    StylableImageRotarySliderComponent knob;
    EXPECT_EQ(knob.getSliceCount(), 64);
    // The frame is angle / 2 pi * 64, cut to an integer: 1.2 pi gives 38.4, so 38. A full turn
    // would give 64 and is held at the last frame, 63, instead of wrapping to 0.
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 },
        { juce::MathConstants<float>::twoPi, 63 },
        { rotaryTestPi, 32 },
        { 1.2f * rotaryTestPi, 38 },
        { juce::MathConstants<float>::twoPi + 1.0f, 10 }, // past a full turn it wraps (64 / 2 pi = 10.2 a radian)
    };
    for (const auto& [angle, frame] : cases)
        EXPECT_EQ(knob.getFrameIndex(angle), frame) << angle;
    // With no slices, the tested angles all fall back to frame 0.
    make(knob, R"(button-slice-count="0")");
    for (const float angle : { 0.0f, 1.0f, rotaryTestPi, juce::MathConstants<float>::twoPi })
        EXPECT_EQ(knob.getFrameIndex(angle), 0) << angle;
}

TEST_F(RotarySliderTest, TheImageKnobDrawsTheStripsFrameForItsAngle)
{
    struct Case
    {
        const char* style;
        double value;
        juce::uint32 centre;
    };
    // The angles are given in units of pi, so 0 to 2 is a full turn and the value times 4 picks
    // the frame: 0.3 gives 1.2, frame 1, and 1.0 is held at frame 3.
    const char* flat =
        R"(button-normal="strip.png" button-slice-count="4" button-angle-start="0" button-angle-end="2")";
    const char* stacked = R"(button-normal="stacked.png" button-slice-count="4" button-slice-horizontal="false" )"
                          R"(button-angle-start="0" button-angle-end="2")";
    const Case cases[] = {
        { flat, 0.0, rotaryFrameColours[0] },    { flat, 0.3, rotaryFrameColours[1] },
        { flat, 0.5, rotaryFrameColours[2] },    { flat, 1.0, rotaryFrameColours[3] },
        { stacked, 0.0, rotaryFrameColours[0] }, { stacked, 0.6, rotaryFrameColours[2] },
        { stacked, 1.0, rotaryFrameColours[3] },
    };
    for (const auto& c : cases)
    {
        // A new knob for each case, so no value or picture carries over from the one before.
        StylableImageRotarySliderComponent knob;
        make(knob, c.style);
        knob.setControlValue({}, ControlValue::normal(c.value));
        const auto image = render(knob);
        EXPECT_EQ(at(image, 15, 15), c.centre) << c.style << " " << c.value;
        // A 10 x 10 frame centred in 30 x 30 covers pixels 10 to 19: x = 9 lies just outside, and
        // (10, 10) is its first corner.
        EXPECT_EQ(at(image, 9, 15), 0u) << "the frame keeps its own size, centred";
        EXPECT_EQ(at(image, 10, 10), c.centre);
    }
}

TEST_F(RotarySliderTest, OnlyNormalValuesMoveTheKnob)
{
    StylableImageRotarySliderComponent image;
    StylableDrawableRotarySliderComponent drawable;
    make(image, {});
    make(drawable, {});
    for (auto* slider : std::initializer_list<StylableImageSliderComponent*> { &image, &drawable })
    {
        slider->setControlValue({}, ControlValue::normal(0.25));
        EXPECT_DOUBLE_EQ(slider->getValue(), 0.25);
        // Each of these would move the knob away from 0.25 if it were accepted, so an unchanged
        // value proves that it was ignored.
        for (const auto& ignored : { ControlValue::logic(true), ControlValue::integer(1), ControlValue::real(0.8) })
            slider->setControlValue({}, ignored);
        EXPECT_DOUBLE_EQ(slider->getValue(), 0.25) << slider->getTypeName();
        EXPECT_EQ(slider->getControlValue({}), ControlValue::normal(0.25));
        EXPECT_DOUBLE_EQ(slider->getTakeOverValue(), 0.25) << "a set value is taken over";
    }
    EXPECT_EQ(image.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(drawable.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST_F(RotarySliderTest, TheGhostFrameShowsOnlyWithAGhostStripAndATakeOverValueApart)
{
    const juce::String base = R"(button-normal="strip.png" button-slice-count="4" button-angle-start="0" )"
                              R"(button-angle-end="2")";
    StylableImageRotarySliderComponent plain, ghosted;
    make(plain, base);
    make(ghosted, base + R"( button-ghost="ghost.png")");
    EXPECT_FALSE(plain.hasGhostStrip());
    EXPECT_TRUE(ghosted.hasGhostStrip());
    for (auto* knob : { &plain, &ghosted })
    {
        knob->setControlValue({}, ControlValue::normal(0.0));
        // With the take-over value equal to the shown value, even the knob that has a ghost strip
        // draws just its normal frame.
        knob->setTakeOverValue(0.0);
        EXPECT_EQ(at(render(*knob), 15, 15), rotaryFrameColours[0]);
    }
    // Only the take-over value moves; the knobs' own value stays 0, so a normal strip frame would
    // still be red.
    plain.setTakeOverValue(1.0);
    ghosted.setTakeOverValue(1.0);
    EXPECT_EQ(at(render(plain), 15, 15), rotaryFrameColours[0]);
    EXPECT_EQ(at(render(ghosted), 15, 15), 0xff404040u); // the ghost strip's last frame over the first
}

TEST_F(RotarySliderTest, TheMaskShapesTheValueAndTrackArcsAndNoMaskDrawsNone)
{
    // Origin and start at 12 o'clock: a quarter value fills the top-right quarter with the value
    // colour, the track covers the full turn underneath.
    const juce::String arcs =
        R"(button-normal="strip.png" button-slice-count="4" button-angle-origin="0" )"
        R"(button-angle-start="0" button-angle-end="2" color="ff00ffff" background-color="ff202020")";
    StylableImageRotarySliderComponent none, clear, left;
    make(none, arcs);
    // For the image knob the arcs show where the mask is transparent, so the clear mask lets the
    // whole ring through. The drawable knob further down reads its mask the other way round.
    make(clear, arcs + R"( button-mask="clear.png")");
    make(left, arcs + R"( button-mask="left.png")");
    for (auto* knob : { &none, &clear, &left })
        knob->setControlValue({}, ControlValue::normal(0.25));
    const auto noArcs = render(none), allArcs = render(clear), rightArcs = render(left);
    // The probes sit near the corners, outside the 10 x 10 frame in the middle: (25, 4) is top
    // right, inside the quarter value, while (4, 25) and (25, 25) are at the bottom, where only
    // the track runs.
    EXPECT_EQ(at(noArcs, 25, 4), 0u);
    EXPECT_EQ(at(noArcs, 4, 25), 0u);
    EXPECT_EQ(at(allArcs, 25, 4), 0xff00ffffu); // value
    EXPECT_EQ(at(allArcs, 4, 25), 0xff202020u); // track
    EXPECT_EQ(at(allArcs, 25, 25), 0xff202020u);
    EXPECT_EQ(at(rightArcs, 25, 4), 0xff00ffffu);
    EXPECT_EQ(at(rightArcs, 4, 25), 0u); // hidden by the opaque half
    EXPECT_EQ(at(rightArcs, 4, 4), 0u);
    for (const auto& image : { noArcs, allArcs, rightArcs })
        EXPECT_EQ(at(image, 15, 15), rotaryFrameColours[1]); // a quarter turn: frame 1 on top

    // The mask's alpha scales every premultiplied channel by (256 - alpha) / 256.
    juce::Image layer(juce::Image::ARGB, 1, 1, true), mask(juce::Image::ARGB, 1, 1, true);
    // Alpha 0x80 is 128, which leaves a factor of 128 / 256: alpha 255 becomes 127 and each
    // channel goes from 200 to 100. Reading the colour back divides by the alpha again, 100 * 255
    // / 127, which is why red still looks like 200.
    layer.setPixelAt(0, 0, juce::Colour(0xffc8c8c8));
    mask.setPixelAt(0, 0, juce::Colour(0x80000000));
    StylableImageRotarySliderComponent::applyMask(layer, mask);
    const auto masked = layer.getPixelAt(0, 0);
    EXPECT_EQ(masked.getAlpha(), 127);
    EXPECT_EQ(masked.getRed(), 200); // 100 premultiplied by 127
    const juce::Image::BitmapData data(layer, juce::Image::BitmapData::readOnly);
    // The raw byte shows the stored, premultiplied value that getPixelAt hides. The layer is grey,
    // so the order of the colour channels does not matter.
    EXPECT_EQ(data.getPixelPointer(0, 0)[0], 100);
}

TEST_F(RotarySliderTest, TheDrawableKnobTurnsItsImageAndClipsItsArcToTheMask)
{
    // Here the mask's opaque pixels are where the arc shows.
    const juce::String knobStyle = R"(button-normal="knob.png" button-angle-origin="0" button-angle-start="0" )"
                                   R"(button-angle-end="2" color="ff00ff00")";
    StylableDrawableRotarySliderComponent withMask, leftMask, withoutMask;
    make(withMask, knobStyle + R"( button-mask="full.png")");
    make(leftMask, knobStyle + R"( button-mask="left.png")");
    make(withoutMask, knobStyle);
    EXPECT_EQ(withMask.getArcColour().getARGB(), 0xff00ff00u);
    for (auto* knob : { &withMask, &leftMask, &withoutMask })
        knob->setControlValue({}, ControlValue::normal(0.5));
    const auto masked = render(withMask), bare = render(withoutMask);
    // At x = 25 the left mask is transparent, and here that means no arc, although the half turn
    // passes through this point.
    EXPECT_EQ(at(render(leftMask), 25, 10), 0u) << "the right half is outside that mask";
    // Half a turn: the marker points down and the arc fills the right half (12 to 6 o'clock).
    EXPECT_EQ(at(masked, 15, 26), 0xffffff00u);
    // The marker covers x 13 to 16 and y 0 to 7 in the picture; half a turn about the centre moves
    // it to y 22 to 29, where (15, 26) finds it.
    EXPECT_EQ(at(bare, 15, 3), 0u) << "the marker has turned away from the top";
    EXPECT_EQ(at(masked, 25, 10), 0xff00ff00u);
    // The full mask is opaque here, so it is the end of the arc at 6 o'clock, not the mask, that
    // keeps this pixel empty.
    EXPECT_EQ(at(masked, 5, 20), 0u) << "outside the arc";
    EXPECT_EQ(at(bare, 25, 10), 0u) << "no mask image, no arc";
    EXPECT_EQ(at(bare, 15, 26), 0xffffff00u);
}

TEST_F(RotarySliderTest, TheDrawableKnobShowsItsDefaultPositionStyleOnlyThere)
{
    // Without a layout manager the class resolves to an empty style; the switch is what is seen.
    StylableDrawableRotarySliderComponent knob;
    make(knob, {}, R"(<param name="defaultPosition" value="0.5"/><param name="defaultPositionStyleClass" value="x"/>)");
    // 0.5 comes twice, so the style is seen switching on, off again and on once more.
    for (const double value : { 0.2, 0.5, 0.7, 0.5 })
    {
        // The synchronous notification runs the change handling before setValue returns, so the
        // state can be checked at once without a message loop.
        knob.setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(knob.isShowingDefaultPositionStyle(), value == 0.5) << value;
    }
    EXPECT_GE(knob.getHapticPlayCount(), 1);
    EXPECT_EQ(knob.getCallout(), nullptr);
    // The callback is called by hand instead of waiting for the timer. With no callout to show, it
    // must not start the timer that would hide one.
    knob.timerCallback(StylableDrawableRotarySliderComponent::showPopoverTimer); // nothing to show
    EXPECT_FALSE(knob.isTimerRunning(StylableDrawableRotarySliderComponent::hidePopoverTimer));
}
} // namespace ormolay
