#pragma once

#include "control/ControllerMapping.h"
#include "control/MappingSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace control
{
/** The chip-side half of one learn dialog: receives the controller's events while the dialog is open
    and owns the dialog's look and feel. Message thread. */
class LiveMapper
{
public:
    explicit LiveMapper(ControlCenter& centre) : centre(centre) {}
    virtual ~LiveMapper() = default;

    /** Where the controller mapping connects the device's events while the dialog runs. */
    virtual mapping::ChipPin* getEventPin() = 0;
    virtual mapping::ChipPin* getOutputPin() = 0;
    /** The dialog, finished with applyLookAndFeel; the caller runs it modally. */
    virtual juce::AlertWindow* createWindow(LookAndFeelSource* lookAndFeelSource) = 0;
    virtual void closeWindow() = 0;
    virtual void windowOpened() {}
    virtual void windowClosing() {}
    virtual void learningEnded() {}
    /** Learning in a component of the caller's instead of the mapper's own dialog: the name of the
        preset to pick, the modal run of the component and the commit of what was learnt. Nothing
        here; mappers that learn this way give them content. */
    virtual void setPresetName(const juce::String&) {}
    virtual void runModal(juce::Component*) {}
    virtual void storeMappings() {}

    /** Gives the window the dialog look (made by the source on first use, kept by the mapper). */
    void applyLookAndFeel(juce::Component& window, LookAndFeelSource* lookAndFeelSource);
    ControlCenter& getControlCenter() const noexcept { return centre; }
    juce::LookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel.get(); }

private:
    ControlCenter& centre;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
};

/** Base of the device choosers of mapping graphs and set-up panels: refreshes its device list on a
    timer. Message thread. */
class IOSelector : public juce::Component, private juce::Timer
{
public:
    /** Starts the timer, which calls refreshDevices, unless the period is 0. */
    explicit IOSelector(int refreshPeriodMs);

    /** The input device chosen and the output device in use (empty when none). */
    virtual void getSelection(juce::String& inputName, juce::String& outputName) = 0;
    /** Empty: none. */
    virtual void setInput(const juce::String& name) = 0;
    virtual void setOutput(const juce::String& name) = 0;
    virtual void refreshDevices() = 0;

private:
    void timerCallback() override { refreshDevices(); }
};

/** The conflicting controls' names, each in double quotes, joined by ", " and the last two by " & ";
    with fullStop a "." after the last quote. */
juce::String joinConflictNames(const juce::StringArray& names, bool fullStop);

/** The dialog side of the event-sequence learn engine: its event table and preset selector. */
class EventSequenceLiveMappingEngineAdapter
{
public:
    virtual ~EventSequenceLiveMappingEngineAdapter() = default;
    virtual void setActive(bool active) = 0;
    virtual void showEvents(const EventMapping::Events& events) = 0;
    /** False while the table is incomplete or no preset is chosen. */
    virtual bool readEvents(EventMapping::Events& events) = 0;
    virtual void setPreset(mapping::MappingPreset* preset) = 0;
    virtual void showParameters(const mapping::PresetParameters& parameters) = 0;
    virtual bool readParameters(mapping::PresetParameters& parameters) = 0;
    virtual LiveMapper* getSource() = 0;
};

/** Learns a mapping driven by a sequence of events, live: the set holds the working mapping under its
    learnt events while the dialog is open; revert restores what was there. Message thread. */
class EventSequenceLiveMappingEngine
{
public:
    EventSequenceLiveMappingEngine(EventSequenceLiveMappingEngineAdapter& adapter, EventMappingSet& set,
                                   const EventMapping& key, int index);

    LiveMapper* getSource() { return adapter.getSource(); }
    EventSequenceLiveMappingEngineAdapter& getAdapter() noexcept { return adapter; }
    EventMappingSet& getSet() noexcept { return set; }
    const EventMapping& getKey() const noexcept { return working; }
    int getIndex() const noexcept { return index; }
    const juce::String& getName() const noexcept { return name; }

    void setName(const juce::String& newName);
    void setPreset(mapping::MappingPreset* preset) { adapter.setPreset(preset); }
    /** Shows the stored mapping in the dialog. */
    void reload();
    /** After each change of the event table: rebuilds when the entered events differ; true then. */
    bool update();
    void applyParameters(mapping::PresetParameters& parameters);
    /** Takes the working mapping out and moves its commands to the device. */
    void setDevice(int device);
    /** The question on "OK"; false keeps the dialog open. */
    bool confirmConflicts();
    /** "Cancel": the set as before; always true. */
    bool revert();

    /** The question's text for the conflicting controls' names. */
    static juce::String makeConflictMessage(int numConflicts, const juce::StringArray& names);

private:
    struct Conflict
    {
        EventMapping mapping;
        juce::String name;
        mapping::PresetParameters parameters;
        int index;
    };

    static bool sequenceSameConflict(const Conflict& a, const Conflict& b);
    void removeWorking();
    void rebuild(EventMapping::Events newEvents, bool complete);

    EventSequenceLiveMappingEngineAdapter& adapter;
    EventMappingSet& set;
    EventMapping working;
    juce::String name;
    int index;
    EventMapping stored;
    mapping::PresetParameters storedParameters;
    juce::String storedName;
    std::vector<Conflict> conflicts;
    EventMapping::Events events;
    mapping::PresetParameters parameters;
};
} // namespace control
