#pragma once

#include "control/StateChangeListener.h"
#include "midi/MidiControllerMapping.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace midi
{
/** The process's MIDI set-up: one controller mapping per MIDI input device, in registration order.
    It follows the input names MidiInputs publishes: a new device gets a mapping (below the creation
    limit) with the output of the same hardware and the controller document matching its name; a
    device that comes back is switched on again; one that has gone is marked unplugged. As the
    control centre's state listener it hands every state to every mapping, except the echo of the
    value a controller has just set, which that controller is not sent back. "changeTrigger" tells
    the set-up panel the list changed. Message thread, except stateChanged. */
class MidiSetup : public mapping::Chip, private juce::AsyncUpdater, public control::StateChangeListener
{
public:
    using MappingFactory =
        std::function<MidiControllerMapping*(control::ControlCenter& centre, control::AliasTranslator* aliases)>;

    static MidiSetup& getInstance();
    static MidiSetup* getInstanceWithoutCreating() noexcept;
    /** Plays every controller's "Shutdown" and deletes the set-up; at shut-down. */
    static void deleteInstance();
    /** The creation limit becomes n + 1 (one more mapping than the settings keep). */
    static void setCreationLimit(int n) noexcept;
    static int getCreationLimit() noexcept;

    MidiSetup();
    ~MidiSetup() override;

    void inputChanged(mapping::ChipPin* pin) override;
    /** Fires "changeTrigger" at once. */
    virtual void notifyChanged();
    /** The control centre's state-out thread. */
    void stateChanged(const control::ControlCenter* subject, const control::ControlState& state) override;
    virtual int getNumMappings() const;

    /** Listens to the centre's states from now on. */
    void setControlCenter(control::ControlCenter* centre);
    control::ControlCenter* getControlCenter() const noexcept { return controlCenter; }
    void setAliasRegistry(control::AliasTranslator* registry) noexcept { aliasRegistry = registry; }
    /** Null makes plain mappings. */
    void setMappingFactory(MappingFactory factory) { mappingFactory = std::move(factory); }

    /** A new mapping on the centre and the registry, not registered; null without a centre. */
    core::Ref<MidiControllerMapping> createControllerMapping();
    /** Null when the index is not below the count. */
    core::Ref<MidiControllerMapping> getControllerMapping(int index) const;
    /** Registers the mapping under its input device name, unless that name's hash is taken; the
        panel hears of it on the message thread. */
    void addControllerMapping(const core::Ref<MidiControllerMapping>& mapping);
    /** Removes the mapping registered under the given one's input device name; no notification. */
    void removeControllerMapping(const core::Ref<MidiControllerMapping>& mapping);
    /** Removes exactly this mapping, then notifies at once. */
    void unregisterControllerMapping(const core::Ref<MidiControllerMapping>& mapping);

    /** Whether MidiInputs has that input open, and whether the mapping registered under the name
        has its output open. */
    std::pair<bool, bool> getDeviceStatus(const juce::String& inputName) const;
    /** The output of the same hardware as the input (on Linux the same sequencer client), else the
        input's own name. */
    static juce::String outputNameForInput(const juce::String& inputName);

    mapping::StringArrayPin* getMidiInputsPin() const noexcept { return midiInputsPin; }
    mapping::TriggerPin* getChangeTrigger() const noexcept { return changeTrigger; }

private:
    /** Releases the mappings removed while a state walk may still hold them, on the message thread. */
    class Retirement : private juce::AsyncUpdater
    {
    public:
        explicit Retirement(MidiSetup& owner) : setup(owner) {}
        ~Retirement() override { cancelPendingUpdate(); }
        void request() { triggerAsyncUpdate(); }

    private:
        void handleAsyncUpdate() override { setup.releaseRetired(); }
        MidiSetup& setup;
    };

    void handleAsyncUpdate() override;
    void createForDevice(const juce::String& inputName, const juce::String& outputName);
    core::Ref<MidiControllerMapping> makeMapping();
    void removeRegistered(MidiControllerMapping* mapping);
    void releaseRetired();

    mapping::StringArrayPin* const midiInputsPin;
    mapping::TriggerPin* const changeTrigger;

    control::ControlCenter* controlCenter = nullptr;
    control::AliasTranslator* aliasRegistry = nullptr;
    MappingFactory mappingFactory;

    // Changed on the message thread; the state walk takes a counted copy under the lock.
    mutable std::mutex mappingsLock;
    std::vector<core::Ref<MidiControllerMapping>> mappings;
    std::vector<core::Ref<MidiControllerMapping>> retired; // removed, held until no walk may use them
    int walks = 0;

    std::map<juce::String, MidiControllerMapping*> mappingsByName;
    std::map<MidiControllerMapping*, juce::String> namesByMapping;

    Retirement retirement { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSetup)
};
} // namespace midi
