/*
 * Checks what the control centre answers once its controls are registered: devices, names,
 * categories and owners, its registry of controller mappings, and menu items with shortcut texts.
 * The fixture describes a small set of controls on a probe, registers it and then builds the
 * device names, and the tests query that state. The menu test adds a command target and a keyboard
 * mapping on top, since an item's text can come from the first and its shortcut from the second.
 */
#include "control/ChannelChooser.h"
#include "control/tests/KeyboardTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace control
{
namespace
{
using test::ProbeControllable;

/** A controller mapping of the MIDI kind over a keyboard set: the registry only asks for the kind. */
class QueryMidiMapping : public ControllerMapping
{
public:
    explicit QueryMidiMapping(ControlCenter& centre)
        : ControllerMapping(new KeyboardEventMappingSet(centre), nullptr, nullptr)
    {
    }
    void editMapping(const ControlAddress&, int, LookAndFeelSource*) override {}
    int getControllerKind() const override { return 1; }
};

/** A target whose command texts the menu item reads. */
class QueryCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& ids) override { ids.addArray({ 1, 2 }); }
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // Command 1 brings a description with a tab and dots of its own, command 2 an empty one,
        // so the menu test sees both the cleaned text and the fallback to the caller's text.
        if (id == 1)
            info.setInfo("Open", "Open a file \t...", "File", 0);
        else
            info.setInfo("Close", "", "File", 0);
    }
    bool perform(const InvocationInfo&) override { return true; }
};

juce::String queryMenuText(juce::PopupMenu& menu, int index)
{
    // The iterator must be advanced before its first item is read and moves forward only, so items
    // are counted up to index. An index past the end gives an empty text.
    juce::PopupMenu::MenuItemIterator items(menu);
    for (int i = 0; items.next(); ++i)
        if (i == index)
            return items.getItem().text;
    return {};
}
} // namespace

class ControlCenterQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Column (family 2): control 4 on devices 1 and 2 and on 255, control 5 on device 1 twice;
        // a category "Sends" over controls 4 and 5; Solo (family 3) on device 1 only.
        for (uint8_t device : { 1, 2, 255 })
            add(ControlAddress(2, device, 4), "Mute", "Column", "Sends");
        add(ControlAddress(2, 1, 5), "Gain", "Column", "Sends");
        add(ControlAddress(2, 1, 5), "Gain", "Column", "Sends");
        add(ControlAddress(3, 1, 1), "Solo", "Solo", "");
        // The probe has its descriptions by now; registration then runs to its end, and the device
        // names are built last. A failed registration is a fatal failure in SetUp, so the test
        // body does not run on a half-filled centre.
        centre.setMainControllable(&probe);
        ASSERT_TRUE(test::finishRegistration(centre));
        centre.updateDeviceNames();
    }

    void add(const ControlAddress& address, const juce::String& name, const juce::String& owner,
             const juce::String& category)
    {
        probe.describe(address, name, owner);
        probe.descriptions.back().category = category;
    }

    // Members are built in this order and destroyed in reverse, so JUCE is up before the centre is
    // made and stays up until it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    ProbeControllable probe;
};

TEST_F(ControlCenterQueryTest, DevicesAndTheirNames)
{
    // Device 254 was not described, yet family 2 lists it beside 255; family 3, described on
    // device 1 alone, lists neither.
    EXPECT_EQ(centre.getDevicesOfFamily(2), juce::Array<int>({ 1, 2, 254, 255 }));
    EXPECT_EQ(centre.getDevicesOfFamily(3), juce::Array<int>({ 1 }));
    EXPECT_TRUE(centre.getDevicesOfFamily(9).isEmpty());
    EXPECT_EQ(centre.getOwnerNames(), juce::StringArray({ "Column", "Solo" }));
    EXPECT_EQ(centre.getOwnerOfFamily(3), "Solo");

    const std::pair<int, const char*> names[] = {
        { 1, "Column 1" }, { 2, "Column 2" }, { 254, "Current Column" }, { 255, "All Column" }, { 7, "" }
    };
    for (const auto& [device, name] : names)
        EXPECT_EQ(centre.getDeviceName(2, static_cast<uint8_t>(device)), name) << device;

    // The choices are labelled by device, as the device names read.
    ChannelList choices;
    centre.fillDeviceChoices({ ControlCommand(ControlAddress(2, 2, 4)) }, choices);
    ASSERT_EQ(choices.size(), 4);
    const std::pair<int, const char*> rows[] = {
        { 1, "Column 1" }, { 2, "Column 2" }, { 254, "Current Column" }, { 255, "All Column" }
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(choices.getItem(i).value, rows[i].first);
        EXPECT_EQ(choices.getItem(i).label, juce::String(rows[i].second));
    }
    EXPECT_EQ(choices.getSelectedIndex(), 1);

    // Two commands, or a modifier, fill nothing.
    ChannelList untouched;
    centre.fillDeviceChoices({ ControlCommand(ControlAddress(2, 2, 4)), ControlCommand(ControlAddress(2, 1, 4)) },
                             untouched);
    centre.fillDeviceChoices({ ControlCommand(ControlAddress(Channel<Mod>(1))) }, untouched);
    EXPECT_EQ(untouched.size(), 0);
}

TEST_F(ControlCenterQueryTest, ControlsOfACategoryAndOfAnOwner)
{
    // The result carries the device asked for. Device 254 gets both Sends controls, and the Gain
    // described twice shows up once; device 2 gets just the Mute, since Gain was described on
    // device 1 alone.
    EXPECT_EQ(centre.getControlsInCategory(254, "Sends"),
              juce::Array<ControlAddress>({ ControlAddress(2, 254, 4), ControlAddress(2, 254, 5) }));
    EXPECT_EQ(centre.getControlsInCategory(2, "Sends"), juce::Array<ControlAddress>({ ControlAddress(2, 2, 4) }));
    EXPECT_TRUE(centre.getControlsInCategory(1, "Nothing").isEmpty());

    // Device 0 asks for all devices: three Mute entries and two Gain entries make 5. With device 1
    // the two Gain entries collapse into one address.
    EXPECT_EQ(centre.getControlsOfOwner("Column", 0).size(), 5); // every entry, duplicates too
    EXPECT_EQ(centre.getControlsOfOwner("Column", 1),
              juce::Array<ControlAddress>({ ControlAddress(2, 1, 4), ControlAddress(2, 1, 5) }));
    EXPECT_EQ(centre.getDevicesOfOwner("Column"), juce::Array<int>({ 1, 2, 254, 255 }));

    centre.removeControlsOfOwner("Column");
    EXPECT_TRUE(centre.getControlsOfOwner("Column", 0).isEmpty());
    EXPECT_EQ(centre.getOwnerNames(), juce::StringArray({ "Solo" }));
    EXPECT_EQ(centre.getDeviceName(2, 2), "Column 2"); // names stay
}

TEST_F(ControlCenterQueryTest, TheRegistryOfControllerMappingsByKind)
{
    // These references keep the mappings alive when the centre lets go of them, so they can be
    // compared and added again.
    core::Ref<ControllerMapping> keyboard(new KeyboardControllerMapping(centre, nullptr));
    core::Ref<ControllerMapping> otherKeyboard(new KeyboardControllerMapping(centre, nullptr));
    core::Ref<ControllerMapping> midi(new QueryMidiMapping(centre));

    centre.addControllerMapping(midi.get());
    centre.setControllerMapping(keyboard.get());
    // The index counts within a kind: the MIDI mapping was added first, yet the keyboard mapping
    // is at index 0 of kind 0.
    EXPECT_EQ(centre.getControllerMapping(0, 0), keyboard);
    EXPECT_EQ(centre.getControllerMapping(0, 1), nullptr); // never reaches into the MIDI kind
    EXPECT_EQ(centre.getControllerMapping(1, 0), midi);

    centre.setControllerMapping(otherKeyboard.get()); // replaces the first of its kind
    EXPECT_EQ(centre.getNumControllerMappings(0), 1);
    EXPECT_EQ(centre.getControllerMapping(0, 0), otherKeyboard);
    // Just the reference held by this test is left, so the centre has released the mapping it
    // replaced.
    EXPECT_EQ(keyboard->getReferenceCount(), 1);

    centre.removeControllerMapping(keyboard.get()); // not held: nothing changes
    EXPECT_EQ(centre.getNumControllerMappings(0), 1);
    centre.addControllerMapping(keyboard.get());
    EXPECT_EQ(centre.getControllerMapping(0, 1), keyboard);
    centre.removeControllerMapping(otherKeyboard.get());
    EXPECT_EQ(centre.getControllerMapping(0, 0), keyboard);
    centre.clearControllerMappings();
    EXPECT_EQ(centre.getNumControllerMappings(0) + centre.getNumControllerMappings(1), 0);
}

TEST_F(ControlCenterQueryTest, MenuItemsShowTheKeyboardMappingsAndOneEllipsis)
{
    QueryCommandTarget target;
    centre.registerAllCommandsForTarget(&target);
    centre.setCommandManagerTarget(&target);
    EXPECT_EQ(centre.getNameOfCommand(1), "Open");
    EXPECT_EQ(centre.getApplicationCommandsInCategory("File"),
              juce::Array<ControlAddress>({ ControlAddress(Channel<App>(1)), ControlAddress(Channel<App>(2)) }));

    core::Ref<KeyboardControllerMapping> keyboard(new KeyboardControllerMapping(centre, nullptr));
    centre.setControllerMapping(keyboard.get());
    mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
    // The catalogue is shared and may already hold presets, so they are added just when it is
    // empty.
    if (getKeyboardPresetCatalogue().getNumPresets() == 0)
        addKeyboardPresets();
    keyboard->getKeyboardMappings().addMapping(ControlAddress(Channel<App>(1)),
                                               test::keyboardPress('O', juce::ModifierKeys::ctrlModifier),
                                               test::KeyboardWorld::preset("Trigger Button"), -1);

    // A key the command manager held before gives way to the keyboard mapping's.
    centre.getKeyMappings().addKeyPress(1, juce::KeyPress('Q', juce::ModifierKeys::altModifier, 0));
    // JUCE takes ownership of this object and deletes it when the mappings are replaced. The key
    // has no tab or dots, so the lookup succeeds only if the description is cleaned before it is
    // translated; the dots are put back afterwards.
    juce::LocalisedStrings::setCurrentMappings(
        new juce::LocalisedStrings("language: Test\n\"Open a file\" = \"Ouvrir un fichier\"\n", false));
    juce::PopupMenu menu;
    // The text given here is not used, because command 1 has a description; command 2 has none and
    // takes its text from the caller.
    centre.updateKeyPressMappings(menu, 1, "given");
    centre.updateKeyPressMappings(menu, 3, "unknown"); // not registered: no item, no gap
    centre.updateKeyPressMappings(menu, 2, "Close it");
    // The mappings are global, so they are taken back before other tests read translated texts.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    EXPECT_EQ(menu.getNumItems(), 2);
    EXPECT_EQ(queryMenuText(menu, 0), "Ouvrir un fichier...");
    EXPECT_EQ(queryMenuText(menu, 1), "Close it");
    const auto keys = centre.getKeyMappings().getKeyPressesAssignedToCommand(1);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0], juce::KeyPress('O', juce::ModifierKeys::ctrlModifier, 0));
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().shortcutKeyDescription, "Ctrl+O");
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().shortcutKeyDescription, "");
    // Drops the centre's reference while the centre is still whole, so the mapping, which was
    // built on it, is gone before the centre is destroyed.
    centre.clearControllerMappings();
}

TEST(ControlCenterShortcutText, ReadsAsMenusShowIt)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    const std::vector<std::pair<K, juce::String>> cases {
        { K(',', M::ctrlModifier, 0), "Ctrl+," },
        { K('s', M::ctrlModifier | M::shiftModifier, 0), "Ctrl+Shift+S" },
        { K('+', M::ctrlModifier, 0), "Ctrl++" },
        { K(K::F1Key), "F1" },
        { K(K::spaceKey, M::altModifier, 0), "Alt+Spacebar" },
    };
    // Called on the class, so no centre is needed. Letters are shown in upper case ('s' reads S),
    // and the plus key keeps its own sign after the joining one, giving Ctrl++.
    for (const auto& [key, text] : cases)
        EXPECT_EQ(ControlCenter::getShortcutText(key), text) << key.getTextDescription();
}
} // namespace control
