/*
 * Keeps an object's declared controls in a registry and serves descriptions, values and commands
 * from it. Each declaration becomes one entry holding a description, an optional control object
 * and a default value. A command walks the chain from this object until an enabled controllable
 * performs it; there the entry's control object receives the new value, either directly or, for
 * faders, through the control centre's take-over. Output values go the other way, read from the
 * control objects and posted to the centre as states.
 */
#include "control/Controlled.h"

#include "control/CommandEchoFilter.h"
#include "control/ControlCenter.h"

namespace control
{
// The centre may still be null after the fallback, so each use of it here tests for that.
// Construction does not register the object: its controls are not declared yet.
Controlled::Controlled(Controllable* next, ControlCenter* controlCenter)
    : registry(std::make_unique<OldControlRegistry>()), nextControllable(next),
      centre(controlCenter != nullptr ? controlCenter : ControlCenter::getProgramControlCenter())
{
}

// Only a fallback. The derived part is already destroyed at this point, so controls bound to its
// members have to be cut off earlier, by the derived destructor.
Controlled::~Controlled() { withdrawFromControlCenter(); }

void Controlled::withdrawFromControlCenter()
{
    if (centre != nullptr)
        centre->unregisterControllable(*this);
}

void Controlled::setFamily(uint8_t newFamily, uint8_t newDevice, const juce::String& newFamilyName)
{
    family = newFamily;
    device = newDevice;
    familyName = newFamilyName;
}

void Controlled::getFamily(uint8_t& outFamily, uint8_t& outDevice, juce::String& outFamilyName) const
{
    outFamily = family;
    outDevice = device;
    outFamilyName = familyName;
}

ControlAddress Controlled::addDescribed(const ControlDescription& description, const core::Ref<Control>& control)
{
    OldControlRegistry::Entry entry;
    entry.description = description;
    entry.control = control;
    // The kind's default value, which faders later use as their starting value. It is not updated
    // by commands.
    entry.value = ControlValue(description.type);
    registry->add(entry);
    return description.address;
}

ControlAddress Controlled::addControl(const core::Ref<Control>& control, uint16_t id, const juce::String& name,
                                      const juce::String& label, ControlDirection direction, bool hidden)
{
    ControlDescription d;
    d.address = ControlAddress(family, device, 0, id);
    d.name = name;
    d.label = label;
    d.owner = familyName;
    d.direction = direction;
    // The kind comes from the control object, so the two cannot disagree; without an object the
    // kind is invalid.
    d.type = control != nullptr ? control->getType() : ControlValue::invalidType;
    d.hidden = hidden;
    return addDescribed(d, control);
}

ControlAddress Controlled::addCommand(uint16_t id, const juce::String& name, const juce::String& label, bool hidden)
{
    ControlDescription d;
    d.address = ControlAddress(family, device, 0, id);
    d.name = name;
    d.label = label;
    d.owner = familyName;
    d.direction = ControlDirection::Out;
    d.type = ControlValue::triggerType;
    d.hidden = hidden;
    // With no control object, performOwnCommand finds no input and declines, while getControlValue
    // still answers with a trigger value.
    return addDescribed(d, nullptr);
}

ControlAddress Controlled::addApplicationCommand(const juce::ApplicationCommandInfo& info)
{
    ControlDescription d;
    d.address = ControlAddress(Channel<App>(static_cast<uint32_t>(info.commandID)));
    d.name = info.shortName;
    d.label = info.description;
    // Categories are folded into two owners: "Video" stays as it is, and a category such as "File"
    // becomes "Application".
    d.owner = info.categoryName == "Video" ? "Video" : "Application";
    d.direction = ControlDirection::In;
    d.type = ControlValue::triggerType;
    d.setCommandFlags(info.flags);
    return addDescribed(d, new ApplicationTriggerInputControl(*this, info.commandID));
}

void Controlled::broadcastOutputs()
{
    if (centre == nullptr)
        return;
    for (int i = 0; i < getNumControls(); ++i)
    {
        ControlDescription d;
        if (!getControlDescription(i, d) || !d.direction.isOutput())
            continue;
        // An output whose value cannot be read is skipped, so no state with an invalid value is
        // posted for it.
        ControlValue value;
        if (getControlValue(d.address, value))
            centre->postState(ControlState(d.address, value));
    }
}

int Controlled::getNumControls() { return static_cast<int>(registry->size()); }

bool Controlled::getControlDescription(int index, ControlDescription& description)
{
    if (index < 0 || static_cast<size_t>(index) >= registry->size())
        return false;
    copyDescription(description, registry->getEntry(static_cast<size_t>(index)));
    return true;
}

void Controlled::copyDescription(ControlDescription& description, const OldControlRegistry::Entry& entry)
{
    description = entry.description;
}

bool Controlled::findControlDescription(const ControlAddress& address, ControlDescription& description)
{
    const auto* entry = registry->findByAddress(address);
    if (entry == nullptr)
        return false;
    copyDescription(description, *entry);
    // Changes the caller's copy only. The entry keeps its declared flag, which therefore shows
    // again once the controllable is enabled.
    if (!getEnabled())
        description.enabled = false;
    return true;
}

bool Controlled::getControlValue(const ControlAddress& address, ControlValue& value)
{
    const auto* entry = registry->findByAddress(address);
    if (entry == nullptr)
        return false;
    auto* control = entry->control.get();
    // A control that can be read answers through its getter. Without one, only a trigger has an
    // answer, as it carries no payload; an input of another kind returns false and leaves the
    // value alone.
    if (auto* output = control != nullptr ? control->asOutput() : nullptr)
    {
        output->getValue(value);
        return true;
    }
    if (entry->description.type != ControlValue::triggerType)
        return false;
    value = ControlValue::trigger();
    return true;
}

// The description is made afresh for each controllable, so an answer from one cannot carry over to
// the next. One that knows the address but declines the command is passed over like one that does
// not know it.
bool Controlled::performCommand(const ControlCommand& command, const Modifiers& modifiers)
{
    Controllable* c = this;
    for (int steps = 0; c != nullptr;)
    {
        ControlDescription description;
        description.enabled = false; // a controllable that does not know the address is passed over
        c->findControlDescription(command.address, description);
        if (c->getEnabled() && description.enabled && c->performOwnCommand(command, modifiers))
            return true;
        c = c->getNextControllable();
        // The count is needed besides the test for this object: in a chain such as A, B, C, B the
        // walk from A never returns to A.
        if (++steps > 100 || c == this)
            break;
    }
    return false;
}

bool Controlled::performOwnCommand(const ControlCommand& command, const Modifiers&)
{
    if (!getEnabled())
        return false;
    const auto* entry = registry->findByAddress(command.address);
    if (entry == nullptr)
        return false;
    auto* control = entry->control.get();
    auto* input = dynamic_cast<InputControl*>(control);
    if (input == nullptr)
        return false; // nothing here can take it: let the chain go on

    const int32_t kind = command.action.getKind();
    // Noted before the value is set, so the filter already holds the command when the setter
    // causes a state to be reported. Other kinds of action are not noted.
    if (command.fromUser == 0
        && (kind == ControlAction::setNormalKind || kind == ControlAction::setNormalTakeOverKind
            || kind == ControlAction::setPolarKind))
        CommandEchoFilter::getInstance().noteCommand(command);

    // Working values are local: commands for one control may arrive on several threads at once.
    if (auto* fader = dynamic_cast<NormalValueControl*>(control); fader != nullptr && centre != nullptr)
    {
        // Starts from a copy of the entry's default, not from the fader's getter. The command
        // counts as performed whatever take-over makes of it, so the chain stops here. Without a
        // centre, a fader is handled like the other inputs below.
        ControlValue working(entry->value);
        centre->performWithTakeOver(*fader, command, working);
        return true;
    }

    // The action is applied to the current value, so one that builds on it has the right base. An
    // input that cannot be read starts from its kind's default instead. The setter is called even
    // when the action leaves the value as it was.
    ControlValue working;
    if (!getControlValue(command.address, working))
        working = ControlValue(entry->description.type);
    command.action.applyTo(working);
    input->setValue(working);
    return true;
}
} // namespace control
