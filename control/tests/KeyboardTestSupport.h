#pragma once

// The keyboard tests' world: a control centre with an alias table, a stand-in of the session model
// registering the controls the built-in keyboards name, the mapped plug-in for the preset circuits and
// the keyboard presets.

#include "control/AliasTable.h"
#include "control/KeyboardControllerMapping.h"
#include "control/KeyboardPresets.h"
#include "control/tests/ControlTestSupport.h"
#include "mapping/PluginHolder.h"
#include "tests/TestEnvironment.h"
#include "tests/XTools.h"

#include <sys/wait.h>

#include <vector>

namespace control::test
{
using tarvelion::test::runAndRead;

/** The presets and the plug-in end with the run, before the leak detector counts. */
inline const bool keyboardWorldEndsWithTheRun = tarvelion::test::atEndOfRun(tarvelion::test::EndStage::objects, [] {
    mapping::PresetCircuit::setGraphPlugin(nullptr);
    deleteKeyboardPresetCatalogue();
    mapped::PluginHolder::deleteInstance();
});

/** The exit status of a shell command. */
inline int runAndReadStatus(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** The controls of the built-in keyboards: pads, drumming pads, column mutes, the beat clock, the
    session's grid view, the focused pad and the focused effect, plus app(Preferences). Records every
    command it performs. */
class SessionStandIn : public ProbeControllable
{
public:
    static constexpr juce::CommandID preferencesCommand = 0x4b01;
    static constexpr uint8_t columnFamily = 2, beatClockFamily = 3, sessionFamily = 4, focusedPadFamily = 5,
                             focusedFxFamily = 6;
    static uint8_t padFamily(int column) { return static_cast<uint8_t>(10 + column); }
    static uint8_t drummingFamily(int column) { return static_cast<uint8_t>(20 + column); }

    SessionStandIn()
    {
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 4; ++r)
            {
                add(ControlAddress(padFamily(c), static_cast<uint8_t>(r), 1), "State", "PadColumn" + juce::String(c),
                    ControlValue::logicType);
                add(ControlAddress(drummingFamily(c), static_cast<uint8_t>(r), 1), "State",
                    "DrummingPadColumn" + juce::String(c), ControlValue::logicType);
            }
        for (int c = 1; c <= 8; ++c)
            add(ControlAddress(columnFamily, static_cast<uint8_t>(c), 4), "ColumnMute", "Column",
                ControlValue::logicType);
        add(ControlAddress(beatClockFamily, 1, 1), "StartStop", "BeatClock", ControlValue::logicType);
        add(ControlAddress(sessionFamily, 1, 1), "GridViewIndex", "Session", ControlValue::integerType);
        add(ControlAddress(focusedPadFamily, 1, 1), "FocusRow", "FocusedPad", ControlValue::integerType);
        add(ControlAddress(focusedPadFamily, 1, 2), "FocusColumn", "FocusedPad", ControlValue::integerType);
        uint16_t id = 1;
        for (const char* roll : { "Onesixteenth", "Oneeighth", "Onequarter", "Onehalf", "One", "Two" })
            add(ControlAddress(focusedFxFamily, 1, id++), juce::String("ToggleRoll") + roll, "FocusedFx",
                ControlValue::logicType);
        ControlDescription preferences;
        preferences.address = ControlAddress(Channel<App>(preferencesCommand));
        preferences.name = "Preferences";
        preferences.label = "Preferences...";
        preferences.owner = "Application";
        preferences.type = ControlValue::triggerType;
        describe(preferences);
    }

    ControlDescription& add(const ControlAddress& address, const juce::String& name, const juce::String& owner,
                            int32_t type, ControlDirection direction = ControlDirection::InOut)
    {
        ControlDescription d;
        d.address = address;
        d.name = name;
        d.owner = owner;
        d.type = type;
        d.direction = direction;
        describe(d);
        return descriptions.back();
    }

    bool performOwnCommand(const ControlCommand& command, const Modifiers& modifiers) override
    {
        performed.push_back(command);
        return ProbeControllable::performOwnCommand(command, modifiers);
    }

    /** The commands performed on the address, in order. */
    std::vector<ControlCommand> performedOn(const ControlAddress& address) const
    {
        std::vector<ControlCommand> on;
        for (const auto& c : performed)
            if (c.address == address)
                on.push_back(c);
        return on;
    }

    std::vector<ControlCommand> performed;
};

inline ControlAddress padAddress(int column, int row)
{
    return ControlAddress(SessionStandIn::padFamily(column), static_cast<uint8_t>(row), 1);
}

/** The centre with the stand-in registered and aliased, the plug-in and the presets. */
struct KeyboardWorld
{
    explicit KeyboardWorld(const std::function<void(SessionStandIn&)>& extraControls = {})
    {
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        if (getKeyboardPresetCatalogue().getNumPresets() == 0)
            addKeyboardPresets();
        if (extraControls)
            extraControls(session);
        centre.setAliasRegistry(&aliases);
        centre.setMainControllable(&session);
        EXPECT_TRUE(finishRegistration(centre));
        aliases.registerControllable(centre);
    }
    ~KeyboardWorld()
    {
        centre.clearControllerMappings();
        centre.unregisterControllable(session);
    }

    ControlCommand lastOn(const ControlAddress& address) const
    {
        const auto on = session.performedOn(address);
        return on.empty() ? ControlCommand() : on.back();
    }

    /** Parameters of the named keyboard preset with the values (object, key, value). */
    static mapping::PresetParameters preset(const juce::String& name,
                                            const std::vector<std::array<const char*, 3>>& values = {})
    {
        mapping::PresetParameters parameters;
        parameters.setPreset(getKeyboardPresetCatalogue().getPresetByName(name));
        for (const auto& [object, key, value] : values)
            parameters.getValues()[object][key] = value;
        return parameters;
    }

    ControlCenter centre;
    AliasTable aliases;
    SessionStandIn session;
};

inline KeyboardEvent keyboardPress(int code, int modifiers = 0)
{
    return KeyboardEvent(juce::KeyPress(code, juce::ModifierKeys(modifiers), 0));
}
} // namespace control::test
