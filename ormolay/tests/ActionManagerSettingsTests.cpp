#include "control/DataSourceRegistry.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** A secret token, a number, a text and one setting the skin is not given, beside the skin's own. */
class ScriptTestSettings : public settings::SettingsProvider
{
public:
    int getNumSettings() override { return 5; }
    void getSettingIds(juce::Array<int>& ids) override { ids.addArray({ 1, 2, 3, 4, 5 }); }
    void defineSetting(int id, settings::Setting& setting) override
    {
        switch (id)
        {
            case 1:
                setting.defineHidden("Service Token", juce::String("token-1234"));
                setting.setSecret(true);
                break;
            case 2: setting.defineHidden("Skin Volume", 3); break;
            case 3: setting.defineHidden("Skin Name", juce::String("it's \\'); log('x'); //")); break;
            case 4: setting.defineHidden("Not Open", true); break;
            default: setting.defineHidden("skin internal", juce::String()); break;
        }
    }
};

class ActionManagerSettingsTest : public test::ConsoleFixture
{
protected:
    ActionManagerSettingsTest()
    {
        store.addProvider(provider);
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, &store, 5, -1, false, true);
        manager->getInternalSettings().setAllowedProgramSettingKeys(
            { "Service Token", "Skin Volume", "Skin Name", "Missing" });
        test::ScriptHandlers::load({ "setting" });
        for (const char* key : { "Service Token", "Skin Volume", "Skin Name", "Not Open" })
            manager->getGuiActionManager()->registerSettingHandler(key, "setting");
    }
    ~ActionManagerSettingsTest() override
    {
        LayoutManager::deleteInstance();
        // The data sources were given the store too: it goes with the test.
        DataSourceRegistry::getInstance().setSettingsStore(nullptr, -1);
    }

    juce::Component host;
    ScriptTestSettings provider;
    settings::SettingsManager store;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(ActionManagerSettingsTest, SettingHandlersSeeOnlyTheOpenSettingsTypedAndNeverASecretOne)
{
    manager->getGuiActionManager()->refreshStates();
    const auto calls = test::ScriptHandlers::calls();
    EXPECT_EQ(calls.joinIntoString(" | "), "setting(Skin Volume, 3) | setting(Skin Name, it's \\'); log('x'); //)");
    EXPECT_FALSE(calls.joinIntoString("").contains("token")) << "a secret never reaches a script";

    test::ScriptHandlers::clear();
    store.setValue("Skin Volume", settings::PropertyValue(7));
    store.setValue("Service Token", settings::PropertyValue(juce::String("new-token")));
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return !test::ScriptHandlers::calls().isEmpty(); }));
    tarvelion::test::pump(50);
    EXPECT_EQ(test::ScriptHandlers::calls().joinIntoString(" | "), "setting(Skin Volume, 7)");
}
} // namespace ormolay
