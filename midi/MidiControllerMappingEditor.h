#pragma once

#include "control/ControllerMapping.h"
#include "controlui/ControllerMappingEditor.h"
#include "foundation/core/Editor.h"
#include "mapping/core/Pins.h"
#include "midi/MidiControllerMapping.h"
#include "plinth/layout/LayoutManager.h"
#include "plinth/widgets/Frame.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace midi
{
/** A device's state and switches: "Online" or "Offline", and toggles for its input, its output
    and 14-bit controllers, which reach the controller mapping through the chip's pins. A switch
    that cannot open its device falls back to off. Message thread, or the thread that traverses
    "plugged". */
class MidiControllerStatus : public mapping::Chip, public juce::Button::Listener, public juce::Component
{
public:
    MidiControllerStatus();
    ~MidiControllerStatus() override;

    void inputChanged(mapping::ChipPin* pin) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;

    /** The input device whose status is checked after a switch. */
    void setDeviceName(const juce::String& name) { deviceName = name; }
    /** Shows the switches without notification; a locked document cannot change "14 BITS". */
    void setStates(bool inputOn, bool outputOn, bool hiResOn, bool locked);

    mapping::LogicPin* getPluggedPin() const noexcept { return plugged; }
    mapping::LogicPin* getEnableMidiInPin() const noexcept { return enableMidiIn; }
    mapping::LogicPin* getEnableMidiOutPin() const noexcept { return enableMidiOut; }
    mapping::LogicPin* getEnableHiResMidiPin() const noexcept { return enableHiResMidi; }
    mapping::LogicPin* getHiResPinFeedbackPin() const noexcept { return hiResPinFeedback; }
    juce::Label& getStateLabel() noexcept { return stateLabel; }
    juce::ToggleButton& getMidiInButton() noexcept { return midiInButton; }
    juce::ToggleButton& getMidiOutButton() noexcept { return midiOutButton; }
    juce::ToggleButton& getHiResButton() noexcept { return hiResButton; }

private:
    /** Switches off, with a click, the toggles whose device the set-up could not open. */
    void checkDevice();

    mapping::LogicPin* const plugged;
    mapping::LogicPin* const enableMidiIn;
    mapping::LogicPin* const enableMidiOut;
    mapping::LogicPin* const enableHiResMidi;
    mapping::LogicPin* const hiResPinFeedback;
    juce::Label stateLabel;
    juce::ToggleButton midiInButton;
    juce::ToggleButton midiOutButton;
    juce::ToggleButton hiResButton;
    bool hiResLocked = false;
    juce::String deviceName;
    std::unique_ptr<plinth::HorizontalLayoutManager> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerStatus)
};

/** "ALL" and "NONE": switch every fader and knob mapping of the controller to take-over, or back
    to direct values, through the triggers "allTakeOver" and "noTakeOver". Message thread. */
class MidiControllerTakeOverTriggers : public mapping::Chip, public juce::Button::Listener, public juce::Component
{
public:
    MidiControllerTakeOverTriggers();
    ~MidiControllerTakeOverTriggers() override;

    void inputChanged(mapping::ChipPin*) override {}
    void buttonClicked(juce::Button* button) override;
    void resized() override;

    /** A locked controller document disables both buttons. */
    void setLocked(bool isLocked);

    mapping::TriggerPin* getAllTakeOverPin() const noexcept { return allTakeOver; }
    mapping::TriggerPin* getNoTakeOverPin() const noexcept { return noTakeOver; }
    juce::TextButton& getAllButton() noexcept { return allButton; }
    juce::TextButton& getNoneButton() noexcept { return noneButton; }

private:
    mapping::TriggerPin* const allTakeOver;
    mapping::TriggerPin* const noTakeOver;
    juce::TextButton allButton;
    juce::TextButton noneButton;
    bool locked = false;
    std::unique_ptr<plinth::HorizontalLayoutManager> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerTakeOverTriggers)
};

/** One device's controller mapping: its status and take-over batch in a row of two frames, and the
    controller's mappings below. Given its mapping once; holds it until deleted. Message thread. */
class MidiControllerMappingEditor
    : public core::Editor<MidiControllerMapping, mapping::ChipPinListener, juce::Component>,
      public lexarium::LocalisationListener,
      public control::ControllerMappingListener
{
public:
    static constexpr int rowHeight = 60;

    MidiControllerMappingEditor();
    ~MidiControllerMappingEditor() override;

    void resized() override;
    /** Connects the status and the triggers to the mapping; a null mapping changes nothing. */
    bool setObject(core::Ref<MidiControllerMapping> object) override;
    bool clearObject() override { return setObject(nullptr); }
    void controllerChanged(const control::ControllerMapping* subject,
                           core::Ref<control::Controller> controller) override;
    void pinTraversed(const mapping::ChipPin* pin) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;

    const core::Ref<MidiControllerMapping>& getMapping() const noexcept { return mapping; }
    MidiControllerStatus& getStatus() const noexcept { return *status; }
    MidiControllerTakeOverTriggers& getTakeOverTriggers() const noexcept { return *takeOverTriggers; }
    plinth::Frame& getDeviceFrame() const noexcept { return *deviceFrame; }
    plinth::Frame& getTakeOverFrame() const noexcept { return *takeOverFrame; }
    control::ControllerMappingEditor& getControllerEditor() const noexcept { return *controllerEditor; }

private:
    /** The switches and the batch follow the controller: a built-in document (or none) is locked. */
    void showController(const core::Ref<control::Controller>& controller);

    core::Ref<MidiControllerMapping> mapping;
    std::unique_ptr<control::ControllerMappingEditor> controllerEditor;
    MidiControllerStatus* status;                     // owned by deviceFrame
    MidiControllerTakeOverTriggers* takeOverTriggers; // owned by takeOverFrame
    std::unique_ptr<plinth::Frame> deviceFrame;
    std::unique_ptr<plinth::Frame> takeOverFrame;
    plinth::HorizontalLayoutManager* rowLayout; // owned by columnLayout
    std::unique_ptr<plinth::VerticalLayoutManager> columnLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerMappingEditor)
};
} // namespace midi
