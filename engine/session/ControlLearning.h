#pragma once

#include "engine/session/ControlLearningSkin.h"
#include "engine/session/SessionParts.h"
#include "foundation/core/RefCounted.h"
#include "mapping/core/Chip.h"
#include "mapping/core/Pins.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace midi
{
class MidiControllerMapping;
}

namespace tarvelion_engine
{
/** Controller learn mode, family "ControlLearning", device 1. Switched on, it picks a plugged MIDI
    controller (a menu when there are several), makes that controller's document one the user may
    edit (a user copy of a built-in one, a new one when it has none) and shows the skin's learn
    overlay; each control the overlay points at is then learnt from the controller's next event.
    It counts the plugged controllers (every MIDI input but "YKM") as the MIDI set-up's list changes.

    It owns the overlay, which it alone adds to and takes out of the skin's body, and deletes it.
    Message thread, except setShowControlLearningLayer (any thread) and the two getters. */
class ControlLearning final : public SessionPart,
                              public mapping::Chip,
                              private mapping::ChipPinListener,
                              private juce::MessageListener,
                              private ControlLearningSkin::Listener
{
public:
    static constexpr juce::uint8 familyCode = 34;
    static constexpr juce::uint8 deviceCode = 1;
    enum ControlId : juce::uint16
    {
        showLayerId = 1,
        pluggedControllerCountId = 2
    };
    /** The MIDI input the ykm plug-in library provides, which is no controller to learn from. */
    static constexpr const char* ykmInputName = "YKM";

    /** Creates the overlay through the registered skin (none without one). */
    explicit ControlLearning(DeviceMapper* router, control::ControlCenter* centre = nullptr);
    ~ControlLearning() override;

    /** Once the library is usable. */
    void initialise() { initialised = true; }
    bool isInitialised() const noexcept { return initialised; }
    /** Hears the MIDI set-up's "changeTrigger" from now on; once the set-up exists. */
    void connectToMidiSetup();

    /** Switches learn mode on (choosing the controller) or off. Any thread: off the message thread
        the request is carried out there, after which every modal component is dismissed. */
    virtual void setShowControlLearningLayer(bool show);
    /** Whether the overlay is showing on screen. */
    virtual bool isControlLearningLayerShown() const;
    virtual int getPluggedControllerCount() const { return pluggedControllerCount.load(); }

    int countPluggedControllers() const;
    /** The i-th plugged controller in the set-up's order; null when there are fewer. */
    core::Ref<midi::MidiControllerMapping> getPluggedController(int i) const;
    /** The controller chosen when learn mode was last switched on. */
    core::Ref<midi::MidiControllerMapping> getLearnController() const;

    /** The overlay's call: learn the control at the address (empty: end a waiting learn). */
    void learnControl(const juce::String& addressText, const juce::String& presetName);

    juce::Component* getLayer() const noexcept { return layer.get(); }

    void inputChanged(mapping::ChipPin* pin) override;

private:
    void pinTraversed(const mapping::ChipPin*) override {}
    void handleMessage(const juce::Message& message) override;
    void layoutInitializationComplete() override;
    void layoutWillBeReInitialized() override;

    void updatePluggedControllerCount();
    void makeControllerEditable(midi::MidiControllerMapping& mapping);
    void publish(juce::uint16 id, const control::ControlValue& value);
    void stopListeningToEventPins();

    mapping::TriggerPin* const changePin;
    ControlLearningSkin* const skin;
    std::unique_ptr<juce::Component> layer;
    core::Ref<midi::MidiControllerMapping> learnController;
    control::ControlAddress learnAddress;
    std::atomic<int> pluggedControllerCount { 0 };
    std::atomic<bool> layerShown { false }; // as last seen on the message thread
    std::vector<core::Ref<mapping::ChipPin>> listenedPins;
    bool connected = false;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlLearning)
};
} // namespace tarvelion_engine
