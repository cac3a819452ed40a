// The MIDI group keeps the set-up's controller mappings in the eight slots of the settings file, as
// xmllint reads the file after saveNow: devices on the loopback backend, the built-in controllers
// listed, a real settings file in a folder of the test's own.
#include "app/preferences/MidiSettings.h"
#include "control/CommandEchoFilter.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiSetup.h"
#include "midi/tests/MidiSetupTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
using tarvelion::test::pumpUntil;
using tarvelion::test::runAndRead;

const juce::String emptyMidiSlot = "in: out: useIn:0 useOut:0 forced:0 controllerId:0";

struct MidiSlotLog : juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> l(lock);
        lines.add(message);
    }
    juce::String joined()
    {
        const std::lock_guard<std::mutex> l(lock);
        return lines.joinIntoString("\n");
    }
    std::mutex lock;
    juce::StringArray lines;
};

/** The program's world of the MIDI slots: the built-in MIDI controllers, the set-up on the maps
    world's control centre, and the settings file with the engine's settings and the MIDI group,
    loaded as the shell loads it. */
class MidiSlots : public midi::test::SetupTest
{
protected:
    MidiSlots()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("midi-slots-" + juce::String(::getpid()), "");
        folder.createDirectory();
        file = folder.getChildFile("tarvelion.settings");
        midi::createMidiControllerList(midi::getBuiltinMidiControllers(), false);
    }
    ~MidiSlots() override
    {
        close();
        midi::deleteMidiControllerList();
        control::CommandEchoFilter::deleteInstance();
        folder.deleteRecursively();
    }

    /** A start of the program as far as the MIDI slots go: the settings read, the set-up on the
        centre, and (with load) the mappings rebuilt from the slots. */
    void open(bool load = true)
    {
        settingsFile = std::make_unique<settings::SettingsFile>(juce::PropertySet(), file);
        {
            TarvelionSettingsProvider provider;
            settingsFile->addProvider(provider);
        }
        settingsFile->addGroup(std::make_unique<MidiSettings>());
        settingsFile->load(false, false);
        settingsFile->load(true, true);
        tarvelion_program::getTestProgramServices().setSettings(settingsFile.get());
        setup().setAliasRegistry(&world.aliases());
        setup().setControlCenter(&world.centre());
        if (load)
            MidiSettings::loadMidiControllerMappings();
    }
    /** The end of that start: the settings written, the set-up and the inputs gone. */
    void close()
    {
        if (settingsFile != nullptr)
            settingsFile->saveNow();
        settingsFile.reset();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        midi::MidiSetup::deleteInstance();
        midi::MidiInputs::deleteInstance();
    }
    void restart(bool load = true)
    {
        close();
        open(load);
    }

    midi::MidiSetup& setup() { return midi::MidiSetup::getInstance(); }
    static int slotId(int slot) { return settingIds::firstMidiControllerMapping + slot; }
    void store(int slot, const settings::ControllerMappingPropertyValue& value)
    {
        settingsFile->setValue(slotId(slot), settings::PropertyValue(value));
    }
    juce::String storedInMemory(int slot) const { return settingsFile->getValue(slotId(slot)).toString(); }
    /** Slot n as xmllint reads it from the file written now. */
    juce::String written(int slot)
    {
        settingsFile->saveNow();
        return juce::String(runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"midiControllerMapping"
                                       + std::to_string(slot) + "\"]/@val)' '" + file.getFullPathName().toStdString()
                                       + "' 2>/dev/null"))
            .trimEnd();
    }
    static int idOf(const juce::String& device)
    {
        const auto controller = midi::getMidiControllerList()->findControllerForDevice(device);
        return controller != nullptr ? controller->getId() : -1;
    }
    /** A device with an input and an output of its name, or an input alone. */
    void plugDevice(const juce::String& name, int client, bool withOutput)
    {
        backend.addInput(name, client);
        if (withOutput)
            backend.addOutput(name, client);
        inputs().refreshInputs();
    }

    juce::File folder, file;
    std::unique_ptr<settings::SettingsFile> settingsFile;
};

TEST_F(MidiSlots, TheFirstChangeAfterTheLoadWritesEachDevicesSlotAndARestartRebuildsThem)
{
    open();
    const int apcMini = idOf("APC MINI");
    ASSERT_GT(apcMini, 0);
    plugDevice("APC MINI", 20, true);
    ASSERT_TRUE(pumpUntil([&] { return storedInMemory(0).startsWith("in:APC MINI "); }, 20000));
    plugDevice("Keys", 21, false);
    ASSERT_TRUE(pumpUntil([&] { return storedInMemory(1).startsWith("in:Keys "); }, 20000));

    const juce::String apcSlot =
        "in:APC MINI out:APC MINI useIn:1 useOut:1 forced:0 controllerId:" + juce::String(apcMini);
    // "Keys" has no output: the set-up gives it its input's name; no listed controller names it.
    const juce::String keysSlot =
        "in:Keys out:Keys useIn:1 useOut:1 forced:0 controllerId:" + juce::String(std::max(idOf("Keys"), 0));
    EXPECT_EQ(written(0), apcSlot);
    EXPECT_EQ(written(1), keysSlot);
    for (int slot = 2; slot < settingIds::numMidiControllerSlots; ++slot)
        EXPECT_EQ(written(slot), emptyMidiSlot) << slot;

    // The APC's controller chosen by hand: its mode is kept too.
    setup().getControllerMapping(0)->setForced(true);
    setup().notifyChanged();
    restart();
    ASSERT_EQ(setup().getNumMappings(), 2);
    const auto apc = setup().getControllerMapping(0), keys = setup().getControllerMapping(1);
    EXPECT_EQ(apc->getMidiInputPin()->getValue(), "APC MINI");
    EXPECT_EQ(apc->getOutputDeviceNamePin()->getValue(), "APC MINI");
    ASSERT_NE(apc->getController(), nullptr);
    EXPECT_EQ(apc->getController()->getId(), apcMini);
    EXPECT_TRUE(apc->isForced());
    EXPECT_NE(dynamic_cast<MidiControllerMapping*>(apc.get()), nullptr) << "made by the program's factory";
    EXPECT_EQ(keys->getMidiInputPin()->getValue(), "Keys");
    EXPECT_EQ(keys->getController(), nullptr);
    EXPECT_FALSE(keys->isForced());
    EXPECT_TRUE(keys->getInputEnablingPin()->getValue());
    EXPECT_TRUE(keys->getOutputEnablingPin()->getValue());
}

TEST_F(MidiSlots, AChangeOfTheSetUpBeforeTheLoadLeavesTheFileAsItWas)
{
    open();
    store(0, settings::ControllerMappingPropertyValue("APC MINI", "APC MINI", idOf("APC MINI"), true, true, true));
    store(1, settings::ControllerMappingPropertyValue("Keys", "Keys", 0, true, false, false));
    restart(false);
    settingsFile->saveNow();
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));

    // A device the set-up takes on before the load: the set-up changes, the slots stay.
    plugDevice("Other", 22, true);
    ASSERT_TRUE(pumpUntil([&] { return setup().getNumMappings() == 1; }, 20000));
    setup().notifyChanged();
    tarvelion::test::pump(100);
    settingsFile->saveNow();
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    EXPECT_TRUE(before == after) << file.loadFileAsString();
}

TEST_F(MidiSlots, EveryMappingWritesItsSlotSoAnOlderDevicesSlotLosesItsController)
{
    open();
    const int apcMini = idOf("APC MINI");
    store(0, settings::ControllerMappingPropertyValue("Old Pads", "Old Pads", apcMini, true, true, false));
    restart();
    ASSERT_EQ(setup().getNumMappings(), 1);
    EXPECT_EQ(setup().getControllerMapping(0)->getController()->getId(), apcMini);

    // The older device's mapping leaves without a word, and a device without a controller takes its
    // place in the set-up: slot 0 is now that device's, with no controller.
    setup().removeControllerMapping(setup().getControllerMapping(0));
    plugDevice("Keys", 21, false);
    ASSERT_TRUE(pumpUntil([&] { return storedInMemory(0).startsWith("in:Keys "); }, 20000));
    EXPECT_EQ(written(0), "in:Keys out:Keys useIn:1 useOut:1 forced:0 controllerId:0");

    // A change of controller alone writes the slot, from the mapping's own hook.
    const auto keys = setup().getControllerMapping(0);
    keys->setController(midi::getMidiControllerList()->findControllerForDevice("APC MINI"));
    EXPECT_EQ(written(0), "in:Keys out:Keys useIn:1 useOut:1 forced:0 controllerId:" + juce::String(apcMini));
    keys->setController(nullptr);
    EXPECT_EQ(written(0), "in:Keys out:Keys useIn:1 useOut:1 forced:0 controllerId:0");
}

TEST_F(MidiSlots, AnOutputOnlySlotBuildsNoMappingAndIsLoggedAndAnUnknownIdFallsBackToTheDevicesController)
{
    open();
    store(0, settings::ControllerMappingPropertyValue({}, "Lights", 0, false, true, false));
    store(1, settings::ControllerMappingPropertyValue("APC MINI", "APC MINI", 424242, true, true, false));
    settingsFile->saveNow();
    restart(false);
    MidiSlotLog log;
    auto* const testLogger = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger(&log);
    MidiSettings::loadMidiControllerMappings();
    juce::Logger::setCurrentLogger(testLogger);

    ASSERT_EQ(setup().getNumMappings(), 1);
    const auto apc = setup().getControllerMapping(0);
    EXPECT_EQ(apc->getMidiInputPin()->getValue(), "APC MINI");
    ASSERT_NE(apc->getController(), nullptr);
    EXPECT_EQ(apc->getController()->getId(), idOf("APC MINI"));
    EXPECT_TRUE(log.joined().contains("midiControllerMapping0")) << log.joined();
    EXPECT_TRUE(log.joined().contains("Lights")) << log.joined();
    EXPECT_FALSE(log.joined().contains("midiControllerMapping1")) << log.joined();
}

TEST_F(MidiSlots, ASaveWritesEachMappingsFieldsIntoItsSlotAndClearsTheSlotsAfterThem)
{
    open();
    for (int slot = 3; slot < settingIds::numMidiControllerSlots; ++slot)
        store(slot,
              settings::ControllerMappingPropertyValue("Gone " + juce::String(slot), "Gone", 77, true, true, true));
    const int apcMini = idOf("APC MINI");
    struct Row
    {
        const char* in;
        const char* out;
        bool withController;
        bool useIn, useOut, forced;
    };
    const Row rows[] = {
        { "APC MINI", "APC MINI", true, true, true, true },
        { "Keys", "", false, true, false, false },
        { "Pads In", "Pads Out", false, false, true, false },
    };
    for (const auto& row : rows)
    {
        auto mapping = setup().createControllerMapping();
        ASSERT_NE(mapping, nullptr);
        mapping->getMidiInputPin()->setValue(row.in);
        mapping->getOutputDeviceNamePin()->setValue(row.out);
        mapping->getInputEnablingPin()->setValue(row.useIn);
        mapping->getOutputEnablingPin()->setValue(row.useOut);
        mapping->setForced(row.forced);
        if (row.withController)
            mapping->setController(midi::getMidiControllerList()->findControllerForDevice(row.in));
        setup().addControllerMapping(mapping);
    }
    setup().notifyChanged();

    const juce::String expected[] = {
        "in:APC MINI out:APC MINI useIn:1 useOut:1 forced:1 controllerId:" + juce::String(apcMini),
        "in:Keys out: useIn:1 useOut:0 forced:0 controllerId:0",
        "in:Pads In out:Pads Out useIn:0 useOut:1 forced:0 controllerId:0",
    };
    for (int slot = 0; slot < settingIds::numMidiControllerSlots; ++slot)
        EXPECT_EQ(written(slot), slot < 3 ? expected[slot] : emptyMidiSlot) << slot;
}
} // namespace
} // namespace tarvelion_engine
