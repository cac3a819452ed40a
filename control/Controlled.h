#pragma once

#include "control/ApplicationTriggerInputControl.h"
#include "control/Controllable.h"
#include "control/MethodControls.h"
#include "control/OldControlRegistry.h"

#include <memory>

namespace control
{
class ControlCenter;

/** The base of engine objects that can be controlled: a catalogue of the controls the object
    declares (each bound to the object's own member functions), commands performed on them
    (faders through take-over), and the values of its outputs posted to the control centre.

    Declare the controls in the constructor after setFamily, then register with the control
    centre. The catalogue is only read after the constructor, so commands may arrive on any
    thread; the bound setters and getters run on that thread and guard the object's own state.
    Call withdrawFromControlCenter() at the start of the engine object's destructor, after
    unlinking it from the chain: the control objects call its members until then. Destroy on the
    message thread. */
class Controlled : public Controllable
{
public:
    /** centre: where states are posted and take-over is kept; null means the program's. */
    explicit Controlled(Controllable* next = nullptr, ControlCenter* centre = nullptr);
    /** Withdraws from the control centre if that has not been done. */
    ~Controlled() override;

    void setNextControllable(Controllable* next) noexcept { nextControllable.store(next); }
    Controllable* getNextControllable() override { return nextControllable.load(); }
    ControlCenter* getControlCenter() const noexcept { return centre; }

    /** Copied into every later declaration. */
    void setFamily(uint8_t family, uint8_t device, const juce::String& familyName);
    void getFamily(uint8_t& family, uint8_t& device, juce::String& familyName) const;

    /** Declares a control served by the object under (family, device, group 0, id). */
    ControlAddress addControl(const core::Ref<Control>& control, uint16_t id, const juce::String& name,
                              const juce::String& label, ControlDirection direction, bool hidden = false);

    /** A Trigger input calling a member function without arguments. */
    template <typename T>
    ControlAddress addInputControl(uint16_t id, const juce::String& name, const juce::String& label,
                                   void (T::*trigger)(), bool hidden = false)
    {
        return addControl(new TriggerMethodInputControl<T>(self<T>(), trigger), id, name, label, ControlDirection::In,
                          hidden);
    }

    /** An input of the kind (LogicKind, IntegerKind, NormalKind, RealKind, StringKind) calling a setter. */
    template <typename Kind, typename T>
    ControlAddress addInputControl(uint16_t id, const juce::String& name, const juce::String& label,
                                   void (T::*setter)(typename Kind::Argument), bool hidden = false)
    {
        return addControl(new MethodInputControl<T, Kind>(self<T>(), setter), id, name, label, ControlDirection::In,
                          hidden);
    }

    /** An output of the kind reading a const getter. */
    template <typename Kind, typename T>
    ControlAddress addOutputControl(uint16_t id, const juce::String& name, const juce::String& label,
                                    typename Kind::Payload (T::*getter)() const, bool hidden = false)
    {
        return addControl(new MethodOutputControl<T, Kind>(self<T>(), getter), id, name, label, ControlDirection::Out,
                          hidden);
    }

    /** Both ways: a setter and a const getter. */
    template <typename Kind, typename T>
    ControlAddress addValueControl(uint16_t id, const juce::String& name, const juce::String& label,
                                   void (T::*setter)(typename Kind::Argument),
                                   typename Kind::Payload (T::*getter)() const, bool hidden = false)
    {
        return addControl(new MethodValueControl<T, Kind>(self<T>(), setter, getter), id, name, label,
                          ControlDirection::InOut, hidden);
    }

    /** A Trigger output without control object: an event the object reports itself. Commands
        sent to it are not performed. */
    ControlAddress addCommand(uint16_t id, const juce::String& name, const juce::String& label, bool hidden = false);

    /** A framework application command, as a Trigger input under its Application address. */
    ControlAddress addApplicationCommand(const juce::ApplicationCommandInfo& info);

    /** Posts the current value of each output control to the control centre. */
    void broadcastOutputs();

    /** Takes the object out of the control centre (idempotent); returns once nothing runs in it. */
    void withdrawFromControlCenter();

    int getNumControls() override;
    bool getControlDescription(int index, ControlDescription& description) override;
    /** Offers the command to this controllable and up to 100 that follow it, stopping when the
        chain comes back here; true when one of them performed it. */
    bool performCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    /** True only when one of this object's controls took the command: a control without a writing
        object (an output, a reported command) leaves it to the rest of the chain. */
    bool performOwnCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    /** The description is marked disabled while the controllable is. */
    bool findControlDescription(const ControlAddress& address, ControlDescription& description) override;
    bool getControlValue(const ControlAddress& address, ControlValue& value) override;

protected:
    /** Copies every field of an entry's description. */
    virtual void copyDescription(ControlDescription& description, const OldControlRegistry::Entry& entry);

private:
    template <typename T>
    T& self()
    {
        static_assert(std::is_base_of_v<Controlled, T>, "controls are bound to the controllable's own members");
        return static_cast<T&>(*this);
    }

    ControlAddress addDescribed(const ControlDescription& description, const core::Ref<Control>& control);

    std::unique_ptr<OldControlRegistry> registry;
    std::atomic<Controllable*> nextControllable;
    ControlCenter* const centre;
    uint8_t family = 0;
    uint8_t device = 0;
    juce::String familyName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Controlled)
};
} // namespace control
