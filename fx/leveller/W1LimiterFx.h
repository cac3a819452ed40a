#pragma once

#include "fx/base/Fx.h"
#include "fx/leveller/W1Limiter.h"

#include <memory>

namespace fx
{
/** The stereo look-ahead peak limiter as an effect, named "W1Limiter". Tweaks: 0 "Threshold",
    1 "Ceiling", 2 "Release" (normalised over their ranges) and 3 "LimitAmount", the read-only
    smallest gain of the last block. Tweaks may be set from any thread while the audio thread
    processes: they reach the engine through atomics, without a lock or an allocation. The
    limiter cannot be bypassed. */
class W1LimiterFx final : public Fx
{
public:
    enum LimiterTweak
    {
        thresholdTweak = 0,
        ceilingTweak,
        releaseTweak,
        limitAmountTweak,
        numLimiterTweaks
    };

    /** With metering, tweak 3 is polled every 10 ms so listeners hear of the gain reduction on
        the message thread. */
    explicit W1LimiterFx(bool metering);
    ~W1LimiterFx() override;

    W1Limiter& getLimiter() { return *limiter; }
    /** Audio thread: true when processing a block of numSamples zeros would change nothing (no
        metering, no start or stop asked for, the limiter at rest on silence). */
    bool restsOnSilence(int numSamples) const noexcept
    {
        return !metered && isIdle() && limiter->restsOnSilence(numSamples);
    }

    int getNumOwnTweaks() override { return numLimiterTweaks; }
    const TweakInfo& getOwnTweakInfo(int index) override;
    Tweak& getOwnTweak(int index) override;
    /** Threshold, ceiling, release: stored and applied; "LimitAmount": only stored. */
    void setOwnTweak(int index, const Tweak& tweak) override;
    juce::String getOwnTweakText(int index, int valueIndex) override;
    /** Bool for switch tweaks, mean for normal and polar ones. */
    core::Ref<CombinableTweak::Combinator> createCombinator(int index) override;

protected:
    void describeOwn(audio::UnitDescription& description) override;
    /** Takes the rate; keeps the look-ahead primed, so a prepare between two blocks of a stream
        does not insert 64 silent samples. */
    void prepareOwn(const audio::ProcessSetup& setup) override;
    void processOwn(audio::ProcessContext& context) override;
    void releaseOwn() override {}

private:
    static bool isValid(int index) { return index >= 0 && index < numLimiterTweaks; }

    std::unique_ptr<W1Limiter> limiter;
    const bool metered;
    MultiTweak<1> tweaks[numLimiterTweaks];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(W1LimiterFx)
};
} // namespace fx
