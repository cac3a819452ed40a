#pragma once

#include "engine/session/SessionParts.h"
#include "samples/CollectionGenericElement.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace qorv
{
class MiniFx;
}

namespace samples
{
class SamplePack;
class SamplePackColumn;
class SampleSession;
} // namespace samples

namespace tarvelion_engine
{
/** An effect slot, family "Fx", device slot + 1: the controls of one of the processor's mini
    effects (slot 0 the master section, 1..N the columns, then the drum columns' groups). It keeps
    the chosen effect, X, Y and the lock in the loaded pack's records (the default session's row for
    the master slot, the column's row for a column slot), and its roll length goes to the section's
    roll. Its outputs are posted a second time at the focused effect's address while that follows
    the slot.

    Threads: commands run on the thread that performs them; record callbacks, pack loading,
    construction and destruction on the message thread. The mini effect guards its own values. */
class Fx : public SessionPart, public samples::CollectionGenericElement::Listener, private juce::AsyncUpdater
{
public:
    static constexpr juce::uint8 familyCode = 31;

    enum ControlId : juce::uint16
    {
        selectFxId = 1,
        onOffId = 2,
        lockId = 3,
        paramXId = 4,
        paramYId = 5,
        rollOnOffId = 6,
        rollLengthId = 7,
        toggleRollSixteenthId = 8,
        toggleRollTwoId = 13
    };

    /** Told of every selection, switch and X or Y input; message thread or the commanding thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void fxSelectionChanged(Fx*, int /*index*/) {}
        virtual void fxOnOffChanged(Fx*, bool /*on*/) {}
        virtual void fxParamXChanged(Fx*, double /*x*/) {}
        virtual void fxParamYChanged(Fx*, double /*y*/) {}
    };

    /** Declares the thirteen controls under (31, slot + 1); registerSlot lists it. In the video
        edition the session's video object listens. */
    Fx(DeviceMapper* router, int slot, control::ControlCenter* centre = nullptr);
    ~Fx() override;

    /** Message thread, once, right after construction: queues the slot with the control centre
        and lists it with the router. */
    void registerSlot() { registerPart(); }

    int getSlot() const noexcept { return slotIndex; }
    int getSlotIndex() const noexcept { return slotIndex; }
    /** Binds the effect (switching unquantised, beat division 2); null leaves the slot without one. */
    void setMiniFx(qorv::MiniFx* effect);
    qorv::MiniFx* getMiniFx() const noexcept { return miniFx; }

    /** Null and present listeners are ignored; notified last to first. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Message thread: a samplePackColumns row (column slots) or a samplePacks row (the master
        slot, through the pack's default session) becomes the slot's record and its stored effect,
        X, Y and lock are applied; any other row drops every record. */
    void loadFromRecord(const samples::Database::DatabaseItem::Ptr& row);
    /** Message thread: the column record goes (the grid was cleared). */
    void releaseColumnRecord();
    samples::SamplePackColumn* getColumnRecord() const noexcept { return columnRecord.get(); }
    samples::SampleSession* getSessionRecord() const noexcept { return sessionRecord.get(); }

    /** Posts the state, and a second time at (32, 1) while the focused effect follows this slot. */
    void publishControl(const control::ControlAddress& address, const control::ControlValue& value);

    /** The name at index in the effect list (slot 1's, which every slot shares); empty outside. */
    static juce::String getEffectName(int index);
    /** The list position of the library effect id: -1 for -1 or an id naming no effect, 0 for a
        name the list lacks. */
    static int findEffectIndex(juce::int64 effectId);

    // Control inputs and outputs.
    void selectFx(int index);
    int getSelectedFx() const;
    void setOn(bool on);
    bool isOn() const;
    void setLocked(bool shouldLock);
    bool isLocked() const noexcept { return locked.load(); }
    void setParamX(double x);
    double getParamX() const;
    void setParamY(double y);
    double getParamY() const;
    void setRollOn(bool on);
    bool isRollOn() const noexcept { return rollOn.load(); }
    /** Beats, accepted above 0 and up to 2. */
    void setRollLength(double beats);
    double getRollLength() const noexcept { return rollLength.load(); }
    /** Starts (or retargets) the roll at beats while on; off stops it. */
    void toggleRoll(bool on, double beats);

    void elementChanged(samples::CollectionGenericElement* element) override;
    void elementDeleted(samples::CollectionGenericElement* element) override;

protected:
    /** For the focused effect: a slot of its own address without a mini effect. */
    Fx(DeviceMapper* router, int slot, juce::uint8 family, juce::uint8 device, const juce::String& familyName,
       control::ControlCenter* centre);
    /** Controls 1 to 13 under the family and device set. */
    void registerControls();

private:
    void handleAsyncUpdate() override;
    void applyRoll();
    /** X (paramXId) or Y of the X/Y pad: set on the effect, published, stored, told. */
    void setXYParam(int id, double requested);
    void storeSelection(int index);
    template <typename Call>
    void callListeners(Call&& call);
    /** The record stops being listened to and goes once the message loop runs again: it may be
        the one notifying. */
    void retire(std::unique_ptr<samples::CollectionGenericElement> record);
    void dropSessionRecord();
    void attachPack(const samples::Database::DatabaseItem::Ptr& row);
    /** The effect, X, Y and lock of the record's columns. */
    void applyStored(juce::int64 effectId, double x, double y, bool lock);

    // The toggles' setters and outputs.
    void toggleRollSixteenth(bool on) { toggleRoll(on, 0.0625); }
    void toggleRollEighth(bool on) { toggleRoll(on, 0.125); }
    void toggleRollQuarter(bool on) { toggleRoll(on, 0.25); }
    void toggleRollHalf(bool on) { toggleRoll(on, 0.5); }
    void toggleRollOne(bool on) { toggleRoll(on, 1.0); }
    void toggleRollTwo(bool on) { toggleRoll(on, 2.0); }
    bool rollIs(double beats) const { return std::abs(rollLength.load() - beats) <= 0.001; }
    bool isRollSixteenth() const { return rollIs(0.0625); }
    bool isRollEighth() const { return rollIs(0.125); }
    bool isRollQuarter() const { return rollIs(0.25); }
    bool isRollHalf() const { return rollIs(0.5); }
    bool isRollOne() const { return rollIs(1.0); }
    bool isRollTwo() const { return rollIs(2.0); }

    const int slotIndex;
    qorv::MiniFx* miniFx = nullptr;
    std::atomic<bool> locked { false }, rollOn { false };
    std::atomic<double> rollLength { 0.0 };
    std::unique_ptr<samples::SamplePackColumn> columnRecord;
    std::unique_ptr<samples::SamplePack> packRecord;
    std::unique_ptr<samples::SampleSession> sessionRecord;
    std::vector<std::unique_ptr<samples::CollectionGenericElement>> retired;
    juce::Array<Listener*> listeners;
    Listener* videoListener = nullptr; // the session's video object, while it listens

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Fx)
};
} // namespace tarvelion_engine
