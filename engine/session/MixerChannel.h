#pragma once

#include "control/Controlled.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/SharedPoll.h"
#include "samples/CollectionGenericElement.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace samples
{
class SamplePackColumn;
}

namespace tarvelion_engine
{
class GroupAudioProcessor;
class Pad;

/** One column of the main grid as a mixer strip: the controllable of family "Column" (device column
    + 1) whose controls drive the column's group processors (the main grid's first, then the drum
    columns routed to it) and publish what the groups then hold. It keeps the pads that play through
    the column (its own rows first, then routed drum pads) under a recursive lock, mirrors its
    settings into the pack's column record when one is bound, and fans session-wide pad settings out
    to its pads.

    Threads: control inputs run on the thread that performs the command; the meter timer, the record
    callbacks and the parameter-change delivery on the message thread. A group parameter may change
    on any thread, the audio thread included: there the channel only swaps atomic markers and asks
    the message-thread relay for a delivery, which publishes, tells the listeners and writes the
    record. The groups belong to the engine graph, the pads to their owner; neither is deleted here. */
class MixerChannel : public control::Controlled,
                     public samples::CollectionGenericElement::Listener,
                     public juce::AudioProcessorListener
{
public:
    static constexpr juce::uint8 familyCode = 2;
    static constexpr int meterPeriodMs = realtime::SharedPoll::periodMs;

    enum ControlId : juce::uint16
    {
        volumeId = 1,
        gainId = 2,
        eqBassId = 3,
        eqMidId = 4,
        eqTrebId = 5,
        muteId = 6,
        soloId = 7,
        vuMeterId = 8,
        biFilterId = 9,
        stopPadsId = 10,
        colorIdId = 11
    };

    /** Observers of a channel, the channel first in every call; no base, empty bodies. */
    class Listener
    {
    public:
        virtual void mixerChannelVolumeChanged(MixerChannel*, double) {}
        virtual void mixerChannelSoloChanged(MixerChannel*, bool) {}
        virtual void mixerChannelMuteChanged(MixerChannel*, bool) {}
        virtual void mixerChannelMuteParameterChanged(MixerChannel*, bool) {}

    protected:
        ~Listener() = default;
    };

    /** Declares the controls under (2, column + 1), queues the channel with centre (null: the
        program's) and starts the meter timer. */
    explicit MixerChannel(int column, control::ControlCenter* centre = nullptr);
    ~MixerChannel() override;

    int getColumnIndex() const noexcept { return column; }

    // Groups and pads.
    /** The primary group: listened to, and pad i of the channel plays through its pad processor i. */
    void addGroupProcessor(GroupAudioProcessor* group);
    /** A drum column's group: driven by the controls and metered, nothing more. */
    void addExtraGroupProcessor(GroupAudioProcessor* group);
    /** 0 the primary group, 1 the drum column's: the drumming grid's and the session's wiring. */
    void setGroup(int which, GroupAudioProcessor* group);
    GroupAudioProcessor* getGroup(int which) const;
    /** Under the pad lock: adds pad when absent / removes its first occurrence. */
    void addPad(Pad* pad);
    void removePad(Pad* pad);
    bool hasPad(Pad* pad) const;
    int getNumPads() const;
    /** The entry or null. */
    Pad* getPad(int index) const;
    const juce::CriticalSection& getLock() const noexcept { return padLock; }

    /** Null and present listeners are ignored; notified last to first, so one may remove itself. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Column record.
    /** Binds the row of samplePackColumns (any other row unbinds, false); a new record's level,
        filter and EQ are applied; mute and the pads' colours always. */
    bool bindColumnRecord(const samples::Database::DatabaseItem::Ptr& item);
    /** Drops the record without writing it. */
    void releaseColumnRecord();
    samples::SamplePackColumn* getColumnRecord() const { return columnRecord.get(); }

    // Control inputs and outputs.
    void setColumnVolume(double value);
    double getColumnVolume() const;
    /** Decibels; the groups keep -12..+12 dB of input. */
    void setColumnGain(double db);
    double getColumnGain() const;
    void setColumnEqBass(double value);
    double getColumnEqBass() const;
    void setColumnEqMid(double value);
    double getColumnEqMid() const;
    void setColumnEqTreb(double value);
    double getColumnEqTreb() const;
    void setBiFilter(double value);
    double getBiFilter() const;
    void setColumnMute(bool muted);
    bool isColumnMuted() const;
    /** Asks the session for the solo (it refreshes every channel when that changed). */
    void setColumnSolo(bool on);
    bool isColumnSolo() const;
    void stopPads();
    void setColorIdInput(int colorId) { applyColorId(colorId, true); }

    /** The groups' meters combined: each adds its level of what is left, 0.5 and 0.5 give 0.75. */
    double getMeterLevel() const;
    /** The record's colorId when 0 or more, else the column's default colour. */
    int getColorId() const;
    bool hasCustomColor() const;
    /** Stores the colour (with a record), has every pad republish its colour, publishes ColorId. */
    void applyColorId(int colorId, bool save);
    /** Publishes ColumnSolo and stores it in the record. */
    void refreshSolo();

    // Session-wide pad settings, fanned out under the pad lock.
    void setOneShotRetriggerMode(bool on);
    void setMidiVelocityEnabled(bool on);
    void setFocusPadOnPlay(bool on);
    void refreshAdsrSnap();
    void setBeatPulse(bool on);

    // Record and processor callbacks.
    void elementChanged(samples::CollectionGenericElement* element) override;
    void elementDeleted(samples::CollectionGenericElement*) override {}
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    /** Message thread: the delivery of parameter changes (what the relay calls). */
    void handleAsyncUpdate();

private:
    enum Marker : int
    {
        noChange = 0,
        ownChange = 1,
        outsideChange = 2
    };

    /** Message thread, every meterPeriodMs: the mute the block applied and the meter's level. */
    void pollMeter();
    void publish(juce::uint16 id, const control::ControlValue& value);
    void publishNormal(juce::uint16 id, double value) { publish(id, control::ControlValue::normal(value)); }
    /** Hands value to every group through set, then publishes the primary group's value (get). */
    template <typename Set, typename Get>
    void setOnGroups(juce::uint16 id, double value, Set&& set, Get&& get);
    /** Band 0 low, 1 mid, 2 high. */
    void setEqBand(int band, double value);
    double getEqBand(int band) const;
    void republishPadColours();
    /** Under the pad lock, every pad that is not null. */
    template <typename Visit>
    void forEachPad(Visit&& visit);
    template <typename Call>
    void callListeners(Call&& call);
    double combinedMeterLevel() const;

    const int column;
    juce::CriticalSection padLock;
    juce::Array<Pad*> pads; // under padLock: rows first, then routed drum pads
    juce::Array<GroupAudioProcessor*> groups;
    double lastMeterLevel = 0.0;
    std::unique_ptr<samples::SamplePackColumn> columnRecord;
    juce::Array<Listener*> listeners;
    std::atomic<bool> muteParameterChanged { false }, muteParameterState { false };
    float lastMuteParameter = 0.0f; // message thread: the primary group's "Mute" as last seen
    std::atomic<int> volumeMark { noChange }, highMark { noChange }, midMark { noChange }, lowMark { noChange },
        filterMark { noChange };
    std::atomic<int> ownWrites { 0 }; // inside one of this channel's group setters
    realtime::AudioToMessageRelay::Client updateRelay { [this] { handleAsyncUpdate(); } };
    realtime::SharedPoll meterPoll { [this] { pollMeter(); } }; // with the other polls of its period

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerChannel)
};
} // namespace tarvelion_engine
