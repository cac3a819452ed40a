/*
 * Puts the limiter behind the effect interface: a tweak write is stored in normalised form and
 * handed on to the limiter, and audio runs through it in place in the block's own buffer. Display
 * texts are taken from the limiter's values, not from the stored tweaks, so they tell what is
 * applied. The gain reading flows the other way, fetched from the limiter each time its tweak or
 * text is asked for.
 */
#include "fx/leveller/W1LimiterFx.h"

#include "dsp/units/UnitDescription.h"

#include <cmath>

namespace fx
{
namespace
{
const TweakInfo* limiterInfos()
{
    // Built on the first call and kept for the program's life, so references handed out stay
    // valid. The order must follow LimiterTweak, because the index picks the entry.
    static const TweakInfo infos[] = { { "Threshold", TweakInfo::normalKind, 0, 3, 0.0, 1 },
                                       { "Ceiling", TweakInfo::normalKind, 0, 3, 0.0, 1 },
                                       { "Release", TweakInfo::normalKind, 0, 3, 0.0, 1 },
                                       { "LimitAmount", TweakInfo::normalKind, 0, 1, 0.0, 1 } };
    return infos;
}
} // namespace

W1LimiterFx::W1LimiterFx(bool metering)
    : Fx("W1Limiter", new W1LimiterParametersWrapper()), limiter(std::make_unique<W1Limiter>()), metered(metering)
{
    // The stored tweaks start where the limiter is, so reading them back tells what it does.
    for (int i = 0; i < W1Limiter::numParameters; ++i)
        tweaks[i].fill(limiter->getNormalised(i));
    if (metering)
        addTweakPoll(limitAmountTweak, 10.0);
}

W1LimiterFx::~W1LimiterFx() = default;

const TweakInfo& W1LimiterFx::getOwnTweakInfo(int index)
{
    return isValid(index) ? limiterInfos()[index] : getInvalidTweakInfo();
}

Tweak& W1LimiterFx::getOwnTweak(int index)
{
    if (!isValid(index))
        return getInvalidTweak();
    // Refreshed at each access, so a value written to this tweak through setOwnTweak is replaced
    // before a caller can read it here.
    if (index == limitAmountTweak)
        tweaks[index].setValue(0, limiter->getLastMinGain());
    return tweaks[index];
}

void W1LimiterFx::setOwnTweak(int index, const Tweak& tweak)
{
    if (!isValid(index))
        return;
    tweaks[index].assign(tweak);
    if (index != limitAmountTweak)
        limiter->setNormalised(index, tweak.getFirstValue());
}

juce::String W1LimiterFx::getOwnTweakText(int index, int)
{
    switch (index)
    {
        case thresholdTweak:
        // Amplitude to decibels with one decimal: 0.5 gives 20 x log10(0.5) = -6.02, shown as
        // "-6.0dB".
        case ceilingTweak: return juce::String(20.0 * std::log10(limiter->getValue(index)), 1) + "dB";
        // Seconds to whole milliseconds: 0.2 shows as "200ms".
        case releaseTweak: return juce::String(juce::roundToInt(limiter->getValue(index) * 1000.0)) + "ms";
        case limitAmountTweak: return juce::String(limiter->getLastMinGain());
        default: return {};
    }
}

core::Ref<CombinableTweak::Combinator> W1LimiterFx::createCombinator(int index)
{
    // Goes by kind, not by index: the four tweaks above are all normal and so combine by mean. A
    // kind without a case gets a null reference.
    switch (getTweakInfo(index).kind)
    {
        case TweakInfo::switchKind: return new BoolTweakCombinator();
        case TweakInfo::normalKind:
        case TweakInfo::polarKind: return new MeanTweakCombinator();
        default: return nullptr;
    }
}

void W1LimiterFx::describeOwn(audio::UnitDescription& description)
{
    description.addStereoInputs("w1In_0", "w1In_1");
    description.addStereoOutputs("w1Out_0", "w1Out_1");
}

void W1LimiterFx::prepareOwn(const audio::ProcessSetup& setup) { limiter->prepare(setup.sampleRate); }

void W1LimiterFx::processOwn(audio::ProcessContext& context)
{
    juce::AudioBuffer<float>* buffer = context.buffer;
    // Without a buffer or a channel there is nothing to limit, and the limiter's delay does not
    // advance.
    if (buffer == nullptr || buffer->getNumChannels() < 1)
        return;
    float* left = buffer->getWritePointer(0);
    // A mono block is limited as a pair of identical channels rather than read past its end.
    float* right = buffer->getNumChannels() > 1 ? buffer->getWritePointer(1) : left;
    limiter->process(left, right, buffer->getNumSamples());
}
} // namespace fx
