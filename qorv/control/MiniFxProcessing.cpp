// The mini effect's block: preparation and release, and processOwn as a few steps over the
// player and the input tap. Everything per block runs on the audio thread and allocates nothing.

#include "qorv/control/MiniFx.h"

#include "dsp/units/UnitDescription.h"

namespace qorv
{
void MiniFx::describeOwn(audio::UnitDescription& description)
{
    description.addStereoInputs("LeftInput", "RightInput");
    description.addStereoOutputs("LeftOutput", "RightOutput");
}

void MiniFx::prepareOwn(const audio::ProcessSetup& setup)
{
    processingSpec = setup;
    sampleRate.store(setup.sampleRate);
    player.prepare(setup);

    MiniFxSlot* current = player.getCurrent();
    MiniFxSlot* latest = player.getLatest();
    for (MiniFxSlot* s : { current, latest != current ? latest : nullptr })
        if (s != nullptr)
            s->effect->prepare(setup);
    if (current != nullptr)
    {
        current->effect->setBeatDuration(false, beatDurations[1]);
        setEffectPower(current->effect.get(), powerOn.load());
        current->effect->setTweak(1, selection.getValueTweak());
    }

    inputTap.prepare(setup.sampleRate);
    prepared.store(setup.sampleRate > 0.0);
}

void MiniFx::releaseOwn()
{
    prepared.store(false);
    MiniFxSlot* current = player.getCurrent();
    MiniFxSlot* latest = player.getLatest();
    for (MiniFxSlot* s : { current, latest != current ? latest : nullptr })
        if (s != nullptr)
            s->effect->release();
    inputTap.release();
}

void MiniFx::processOwn(audio::ProcessContext& context)
{
    juce::AudioBuffer<float>* block = context.buffer;
    if (block == nullptr || !prepared.load())
        return;
    const int n = block->getNumSamples();

    countDownQuantisedChange(n);
    const bool tookOver = player.beginBlock();
    followEngineSwitch();
    inputTap.capture(*block);
    if (tookOver)
        player.enterNewSlot(n);
    renderMode(*block);
    player.endBlock();
}

void MiniFx::countDownQuantisedChange(int numSamples)
{
    // updateFromClock arms the countdown after the block; here it runs down by this block and the
    // change is performed when it runs out.
    if (player.countDown(numSamples * 1000.0 / sampleRate.load()))
        announce(0, true);
}

void MiniFx::followEngineSwitch()
{
    // The engine switches this effect through its own state; the mini effect's switch follows.
    const int32_t state = getState();
    if (state == stopping && powerOn.load())
        switchOn(false, false, true);
    else if (state == starting && !powerOn.load())
        switchOn(true, false, true);
}

void MiniFx::renderMode(juce::AudioBuffer<float>& block)
{
    // The mode of the lowest state bit.
    const uint32_t flags = player.getFlags();
    if ((flags & offFlag) != 0)
        processOff(block);
    else if ((flags & onFlag) != 0)
        processOn(block);
    else if ((flags & switchingOnFlag) != 0)
        processSwitchingOn(block);
    else
        processSwitchingOff(block);
}

void MiniFx::processOff(juce::AudioBuffer<float>& block) { player.renderOff(block); }

void MiniFx::processOn(juce::AudioBuffer<float>& block) { player.renderOn(block); }

void MiniFx::processSwitchingOn(juce::AudioBuffer<float>& block) { player.renderSwitchingOn(block); }

void MiniFx::processSwitchingOff(juce::AudioBuffer<float>& block) { player.renderSwitchingOff(block); }
} // namespace qorv
