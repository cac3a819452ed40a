#pragma once

#include "dsp/units/Unit.h"
#include "fx/base/Fx.h"
#include "fx/base/ParameterMailbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace fx
{
/** A wrapper of a unit effect: applies time parameters by posting the unit value to the
    effect's mailbox, which the audio thread takes at its next block. */
class UnitParametersWrapper : public ParametersWrapper
{
public:
    /** The effect's mailbox (not owned); set by the effect's constructor. */
    void connect(ParameterMailbox* effectMailbox) { mailbox = effectMailbox; }

    bool needsTweakPoller() override { return false; }

protected:
    void post(int index, double unitValue)
    {
        if (mailbox != nullptr)
            mailbox->post(index, unitValue);
    }

    /** Posts a rate parameter given as a period: ms become 1000 / ms Hz (a period of 0 ms has no
        rate and is ignored); a normalised value maps linearly onto minimum .. minimum + width Hz. */
    void postRate(int index, bool normalised, double value, double minimum, double width)
    {
        if (normalised)
            post(index, minimum + value * width);
        else if (value > 0.0)
            post(index, 1000.0 / value);
    }

private:
    ParameterMailbox* mailbox = nullptr;

    JUCE_LEAK_DETECTOR(UnitParametersWrapper)
};

/** The frame of an effect that drives one unit: owns the unit, forwards its life cycle, keeps
    one stored tweak per unit parameter and implements bypass by running the unit on a copy.
    Parameter writes (own tweaks, time parameters) post the unit value to a lock-free mailbox
    from any thread; the audio thread applies what is pending at the start of its next block,
    so the unit is only ever touched by the audio thread once processing runs. */
class UnitFx : public Fx
{
public:
    /** How a bypassed effect processes: its unit on a copy (the signal passes unchanged), or in
        place as if not bypassed. */
    enum class Bypass
    {
        onCopy,
        inPlace
    };

    /** Takes the unit; wrapper may be null (owned by the effect base). Bypassed at first. */
    UnitFx(const juce::String& name, audio::Unit* unit, ParametersWrapper* wrapper, Bypass bypass = Bypass::onCopy);
    ~UnitFx() override;

    /** Takes effect at the next processed block (any thread). */
    void setBypassed(bool shouldBypass) override;
    bool isBypassed() override;
    /** Switch tweaks a bool combinator, normal and polar a mean, other kinds none. */
    core::Ref<CombinableTweak::Combinator> createCombinator(int index) override;

    int getNumOwnTweaks() override;
    /** The stored tweak, refreshed from the latest unit value. */
    Tweak& getOwnTweak(int index) override;
    /** Maps value 0 (a switch: its boolean) to the unit value, posts it, stores the tweak and
        notifies. */
    void setOwnTweak(int index, const Tweak& tweak) override;
    /** The latest unit value in the effect's format. */
    juce::String getOwnTweakText(int index, int valueIndex) override;

    audio::Unit& getUnit() const { return *unit; }
    /** The latest unit value of parameter index (posted or, before any post, the unit's own). */
    double getUnitValue(int index) const { return mailbox.latest(index); }

protected:
    void describeOwn(audio::UnitDescription& description) override;
    void prepareOwn(const audio::ProcessSetup& setup) override;
    /** Applies pending parameters, runs the block-start hook, then processes (bypass on a
        copy in the scratch buffer unless the effect processes in place). */
    void processOwn(audio::ProcessContext& context) override;
    void releaseOwn() override;

    /** Normalised tweak value to unit value and back. */
    virtual double toUnitValue(int index, double normalised) = 0;
    virtual double toNormalised(int index, double unitValue) = 0;
    /** Audio thread: hands a unit value to the unit's setter. */
    virtual void applyToUnit(int index, double unitValue) = 0;
    /** The text of a unit value. */
    virtual juce::String formatUnitValue(int index, double unitValue) = 0;
    /** Audio thread, after the pending parameters were applied and before the unit runs. */
    virtual void blockStarting(int32_t effectState, bool bypassedThisBlock);
    /** Whether setOwnTweak notifies by itself (the effect base's setTweak notifies anyway). */
    virtual bool notifiesOwnWrites() const { return true; }

    /** For an effect without wrapper: count stored tweaks and mailbox slots. Constructor only. */
    void allocateOwnTweaks(int count);
    /** Records what the unit holds before any post (constructor only). */
    void seedUnitValue(int index, double unitValue) { mailbox.setLatest(index, unitValue); }
    /** Posts a unit value for the next block (any thread). */
    void postUnitValue(int index, double unitValue) { mailbox.post(index, unitValue); }
    ParameterMailbox& getMailbox() { return mailbox; }

private:
    std::unique_ptr<audio::Unit> unit;
    std::unique_ptr<MultiTweak<1>[]> ownTweaks;
    int numOwnTweaks = 0;
    ParameterMailbox mailbox;
    std::atomic<bool> bypassed { true };
    const Bypass bypassMode;
    juce::AudioBuffer<float> scratchView; // refers to the scratch channels, never owns samples

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UnitFx)
};

/** The value texts of the unit effects (C formats). */
/** One parameter of a unit effect, as its tweak info and its time-parameter entry give it. */
struct UnitParameterInfo
{
    const char* name;
    double defaultValue = 0.5;
    int32_t isTime = 0;    // the time-parameter entry's flag
    int32_t tweakFlag = 0; // the tweak info's flag
    int32_t kind = TweakInfo::normalKind;
};

/** The tweak infos of count parameters (three digits, one value each). */
std::vector<TweakInfo> makeTweakInfos(const UnitParameterInfo* parameters, int count);
/** Fills the wrapper's time-parameter list from count parameters. */
void listTimeParameters(const UnitParameterInfo* parameters, int count, std::vector<TimeParameter>& out);

namespace text
{
/** "%3.2f%%" of x x 100. */
juce::String percentage(double x);
/** "%5.2fHz". */
juce::String frequency(double hertz);
/** "%5.2fms". */
juce::String duration(double ms);
/** "%3.2f". */
juce::String plain(double x);
/** "%d". */
juce::String integer(int n);
/** "false" below 0.5, else "true". */
juce::String onOff(double x);
/** "%d%%" of x x 100, truncated. */
juce::String wholePercent(double x);
/** "%2.1fdBFS" of decibels. */
juce::String decibels(double db);
} // namespace text
} // namespace fx
