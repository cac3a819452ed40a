#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
void Pad::createSequencer(Sequencer::DrumKit& kit)
{
    if (sequencer != nullptr)
        return;
    sequencer = std::make_unique<Sequencer>(*this, kit);
    if (auto* processor = getAudioProcessor())
        processor->setSequencer(sequencer.get());
}

void Pad::recordDrumHit(int cell, bool on)
{
    if (sequencer != nullptr)
        sequencer->recordEvent(cell, on);
}

void Pad::triggerFromSequence(bool on, int cell)
{
    auto* session = Session::getInstance();
    auto* pad = session != nullptr ? session->getDrumPad(cell) : nullptr;
    if (pad == nullptr)
        return;
    const int mode = pad->playMode.load();
    if (mode < loopPlayMode || mode > oneShotRetriggerPlayMode || (!on && mode != gatePlayMode))
        return;
    bool value = !pad->playing.load();
    if (mode == gatePlayMode)
        value = on;
    else if (mode == oneShotRetriggerPlayMode)
        value = true;
    constexpr int now = clocks::BeatClock::noDivision;
    pad->applyExclusivity(now);
    if (value && pad->linkLauncher.load() && pad->linkGroup.load() > 0)
        session->launchLinkGroup(pad, pad->linkGroup.load(), now);
    pad->playImmediately(value);
}
} // namespace tarvelion_engine
