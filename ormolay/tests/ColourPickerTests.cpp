/*
 * Checks two colour pickers, one that takes a key colour from a picture and one built on JUCE's
 * ColourSelector. Both publish their colour as hexadecimal text in an editor, and a recorder
 * listening to that editor shows when a change is reported and when it is not. The picture picker
 * reports during the call that changes its colour. The selector's picker reports when the
 * selector's change message is delivered, so its tests have to pump the message loop before they
 * look.
 */
#include "ormolay/components/StylableImageColorPickerComponent.h"
#include "ormolay/components/StylableSimpleComponents.h"

#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
using control::ControlValue;

/** The texts of the editor changes it was told of. */
struct EditorRecorder : juce::TextEditor::Listener
{
    // One entry per callback, in order, so the size of the list counts the reports.
    void textEditorTextChanged(juce::TextEditor& editor) override { texts.add(editor.getText()); }
    juce::StringArray texts;
};

/** A picker over a 40 x 20 picture, green on the left half and red on the right. */
class ImageColorPickerTest : public test::ConsoleFixture
{
protected:
    // The picker finds its picture by name through a skin source, so the picture has to be a real
    // file. Its bounds equal the picture's size, which makes component coordinates picture pixels.
    ImageColorPickerTest()
    {
        juce::Image picture(juce::Image::ARGB, 40, 20, true);
        picture.clear({ 0, 0, 20, 20 }, juce::Colour(0xff00ff00));
        picture.clear({ 20, 0, 20, 20 }, juce::Colour(0xffff0000));
        juce::FileOutputStream stream(package.getChildFile("picture.png"));
        juce::PNGImageFormat().writeImageToStream(picture, stream);
        // The stream is still open when the picker loads the file below, so buffered bytes must be
        // on disk by now.
        stream.flush();
        source = std::make_unique<SkinSourceFile>(package.get().getFullPathName(), 0);
        LayoutComponentStyle style;
        style.setProperty("background-image", "picture.png");
        picker.initialise(style, "ff000000", source.get(), nullptr);
        picker.setBounds(0, 0, 40, 20);
        // Added after initialise, so the starting colour is not among the recorded texts.
        picker.addTextEditorListener(&recorder);
    }

    test::TemporaryFolder package;
    // Declared before the picker, and so destroyed after it, because the picker is given just a
    // raw pointer.
    std::unique_ptr<SkinSourceFile> source;
    StylableImageColorPickerComponent picker;
    EditorRecorder recorder;
};

using ColorPickerTest = test::ConsoleFixture;

/** The selector's visible parts: its sliders, and everything else. */
std::pair<int, int> visibleParts(const juce::ColourSelector& selector)
{
    int sliders = 0, others = 0;
    // The parenthesised choice yields a reference to one of the two counters, which is then
    // raised. Hidden children count in neither.
    for (auto* child : selector.getChildren())
        if (child->isVisible())
            (dynamic_cast<juce::Slider*>(child) != nullptr ? sliders : others) += 1;
    return { sliders, others };
}
} // namespace

TEST_F(ImageColorPickerTest, PicksThePicturesOwnColourAndReportsOnlyChanges)
{
    EXPECT_EQ(picker.getValueEditor().getText(), "ff000000");
    EXPECT_FALSE(picker.getValueEditor().isVisible());
    EXPECT_EQ(picker.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));

    // Keyed on green, the left half shows the checkerboard; a pick there still finds green.
    picker.invokeMethod("setKeyColour", "ff00ff00");
    EXPECT_EQ(recorder.texts, juce::StringArray({ "ff00ff00" }));
    juce::Image screen(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(screen);
        picker.paintEntireComponent(g, false);
    }
    EXPECT_NE(screen.getPixelAt(5, 10), juce::Colour(0xff00ff00));
    // 5.4 is well inside the green half, x 0 to 19. The colour comes from the unkeyed picture
    // although the screen shows the checkerboard there.
    picker.pickAt({ 5.4f, 10.0f });
    EXPECT_EQ(picker.getKeyColour(), juce::Colour(0xff00ff00));
    EXPECT_EQ(recorder.texts.size(), 1) << "the same colour again reports nothing";
    // The keyed picture is back once the pick is done.
    juce::Image after(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(after);
        picker.paintEntireComponent(g, false);
    }
    EXPECT_EQ(after.getPixelAt(5, 10), screen.getPixelAt(5, 10));

    // Near x 30 in the red half, so a fractional position gives ffff0000 whether it is rounded or
    // cut.
    picker.pickAt({ 29.6f, 3.2f });
    EXPECT_EQ(recorder.texts, juce::StringArray({ "ff00ff00", "ffff0000" }));
    picker.pickAt({ 45.0f, 3.0f }); // outside the picture: transparent black
    EXPECT_EQ(picker.getKeyColour(), juce::Colour());
    // The text has no leading zeros, so transparent black is "0" and not "00000000".
    EXPECT_EQ(recorder.texts[2], "0");
}

TEST_F(ImageColorPickerTest, ScriptsAndStringValuesSetTheKeyColour)
{
    // The silent setter still updates the editor's text and the control value; it just tells no
    // listener.
    picker.invokeMethod("setKeyColourWithoutNotifying", "ff0000ff");
    EXPECT_TRUE(recorder.texts.isEmpty());
    EXPECT_EQ(picker.getValueEditor().getText(), "ff0000ff");
    EXPECT_EQ(picker.getControlValue({}).getString(), "ff0000ff");

    picker.invokeMethod("setKeyParam0", "0"); // what it already has
    picker.invokeMethod("setKeyParam1", "0.7");
    // The colour it already has, written with a "0x" prefix. Colours are compared after parsing,
    // so the other spelling is no change.
    picker.invokeMethod("setKeyColour", "0xff0000ff");
    EXPECT_TRUE(recorder.texts.isEmpty());

    // Upper-case input is accepted, and the report carries the colour's own lower-case text.
    picker.setControlValue({}, ControlValue::string("FF00FF00"));
    EXPECT_EQ(recorder.texts, juce::StringArray({ "ff00ff00" }));
    EXPECT_EQ(picker.getKeyColour(), juce::Colour(0xff00ff00));
    picker.setControlValue({}, ControlValue::logic(true)); // the block's: lights up, key kept
    EXPECT_EQ(picker.getKeyColour(), juce::Colour(0xff00ff00));
    EXPECT_EQ(recorder.texts.size(), 1);
}
TEST_F(ColorPickerTest, OptionParametersPickTheSelectorsParts)
{
    juce::XmlElement slidersOnly("colorpicker");
    // The param has a name and no value: its presence is enough to select the part. Naming one
    // part also replaces the default set, so alpha, colour space and hue strip are gone here.
    slidersOnly.createNewChildElement("param")->setAttribute("name", "showSliders");
    StylableColorPickerComponent sliders;
    sliders.initialise({}, "ff336699", nullptr, &slidersOnly);
    sliders.setBounds(0, 0, 300, 300);
    ASSERT_NE(sliders.getColourSelector(), nullptr);
    EXPECT_EQ(visibleParts(*sliders.getColourSelector()), std::make_pair(3, 0)); // red, green, blue

    StylableColorPickerComponent everything;
    everything.initialise({}, "ff336699", nullptr, nullptr);
    everything.setBounds(0, 0, 300, 300);
    const auto [allSliders, others] = visibleParts(*everything.getColourSelector());
    EXPECT_EQ(allSliders, 4); // with alpha
    // A lower bound, so further visible parts of the selector do not fail the test.
    EXPECT_GE(others, 2);     // the colour space and the hue strip
    EXPECT_EQ(everything.getColourSelector()->getCurrentColour(), juce::Colour(0xff336699));
    EXPECT_TRUE(everything.handlesMouseEvents());
}

TEST_F(ColorPickerTest, AStringValueReportsItsColourOnceTheSelectorsChangeArrives)
{
    StylableColorPickerComponent picker;
    LayoutComponentStyle style;
    style.setProperty("background-color", "ff202020");
    picker.initialise(style, "ff336699", nullptr, nullptr);
    EditorRecorder recorder;
    picker.addTextEditorListener(&recorder);
    EXPECT_EQ(picker.getColourSelector()->findColour(juce::ColourSelector::backgroundColourId),
              juce::Colour(0xff202020));
    tarvelion::test::pump(20); // the change of the initial colour: the same text, nothing reported
    EXPECT_TRUE(recorder.texts.isEmpty());

    // This sets the selector, whose change message is merely posted. The editor gets its text, and
    // the listener its call, when the loop delivers that message.
    picker.setControlValue({}, control::ControlValue::string("ff00ff00"));
    EXPECT_TRUE(recorder.texts.isEmpty()); // not before the change message
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !recorder.texts.isEmpty(); }));
    EXPECT_EQ(recorder.texts, juce::StringArray({ "ff00ff00" }));
    EXPECT_EQ(picker.getControlValue({}).getString(), "ff00ff00");

    // The same colour in upper case. The pump leaves time for a change message, so an unwanted
    // second report would be counted.
    picker.setControlValue({}, control::ControlValue::string("FF00FF00"));
    tarvelion::test::pump(50);
    EXPECT_EQ(recorder.texts.size(), 1);
}
} // namespace ormolay
