/*
 * Tests the property editor components on a live PropertyValue: what they show once built, what an
 * edit stores, and that showing or following a value writes nothing. The first fixture builds each
 * component through its PropertyEditor and then empties the record of writes, so later entries
 * come from edits or from the test's own assignments. The last tests cover widgets that follow the
 * language. They use the process-wide Localisation singleton, which their fixture resets around
 * each test.
 */
#include "settings/CmdLineOptions.h"
#include "settings/ColourPropertyValue.h"
#include "settings/PropertyEditorComponents.h"
#include "settings/PropertyEditors.h"
#include "settings/SettingsFile.h"
#include "settings/lexarium/LanguageSelector.h"
#include "settings/lexarium/Localisation.h"
#include "settings/tests/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace settings;
using settings::test::RecordingValueListener;

namespace
{
class EditorComponentTest : public testing::Test
{
protected:
    void SetUp() override { value.addListener(&writes); }
    void TearDown() override
    {
        component.reset(); // before the value it listens to
        value.removeListener(&writes);
    }

    // Creates the component on the fixture's value and returns it as the requested type. The value
    // should be set before the call, since its type and content decide what is shown and the
    // record is emptied at the end. The reference is good only until the next build or TearDown,
    // which destroys the component.
    template <typename Component>
    Component& build(const PropertyEditor& editor)
    {
        // The new component is created before reset destroys the old one, so for a moment both
        // work on the same value.
        component.reset(editor.createComponent(value));
        auto* typed = dynamic_cast<Component*>(component.get());
        EXPECT_NE(typed, nullptr);
        writes = {};
        return *typed;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value;
    RecordingValueListener writes; // what the component wrote into the value after it was built
    std::unique_ptr<juce::Component> component;
};
} // namespace

TEST_F(EditorComponentTest, RadioButtonsShowAnIndexTheyLackWithoutWritingItAndAClickWritesOnce)
{
    settings::test::TemporaryFolder folder;
    const juce::File file = folder.getChildFile("radio.settings");
    constexpr int id = 77;
    {
        // The scope ends the component, the setting and the settings file before the stored
        // document is read back.
        SettingsFile settingsFile(CmdLineOptions(), file);
        Setting record(id);
        record.define("Radio", 7, "Radio buttons", "Test",
                      std::make_unique<EnumerablePropertyEditor>(juce::StringArray { "A", "B", "C" },
                                                                 juce::StringArray {}, false),
                      20);
        settingsFile.addSetting(record);
        std::unique_ptr<juce::Component> built(settingsFile.createEditorComponent(id));
        auto* radio = dynamic_cast<EnumerablePropertyEditorComponent*>(built.get());
        ASSERT_NE(radio, nullptr);
        // Index 7 has no button among the three, so the first one is shown on. That is display
        // only: the value must stay 7 in memory and in the saved file.
        EXPECT_TRUE(radio->getButton(0).getToggleState());
        EXPECT_FALSE(radio->getButton(1).getToggleState());
        // Gives a write that was merely posted the time to arrive before the value is read.
        settings::test::pump(20);
        EXPECT_EQ(settingsFile.getValue(id).getIntValue(), 7);
        settingsFile.saveNow();
    }
    // Parsed directly and not through SettingsFile, so that a 7 corrected on loading or saving
    // would not stay hidden.
    const auto stored = juce::parseXML(file);
    ASSERT_NE(stored, nullptr);
    const auto* entry = stored->getChildByAttribute("name", "Radio");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getStringAttribute("val"), "7");

    // A click on the third button (the framework turns the first one off on the way) writes 2, once.
    value = 0;
    auto& radio = build<EnumerablePropertyEditorComponent>(
        EnumerablePropertyEditor({ "A", "B", "C" }, { "first", "second", "third" }, false));
    EXPECT_EQ(radio.getButton(1).getTooltip(), "second");
    radio.getButton(2).setToggleState(true, juce::sendNotification);
    // Had the button that went off written as well, there would be a second entry here.
    EXPECT_EQ(writes.texts, juce::StringArray { "2" });

    // Text mode: the shown text is stored.
    value = juce::String("B");
    auto& byText = build<EnumerablePropertyEditorComponent>(EnumerablePropertyEditor({ "A", "B", "C" }, {}, true));
    EXPECT_TRUE(byText.getButton(1).getToggleState());
    byText.getButton(0).setToggleState(true, juce::sendNotification);
    EXPECT_EQ(writes.texts, juce::StringArray { "A" });

    // Laid out in whole-pixel divisions: 100 wide, three buttons of 33.
    value = 0;
    auto& row = build<EnumerablePropertyEditorComponent>(EnumerablePropertyEditor({ "A", "B", "C" }, {}, false));
    row.setSize(100, 20);
    // 100 / 3 gives 33 in whole pixels, so the third button starts at 2 * 33 = 66 and the last
    // pixel column stays empty.
    EXPECT_EQ(row.getButton(2).getBounds(), juce::Rectangle<int>(66, 0, 33, 20));
}

TEST_F(EditorComponentTest, IntSliderShowsTheValueTimesTheFactorAndStoresRoundedToEven)
{
    value = 5;
    // The range 0 to 20 and the double-click value 4 are in the slider's units and are not
    // multiplied; the factor applies to the stored 5, shown as 10.
    auto& slider = build<IntPropertyEditorComponent>(IntPropertyEditor(0, 20, 4, 2.0));
    EXPECT_EQ(slider.getValue(), 10.0);
    EXPECT_EQ(slider.getMinimum(), 0.0);
    EXPECT_EQ(slider.getMaximum(), 20.0);
    EXPECT_EQ(slider.getDoubleClickReturnValue(), 4.0);

    // Each position is divided by 2 and halves go to the even neighbour: 13 gives 6.5 and stores
    // 6, 15 gives 7.5 and stores 8, 17 gives 8.5 and stores 8 again.
    const std::pair<double, int> moves[] = { { 13.0, 6 }, { 15.0, 8 }, { 17.0, 8 }, { 20.0, 10 } };
    for (const auto& [shown, stored] : moves)
    {
        slider.setValue(shown, juce::sendNotificationSync);
        // The slider works in doubles, but the value must keep its integer type.
        EXPECT_TRUE(value.isInt());
        EXPECT_EQ(value.getIntValue(), stored) << "slider at " << shown;
    }

    value = 0.25;
    auto& realSlider = build<DoublePropertyEditorComponent>(DoublePropertyEditor(0, 2, 0.0, 1.0, 0.05));
    EXPECT_EQ(realSlider.getWidth(), 100);
    EXPECT_EQ(realSlider.getHeight(), 20);
    // 0.5 is the middle of the range 0.0 to 1.0 and not the current value of 0.25.
    EXPECT_EQ(realSlider.getDoubleClickReturnValue(), 0.5);
    realSlider.setValue(0.75, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(value.getDoubleValue(), 0.75);
}

TEST_F(EditorComponentTest, BoolEditorSizesAndInversion)
{
    value = true;
    auto& checkBox = build<BoolPropertyEditorComponent>(BoolPropertyEditor({}, false, true));
    EXPECT_EQ(checkBox.getWidth(), 30);
    EXPECT_EQ(checkBox.getHeight(), 30);
    EXPECT_FALSE(checkBox.getButton().getToggleState()) << "inverted: shown off while true";
    // The click is only posted, hence the pump. It turns the button from off to on, which in
    // inverted mode stores false.
    checkBox.getButton().triggerClick();
    settings::test::pump(50);
    EXPECT_TRUE(value.isBool());
    EXPECT_FALSE(value.getBoolValue());

    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings("\"Loop\" = \"Boucle\"\n", false));
    auto& named = build<BoolPropertyEditorComponent>(BoolPropertyEditor("Loop", true, false));
    // Removed before the text is checked: the name is translated while the component is built, and
    // "Boucle" stays after the mappings are gone.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    EXPECT_EQ(named.getWidth(), 0);
    EXPECT_EQ(named.getButton().getButtonText(), "Boucle");
}

TEST_F(EditorComponentTest, ListWritesNothingForAChangeThatLeavesNoEntrySelected)
{
    value = 1;
    auto& list = build<ListPropertyEditorComponent>(ListPropertyEditor({ "WAV", "AIFF", "FLAC" }));
    EXPECT_EQ(list.getComboBox().getSelectedId(), 2);
    // Id 0 clears the selection. Ids are one above the index, so storing this would mean index -1;
    // id 3 below stores 2.
    list.getComboBox().setSelectedId(0, juce::sendNotificationSync);
    EXPECT_EQ(writes.count(), 0);
    list.getComboBox().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(writes.texts, juce::StringArray { "2" });

    // Text mode: a stored text that is no entry keeps the selection and writes nothing.
    value = juce::String("AIFF");
    // The constructor arguments are the same as before. Text mode follows from the value holding a
    // string instead of an integer.
    auto& byText = build<ListPropertyEditorComponent>(ListPropertyEditor({ "WAV", "AIFF", "FLAC" }));
    value = juce::String("MP3");
    EXPECT_EQ(byText.getComboBox().getText(), "AIFF");
    EXPECT_EQ(writes.texts, juce::StringArray { "MP3" }) << "only the test's own assignment";
}

TEST_F(EditorComponentTest, NothingReachesAValueThatIsNotEditable)
{
    // One row per kind of editor: the starting value, a function that makes the property editor,
    // and one that changes the built component as a user's edit would.
    struct Case
    {
        const char* name;
        PropertyValue initial;
        std::function<PropertyEditor*()> editor;
        std::function<void(juce::Component&)> edit;
    };
    // Each edit moves away from the starting value, such as 3 to 7 or index 0 to 1, so an edit
    // that got through would show up as a write.
    const Case cases[] = {
        { "bool", false, [] { return new BoolPropertyEditor({}, false, false); },
          [](juce::Component& c) {
              dynamic_cast<BoolPropertyEditorComponent&>(c).getButton().setToggleState(true, juce::sendNotification);
          } },
        { "int", 3, [] { return new IntPropertyEditor(0, 10, 5, 1.0); },
          [](juce::Component& c) { dynamic_cast<juce::Slider&>(c).setValue(7.0, juce::sendNotificationSync); } },
        { "double", 0.5, [] { return new DoublePropertyEditor(0, 2, 0.0, 1.0, 0.1); },
          [](juce::Component& c) { dynamic_cast<juce::Slider&>(c).setValue(0.9, juce::sendNotificationSync); } },
        { "list", 0,
          [] {
              return new ListPropertyEditor({ "a", "b" });
          },
          [](juce::Component& c) {
              dynamic_cast<ListPropertyEditorComponent&>(c).getComboBox().setSelectedId(2, juce::sendNotificationSync);
          } },
        { "radio", 0,
          [] {
              return new EnumerablePropertyEditor({ "a", "b" }, {}, false);
          },
          [](juce::Component& c) {
              dynamic_cast<EnumerablePropertyEditorComponent&>(c).getButton(1).setToggleState(true,
                                                                                              juce::sendNotification);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        value = c.initial;
        // The case hands over a raw pointer, which is owned here until the end of the round.
        const std::unique_ptr<PropertyEditor> editor(c.editor());
        build<juce::Component>(*editor);
        // Locked after the build, so the component has to follow the change and not merely read
        // the state once.
        value.setEditable(false);
        EXPECT_FALSE(component->isEnabled());
        // These calls take effect even on a disabled component, so the check covers the writing
        // itself and not just the blocked mouse.
        c.edit(*component);
        EXPECT_EQ(writes.count(), 0);
        value.setEditable(true);
        EXPECT_TRUE(component->isEnabled());
        // Ends the round by destroying the component before the next case assigns a value of
        // another type. Calling both keeps writes registered exactly once, as the fixture's own
        // TearDown expects.
        TearDown();
        SetUp();
    }
}

TEST_F(EditorComponentTest, ColourSwatchAndFileChooser)
{
    value = ColourPropertyValue(juce::Colour(0xff102030));
    auto& swatch = build<ColourPropertyEditorComponent>(TransparentColourPropertyEditor());
    EXPECT_EQ(swatch.getSelector().getColour(), juce::Colour(0xff102030));

    // A new colour from elsewhere is shown; the swatch's announcement of it is not written back.
    value = ColourPropertyValue(juce::Colour(0x80405060));
    // The selector announces a new colour through the message loop, so an unwanted write back
    // could only appear after pumping. The single write counted below is the test's own
    // assignment.
    settings::test::pump(50);
    EXPECT_EQ(swatch.getSelector().getColour(), juce::Colour(0x80405060));
    EXPECT_EQ(writes.count(), 1);

    // A colour chosen in the selector is written.
    swatch.getSelector().setColour(juce::Colour(0xff00ff00), false);
    settings::test::pump(50);
    // The text is eight hex digits with the alpha first.
    EXPECT_EQ(value.toString(), "ff00ff00");

    // The swatch listens to the same value, so it has to go before that value turns into a file
    // path.
    component.reset();
    value = juce::String("relative/take.wav");
    auto& chooser = build<FilePropertyEditorComponent>(FilePropertyEditor("Browse", false, "Take", "*.wav"));
    EXPECT_EQ(chooser.getChooser().getCurrentFileText(), "relative/take.wav");
    chooser.setSize(200, 40);
    // The chooser is 25 pixels high and centred in 40: (40 - 25) / 2 gives 7 in whole pixels.
    EXPECT_EQ(chooser.getChooser().getBounds(), juce::Rectangle<int>(0, 7, 200, 25));
    chooser.setTooltip("Where takes go");
    // The tooltip set on the outer component has to reach the chooser inside, which covers its
    // full width.
    EXPECT_EQ(chooser.getChooser().getTooltip(), "Where takes go");
    EXPECT_EQ(writes.count(), 0);
}

//==============================================================================
namespace
{
// The reset in SetUp removes what earlier tests left in the process. The one in TearDown runs
// while gui is still alive, since members are destroyed after it.
class LocalisedWidgetTest : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        delete lexarium::Localisation::getInstanceWithoutCreating();
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

class CountingLocalisationListener : public lexarium::LocalisationListener
{
public:
    void localisationChanged(const lexarium::Localisation*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST_F(LocalisedWidgetTest, ComboBoxSetItemsKeepsTheSelectedIndex)
{
    struct Case
    {
        int selectedIndex;
        juce::StringArray newItems;
        int expectedIndex;
    };
    const Case cases[] = {
        { 2, { "x", "y", "z", "w" }, 2 }, // the third stays the third
        { -1, { "x", "y" }, 0 },          // nothing selected: the first
        { 2, { "x", "y" }, -1 },          // shorter than the remembered index: nothing
        { 1, {}, -1 },
    };
    for (const auto& c : cases)
    {
        lexarium::LocalisedComboBox box("box");
        box.setItems({ "a", "b", "c" });
        box.setSelectedItemIndex(c.selectedIndex, juce::dontSendNotification);
        box.setItems(c.newItems);
        EXPECT_EQ(box.getSelectedItemIndex(), c.expectedIndex) << "selected " << c.selectedIndex;
        EXPECT_EQ(box.getNumItems(), c.newItems.size());
        // Ids start at 1 because JUCE keeps 0 for no selection. An empty list has no item to ask
        // for.
        if (c.newItems.size() > 0)
            EXPECT_EQ(box.getItemId(0), 1);
    }
}

TEST_F(LocalisedWidgetTest, LanguageSelectorSwitchesTheLanguageAndEachSubscriberHearsOnce)
{
    using lexarium::Language;
    auto* localisation = lexarium::Localisation::getInstance();
    static const char frenchText[] = "\"Save\" = \"Enregistrer\"\n";
    // sizeof counts the terminating zero of the array, which is not part of the text, so one is
    // taken off.
    localisation->addLanguage(Language::french, frenchText, static_cast<int>(sizeof(frenchText)) - 1);
    localisation->addLanguage(Language::english);
    localisation->addLanguage(Language::german);
    localisation->setLanguage(Language::english);

    // Constructed after the switch to English, so their counts start with the first change made
    // through the selector.
    CountingLocalisationListener first, second;
    std::unique_ptr<lexarium::LanguageSelector> selector(localisation->createLanguageSelector());
    ASSERT_EQ(selector->getNumItems(), 3);
    EXPECT_EQ(selector->getItemText(0), Language::french.getNativeName());
    EXPECT_EQ(selector->getItemText(1), Language::english.getNativeName());
    EXPECT_EQ(selector->getItemText(2), Language::german.getNativeName());
    // The items stand in the order of registration, while an id is the language's value plus one.
    // Adding one keeps a value of 0 apart from JUCE's id for no selection.
    EXPECT_EQ(selector->getSelectedId(), Language::english.getValue() + 1);

    // Built under English, which was registered without a text, so "Enregistrer" can only come
    // from following the later switch.
    lexarium::LocalisedToggleButton button("Save");
    selector->setSelectedId(Language::french.getValue() + 1, juce::sendNotificationSync);
    EXPECT_EQ(localisation->getLanguage(), Language::french);
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    EXPECT_EQ(button.getButtonText(), "Enregistrer");

    // Following a switch made elsewhere selects without asking for it again.
    localisation->setLanguage(Language::german);
    // This switch did not come from the selector, which must still move to German; the count of 2
    // below is one notification for each of the two switches.
    EXPECT_EQ(selector->getSelectedId(), Language::german.getValue() + 1);
    EXPECT_EQ(first.changes, 2);
}
