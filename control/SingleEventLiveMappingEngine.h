#pragma once

#include "control/MappingSet.h"
#include "mapping/core/PresetLists.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace control
{
/** How the single-event learn engine reaches a controller kind's preset list. */
class SingleEventLiveMappingEngineAdapter
{
public:
    virtual ~SingleEventLiveMappingEngineAdapter() = default;
    virtual mapping::PresetListModel* getPresetListModel() = 0;
    /** Told each newly learnt event. */
    virtual void eventLearnt(const Event& event) = 0;
    /** Selects an existing mapping's preset and loads its values into the option editors. */
    virtual void showMapping(const EventMapping& mapping, const mapping::PresetParameters& parameters) = 0;
    /** The selected preset with the option editors' values; false when none is selected. */
    virtual bool getSelectedPreset(mapping::PresetParameters& parameters) = 0;
    virtual bool hasPreferredPreset() = 0;
    virtual void selectPreferredPreset() = 0;
};

/** Learns one mapping live: each accepted event is put into the set at once with the selected preset
    (a later event replaces it), events arriving within 500 ms of the last accepted one are reduced to
    the last of them, taken 500 ms after it, and cancel restores the set as it was. Sends a change
    message for each newly learnt event. Message thread. */
class SingleEventLiveMappingEngine : private juce::Timer, public juce::ChangeBroadcaster
{
public:
    /** The framework's millisecond counter, or a stand-in. */
    using MillisecondCounter = std::function<uint32_t()>;
    static constexpr int debounceMs = 500;

    SingleEventLiveMappingEngine(SingleEventLiveMappingEngineAdapter& adapter, EventMappingSet& set,
                                 const EventMapping& target, int index, MillisecondCounter counter = {});
    ~SingleEventLiveMappingEngine() override;

    /** Re-reads the existing mapping and shows it (once the learn window exists). */
    void loadExistingMapping();
    void eventReceived(const Event& event);
    /** The debounce timer's expiry: accepts the held event. */
    void timerCallback() override;

    /** Null when none. */
    std::unique_ptr<Event> getLearntEvent() const;
    std::unique_ptr<Event> getExistingEvent() const;
    const EventMapping& getTarget() const noexcept { return target; }
    mapping::PresetListModel* getPresetListModel() { return adapter.getPresetListModel(); }
    const juce::String& getMappingName() const noexcept { return name; }
    void setMappingName(const juce::String& newName);
    /** Moves every command of the target to the device, then rebuilds. */
    void setTargetDevice(int device);
    /** Rebuilds the applied mapping with the selected preset's current options; an event learnt while
        no preset was chosen is applied with it. */
    void applyPreset();
    /** The question on "OK" when the event is used elsewhere; false keeps the window open. */
    bool confirmConflicts();
    void removeConflicts();
    /** Restores the set as it was; always true. */
    bool cancel();
    bool isLearning() const noexcept { return learning; }

    /** "This event is already assigned to" and the names (one name, no full stop, for sets of one
        mapping per event), then the question. */
    static juce::String makeConflictMessage(const juce::StringArray& names, bool severalPerEvent);

private:
    EventMapping makeWorking(const Event& event) const;
    void accept(const Event& event);
    void rebuild();
    /** Puts the learnt event's working mapping into the set; it becomes the applied event. */
    void applyLearnt(const mapping::PresetParameters& parameters);
    void removeAppliedAndRestoreConflicts();

    SingleEventLiveMappingEngineAdapter& adapter;
    EventMappingSet& set;
    std::unique_ptr<Event> learnt;
    std::unique_ptr<Event> applied;
    /** An event was learnt (and its conflicts taken out) while no preset was chosen. */
    bool awaitingPreset = false;
    EventMapping target;
    juce::String name;
    int index;
    EventMapping existing;
    mapping::PresetParameters existingParameters;
    juce::String existingName;
    std::vector<EventMapping> conflicts;
    std::vector<int> conflictIndices;
    std::vector<mapping::PresetParameters> conflictParameters;
    juce::StringArray conflictNames;
    bool learning = true;
    uint32_t lastAccepted = 0;
    std::unique_ptr<Event> pending;
    MillisecondCounter now;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleEventLiveMappingEngine)
};
} // namespace control
