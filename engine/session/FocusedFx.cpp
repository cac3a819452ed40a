/*
 * Lets one object stand in for the effect slot in focus by rewriting an incoming address to that
 * slot's family and device and leaving the work to the slot. setFocusedSlot stores the slot
 * pointer, its index and its address pair under one lock, and the forwarding methods hold the same
 * lock, so a command meets a matching set. The names list is tied in both directions: a focus
 * change selects the slot's effect in the list, and the list callbacks select the chosen effect in
 * the slot. The slot is held as a plain pointer, so clearFocus has to run before the slots are
 * deleted.
 */
#include "engine/session/FocusedFx.h"

#include "control/ControlCenter.h"
#include "control/DataSourceRegistry.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
namespace
{
/** The highest slot index a session can have (21 slots at most). */
constexpr int focusedFxHighestSlot = 20;
// Controls up to this number are sent to the followed slot; Focus, 14, lies above it and is
// handled through Fx on this object. A further control of this class needs an id above 13, or its
// commands would go to the slot.
constexpr juce::uint16 focusedFxLastSlotControl = 13;
} // namespace

FocusedFx::FocusedFx(DeviceMapper* router, control::ControlCenter* centre)
    : Fx(router, -1, familyCode, 1, "FocusedFx", centre)
{
    registerControls();
    addValueControl<control::IntegerKind>(focusId, "Focus", "Focused Fx", &FocusedFx::setFocusedSlot,
                                          &FocusedFx::getFocusedSlot);
    // Whole from here on (the class is final): the centre's registration may ask it at once.
    registerSlot();
    // namesSource is not fetched until below, so this first focus posts outputs but leaves the
    // list's selection alone.
    setFocusedSlot(0);
    if (auto* registry = ormolay::DataSourceRegistry::getInstanceWithoutCreating())
    {
        namesSource = registry->getDataSource(namesUri);
        namesSource->addListener(this, false);
    }
}

FocusedFx::~FocusedFx()
{
    withdrawFromControlCenter();
    // The source came from the registry, so its pointer is not used once the registry is gone.
    if (namesSource != nullptr && ormolay::DataSourceRegistry::getInstanceWithoutCreating() != nullptr)
        namesSource->removeListener(this);
    namesSource = nullptr;
}

void FocusedFx::setFocusedSlot(int index)
{
    // The cast turns a negative index into a huge number, so one comparison refuses both -1 and 21
    // while 0 to 20 pass.
    if ((unsigned) index > (unsigned) focusedFxHighestSlot)
        return;
    const juce::ScopedLock hold(lock);
    // Kept even when the session has no such slot: getFocusedSlot then gives this index although
    // nothing is followed.
    followedIndex = index;
    auto* session = Session::getInstance();
    followed = session != nullptr ? session->getFx(index) : nullptr;
    if (followed == nullptr)
        return;
    followedFamily = followed->getFamilyCode();
    followedDevice = followed->getDeviceCode();
    // Read through getControlValue: the slot's values at this address, and Focus itself.
    broadcastOutputs();
    selectFollowedInList();
}

int FocusedFx::getFocusedSlot() const
{
    const juce::ScopedLock hold(lock);
    return followedIndex;
}

bool FocusedFx::isFollowing(int slot) const
{
    const juce::ScopedLock hold(lock);
    // The index alone does not prove a slot is there, so the pointer is tested as well.
    return followed != nullptr && slot == followedIndex;
}

Fx* FocusedFx::getFollowed() const
{
    const juce::ScopedLock hold(lock);
    return followed;
}

void FocusedFx::clearFocus()
{
    const juce::ScopedLock hold(lock);
    followed = nullptr;
    followedIndex = -1;
}

void FocusedFx::syncSelection()
{
    const juce::ScopedLock hold(lock);
    selectFollowedInList();
}

void FocusedFx::selectFollowedInList()
{
    if (namesSource == nullptr || followed == nullptr
        || ormolay::DataSourceRegistry::getInstanceWithoutCreating() == nullptr)
        return;
    // If the list answers with selectionChanged during this call, the re-entrant lock lets it in
    // and the equal index in followListSelection ends the round.
    namesSource->setSelected(followed->getSelectedFx(), true, true);
}

// ---------------------------------------------------------------------------------------------------------------------
// Forwarding

bool FocusedFx::retarget(const control::ControlCommand& command, control::ControlCommand& forwarded, Fx*& slot) const
{
    // The caller holds the lock. Just family and device are replaced: control 5 sent here arrives
    // as control 5 of the followed slot with the same action. On false, forwarded and slot are
    // left as they were.
    if (followed == nullptr)
        return false;
    forwarded = command;
    forwarded.address.setFamily(followedFamily);
    forwarded.address.setDevice(followedDevice);
    slot = followed;
    return true;
}

bool FocusedFx::performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    if (command.address.getControl() > focusedFxLastSlotControl)
        return Fx::performCommand(command, modifiers);
    const juce::ScopedLock hold(lock);
    control::ControlCommand forwarded;
    Fx* slot = nullptr;
    // slot is still null when retarget fails; the && keeps it from being used then.
    return retarget(command, forwarded, slot) && slot->performCommand(forwarded, modifiers);
}

bool FocusedFx::performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    if (command.address.getControl() > focusedFxLastSlotControl)
        return Fx::performOwnCommand(command, modifiers);
    const juce::ScopedLock hold(lock);
    control::ControlCommand forwarded;
    Fx* slot = nullptr;
    return retarget(command, forwarded, slot) && slot->performOwnCommand(forwarded, modifiers);
}

bool FocusedFx::getControlValue(const control::ControlAddress& address, control::ControlValue& value)
{
    if (address.getControl() > focusedFxLastSlotControl)
        return Fx::getControlValue(address, value);
    const juce::ScopedLock hold(lock);
    if (followed == nullptr)
        return false;
    auto forwarded = address;
    forwarded.setFamily(followedFamily);
    forwarded.setDevice(followedDevice);
    return followed->getControlValue(forwarded, value);
}

// ---------------------------------------------------------------------------------------------------------------------
// The names list

void FocusedFx::followListSelection(ormolay::DataSourceBase* source)
{
    // The null test is needed besides the comparison, because namesSource can be null too and
    // would equal a null source.
    if (source == nullptr || source != namesSource)
        return;
    const int index = source->getFirstSelectedIndex();
    Fx* slot = nullptr;
    {
        const juce::ScopedLock hold(lock);
        slot = followed;
        // No selection is no choice, and an effect the slot already has is not selected again.
        // This ends the circle begun by selectFollowedInList: it selects row 7, the callback finds
        // 7 in the slot and returns.
        if (index < 0 || slot == nullptr || index == slot->getSelectedFx())
            return;
        slot->selectFx(index);
    }
}

void FocusedFx::dataSourceChanged(ormolay::DataSourceBase* source) { followListSelection(source); }

void FocusedFx::selectionChanged(ormolay::DataSourceBase* source) { followListSelection(source); }

void FocusedFx::dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource)
{
    if (oldSource == namesSource)
        namesSource = newSource;
}

void FocusedFx::dataSourceIsBeingDeleted(ormolay::DataSourceBase* source)
{
    // Forgotten here so that the destructor does not call removeListener on a deleted source.
    if (source == namesSource)
        namesSource = nullptr;
}
} // namespace tarvelion_engine
