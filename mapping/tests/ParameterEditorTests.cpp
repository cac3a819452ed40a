/*
 * Drives the parameter editors through the JUCE widgets inside them and counts what a listener
 * hears. Sliders report a value set by code through the message loop, so a test has to pump that
 * loop before it reads the counter, and has to clear the counter after old messages have arrived.
 * Setting a toggle by code stays silent, and a click is reported. The last test pins down the
 * pixel layout of a row with and without a caption.
 */
#include "mapping/core/ParameterEditors.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
struct ParameterChangeCounter : mapping::ParameterEditorListener
{
    void parameterChanged(const mapping::ParameterEditor*) override { ++changes; }
    int changes = 0;
};

/** The slider's value box. */
juce::Label* sliderValueBoxOf(juce::Slider& slider)
{
    // JUCE's slider gives no accessor for its value box, so the first label among its children is
    // taken.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

class ParameterEditorTest : public testing::Test
{
protected:
    // A fixture member outlives the locals of the test body, so the widgets are destroyed while
    // JUCE's message manager still exists.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(ParameterEditorTest, AHexadecimalSliderShowsAndReadsHexadecimalButWritesDecimal)
{
    mapping::HexaParameterSlider slider("Range End");
    ParameterChangeCounter counter;
    slider.addListener(&counter);
    slider.setRange(0, 0x3fff, 0.5);
    EXPECT_EQ(slider.getSlider().getInterval(), 1.0) << "steps by 1 whatever step is given";
    EXPECT_EQ(slider.getSlider().getName(), "Range End");

    // 16383 is 0x3fff, the top of the range. The box shows it in hexadecimal while the value text
    // stays decimal.
    slider.setDefaultValue(16383);
    auto* box = sliderValueBoxOf(slider.getSlider());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), "0x3FFF");
    EXPECT_EQ(slider.getValueText(), "16383");

    for (const char* typed : { "0x1f", "1F" })
    {
        // Going back to 0 makes each typed text a real change. The pump delivers the message of
        // that reset before the counter is cleared, or it could be counted as a typed change.
        slider.setValue(0);
        tarvelion::test::pump(20);
        counter.changes = 0;
        box->setText(typed, juce::sendNotificationSync); // as the value box does when the user types
        EXPECT_EQ(slider.getValue(), 31) << typed;
        // No pump lies between typing and this check, so a typed change has to arrive
        // synchronously.
        EXPECT_EQ(counter.changes, 1) << typed;
        EXPECT_EQ(box->getText(), "0x1F") << typed;
        EXPECT_EQ(slider.getValueText(), "31") << typed;
    }

    slider.setHexadecimal(false);
    EXPECT_EQ(box->getText(), "31");
    // The standard reading stops at the "x" and keeps the leading 0.
    EXPECT_EQ(slider.getSlider().getValueFromText("0x1f"), 0) << "decimal again: the standard reading";
}

TEST_F(ParameterEditorTest, SlidersNotifyLaterAndOnlyForAChange)
{
    mapping::ParameterSlider slider("Repeat Acceleration");
    ParameterChangeCounter counter;
    slider.addListener(&counter);
    slider.setRange(0, 2, 0.1);
    slider.setDefaultValue(0.1);
    EXPECT_EQ(slider.getValueText(), "0.1");
    EXPECT_EQ(slider.getSlider().getDoubleClickReturnValue(), 0.1);

    slider.setValueFromText("1.5 and more");
    EXPECT_EQ(slider.getValue(), 1.5);
    EXPECT_EQ(counter.changes, 0) << "not at once";
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.changes, 1);

    // These calls start at 1.5 and end at 0 without the loop running in between, so the count goes
    // from 1 to 2 and no further.
    slider.setValue(1.5);
    slider.setValueFromText("no number");
    slider.setValueFromText("0");
    tarvelion::test::pump(30);
    EXPECT_EQ(slider.getValue(), 0);
    EXPECT_EQ(counter.changes, 2) << "changes in one loop turn arrive as one";
    slider.setValue(0);
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.changes, 2) << "an unchanged value sends nothing";
}

TEST_F(ParameterEditorTest, AToggleIsOnExactlyForOnAndNotifiesOnlyForClicks)
{
    mapping::ParameterToggleButton toggle("Enable");
    ParameterChangeCounter counter;
    toggle.addListener(&counter);
    EXPECT_EQ(toggle.getValueText(), "off");
    EXPECT_EQ(toggle.getToggle().getButtonText(), "Enable");

    const std::pair<const char*, bool> cases[] { { "on", true },   { "ON", false },  { "On", false },
                                                 { "on ", false }, { "off", false }, { "", false } };
    for (const auto& [text, on] : cases)
    {
        // Starting from the opposite state forces each text to switch the button. Otherwise a call
        // that did nothing could pass.
        toggle.setState(!on);
        toggle.setValueFromText(text);
        EXPECT_EQ(toggle.getState(), on) << text;
        EXPECT_EQ(toggle.getValueText(), on ? "on" : "off") << text;
    }
    EXPECT_EQ(counter.changes, 0);

    // triggerClick posts a message, so the click itself happens during the pump. The last case
    // left the toggle off, hence "on" afterwards.
    toggle.getToggle().triggerClick();
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(toggle.getValueText(), "on");
}

TEST_F(ParameterEditorTest, ARowPutsItsCaptionAboveTheEditor)
{
    mapping::ParameterComponent captioned(new mapping::ParameterSlider("Value"), "Value");
    ASSERT_NE(captioned.getCaption(), nullptr);
    EXPECT_EQ(captioned.getCaption()->getText(), "Value:");
    EXPECT_EQ(captioned.getCaption()->getName(), "Value");
    EXPECT_TRUE(captioned.getCaption()->getFont().isItalic());
    EXPECT_EQ(captioned.getCaption()->getFont().getHeight(), 10.0f);
    captioned.setSize(120, 35);
    // A border of 2 on each side leaves 120 - 4 = 116. The caption ends at 12, and after a gap of
    // 2 the editor runs from 14 to 34.
    EXPECT_EQ(captioned.getCaption()->getBounds(), juce::Rectangle<int>(2, 2, 116, 10));
    EXPECT_EQ(captioned.getEditor()->getBounds(), juce::Rectangle<int>(2, 14, 116, 20));
    EXPECT_EQ(captioned.getEditor()->getParentComponent(), &captioned);

    mapping::ParameterComponent bare(new mapping::ParameterToggleButton("ON/OFF"), "");
    EXPECT_EQ(bare.getCaption(), nullptr);
    EXPECT_EQ(bare.getNumChildComponents(), 1);
    bare.setSize(120, 25);
    EXPECT_EQ(bare.getEditor()->getBounds(), juce::Rectangle<int>(2, 2, 116, 20));
    auto& toggle = dynamic_cast<mapping::ParameterToggleButton&>(*bare.getEditor()).getToggle();
    // Relative to the editor, not the row: (116 - 70) / 2 = 23.
    EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(23, 0, 70, 20)) << "70 wide, centred";
}
