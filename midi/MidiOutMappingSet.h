#pragma once

#include "control/MappingSet.h"
#include "control/Modifiers.h"
#include "midi/MidiText.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace midi
{
class MidiMessageInvoker;

/** The output side of one MIDI controller: control states arriving on "input" become the messages
    of the matching output mappings on "output" (lights, values, display text) under the current
    modifiers; "Startup" and "Shutdown" play when output is switched on and off; the automatic
    feedback pairs of input mappings with Auto MIDI OUT are kept; the "output-mappings" section of a
    controller document is read and written. States come on the control centre's state-out thread,
    modifier changes on the thread that makes them, everything else on the message thread; the
    tables are guarded by one recursive lock. */
class MidiOutMappingSet : public control::OutputMappingSet, private juce::AsyncUpdater, public control::Modifiable
{
public:
    /** What an input mapping says about its automatic feedback. */
    struct AutoOutput
    {
        control::ControlAddress address;
        MidiEvent event;
        bool enabled = false;
    };
    /** Why a mapping of a document was not made. */
    struct DroppedMapping
    {
        juce::String alias;
        juce::String reason;
    };

    explicit MidiOutMappingSet(control::ControlCenter& centre);
    ~MidiOutMappingSet() override;

    void inputChanged(mapping::ChipPin* pin) override;
    /** Replaces every mapping by the element's; what cannot be used is listed in getDroppedMappings
        and written to the failure log, and aliases not known yet wait for resolvePendingMappings. */
    bool readMappings(const juce::XmlElement& element, control::AliasTranslator* aliases) override;
    juce::XmlElement* writeMappings(control::AliasTranslator* aliases) override;
    void resolvePendingMappings(int mode, control::AliasTranslator* aliases) override;
    void clearMappings() override;
    void sendSequence(const juce::String& name, int immediate) override { sendDeviceEvent(name, immediate != 0); }

    /** Plays "Startup", "Shutdown" or "StateRequest" when the document gave it (or the reset events). */
    void sendDeviceEvent(const juce::String& name, bool immediate);
    /** Brings the automatic pairs in line with the input mappings' flags. */
    void syncAutoOutputs(const std::vector<AutoOutput>& inputMappings);
    bool hasAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event);
    /** Sets the record's Auto MIDI OUT to whether its first command and event have a pair. */
    bool updateAutoOutputFlag(control::EventMapping& record);

    void modifierChanged(const control::Modifiers* subject, control::Channel<control::Mod> modifier,
                         const control::ControlValue& value) override;

    control::ControlStatePin* getInputPin() const noexcept { return input; }
    mapping::LogicPin* getEnablingInputPin() const noexcept { return enablingInput; }
    MidiBufferPin* getOutputPin() const noexcept { return output; }
    mapping::LogicPin* getEnabledPin() const noexcept { return enabledPin; }
    void setMessageInvoker(MidiMessageInvoker* invoker);

    const std::vector<DroppedMapping>& getDroppedMappings() const noexcept { return dropped; }
    int getNumPendingMappings() const noexcept { return static_cast<int>(pendingMappings.size()); }
    std::set<control::ControlAddress> getFedBackAddresses() const;
    /** The number of output mappings under the mask. */
    int getNumMappings(uint32_t modifiers) const;
    /** The reset events in key order. */
    std::vector<MidiEvent> getResetEvents() const;

private:
    struct EntryKey
    {
        control::ControlValue value;
        bool percent = false;
        bool operator<(const EntryKey& other) const
        {
            if (value < other.value)
                return true;
            if (other.value < value)
                return false;
            return !percent && other.percent;
        }
    };
    struct OutputEntry
    {
        std::unique_ptr<MidiSequence> sequence;
        std::unique_ptr<MidiText> text;
    };
    using Entries = std::map<EntryKey, OutputEntry>;
    using AddressTable = std::map<control::ControlAddress, Entries>;
    struct PendingMapping
    {
        juce::String alias;
        int mode = -1;
        std::unique_ptr<juce::XmlElement> control;
        std::unique_ptr<juce::XmlElement> mapping;
    };
    enum class MakeResult
    {
        made,
        skipped,
        notReady
    };

    void handleAsyncUpdate() override;
    /** Steps after the alias: the value, the mask, the entry and its messages. */
    MakeResult makeMapping(const control::ControlAddress& address, const juce::XmlElement& control,
                           const juce::XmlElement& mapping, juce::String& reason);
    void addResetEventsOf(const MidiSequence& sequence);
    void addResetEvent(const MidiEvent& event);
    void fillDefaultSequence();
    void handAddressesToInvoker();
    void stopOutputs(const control::ControlAddress& address);
    void stopOutputs(OutputEntry& entry);
    void applyState(const control::ControlState& state);
    void drop(const juce::String& alias, const juce::String& reason);
    void removeAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event);
    void addAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event);
    void addOutputMapping(const control::ControlAddress& address, const control::ControlValue& value, bool percent,
                          const MidiSequence& sequence, uint32_t mask);
    /** The entries of the address under the event's mask whose sequence is the event alone. */
    bool findPair(const control::ControlAddress& address, const MidiEvent& event, Entries*& entries, EntryKey& onKey,
                  EntryKey& offKey);

    control::ControlStatePin* const input;
    mapping::LogicPin* const enablingInput;
    // "enablingInput" as the state-out thread reads it; the pin itself is the message thread's.
    std::atomic<bool> statesEnabled { true };
    MidiBufferPin* const output;
    mapping::LogicPin* const enabledPin;

    std::vector<PendingMapping> pendingMappings;
    MidiMessageInvoker* messageInvoker = nullptr;
    std::map<juce::String, MidiSequence*> deviceEvents;
    std::unique_ptr<MidiSequence> defaultSequence;
    std::map<int, MidiEvent> resetEvents;
    control::ModifierMask currentModifiers;
    std::map<control::ControlAddress, control::ControlState> lastStates;
    std::set<control::ControlAddress> fedBackAddresses;
    std::map<uint32_t, AddressTable> mappingsByModifiers;
    std::vector<DroppedMapping> dropped;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiOutMappingSet)
};
} // namespace midi
