/*
 * Tests the edit component on its own, built from element text and a style without a layout
 * manager or a window. Input goes in as control values, inserted text or direct key presses, and
 * the results are read from the component or its inner editor. Colours are read from the look that
 * the style produces, and the placeholder's colour from a painted image. Each test builds its own
 * components, so no state passes between tests.
 */
#include "ormolay/components/StylableEditComponent.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormolay
{
namespace
{
using control::ControlValue;

/** An edit made from the element text, as the factory makes it, with no layout manager around. */
struct EditInTest
{
    // The params text becomes the children of an edit element, and "start" is the initial text
    // that tests compare against. The parsed element lives only until the constructor ends.
    explicit EditInTest(const juce::String& params = {}, const LayoutComponentStyle& style = {})
    {
        const auto element = juce::parseXML("<edit>" + params + "</edit>");
        edit.initialise(style, "start", nullptr, element.get());
    }
    StylableEditComponent edit;
};

// Builds a style from text written as XML attributes. Only the names listed here are copied, so
// any other attribute is dropped without notice and has to be added to the list first.
LayoutComponentStyle editStyle(const juce::String& properties)
{
    LayoutComponentStyle style;
    const auto element = juce::parseXML("<s " + properties + "/>");
    for (const auto* name :
         { "background-color", "color", "color-active", "border-color", "border-color-active", "font-height" })
        if (element->hasAttribute(name))
            style.setProperty(name, element->getStringAttribute(name));
    return style;
}
} // namespace

TEST(EditComponentTest, TheTempoFilterKeepsANumberAndReadsTheCommaAsAPoint)
{
    // Blanks and letters are dropped and not treated as an end: "1 2 0.50" closes up to "120.50",
    // and "bpm" leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "128,5bpm", "128.5" }, { "-3", "-3" }, { "", "" }, { "1 2 0.50", "120.50" }, { "bpm", "" },
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(StylableEditComponent::filterTempoText(typed), kept) << typed;

    // The editor applies it to what is inserted, not to the element's own text.
    EditInTest e(R"(<param name="formater" value="BpmFormater"/>)");
    // Every letter of "start" would be filtered out, so its presence shows that the initial text
    // bypasses the filter.
    EXPECT_EQ(e.edit.getText(), "start");
    // Empties the editor without a change message. The insertion that follows takes the path
    // through the input filter, as typing does, which setText does not.
    e.edit.getEditor().setText({}, false);
    e.edit.getEditor().insertTextAtCaret("128,5bpm");
    EXPECT_EQ(e.edit.getText(), "128.5");
    // Any text is kept as it is here, comma and letters included, because the parameter has
    // another value.
    EditInTest other(R"(<param name="formater" value="Other"/>)");
    other.edit.getEditor().setText({}, false);
    other.edit.getEditor().insertTextAtCaret("128,5bpm");
    EXPECT_EQ(other.edit.getText(), "128,5bpm");
}

TEST(EditComponentTest, RealValuesShowTheirDecimalsAndReadBackAsNumbers)
{
    struct Case
    {
        int decimals;
        double value;
        const char* shown;
    };
    // 128.54 is cut to the one decimal asked for. With 0 decimals the point still stays, as "3.".
    const Case cases[] = { { 2, 120.0, "120.00" }, { 1, 128.54, "128.5" }, { 0, 3.0, "3." }, { 3, -0.5, "-0.500" } };
    for (const auto& c : cases)
    {
        EditInTest e("<param name=\"numberOfDecimalPlaces\" value=\"" + juce::String(c.decimals) + "\"/>");
        EXPECT_EQ(e.edit.getNumberOfDecimalPlaces(), c.decimals);
        e.edit.setControlValue({}, ControlValue::real(c.value));
        EXPECT_EQ(e.edit.getText(), c.shown) << c.decimals << " " << c.value;
        // The value is read from the shown text, so digits that are not shown are lost: 128.54
        // comes back as 128.5.
        const auto back = e.edit.getControlValue({});
        ASSERT_TRUE(back.isReal());
        EXPECT_DOUBLE_EQ(back.getReal(), juce::String(c.shown).getDoubleValue());
    }

    // A text that is no number reads as 0; in text mode the value is the text, whatever it holds.
    EditInTest real(R"(<param name="numberOfDecimalPlaces" value="2"/>)");
    real.edit.setControlValue({}, ControlValue::string("fast"));
    EXPECT_DOUBLE_EQ(real.edit.getControlValue({}).getReal(), 0.0);
    // Without the parameter the component is in text mode, which it reports as -1 decimal places.
    EditInTest text;
    text.edit.setControlValue({}, ControlValue::string("12,5 and more"));
    EXPECT_EQ(text.edit.getControlValue({}), ControlValue::string("12,5 and more"));
    EXPECT_EQ(text.edit.getNumberOfDecimalPlaces(), -1);
}

TEST(EditComponentTest, ControlValuesSetTheTextQuietlyAndLogicValuesSelect)
{
    EditInTest e;
    // Counts change notifications, to show that values set from outside are not reported as edits
    // by the user.
    struct Changes : juce::TextEditor::Listener
    {
        void textEditorTextChanged(juce::TextEditor&) override { ++count; }
        int count = 0;
    } changes;
    e.edit.addListener(&changes);
    e.edit.setControlValue({}, ControlValue::string("hello"));
    EXPECT_EQ(e.edit.getText(), "hello");
    auto& editor = e.edit.getEditor();
    e.edit.setControlValue({}, ControlValue::logic(true));
    // A logic value of true selects the whole text, here the 5 characters of "hello"; false drops
    // the selection and leaves the caret at the end.
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 5));
    e.edit.setControlValue({}, ControlValue::logic(false));
    EXPECT_TRUE(editor.getHighlightedRegion().isEmpty());
    EXPECT_EQ(editor.getCaretPosition(), 5);
    // Integer, normal and trigger values have no meaning for this component and must leave the
    // text untouched.
    for (const auto& ignored : { ControlValue::integer(4), ControlValue::normal(0.5), ControlValue::trigger() })
        e.edit.setControlValue({}, ignored);
    EXPECT_EQ(e.edit.getText(), "hello");
    // The editor delivers text changes through a posted message. Without running the loop the
    // count would be 0 even if a change had been reported.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(changes.count, 0);
    // The listener is declared after the component and so destroyed first; it must be detached
    // before that.
    e.edit.removeListener(&changes);

    // The holder's text never reaches the editor; "click" takes the focus, other methods nothing.
    ComponentAdditionalBehaviour& behaviour = e.edit;
    // Called through the base interface, where the text is that of the holder. The edit ignores it
    // and still answers with its own.
    behaviour.setText("from the holder");
    EXPECT_EQ(behaviour.getText(), "hello");
    EXPECT_EQ(behaviour.getTypeName(), "edit");
    EXPECT_TRUE(behaviour.handlesMouseEvents());
}

TEST(EditComponentTest, ReturnAddsANewlineOnlyInMultiLineModeAndWithAModifierWhenOneIsNeeded)
{
    const juce::KeyPress plain(juce::KeyPress::returnKey);
    const juce::KeyPress shifted(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress withCtrl(juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);
    struct Case
    {
        const char* params;
        const juce::KeyPress* key;
        const char* text;
    };
    const char* multi = R"(<param name="setMultiLine" value="true"/>)";
    // A modifier is needed by default, so a plain Return adds a line only when this parameter
    // turns the need off. The string is a local because the table below points into its
    // characters.
    const juce::String multiNoModifier =
        juce::String(multi) + R"(<param name="needsModifierToCreateNewline" value="false"/>)";
    // With multi-line off even Shift and Return adds nothing. With it on, Shift or Ctrl works, and
    // the plain key works only without the need for a modifier.
    const Case cases[] = {
        { multi, &shifted, "start\n" }, { multi, &withCtrl, "start\n" },
        { multi, &plain, "start" },     { multiNoModifier.toRawUTF8(), &plain, "start\n" },
        { "", &shifted, "start" },
    };
    for (const auto& c : cases)
    {
        EditInTest e(c.params);
        // The key goes straight to the editor, so the test needs neither focus nor a window.
        e.edit.getEditor().keyPressed(*c.key);
        EXPECT_EQ(e.edit.getText(), c.text) << c.params << " " << c.key->getTextDescription();
    }
}

TEST(EditComponentTest, TheStyleGivesTheColoursAndTheFontHeightFollowsItsUnit)
{
    EditInTest e({}, editStyle(R"(background-color="ff102030" color="ffe0e0e0" color-active="ff00ff00" )"
                               R"(border-color="ff808080" font-height="50%")"));
    auto* look = e.edit.getStyleLookAndFeel();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(&e.edit.getLookAndFeel(), look);
    // One property feeds several colours: the background also colours selected text, and the text
    // colour also colours the caret. The style gives no border-color-active, so the focused
    // outline stays transparent.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextEditor::shadowColourId, 0x00000000 },
        { juce::TextEditor::backgroundColourId, 0xff102030 },
        { juce::TextEditor::highlightedTextColourId, 0xff102030 },
        { juce::TextEditor::textColourId, 0xffe0e0e0 },
        { juce::CaretComponent::caretColourId, 0xffe0e0e0 },
        { juce::TextEditor::highlightColourId, 0xff00ff00 },
        { juce::TextEditor::outlineColourId, 0xff808080 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ(look->findColour(id).getARGB(), argb) << juce::String::toHexString(id);

    // Percent: half the height at every resize.
    for (const int height : { 40, 24 })
    {
        // 50% of 40 is 20 and of 24 is 12, so the font has to be worked out again at each resize.
        e.edit.setSize(100, height);
        EXPECT_FLOAT_EQ(e.edit.getEditor().getFont().getHeight(), height / 2.0f) << height;
    }
    // Pixels: at once, and again after each resize; a new style makes a new look.
    e.edit.applyStyle(editStyle(R"(font-height="18px")"), nullptr, false);
    EXPECT_NE(e.edit.getStyleLookAndFeel(), look);
    EXPECT_FLOAT_EQ(e.edit.getEditor().getFont().getHeight(), 18.0f);
    // At a height of 60 the earlier 50% would give 30; staying at 18 shows that the pixel unit has
    // replaced it.
    e.edit.setSize(100, 60);
    EXPECT_FLOAT_EQ(e.edit.getEditor().getFont().getHeight(), 18.0f);
    // The inner editor has to be given the new look too, or it would go on using the one that was
    // replaced.
    EXPECT_EQ(&e.edit.getEditor().getLookAndFeel(), e.edit.getStyleLookAndFeel());
    // The new style names no border colour. The transparent outline shows that nothing is carried
    // over from the previous style.
    EXPECT_EQ(e.edit.getStyleLookAndFeel()->findColour(juce::TextEditor::outlineColourId).getARGB(), 0x00000000u);
}

TEST(EditComponentTest, ThePlaceholderTextTakesTheBorderColour)
{
    EditInTest e(R"(<param name="textToShowWhenEmpty" value="Tempo"/><param name="setMultiLine" value="true"/>)",
                 editStyle(R"(border-color="ff336699")"));
    EXPECT_EQ(e.edit.getEditor().getTextToShowWhenEmpty(), "Tempo");
    EXPECT_TRUE(e.edit.getEditor().isMultiLine());
    EXPECT_TRUE(e.edit.needsModifierForNewline());
    // The placeholder's colour is drawn when the editor is empty: paint it and look.
    e.edit.getEditor().setText({}, false);
    e.edit.setBounds(0, 0, 120, 30);
    // The image starts out fully transparent and has the size of the component, so what is found
    // in it was painted.
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g(image);
        e.edit.paintEntireComponent(g, true);
    }
    // Looks for one nearly opaque pixel close to 336699, with red within 7 of 0x33 and blue within
    // 7 of 0x99. The alpha limit skips the faint edges of smoothed glyphs.
    bool found = false;
    // Inside the outline, which has the same colour.
    for (int y = 4; y < image.getHeight() - 4 && !found; ++y)
        for (int x = 4; x < image.getWidth() - 4 && !found; ++x)
            found = image.getPixelAt(x, y).getAlpha() > 200 && std::abs(image.getPixelAt(x, y).getRed() - 0x33) < 8
                    && std::abs(image.getPixelAt(x, y).getBlue() - 0x99) < 8;
    EXPECT_TRUE(found);
}
} // namespace ormolay
