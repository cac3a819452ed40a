/*
 * Checks how a SettingsManager takes definitions from providers, applies changes, tells its
 * listeners and moves values to and from a property set. The fixture joins one manager, one
 * provider and a listener that records what it is told, and tests compare that record in order. A
 * plain set on the message thread tells listeners before it returns, while a queued set or one
 * from another thread tells them when the message loop runs, so those tests pump first. Groups
 * take part in saving and loading beside the single settings.
 */
#include "settings/PropertyEditors.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsProvider.h"
#include "settings/StringArrayPropertyValue.h"
#include "settings/lexarium/Localisation.h"
#include "tests/ThreadJoiner.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace settings;
using settings::test::pump;
using settings::test::pumpUntil;

namespace
{
// Left unscoped so that the names convert to int in the manager's calls and in the expected lists.
// The numbers matter too: several tests expect notifications in ascending id order.
enum Ids
{
    flagId = 1,
    countId = 2,
    nameId = 3,
    hiddenId = 4,
    transientId = 5,
    externalId = 6,
    listId = 7
};

/** Ids 1 to 7 of several kinds; the one of a later provider that repeats id 2 is dropped. */
class TestProvider : public SettingsProvider
{
public:
    // The list of ids and the default for "count" can be varied, so a second provider can repeat
    // an id with a different value and a test can tell whose definition was used.
    explicit TestProvider(juce::Array<int> providedIds = { flagId, countId, nameId, hiddenId, transientId, externalId,
                                                           listId },
                          int countDefault = 10)
        : ids(providedIds), defaultCount(countDefault)
    {
    }

    int getNumSettings() override { return ids.size(); }
    // Appends to the list it is given and leaves entries already there alone.
    void getSettingIds(juce::Array<int>& out) override { out.addArray(ids); }
    void defineSetting(int id, Setting& s) override
    {
        // An id without a case here, such as 42, is still announced by getSettingIds but its
        // setting stays undefined; one test relies on that.
        switch (id)
        {
            case flagId:
                s.define("flag", false, "A flag", "General", std::make_unique<BoolPropertyEditor>("", false, false),
                         20);
                break;
            case countId:
                s.define("count", defaultCount, "A count", "Numbers", std::make_unique<IntPropertyEditor>(0, 100), 20,
                         "Section");
                break;
            case nameId:
                s.define("name", juce::String("none"), "A name", "General", std::make_unique<StringPropertyEditor>(),
                         20);
                break;
            case hiddenId: s.defineHidden("hidden", 1.5); break;
            case transientId:
                s.define("transient", 0, "Not kept", "Other", std::make_unique<DefaultPropertyEditor>(), 20);
                // Keeps this setting out of saveTo and makes loadFrom leave its value alone,
                // although writeDefaultsTo still includes it.
                s.setPersistent(false);
                break;
            case externalId:
                // What sets this one apart is its group, "External Control": it is loaded whenever
                // a stored value is present, but saved only while a group named "Vinyl/CD" exists.
                s.define("external", 0, "External", "External Control", std::make_unique<DefaultPropertyEditor>(), 20);
                break;
            case listId: s.defineHidden("list", StringArrayPropertyValue({ "a", "b" })); break;
            default: break;
        }
    }

private:
    juce::Array<int> ids;
    int defaultCount;
};

// Records each notification in three parallel lists, so entry i of each belongs to the same call.
class RecordingSettingsListener : public SettingsListener
{
public:
    void settingChanged(const SettingsManager* manager, int id) override
    {
        ids.push_back(id);
        // Reads the value during the call, not afterwards. Two queued changes therefore leave "20"
        // and "30" here, which shows that each was applied and announced in turn.
        texts.add(const_cast<SettingsManager*>(manager)->getValue(id).toString());
        onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
    }

    std::vector<int> ids;
    juce::StringArray texts;
    std::vector<bool> onMessageThread;
};

// Counts calls of the overridable hook, to show that it runs for a real change and not when
// settings are merely announced again.
class CountingManager : public SettingsManager
{
public:
    void settingsChanged() override { ++hookCalls; }
    int hookCalls = 0;
};

// A group whose stored form is one key, "group:" plus its name, so a test can see in the property
// set whether it was saved or given its defaults. The log is borrowed, may be null and is touched
// only by loadFrom.
class NamedGroup : public SettingsGroup
{
public:
    NamedGroup(const juce::String& name, bool visible, juce::StringArray* log = nullptr)
        : SettingsGroup(name), shown(visible), events(log)
    {
    }
    std::unique_ptr<juce::Component> createComponent() override { return std::make_unique<juce::Component>(getName()); }
    void saveTo(juce::PropertySet& set) override { set.setValue("group:" + getName(), "saved"); }
    void writeDefaultsTo(juce::PropertySet& set) override { set.setValue("group:" + getName(), "default"); }
    void loadFrom(juce::PropertySet& set) override
    {
        if (events != nullptr)
            events->add("load " + getName() + " " + set.getValue("group:" + getName()));
    }
    bool isVisible() override { return shown; }

private:
    bool shown;
    juce::StringArray* events;
};

class SettingsManagerTest : public testing::Test
{
protected:
    // The listener is added after the provider, so its record starts empty and holds just what the
    // test itself causes.
    void SetUp() override
    {
        manager = std::make_unique<CountingManager>();
        manager->addProvider(provider);
        manager->addListener(&listener);
    }
    void TearDown() override
    {
        // The listener is removed and the manager deleted while listener, provider and JUCE all
        // still exist, as those members are destroyed only after TearDown.
        manager->removeListener(&listener);
        manager.reset();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TestProvider provider;
    std::unique_ptr<CountingManager> manager;
    RecordingSettingsListener listener;
};
} // namespace

// The second provider repeats id 2 with the default 99 and adds id 42. The value stays 10, so the
// first definition is kept and the repeated one is dropped.
TEST_F(SettingsManagerTest, ProvidersDefineRecordsAndAnEarlierDefinitionWins)
{
    EXPECT_EQ(provider.getSettingsManager(), manager.get());
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 10);
    EXPECT_EQ(manager->getSetting(countId).getSection(), "Section");
    EXPECT_EQ(manager->getSettingId("count"), countId);

    TestProvider repeat({ countId, 42 }, 99);
    manager->addProvider(repeat);
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 10);
    // Having a setting and having it defined are separate questions: the id is registered even
    // though the provider filled nothing in.
    EXPECT_TRUE(manager->hasSetting(42));
    EXPECT_FALSE(manager->getSetting(42).isDefined()); // the provider left it empty

    const auto& hidden = manager->getSetting(hiddenId);
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_TRUE(hidden.isPersistent());
    EXPECT_EQ(hidden.getDescription(), "");
    EXPECT_EQ(hidden.getHeight(), 0);
    EXPECT_NE(dynamic_cast<DefaultPropertyEditor*>(hidden.getEditor()), nullptr);

    manager->removeProvider(repeat);
    // Removing a provider removes the ids it lists, even one whose definition came from another
    // provider. Id 2 is gone although the first provider is still there, while id 1, which the
    // second never listed, remains.
    EXPECT_FALSE(manager->hasSetting(countId));
    EXPECT_FALSE(manager->hasSetting(42));
    EXPECT_TRUE(manager->hasSetting(flagId));
}

// "Name" differs from the key "name" by its capital alone and must not be found. Sets to an
// unknown key or id are ignored whether immediate or queued; pumping gives the queued one the
// chance to do harm.
TEST_F(SettingsManagerTest, KeysMatchExactlyAndUnknownOnesAreHarmless)
{
    EXPECT_EQ(manager->getValue("name").getStringValue(), "none");
    EXPECT_FALSE(manager->getValue("Name").isDefined());
    EXPECT_EQ(manager->getSettingId("Name"), -1);
    manager->setValue("Name", juce::String("x"));
    manager->setValue(1234, 5);
    manager->setValue(1234, 5, true);
    pump(20);
    EXPECT_FALSE(manager->getValue(1234).isDefined());
    EXPECT_TRUE(listener.ids.empty());
}

// Of the three sets only the first changes anything, 10 to 11; the other two repeat the current
// value. A reset to the default counts as a change like any other, hence "10" as the second text.
TEST_F(SettingsManagerTest, SynchronousSetNotifiesOnceOnlyWhenTheValueChanges)
{
    manager->setValue(countId, 11);
    manager->setValue(countId, 11);
    manager->setValue("name", juce::String("none"));
    EXPECT_EQ(listener.ids, (std::vector<int> { countId }));
    EXPECT_EQ(manager->hookCalls, 1);
    manager->resetToDefault(countId);
    EXPECT_EQ(listener.texts, (juce::StringArray { "11", "10" }));
}

TEST_F(SettingsManagerTest, QueuedChangesApplyLaterInQueueOrderSoTheLastOneWins)
{
    manager->setValue(countId, 20, true); // A
    manager->setValue(countId, 30, true); // B
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 10) << "queued, not applied on the message thread at once";

    // Two notifications are expected, not one: queued changes to the same setting are not merged
    // into the last.
    ASSERT_TRUE(pumpUntil([&] { return listener.ids.size() == 2; }));
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 30);
    EXPECT_EQ(listener.texts, (juce::StringArray { "20", "30" }));

    // An equal value queued sends nothing.
    manager->setValue(countId, 30, true);
    // There is no event to wait for when nothing should happen, so the test pumps for a fixed time
    // and checks that the count stayed at 2.
    pump(30);
    EXPECT_EQ(listener.ids.size(), 2u);
}

// Queued changes are older than the synchronous one, so they are applied before it. If they stayed
// queued, the 20 would arrive later and replace the 50.
TEST_F(SettingsManagerTest, ASynchronousSetAppliesTheQueueFirstAndItsOwnValueWins)
{
    manager->setValue(countId, 20, true);
    manager->setValue(nameId, juce::String("queued"), true);
    manager->setValue(countId, 50);
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 50);
    EXPECT_EQ(manager->getValue(nameId).getStringValue(), "queued");
    EXPECT_EQ(listener.texts, (juce::StringArray { "20", "queued", "50" }));
    pump(30); // the pending update finds an empty queue
    EXPECT_EQ(listener.ids.size(), 3u);
}

TEST_F(SettingsManagerTest, ChangesFromAnotherThreadReachListenersOnTheMessageThread)
{
    // The join makes sure both sets have been made before the test looks. The message loop has not
    // run by then, so the listener cannot have been told.
    std::thread([&] {
        manager->setValue(countId, 1);
        manager->setValue(flagId, true, true);
    }).join();
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 1) << "a synchronous set assigns at once";
    EXPECT_TRUE(listener.ids.empty());

    ASSERT_TRUE(pumpUntil([&] { return listener.ids.size() == 2; }));
    // The synchronous set of "count" and the queued one of "flag" arrive in the order they were
    // made, though they take different routes.
    EXPECT_EQ(listener.ids, (std::vector<int> { countId, flagId }));
    EXPECT_EQ(listener.onMessageThread, (std::vector<bool> { true, true }));
}

TEST_F(SettingsManagerTest, ASetFromAnotherThreadWaitsWhileTheSettingsAreSaved)
{
    // A group that, in the middle of the save, has another thread set a value synchronously and
    // gives it time to finish.
    class InterruptingGroup : public SettingsGroup
    {
    public:
        explicit InterruptingGroup(SettingsManager& m) : SettingsGroup("Interrupting"), manager(m) {}
        std::unique_ptr<juce::Component> createComponent() override { return nullptr; }
        void saveTo(juce::PropertySet&) override
        {
            setter = std::thread([this] {
                manager.setValue(nameId, juce::String("set during the save"));
                setterDone = true;
            });
            // Long enough for the setter to finish if nothing held it back, in which case
            // doneDuringSave would become true. The thread must not be joined here: it waits for
            // the save to end, so the save would wait for itself.
            juce::Thread::sleep(200);
            doneDuringSave = setterDone.load();
        }

        SettingsManager& manager;
        std::thread setter;
        // Atomic because the setter thread writes it while the saving thread reads it.
        // doneDuringSave needs no such care, as it is written and read on the test's own thread.
        std::atomic<bool> setterDone { false };
        bool doneDuringSave = false;
    };

    // The manager takes ownership, and the raw pointer is kept to reach the thread and the flag.
    // It is valid for as long as the manager holds the group.
    auto* group = new InterruptingGroup(*manager);
    manager->addGroup(std::unique_ptr<SettingsGroup>(group));
    tarvelion::test::ThreadJoiner joinSetter(group->setter);
    juce::PropertySet set;
    manager->saveTo(set);
    // Joined after the save has returned, which lets the waiting set go through, and before the
    // value is read below.
    group->setter.join();

    EXPECT_FALSE(group->doneDuringSave) << "the set must wait for the save";
    EXPECT_EQ(set.getValue("name"), "none") << "the save holds the values as they were when it began";
    EXPECT_EQ(manager->getValue(nameId).getStringValue(), "set during the save");
}

TEST_F(SettingsManagerTest, StorageCoversPersistentSettingsAndExternalControlOnlyWithVinylGroup)
{
    // Both get values other than their defaults, so the later checks can tell a current value (4
    // and 9) from a default (0).
    manager->setValue(transientId, 4);
    manager->setValue(externalId, 9);
    juce::PropertySet set;
    manager->saveTo(set);
    EXPECT_EQ(set.getValue("count"), "10");
    EXPECT_EQ(set.getValue("hidden"), "1.5");
    EXPECT_EQ(set.getValue("list"), "a b");
    EXPECT_FALSE(set.containsKey("transient"));
    EXPECT_FALSE(set.containsKey("external"));

    manager->addGroup(std::make_unique<NamedGroup>("Vinyl/CD", true));
    EXPECT_TRUE(manager->isExternalControlSaved());
    // Saves into the same set again. "external" was absent from it a moment ago, so the 9 must
    // come from this save, made possible by the added group.
    manager->saveTo(set);
    EXPECT_EQ(set.getValue("external"), "9");
    EXPECT_EQ(set.getValue("group:Vinyl/CD"), "saved");

    juce::PropertySet defaults;
    // Writes the defaults, not the current values: 0 appears although the settings stand at 4 and
    // 9.
    manager->writeDefaultsTo(defaults);
    EXPECT_EQ(defaults.getValue("transient"), "0") << "defaults include settings that are not kept";
    EXPECT_EQ(defaults.getValue("external"), "0");
    EXPECT_EQ(defaults.getValue("group:Vinyl/CD"), "default");
}

// A key missing from the set means "use the default", so an empty set brings 77 back to 10. The
// setting that is not persistent keeps its 3 and is not announced.
TEST_F(SettingsManagerTest, LoadingAnEmptySetResetsEveryPersistentSettingAndTellsOfEach)
{
    manager->setValue(countId, 77);
    manager->setValue(transientId, 3);
    listener.ids.clear();

    juce::PropertySet empty;
    manager->loadFrom(empty);
    EXPECT_EQ(manager->getValue(countId).getIntValue(), 10);
    EXPECT_EQ(manager->getValue(transientId).getIntValue(), 3);
    // All persistent settings are announced in id order, including those such as "flag" whose
    // value did not change. Id 5 is missing because it is not persistent.
    EXPECT_EQ(listener.ids, (std::vector<int> { flagId, countId, nameId, hiddenId, externalId, listId }));

    juce::PropertySet stored;
    stored.setValue("external", "5");
    // Loads "external" although no "Vinyl/CD" group exists here; the group decides about saving
    // and not about loading.
    manager->loadFrom(stored);
    EXPECT_EQ(manager->getValue(externalId).getIntValue(), 5) << "read whatever the groups";
}

TEST_F(SettingsManagerTest, GroupsAreFoundByExactName)
{
    juce::StringArray events;
    manager->addGroup(std::make_unique<NamedGroup>("Audio", false, &events));
    manager->addGroup(std::make_unique<NamedGroup>("Keys", true, &events));
    EXPECT_TRUE(manager->hasGroup("Keys"));
    EXPECT_FALSE(manager->hasGroup("keys"));
    EXPECT_FALSE(manager->isGroupVisible("Audio"));
    EXPECT_TRUE(manager->isGroupVisible("Keys"));
    EXPECT_FALSE(manager->isGroupVisible("Missing"));
    EXPECT_EQ(manager->createGroupComponent("Keys")->getName(), "Keys");
    EXPECT_EQ(manager->createGroupComponent("Missing"), nullptr);

    juce::PropertySet set;
    set.setValue("group:Keys", "stored");
    // Hands the set to the one group of that name. "Audio" leaves no event, and a name that no
    // group has is ignored.
    manager->loadGroup("Keys", set);
    manager->loadGroup("Missing", set);
    EXPECT_EQ(events, (juce::StringArray { "load Keys stored" }));

    juce::StringArray names { "Existing" };
    // Adds to the names already in the array. They come from the groups of the visible settings in
    // id order, each once, so "General" is not repeated for "name", and the added "Audio" and
    // "Keys" do not appear.
    manager->getGroupNames(names);
    EXPECT_EQ(names, (juce::StringArray { "Existing", "General", "Numbers", "Other", "External Control" }));
}

TEST_F(SettingsManagerTest, NotifyAllGoesInIdOrder)
{
    manager->notifyAllSettings();
    EXPECT_EQ(listener.ids, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
    RecordingSettingsListener other;
    manager->notifyAllSettingsTo(&other);
    // Also shows that the second call told "other" alone: had the first listener been told again,
    // it would hold 14 ids against 7.
    EXPECT_EQ(other.ids, listener.ids);
    EXPECT_EQ(manager->hookCalls, 0);
}

TEST_F(SettingsManagerTest, MessagesPendingForARemovedSettingAreDropped)
{
    // Set from another thread, so the notification is still waiting for the message loop when the
    // provider, and with it the setting, is removed.
    std::thread([&] { manager->setValue(countId, 3); }).join();
    manager->removeProvider(provider);
    pump(50); // AddressSanitizer reports a delivery for the freed value
    EXPECT_TRUE(listener.ids.empty());
}

TEST_F(SettingsManagerTest, TheLanguageSettingFollowsTheInterfaceLanguage)
{
    auto* localisation = lexarium::Localisation::getInstance();
    localisation->addLanguage(lexarium::Language::german);
    // Makes "count" the language setting. Its value then becomes the number of the interface
    // language, and the check below finds it there without pumping.
    manager->setLanguageSettingId(countId);
    localisation->setLanguage(lexarium::Language::german);
    EXPECT_EQ(manager->getValue(countId).getIntValue(), lexarium::Language::german.getValue());

    // An id of 0 ends the link, so switching the language to none leaves the number for German in
    // place.
    manager->setLanguageSettingId(0);
    localisation->setLanguage(lexarium::Language::none);
    EXPECT_EQ(manager->getValue(countId).getIntValue(), lexarium::Language::german.getValue());
    // The language object and JUCE's current translations are shared by the whole process, so both
    // are dropped here to keep German from reaching later tests. Deleting is harmless when no
    // instance exists, as the pointer is then null.
    delete lexarium::Localisation::getInstanceWithoutCreating();
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}
