/*
 * Turns control input for one effect slot into calls on its bound effect or on the session's roll,
 * and reports the outcome. Selection, X and Y go to the effect first, and are then published,
 * written to whichever records are attached and told to the listeners. Loading runs the other way:
 * loadFromRecord picks the record by the row's table and applyStored sends its values through the
 * same setters, so a load also publishes and stores. The roll is kept apart in two atomics that
 * applyRoll combines. A replaced record is parked in a list until the message loop runs, because
 * it may be the one calling.
 */
#include "engine/session/Fx.h"

#include "control/ControlCenter.h"
#include "engine/session/FocusedFx.h"
#include "engine/session/Session.h"
#include "qorv/control/MiniFx.h"
#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "settings/TarvelionSettingsProvider.h"

#include <utility>

namespace tarvelion_engine
{
namespace
{
// Used as an absolute tolerance on roll lengths in beats. The toggles' lengths (0.0625 to 2.0) are
// exact in binary, so this amounts to an equality test for them.
constexpr double fxSlotEpsilon = 2.220446049250313e-16; // 2^-52
} // namespace

Fx::Fx(DeviceMapper* router, int slot, control::ControlCenter* centre)
    : Fx(router, slot, familyCode, static_cast<juce::uint8>(slot + 1), "Fx", centre)
{
    // The delegated constructor declares no controls, so a class that derives through it has to
    // call registerControls itself once its family and device are set.
    registerControls();
}

Fx::Fx(DeviceMapper* router, int slot, juce::uint8 family, juce::uint8 device, const juce::String& familyName,
       control::ControlCenter* centre)
    : SessionPart(router, family, device, familyName, centre), slotIndex(slot)
{
    // All three conditions must hold; otherwise videoListener stays null, which the destructor's
    // removeListener accepts because a null listener is never in the list.
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        if (auto* session = Session::getInstance())
            if (auto* video = session->getVideo())
            {
                videoListener = video;
                addListener(video);
            }
}

Fx::~Fx()
{
    withdrawFromControlCenter();
    // A pending update must not outlive the object, and the retired records it would have freed
    // are cleared at the end of this destructor instead.
    cancelPendingUpdate();
    removeListener(videoListener);
    // Each record loses this listener before it is destroyed, so it cannot call back into a slot
    // that is being torn down.
    if (sessionRecord != nullptr)
        sessionRecord->removeListener(this);
    sessionRecord.reset();
    if (columnRecord != nullptr)
        columnRecord->removeListener(this);
    columnRecord.reset();
    if (packRecord != nullptr)
        packRecord->removeListener(this);
    packRecord.reset();
    retired.clear();
}

void Fx::registerControls()
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::NormalKind;
    addValueControl<IntegerKind>(selectFxId, "SelectFxControl", "selectFxControl", &Fx::selectFx, &Fx::getSelectedFx);
    addValueControl<LogicKind>(onOffId, "OnOffControl", "onOffControl", &Fx::setOn, &Fx::isOn);
    addValueControl<LogicKind>(lockId, "LockControl", "lockControl", &Fx::setLocked, &Fx::isLocked);
    addValueControl<NormalKind>(paramXId, "ParamX", "Param X", &Fx::setParamX, &Fx::getParamX);
    addValueControl<NormalKind>(paramYId, "ParamY", "param Y", &Fx::setParamY, &Fx::getParamY);
    addValueControl<LogicKind>(rollOnOffId, "RollOnOff", "Roll On/Off", &Fx::setRollOn, &Fx::isRollOn);
    addValueControl<NormalKind>(rollLengthId, "RollLength", "Roll Length", &Fx::setRollLength, &Fx::getRollLength);
    // Controls 8 to 13 share one roll length, so they behave like radio buttons. Each output
    // compares that length with its own, within 0.001: once the length is 0.25, the quarter reads
    // on and the other five read off without being written.
    addValueControl<LogicKind>(8, "ToggleRollOnesixteenth", "Toggle Roll Onesixteenth", &Fx::toggleRollSixteenth,
                               &Fx::isRollSixteenth);
    addValueControl<LogicKind>(9, "ToggleRollOneeighth", "Toggle Roll Oneeighth", &Fx::toggleRollEighth,
                               &Fx::isRollEighth);
    addValueControl<LogicKind>(10, "ToggleRollOnequarter", "Toggle Roll Onequarter", &Fx::toggleRollQuarter,
                               &Fx::isRollQuarter);
    addValueControl<LogicKind>(11, "ToggleRollOnehalf", "Toggle Roll Onehalf", &Fx::toggleRollHalf, &Fx::isRollHalf);
    addValueControl<LogicKind>(12, "ToggleRollOne", "Toggle Roll One", &Fx::toggleRollOne, &Fx::isRollOne);
    addValueControl<LogicKind>(13, "ToggleRollTwo", "Toggle Roll Two", &Fx::toggleRollTwo, &Fx::isRollTwo);
}

void Fx::setMiniFx(qorv::MiniFx* effect)
{
    // The pointer is not owned. Null returns before the set-up calls, and the effect that was
    // bound before keeps its settings.
    miniFx = effect;
    if (effect == nullptr)
        return;
    effect->requestBeatDivision(2.0, true, false);
    // Unquantised: a switch takes effect at once.
    effect->setQuantizeDivision(11);
}

void Fx::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void Fx::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

template <typename Call>
void Fx::callListeners(Call&& call)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        if (auto* listener = listeners[i])
            call(*listener);
        // A listener may remove itself or others while it is called, so the index is clamped to
        // the new size. With three listeners, if the call at 2 removes two of them, i becomes 1
        // and the loop goes on at 0.
        i = juce::jmin(i, listeners.size());
    }
}

void Fx::publishControl(const control::ControlAddress& address, const control::ControlValue& value)
{
    auto* centre = getControlCenter();
    if (centre == nullptr)
        return;
    centre->postState(control::ControlState(address, value));
    auto* session = Session::getInstance();
    // A slot with a negative index is never mirrored. The second post keeps the control number and
    // changes only the family and device.
    if (slotIndex >= 0 && session != nullptr && session->isFxFocused(slotIndex))
        centre->postState(
            control::ControlState(control::ControlAddress(FocusedFx::familyCode, 1, address.getControl()), value));
}

juce::String Fx::getEffectName(int index)
{
    auto* session = Session::getInstance();
    auto* first = session != nullptr ? session->getFx(1) : nullptr;
    auto* effect = first != nullptr ? first->getMiniFx() : nullptr;
    // A missing session, slot 1 or effect gives an empty name, which storeSelection then saves as
    // id -1.
    if (effect == nullptr)
        return {};
    std::vector<std::pair<juce::String, bool>> names;
    effect->getFxNames(names);
    return index >= 0 && (size_t) index < names.size() ? names[(size_t) index].first : juce::String();
}

int Fx::findEffectIndex(juce::int64 effectId)
{
    // applyStored takes -1 as "keep the current selection", while 0 really selects the first
    // effect.
    if (effectId == -1)
        return -1;
    const auto name = samples::Collection::getInstance().getEffectName(effectId);
    if (name.isEmpty())
        return -1;
    auto* session = Session::getInstance();
    auto* first = session != nullptr ? session->getFx(1) : nullptr;
    // The id has a name but there is no list to search, so the result is the same 0 as for a name
    // the list lacks.
    if (first == nullptr || first->getMiniFx() == nullptr)
        return 0;
    std::vector<std::pair<juce::String, bool>> names;
    first->getMiniFx()->getFxNames(names);
    // The library matches effect names in any case (a seeded row may be written in capitals).
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].first.equalsIgnoreCase(name))
            return (int) i;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Controls

void Fx::selectFx(int index)
{
    // The effect may settle on another index than the one asked for, so the published and notified
    // value is read back from it. Without an effect that value is 0, yet the requested index still
    // goes to storeSelection.
    int selected = 0;
    if (miniFx != nullptr)
    {
        miniFx->selectFx(index);
        selected = miniFx->getSelectedFx();
    }
    publishControl(control::ControlAddress(getFamilyCode(), getDeviceCode(), selectFxId),
                   control::ControlValue::integer(selected));
    auto* session = Session::getInstance();
    if (slotIndex >= 0 && session != nullptr && session->isFxFocused(slotIndex))
        if (auto* focused = session->getFocusedFx())
            focused->syncSelection();
    storeSelection(index);
    callListeners([this, selected](Listener& l) { l.fxSelectionChanged(this, selected); });
}

void Fx::storeSelection(int index)
{
    if (columnRecord == nullptr && sessionRecord == nullptr)
        return;
    // The stored id is the one asked for, whatever the effect then selected.
    juce::int64 effectId = -1;
    // An index of -1 or one outside the list leaves the id at -1. When that is loaded again,
    // findEffectIndex returns -1 and the selection is left alone.
    const auto name = index == -1 ? juce::String() : getEffectName(index);
    if (name.isNotEmpty())
        effectId = samples::Collection::getInstance().getEffectId(name);
    if (columnRecord != nullptr)
        columnRecord->setEffectId((int) effectId, true);
    if (sessionRecord != nullptr)
        sessionRecord->setEffectId(effectId, true);
}

int Fx::getSelectedFx() const { return miniFx != nullptr ? (int) miniFx->getSelectedFx() : 0; }

void Fx::setOn(bool on)
{
    if (miniFx == nullptr)
        return;
    // A locked effect cannot be switched off.
    const bool effective = on || locked.load();
    // Nothing is published or told when the state stays the same. Switching off a locked effect
    // that is already on gives effective = true and ends here.
    if (effective == miniFx->isOn())
        return;
    miniFx->setOn(effective, false);
    publishControl(control::ControlAddress(getFamilyCode(), getDeviceCode(), onOffId),
                   control::ControlValue::logic(effective));
    callListeners([this, effective](Listener& l) { l.fxOnOffChanged(this, effective); });
}

bool Fx::isOn() const { return miniFx != nullptr && miniFx->isOn(); }

void Fx::setLocked(bool shouldLock)
{
    // The flag has to change before setOn, which reads it: on unlocking, setOn(false) would
    // otherwise be turned back into on. An unchanged lock returns here, so loading an unlocked
    // record into an unlocked slot leaves the effect on or off as it was.
    if (locked.exchange(shouldLock) == shouldLock)
        return;
    setOn(shouldLock);
    publishControl(control::ControlAddress(getFamilyCode(), getDeviceCode(), lockId),
                   control::ControlValue::logic(shouldLock));
    if (columnRecord != nullptr)
        columnRecord->setEffectLockParam(shouldLock, true);
    if (sessionRecord != nullptr)
        sessionRecord->setEffectLockParam(shouldLock, true);
}

void Fx::setParamX(double x) { setXYParam(paramXId, x); }

double Fx::getParamX() const { return miniFx != nullptr ? miniFx->getX() : 0.0; }

void Fx::setParamY(double y) { setXYParam(paramYId, y); }

void Fx::setXYParam(int id, double requested)
{
    const bool isX = id == paramXId;
    double value = 0.0;
    if (miniFx != nullptr)
    {
        isX ? miniFx->setX(requested) : miniFx->setY(requested);
        // The value is read back, so the effect's own version of the request is what gets
        // published, stored and told. Without an effect it is 0.0 for all of them.
        value = isX ? miniFx->getX() : miniFx->getY();
    }
    publishControl(control::ControlAddress(getFamilyCode(), getDeviceCode(), id), control::ControlValue::normal(value));
    if (columnRecord != nullptr)
        isX ? columnRecord->setEffectXParam(value, true) : columnRecord->setEffectYParam(value, true);
    if (sessionRecord != nullptr)
        isX ? sessionRecord->setEffectXParam(value, true) : sessionRecord->setEffectYParam(value, true);
    callListeners([this, value, isX](Listener& l) {
        if (isX)
            l.fxParamXChanged(this, value);
        else
            l.fxParamYChanged(this, value);
    });
}

double Fx::getParamY() const { return miniFx != nullptr ? miniFx->getY() : 0.0; }

// ---------------------------------------------------------------------------------------------------------------------
// Roll

void Fx::applyRoll()
{
    if (slotIndex < 0)
        return;
    // The section receives 0.0 while the roll is off, whatever length is kept. Setting 0.5 beats
    // while off therefore still sends 0.0, and a later setRollOn(true) sends 0.5.
    if (auto* session = Session::getInstance())
        session->setFxRoll(slotIndex, rollOn.load() ? rollLength.load() : 0.0);
}

void Fx::setRollOn(bool on)
{
    if (rollOn.exchange(on) == on)
        return;
    // Clearing the length makes every roll toggle read off. Switching on again sends 0.0 until a
    // length is set.
    if (!on)
        rollLength.store(0.0);
    applyRoll();
}

void Fx::setRollLength(double beats)
{
    // Written as a negated range so that NaN is refused along with zero, negative lengths and
    // anything above 2. Stopping the roll is left to setRollOn and toggleRoll.
    if (!(beats > 0.0 && beats <= 2.0) || std::abs(beats - rollLength.load()) <= fxSlotEpsilon)
        return;
    rollLength.store(beats);
    applyRoll();
}

void Fx::toggleRoll(bool on, double beats)
{
    const double target = on ? beats : 0.0;
    // A change of the switch always goes through; only with an unchanged switch does the length
    // decide. From off, (on, 0.25) starts a quarter roll, (on, 0.5) retargets it, a repeat of that
    // returns early, and (off, 0.25) stops it although the length was 0.5.
    if (on != rollOn.load())
        rollOn.store(on);
    else if (std::abs(rollLength.load() - target) <= fxSlotEpsilon)
        return;
    rollLength.store(target);
    applyRoll();
}

// ---------------------------------------------------------------------------------------------------------------------
// Records

void Fx::retire(std::unique_ptr<samples::CollectionGenericElement> record)
{
    // Callers pass their member without checking it, so an empty one is accepted here.
    if (record == nullptr)
        return;
    record->removeListener(this);
    retired.push_back(std::move(record));
    triggerAsyncUpdate();
}

void Fx::handleAsyncUpdate() { retired.clear(); }

// Moving the pointer out leaves the member null at once, so the setters stop writing to the record
// even though it is deleted later.
void Fx::dropSessionRecord() { retire(std::move(sessionRecord)); }

void Fx::releaseColumnRecord() { retire(std::move(columnRecord)); }

void Fx::loadFromRecord(const samples::Database::DatabaseItem::Ptr& row)
{
    // A null row gives an empty table name and ends in the last branch, which drops all the
    // records.
    const auto table = row != nullptr ? row->getTableName() : juce::String();
    if (table == samples::SamplePackColumn::tableName)
    {
        // The same row keeps the existing record object but still applies its values again.
        // elementChanged relies on this when it passes a record's own item back in.
        if (columnRecord == nullptr || columnRecord->getId() != row->getRowId())
        {
            retire(std::move(columnRecord));
            columnRecord = std::make_unique<samples::SamplePackColumn>(row);
            columnRecord->addListener(this);
        }
        const auto& record = *columnRecord;
        // All four values are read before applyStored starts, so what its setters write back to
        // this record cannot alter the values still to be applied.
        applyStored(record.getEffectId(), record.getEffectXParam(), record.getEffectYParam(),
                    record.getEffectLockParam());
    }
    else if (table == samples::SamplePack::tableName)
    {
        attachPack(row);
        // A pack without a usable default session applies nothing, and the slot keeps its current
        // effect, X, Y and lock.
        if (sessionRecord != nullptr)
        {
            const auto& record = *sessionRecord;
            applyStored(record.getEffectId(), record.getEffectXParam(), record.getEffectYParam(),
                        record.getEffectLockParam());
        }
    }
    else
    {
        retire(std::move(columnRecord));
        retire(std::move(packRecord));
        dropSessionRecord();
    }
}

void Fx::attachPack(const samples::Database::DatabaseItem::Ptr& row)
{
    if (packRecord == nullptr || packRecord->getId() != row->getRowId())
    {
        retire(std::move(packRecord));
        packRecord = std::make_unique<samples::SamplePack>(row);
        packRecord->addListener(this);
    }
    // Read on every call, even when the pack record is kept, so a pack that now names another
    // default session gets its session record replaced.
    const auto defaultId = packRecord->getDefaultSessionId();
    if (sessionRecord != nullptr && sessionRecord->getId() == defaultId)
        return;
    dropSessionRecord();
    if (!packRecord->hasDefaultSession())
        return;
    // If the row is not found, the session record stays null and the setters have no session to
    // store to.
    if (auto sessionRow = row->getDatabase().selectRowById(samples::SampleSession::tableName, defaultId))
    {
        sessionRecord = std::make_unique<samples::SampleSession>(sessionRow);
        sessionRecord->addListener(this);
    }
}

void Fx::applyStored(juce::int64 effectId, double x, double y, bool lock)
{
    // The setters store what they apply: a name the list lost becomes the first effect's.
    const int index = findEffectIndex(effectId);
    if (index >= 0)
        selectFx(index);
    setParamX(x);
    setParamY(y);
    // The lock comes last because locking switches the effect on, and by then the selection, X and
    // Y are in place.
    setLocked(lock);
}

void Fx::elementChanged(samples::CollectionGenericElement* element)
{
    if (element == nullptr)
        return;
    // Records are matched by pointer, so a notice from one that has already been retired or
    // replaced matches no branch.
    if (element == columnRecord.get())
    {
        loadFromRecord(columnRecord->getItem());
    }
    else if (element == packRecord.get())
    {
        loadFromRecord(packRecord->getItem());
    }
    else if (element == sessionRecord.get())
    {
        // A session that is still the default stays attached, and the reload below applies its
        // changed values. One that lost that role is dropped first, so its values are not applied
        // again.
        if (!sessionRecord->isDefault())
            dropSessionRecord();
        if (packRecord == nullptr)
            return;
        // A new pack record looks up the default session again.
        const auto packRow = packRecord->getItem();
        // The row is copied beforehand because this leaves packRecord null, which is what makes
        // attachPack build a new one.
        retire(std::move(packRecord));
        loadFromRecord(packRow);
    }
}

void Fx::elementDeleted(samples::CollectionGenericElement* element)
{
    // Only the deletion of the session record is acted on; column and pack deletions are ignored
    // here.
    if (element == nullptr || element != sessionRecord.get())
        return;
    dropSessionRecord();
    if (packRecord == nullptr)
        return;
    const auto packRow = packRecord->getItem();
    retire(std::move(packRecord));
    // With the session record gone, this attaches the pack's default session if one can be found
    // and applies it; otherwise the slot keeps its current values.
    loadFromRecord(packRow);
}
} // namespace tarvelion_engine
