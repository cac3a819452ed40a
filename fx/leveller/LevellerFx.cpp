/*
 * Runs audio through a gain, the inner effect and a second gain in series. The setters convert to
 * linear gains and post them to the mailbox; prepareOwn and processOwn drain it through
 * applyPending before they use the units. The getters read the latest posted value, so a gain
 * reads back before a block has taken it up. While the inner effect is bypassed, the same chain
 * runs on a scratch copy whose result is dropped.
 */
#include "fx/leveller/LevellerFx.h"

#include "dsp/units/UnitDescription.h"

#include <cmath>

namespace fx
{
namespace
{
const TweakInfo* gainInfos()
{
    // Default at unity: the neutral setting of a gain is 0 dB, not the top of its range.
    static const TweakInfo infos[] = { { "Input gain", TweakInfo::normalKind, 0, 3, LevellerFx::unity, 1 },
                                       { "Output gain", TweakInfo::normalKind, 0, 3, LevellerFx::unity, 1 } };
    return infos;
}

bool isGainTweak(int index) { return index == 0 || index == 1; }

// Has the effect fill a temporary description and counts its ports, so that the input gain matches
// the inner inputs and the output gain the inner outputs.
int countPorts(Fx& fx, bool inputs)
{
    audio::UnitDescription description;
    fx.describe(description);
    return inputs ? description.getNumInputs() : description.getNumOutputs();
}
} // namespace

double LevellerFx::toGain(double normalised)
{
    // For example, 0 gives 10^(-9/20), about 0.355, 0.6 gives 10^0 = 1, and 1 gives 10^(6/20),
    // about 1.995.
    return std::pow(10.0, (gainWidthDb * normalised + gainMinDb) / dbFactor);
}

double LevellerFx::toNormalised(double gain)
{
    // The logarithm of 0 is minus infinity, so a gain of 0 maps to the bottom of the range. A gain
    // of 0.5 is about -6.02 dB, which gives (-6.02 + 9) / 15, about 0.199.
    return gain == 0.0 ? 0.0 : (dbFactor * std::log10(gain) - gainMinDb) / gainWidthDb;
}

LevellerFx::LevellerFx(Fx* innerFx)
    : Fx((innerFx != nullptr ? innerFx->getName() : juce::String()) + "Modulator", nullptr), inner(innerFx)
{
    jassert(inner != nullptr);
    inputGain = std::make_unique<audio::GainUnit>(inner != nullptr ? countPorts(*inner, true) : 0);
    outputGain = std::make_unique<audio::GainUnit>(inner != nullptr ? countPorts(*inner, false) : 0);
    // 1.0 is a linear gain of 0 dB, matching the unity tweaks below. In the bypass slot it would
    // mean bypassed, hence the 0.
    mailbox.allocate(numSlots, 1.0);
    mailbox.setLatest(bypassSlot, 0.0);
    for (auto& t : gainTweaks)
        t.fill(unity);
}

LevellerFx::~LevellerFx()
{
    inputGain.reset();
    outputGain.reset();
}

const TweakInfo& LevellerFx::getOwnTweakInfo(int index)
{
    return isGainTweak(index) ? gainInfos()[index] : getInvalidTweakInfo();
}

Tweak& LevellerFx::getOwnTweak(int index)
{
    if (!isGainTweak(index))
        return getInvalidTweak();
    // Refreshed from the mailbox on each read, so the tweak follows the gain last posted. The
    // caller gets a reference to the member, which later calls overwrite.
    gainTweaks[index].setValue(0, toNormalised(mailbox.latest(index)));
    return gainTweaks[index];
}

void LevellerFx::setOwnTweak(int index, const Tweak& tweak)
{
    if (!isGainTweak(index))
        return;
    // The tweak index doubles as the mailbox slot, so GainTweak and Slot must keep equal numbers
    // for input and output.
    mailbox.post(index, toGain(tweak.getFirstValue()));
    gainTweaks[index].assign(tweak);
}

juce::String LevellerFx::getOwnTweakText(int index, int)
{
    if (!isGainTweak(index))
        return {};
    const double g = mailbox.latest(index);
    return juce::String::formatted("%2.1fdB", g == 0.0 ? gainMinDb : dbFactor * std::log10(g));
}

core::Ref<CombinableTweak::Combinator> LevellerFx::createCombinator(int index)
{
    if (isGainTweak(index))
        return new RMSTweakCombinator();
    return Fx::createCombinator(index);
}

void LevellerFx::setBypassed(bool shouldBypass)
{
    // The gain units learn of the bypass when the mailbox is next drained, while the inner effect
    // is told directly. isBypassed and processOwn ask the inner effect, not this slot.
    mailbox.post(bypassSlot, shouldBypass ? 1.0 : 0.0);
    inner->setBypassed(shouldBypass);
}

bool LevellerFx::isBypassed() { return inner->isBypassed(); }

void LevellerFx::describeOwn(audio::UnitDescription& description) { inner->describe(description); }

void LevellerFx::prepareOwn(const audio::ProcessSetup& setup)
{
    // Drained first, so that gains posted before playback are already in the units when they are
    // prepared.
    applyPending();
    inputGain->prepare(setup);
    inner->prepare(setup);
    outputGain->prepare(setup);
}

void LevellerFx::releaseOwn()
{
    inputGain->release();
    inner->release();
    outputGain->release();
}

void LevellerFx::stateRequested(int requested) { inner->requestState(requested); }

void LevellerFx::applyPending()
{
    mailbox.take([this](int slot, double value) {
        if (slot == inputSlot)
            inputGain->setGain(value);
        else if (slot == outputSlot)
            outputGain->setGain(value);
        else
        {
            // Whatever is not a gain slot is taken as the bypass flag, so a new slot needs its own
            // branch above.
            inputGain->setBypassed(value != 0.0);
            outputGain->setBypassed(value != 0.0);
        }
    });
}

void LevellerFx::runChain(audio::ProcessContext& context)
{
    // The order matters for a non-linear inner effect: the gain before it sets how hard it is
    // driven, the gain after it only the level.
    inputGain->process(context);
    inner->process(context);
    outputGain->process(context);
}

void LevellerFx::processOwn(audio::ProcessContext& context)
{
    // Comes before the null check, so posted values reach the units even on a call without a
    // buffer.
    applyPending();
    juce::AudioBuffer<float>* buffer = context.buffer;
    if (buffer == nullptr)
        return;
    if (!inner->isBypassed())
    {
        runChain(context);
        return;
    }

    // Bypassed: the chain runs on a copy so the inner effect keeps moving while the caller's block
    // passes unchanged. A block of at most half the scratch channels goes to the upper half, so a
    // bypassed unit effect inside, which copies into the lower half, never copies onto itself.
    audio::ChannelsBuffer<float>& scratch = getScratchBuffer();
    const int channels = buffer->getNumChannels();
    const int samples = buffer->getNumSamples();
    if (channels > scratch.getNumChannels() || samples > scratch.getNumSamples())
        return; // the session sized the scratch for its blocks; never write past it
    // With 8 scratch channels, a stereo block goes to channels 4 and 5, while a block of 5
    // channels starts at 0 because the upper half holds only 4.
    const int first = channels <= scratch.getNumChannels() / 2 ? scratch.getNumChannels() / 2 : 0;
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy(scratch.getChannel(first + c), buffer->getReadPointer(c), samples);
    scratchView.setDataToReferTo(scratch.getChannels() + first, channels, samples);
    audio::ProcessContext copy { &scratchView };
    runChain(copy);
}
} // namespace fx
