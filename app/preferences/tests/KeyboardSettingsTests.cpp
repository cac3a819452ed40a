// The keyboard's controller mapping from its setting: which keyboard a start chooses (stored id,
// user's language, list size), that the choice is stored as the id alone, and what the keyboard
// group's end takes with it.
#include "app/preferences/KeyboardSettings.h"
#include "control/ControlCenter.h"
#include "control/tests/KeyboardTestSupport.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace tarvelion_engine
{
namespace
{
/** $LANGUAGE for the scope, then as it was. */
class KeyboardLanguage
{
public:
    explicit KeyboardLanguage(const char* language)
    {
        if (const char* value = std::getenv("LANGUAGE"))
            saved = value;
        ::setenv("LANGUAGE", language, 1);
    }
    ~KeyboardLanguage()
    {
        if (saved)
            ::setenv("LANGUAGE", saved->c_str(), 1);
        else
            ::unsetenv("LANGUAGE");
    }

private:
    std::optional<std::string> saved;
};

/** The program's control centre, the engine's settings in a store without a file, the keyboard
    group, and the keyboard list with as many built-ins as asked. */
class KeyboardChoice : public testing::Test
{
protected:
    KeyboardChoice()
    {
        control::ControlCenter::setProgramControlCenter(&world.centre);
        TarvelionSettingsProvider provider;
        store.addProvider(provider);
        store.addGroup(std::make_unique<KeyboardSettings>());
        tarvelion_program::getTestProgramServices().setSettings(&store);
    }
    ~KeyboardChoice() override
    {
        world.centre.clearControllerMappings();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        control::KeyboardControllerList::deleteInstance();
    }

    void listBuiltins(int count)
    {
        auto& list = control::KeyboardControllerList::getInstance();
        const auto builtins = control::createBuiltinKeyboards();
        for (int i = 0; i < count; ++i)
            list.addController(builtins[static_cast<size_t>(i)], false, false, false);
    }
    juce::String stored() const { return store.getValue(settingIds::keyboardControllerMapping).toString(); }
    void storeValue(const settings::ControllerMappingPropertyValue& value)
    {
        store.setValue(settingIds::keyboardControllerMapping, settings::PropertyValue(value));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    control::test::KeyboardWorld world;
    settings::SettingsFile store;
};

juce::String keyboardSlot(int id) { return "in: out: useIn:0 useOut:0 forced:0 controllerId:" + juce::String(id); }

TEST_F(KeyboardChoice, AStartChoosesByStoredIdThenLanguageAndStoresTheIdAlone)
{
    struct Case
    {
        const char* name;
        const char* language;
        int builtins;
        int storedId;      // 0: nothing stored
        int expectedId;    // 0: no controller
        int expectedStore; // the setting's id afterwards, when there is a keyboard
    };
    const Case cases[] = {
        { "French, two keyboards: the second", "fr", 2, 0, control::macAzertyKeyboardId, control::macAzertyKeyboardId },
        { "French, one keyboard: the first", "fr", 1, 0, control::macQwertyKeyboardId, control::macQwertyKeyboardId },
        { "German, two keyboards: the first", "de", 2, 0, control::macQwertyKeyboardId, control::macQwertyKeyboardId },
        { "stored QWERTY beats French", "fr", 2, control::macQwertyKeyboardId, control::macQwertyKeyboardId,
          control::macQwertyKeyboardId },
        { "an unknown id: no keyboard, the id kept", "fr", 2, 4242, 0, 4242 },
        { "no keyboards at all", "fr", 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KeyboardLanguage language(c.language);
        listBuiltins(c.builtins);
        // Devices and the forced flag stored by earlier versions are not kept.
        storeValue(settings::ControllerMappingPropertyValue("dev", "dev", c.storedId, true, true, true));
        const auto before = stored();

        KeyboardSettings::setUpKeyboardController(&world.aliases);
        auto* mapping = KeyboardSettings::getKeyboardControllerMapping();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(world.centre.getNumControllerMappings(0), 1);
        EXPECT_EQ(world.centre.getControllerMapping(0, 0).get(), mapping) << "registered, with or without keyboard";
        const auto controller = mapping->getController();
        EXPECT_EQ(controller != nullptr ? controller->getId() : 0, c.expectedId);
        if (c.expectedId != 0)
        {
            EXPECT_EQ(stored(), keyboardSlot(c.expectedStore));
        }
        else
        {
            EXPECT_EQ(stored(), before) << "nothing written without a keyboard";
        }

        // A second set-up keeps the one mapping.
        KeyboardSettings::setUpKeyboardController(&world.aliases);
        EXPECT_EQ(KeyboardSettings::getKeyboardControllerMapping(), mapping);
        EXPECT_EQ(world.centre.getNumControllerMappings(0), 1);

        world.centre.clearControllerMappings();
        EXPECT_EQ(KeyboardSettings::getKeyboardControllerMapping(), nullptr) << "gone with the centre's reference";
        control::KeyboardControllerList::getInstance().clear();
    }
}

TEST_F(KeyboardChoice, AChangeOfKeyboardIsStoredAndTheGroupsEndDeletesTheList)
{
    listBuiltins(2);
    storeValue(settings::ControllerMappingPropertyValue({}, {}, control::macQwertyKeyboardId));
    KeyboardSettings::setUpKeyboardController(&world.aliases);
    auto* mapping = KeyboardSettings::getKeyboardControllerMapping();
    ASSERT_NE(mapping, nullptr);
    mapping->setController(control::KeyboardControllerList::getInstance().findById(control::macAzertyKeyboardId));
    EXPECT_EQ(stored(), keyboardSlot(control::macAzertyKeyboardId));
    mapping->setController(nullptr);
    EXPECT_EQ(stored(), keyboardSlot(0));

    // The group's end, as the settings manager's end runs it: the list goes, the centre keeps the
    // mapping.
    const auto azerty = control::KeyboardControllerList::getInstance().findById(control::macAzertyKeyboardId);
    const int constructed = control::KeyboardControllerList::getNumConstructed();
    {
        settings::SettingsFile other;
        other.addGroup(std::make_unique<KeyboardSettings>());
    }
    EXPECT_EQ(control::KeyboardControllerList::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(control::KeyboardControllerList::getNumConstructed(), constructed);
    EXPECT_EQ(KeyboardSettings::getKeyboardControllerMapping(), nullptr);
    EXPECT_EQ(world.centre.getControllerMapping(0, 0).get(), mapping);

    // Outside the centre's keyboard mappings a change is not stored.
    world.centre.clearControllerMappings();
    core::Ref<KeyboardControllerMapping> loose(new KeyboardControllerMapping(world.centre, &world.aliases));
    loose->setController(azerty);
    EXPECT_EQ(stored(), keyboardSlot(0));
}
} // namespace
} // namespace tarvelion_engine
