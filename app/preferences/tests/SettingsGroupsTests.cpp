// The product's settings groups by edition: which are registered, in which order, which show, what
// their pages are, and that the MIDI set-up's limit is set before the MIDI group listens to it.
#include "app/preferences/KeyboardSettings.h"
#include "app/preferences/MidiSettings.h"
#include "app/preferences/SettingsGroups.h"
#include "midi/MidiSetup.h"
#include "midi/tests/MidiTestSupport.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvelion_engine
{
namespace
{
struct SettingsGroupsByEdition : miditest::LoopbackTest
{
    ~SettingsGroupsByEdition() override
    {
        midi::MidiSetup::deleteInstance();
        midi::MidiSetup::setCreationLimit(8);
    }
};

TEST_F(SettingsGroupsByEdition, EachEditionRegistersItsGroupsInPageOrderAllShown)
{
    struct Edition
    {
        const char* name;
        bool sorrelcast, plugin;
        std::vector<std::string> groups;
    };
    const Edition editions[] = {
        { "audio edition", false, false, { "General", "Audio", "Recording", "Keyboard", "Midi" } },
        { "video edition", true, false, { "General", "Audio", "Autopilot", "Recording", "Keyboard", "Midi", "Video" } },
        { "plug-in build", false, true, { "General", "Recording", "Keyboard", "Midi" } },
    };
    for (const auto& edition : editions)
    {
        SCOPED_TRACE(edition.name);
        ProductFeatures features;
        features.sorrelcast = edition.sorrelcast;
        features.audioPluginSpec = edition.plugin;
        midi::MidiSetup::setCreationLimit(0);
        settings::SettingsFile manager;
        std::vector<std::string> names;
        int limitAtMidi = -1;
        registerSettingsGroups(manager, features, [&](std::unique_ptr<settings::SettingsGroup> group) {
            names.push_back(group->getName().toStdString());
            if (dynamic_cast<MidiSettings*>(group.get()) != nullptr)
                limitAtMidi = midi::MidiSetup::getCreationLimit();
            // The video edition's "Recording" is the record-and-video group.
            if (group->getName() == "Recording")
            {
                EXPECT_EQ(dynamic_cast<RecordAndVideoSettings*>(group.get()) != nullptr, edition.sorrelcast);
            }
            manager.addGroup(std::move(group));
        });
        EXPECT_EQ(names, edition.groups);
        EXPECT_EQ(limitAtMidi, 9) << "8 slots, one more mapping for a new device";
        EXPECT_TRUE(manager.hasSetting(settingIds::firstMidiControllerMapping)) << "the provider first";
        for (const char* name : { "General", "Audio", "Autopilot", "Recording", "Keyboard", "Midi", "Video" })
        {
            const bool registered =
                std::find(edition.groups.begin(), edition.groups.end(), std::string(name)) != edition.groups.end();
            EXPECT_EQ(manager.hasGroup(name), registered) << name;
            EXPECT_EQ(manager.isGroupVisible(name), registered) << name;
        }
        // The pages of the groups this library makes itself; the video object's (none without a
        // session) stay null.
        for (const char* name : { "General", "Audio", "Autopilot", "Keyboard", "Midi" })
        {
            if (manager.hasGroup(name))
            {
                EXPECT_NE(manager.createGroupComponent(name), nullptr) << name;
            }
        }
        EXPECT_EQ(manager.createGroupComponent("Recording") == nullptr, edition.sorrelcast);
        EXPECT_EQ(manager.createGroupComponent("Video"), nullptr);
        EXPECT_EQ(manager.createGroupComponent("Privacy"), nullptr);
    }
}

TEST_F(SettingsGroupsByEdition, TheMidiGroupListensToTheSetUpsChangeTriggerUntilEitherEnds)
{
    auto group = std::make_unique<MidiSettings>();
    auto& setup = midi::MidiSetup::getInstance();
    EXPECT_FALSE(setup.getChangeTrigger()->connect(group->getInputPin("changePin"))) << "not connected";
    group.reset();
    // Reaches no pin of the group that has gone (the sanitizer build would stop here).
    setup.notifyChanged();
    // A group that outlives the set-up ends without it.
    group = std::make_unique<MidiSettings>();
    midi::MidiSetup::deleteInstance();
    group.reset();
    EXPECT_EQ(midi::MidiSetup::getInstanceWithoutCreating(), nullptr);
}

} // namespace
} // namespace tarvelion_engine
