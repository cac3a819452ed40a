/*
 * Runs engine start-up and shutdown against a scratch folder and checks the process-wide state
 * they leave behind: the crash folder, the two preset catalogues, the circuits' plug-in and the
 * MIDI singletons. Because that state outlives a test body, each test pairs initialiseEngine with
 * shutdownEngine and then deletes both catalogues, so that the next test starts from nothing. The
 * first test follows a normal run, the second a data path on which no folder can be made.
 */
#include "control/ControlCenter.h"
#include "engine/session/EngineStartUp.h"
#include "foundation/realtime/SharedInstance.h"
#include "mapping/core/PresetParameters.h"
#include "midi/MidiInputs.h"
#include "midi/MidiSetup.h"
#include "samples/tests/SamplesTestSupport.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
TEST(EngineStartUp, MakesTheCrashFolderAndFillsTheKeyboardCatalogueWithItsFixedIdsUntilShutDown)
{
    samples::test::ScratchFolder scratch;
    const auto dataFolder = scratch.getChildFile("data/tarvelion");
    ASSERT_TRUE(dataFolder.createDirectory());
    control::ControlCenter centre;
    control::ControlCenter::setProgramControlCenter(&centre);

    initialiseEngine(dataFolder);
    EXPECT_TRUE(dataFolder.getChildFile("Crashes").isDirectory());

    // The eight keyboard presets in their order, ids 26 to 33.
    auto& keyboard = getKeyboardPresetCatalogue();
    // Both accessors must give the same object, since the clean-up below deletes it through the
    // control namespace.
    EXPECT_EQ(&keyboard, &control::getKeyboardPresetCatalogue());
    ASSERT_EQ(keyboard.getNumPresets(), 8);
    // The position in this table is the expected catalogue position, and the id follows from it:
    // entry 3, the IncDec preset, must have id 26 + 3 = 29.
    const std::function<bool(mapping::MappingPreset*)> kinds[] = {
        [](auto* p) { return dynamic_cast<control::TriggerButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::HolderButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::TogglerButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::IncDecKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::IncButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::DecButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::DirectButtonKeyboardPreset*>(p) != nullptr; },
        [](auto* p) { return dynamic_cast<control::DirectIntegerButtonKeyboardPreset*>(p) != nullptr; },
    };
    for (int i = 0; i < 8; ++i)
    {
        auto* preset = keyboard.getPreset(i);
        EXPECT_TRUE(kinds[i](preset)) << i;
        EXPECT_EQ(preset->getId().getValue(), (uint64_t) (26 + i)) << i;
        EXPECT_EQ(keyboard.getPresetById(slyde::Id((uint64_t) (26 + i))), preset) << i;
    }
    EXPECT_GT(getMidiPresetCatalogue().getNumPresets(), 0);

    // The circuits' plug-in is the holder's for the executable's folder; another folder makes another.
    const auto executableFolder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    auto* plugin = getMappedPluginHolder()->getPlugin(executableFolder);
    EXPECT_EQ(mapping::PresetCircuit::getGraphPlugin(), plugin);
    EXPECT_EQ(getMappedPluginHolder()->getPlugin(executableFolder), plugin);
    // (The new plug-in may take the freed one's address, so addresses do not tell them apart.)
    auto* other = getMappedPluginHolder()->getPlugin(scratch.get());
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(getMappedPluginHolder()->getPlugin(scratch.get()), other);

    // The MIDI set-up goes before the inputs it listens to.
    midi::MidiSetup::getInstance();
    shutdownEngine();
    // The lookups that do not create are needed here, as an ordinary getInstance would make a new
    // object and hide whether shutdown removed the old one.
    EXPECT_EQ(midi::MidiSetup::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(realtime::SharedInstance<midi::MidiInputs>::getWithoutCreating(), nullptr);
    EXPECT_EQ(mapping::PresetCircuit::getGraphPlugin(), nullptr);
    EXPECT_EQ(realtime::SharedInstance<mapped::PluginHolder>::getWithoutCreating(), nullptr);
    // The accessors make fresh, empty catalogues.
    EXPECT_EQ(getKeyboardPresetCatalogue().getNumPresets(), 0);
    EXPECT_EQ(getMidiPresetCatalogue().getNumPresets(), 0);
    // The two checks above created the catalogues again after shutdown, so they have to be deleted
    // here.
    control::deleteKeyboardPresetCatalogue();
    deleteMidiPresetCatalogue();
    // The centre is a local object, so the global pointer is cleared before it goes out of scope.
    control::ControlCenter::setProgramControlCenter(nullptr);
}

TEST(EngineStartUp, InstallsCrashHandlingAlsoWhenTheCrashFolderCannotBeMade)
{
    samples::test::ScratchFolder scratch;
    const auto notAFolder = scratch.getChildFile("file");
    // A regular file stands where the data folder should be, so no Crashes folder can be created
    // beneath it.
    ASSERT_TRUE(notAFolder.replaceWithText("x"));
    initialiseEngine(notAFolder);
    EXPECT_FALSE(notAFolder.getChildFile("Crashes").exists());
    // A full catalogue shows that start-up carried on after the folder failed.
    EXPECT_EQ(getKeyboardPresetCatalogue().getNumPresets(), 8);
    shutdownEngine();
    control::deleteKeyboardPresetCatalogue();
    deleteMidiPresetCatalogue();
}
} // namespace
} // namespace tarvelion_engine
