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
    processor.store(newProcessor);
    if (newProcessor == nullptr)
        return;
    newProcessor->createQuantizedAction(*this);
    newProcessor->setBeatClock(&session.getBeatClock());
}

void Pad::setPlace(int newGridColumn, int newRow) noexcept
{
    gridColumn.store(newGridColumn);
    row.store(newRow);
}

void Pad::requestPlayState(bool play, int quantizeIndex)
{
    auto* processor = getProcessor();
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
    auto* processor = getProcessor();
    if (processor == nullptr)
        return true;
    if (wantPlay.load())
        processor->start(true);
    else
        processor->stop(true);
    return true;
}

int Pad::getEffectiveQuantize() const { return quantize >= 0 ? quantize : session.getQuantize(); }

int Pad::getPlayModeId() const
{
    auto* processor = getProcessor();
    return processor != nullptr ? processor->getPlayMode() : 0;
}

int Pad::getDefaultMixerChannel() const
{
    return grid == 1 ? getGridColumn() - grid_layout::drumGridSide() : getGridColumn();
}

void Pad::takeRecording(const juce::File& file) { session.takeRecordingInto(*this, file); }
} // namespace tarvelion_engine
