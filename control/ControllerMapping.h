#pragma once

#include "control/Controller.h"
#include "control/MappingSet.h"
#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace control
{
class ControllerMapping;

/** Makes the look and feel of a learn dialog (the live mapper owns what it returns). */
class LookAndFeelSource
{
public:
    virtual ~LookAndFeelSource() = default;
    virtual juce::LookAndFeel* createLookAndFeel() = 0;
};

class ControllerMappingListener
{
public:
    virtual ~ControllerMappingListener() = default;
    /** The slot's controller changed; null when there is none. */
    virtual void controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller) = 0;
};

/** Binds one controller slot to the controller chosen for it: owns the slot's mapping sets, loads them
    from the controller's document and writes every later change of the input mappings back into it,
    once per message-loop turn. Message thread. */
class ControllerMapping : public core::RefCounted,
                          public core::Notifier<ControllerMapping, ControllerMappingListener>,
                          public EventMappingSetListener,
                          private juce::AsyncUpdater
{
public:
    /** Takes both sets (the output set may be null) and listens to the input set. */
    ControllerMapping(EventMappingSet* inputMappings, OutputMappingSet* outputMappings, AliasTranslator* aliases);
    ~ControllerMapping() override;

    /** Opens the kind's modal learn dialog for a control's mapping (index -1: a new one). */
    virtual void editMapping(const ControlAddress& address, int index, LookAndFeelSource* lookAndFeelSource) = 0;
    /** The document kind the slot accepts (0 keyboard, 1 MIDI). */
    virtual int getControllerKind() const = 0;
    /** Runs before the listeners hear of a new controller. */
    virtual void controllerChangedHook() {}
    /** A control state to show on the controller; nothing here. */
    virtual void sendState(const ControlState&) {}
    void mappingChanged(const EventMappingSet* set) override;

    /** Writes a change of the mappings still waiting for the next loop turn into the controller's
        document, and the document's waiting save to its file, now. */
    void flushPendingWrite();
    /** Loads the new controller's mappings, or clears them when it is null or of another kind. */
    void setController(const core::Ref<Controller>& newController);
    core::Ref<Controller> getController() const { return controller; }
    EventMappingSet* getInputMappings() const noexcept { return inputMappings.get(); }
    OutputMappingSet* getOutputMappings() const noexcept { return outputMappings.get(); }
    AliasTranslator* getAliases() const noexcept { return aliases; }

    /** The slot setting's forced flag; stored only. */
    void setForced(bool value) noexcept { forced = value; }
    bool isForced() const noexcept { return forced; }

    /** Retries the unresolved mappings of both sets; writes nothing back. */
    void reloadMappings(int generation);
    void notifyControllerChanged();

private:
    void handleAsyncUpdate() override;

    core::Ref<Controller> controller;
    std::unique_ptr<EventMappingSet> inputMappings;
    std::unique_ptr<OutputMappingSet> outputMappings;
    AliasTranslator* aliases;
    bool forced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerMapping)
};

/** The controller mappings by kind; within a kind in the order added. */
class ControllerMappingsByKind
{
public:
    /** After the mappings of its kind. */
    void add(const core::Ref<ControllerMapping>& mapping);
    /** Replaces the first mapping of its kind, or adds it when the kind has none. */
    void set(const core::Ref<ControllerMapping>& mapping);
    /** Removes the entry holding this very mapping. */
    void remove(const core::Ref<ControllerMapping>& mapping);
    void clear() { entries.clear(); }
    /** The index-th mapping of the kind, or null. */
    core::Ref<ControllerMapping> get(int kind, int index) const;
    int count(int kind) const;

private:
    struct Entry
    {
        int kind;
        core::Ref<ControllerMapping> mapping;
    };
    std::vector<Entry> entries; // sorted by kind, stable within a kind
};
} // namespace control
