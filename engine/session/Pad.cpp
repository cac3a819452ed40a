#include "engine/session/Pad.h"

#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
Pad::Pad(Session& s, int g, int column, int r) : session(s), grid(g), gridColumn(column), row(r) {}

Pad::~Pad() = default;

void Pad::attachProcessor(PadAudioProcessor* newProcessor)
{
    processor = newProcessor;
    if (processor == nullptr)
        return;
    processor->createQuantizedAction(*this);
    processor->setBeatClock(&session.getBeatClock());
}

void Pad::setPlace(int newGridColumn, int newRow)
{
    gridColumn = newGridColumn;
    row = newRow;
}

void Pad::requestPlayState(bool play, int quantizeIndex)
{
    if (processor == nullptr)
        return;
    if (playPending.load() && wantPlay.load() != play)
    {
        processor->cancelQuantizedAction();
        playPending.store(false);
        return;
    }
    wantPlay.store(play);
    if (quantizeIndex >= clocks::BeatClock::noDivision || quantizeIndex < 0)
    {
        performQuantizedAction();
        return;
    }
    playPending.store(true);
    processor->setQuantization(quantizeIndex, 0.0);
}

bool Pad::performQuantizedAction()
{
    playPending.store(false);
    if (processor == nullptr)
        return true;
    if (wantPlay.load())
        processor->start(true);
    else
        processor->stop(true);
    return true;
}

int Pad::getEffectiveQuantize() const { return quantize >= 0 ? quantize : session.getQuantize(); }

int Pad::getPlayModeId() const { return processor != nullptr ? processor->getPlayMode() : 0; }

int Pad::getDefaultMixerChannel() const { return grid == 1 ? gridColumn - grid_layout::drumGridSide() : gridColumn; }

void Pad::takeRecording(const juce::File& file) { session.takeRecordingInto(*this, file); }
} // namespace tarvelion_engine
