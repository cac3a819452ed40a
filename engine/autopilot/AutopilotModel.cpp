/*
 * Decides which pads start and stop as the beat position advances: the grid is scanned once at the
 * start, then each new position goes to the model's update, which queues commands. They cross to
 * the message thread through two queues, one being filled while the other is drained, swapped only
 * when consumerIdle says the reader is done. The models choose row by row, up and down the rows,
 * or single pads at random. They look ahead of the position, so that a quantised request can
 * arrive before its boundary.
 */
#include "engine/autopilot/AutopilotModel.h"

#include "engine/session/GridLayout.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "qorv/control/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
constexpr double autopilotPositionEpsilon = 2.220446049250313e-16;
}

AutopilotModel::AutopilotModel(const juce::String& modelName) : name(modelName) {}

double AutopilotModel::quantizeBeats(int index)
{
    return index >= 0 && index < clocks::BeatClock::noDivision ? clocks::BeatClock::getDivisionBeats(index) : 1.0;
}

int AutopilotModel::gridCapacity() { return grid_layout::padColumns(); }

double AutopilotModel::getRowMinimum(int row) const
{
    return row >= 0 && row < gridCapacity() ? rowMinima[(size_t) row] : 0.0;
}

Pad* AutopilotModel::padWithMedia(int column, int row)
{
    auto* session = Session::getInstance();
    auto* pad = session != nullptr ? session->getGridPad(0, column, row) : nullptr;
    return pad != nullptr && pad->getMediaPath().isNotEmpty() ? pad : nullptr;
}

void AutopilotModel::prepare(double phraseLengthBeats)
{
    phraseLength = phraseLengthBeats;
    rowMinima.fill(0.0);
    auto* session = Session::getInstance();
    columns = session != nullptr ? session->getColumnCount() : 0;
    rows = session != nullptr ? session->getRowCount() : 0;
    gridEmpty = true;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
        {
            auto* pad = session->getGridPad(0, c, r);
            if (pad == nullptr)
                break;
            if (r < gridCapacity())
            {
                auto& minimum = rowMinima[(size_t) r];
                const double q = quantizeBeats(pad->getEffectiveQuantize());
                // 0.0 stands for no pad seen yet, so the row's first pad sets the value: 4, 1, 2
                // ends as 1. Pads without media count too.
                if (q < minimum || minimum == 0.0)
                    minimum = q;
            }
            if (pad->getMediaPath().isNotEmpty())
                gridEmpty = false;
        }
    if (!gridEmpty)
    {
        begin();
        stopAllRequest.store(true);
    }
}

void AutopilotModel::stop()
{
    if (gridEmpty)
        return;
    onStop();
    if (auto* session = Session::getInstance())
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
            {
                auto* pad = session->getGridPad(0, c, r);
                if (pad == nullptr)
                    break;
                if (pad->getPlayModeId() != 0)
                    pad->requestPlayState(false, 4);
            }
    // Differs from position 0, so a new run that starts there is not taken for a beat that stands
    // still.
    lastPosition = -1.0;
    // The consumer queue belongs to the message thread: it drops what is left on its next read.
    discardConsumer.store(true, std::memory_order_release);
}

void AutopilotModel::feedPosition(double beats)
{
    if (gridEmpty || std::abs(beats - lastPosition) <= autopilotPositionEpsilon)
        return;
    lastPosition = beats;
    update(beats);
}

void AutopilotModel::pushCommand(int column, int row, bool play, int quantize)
{
    // A full queue drops the new command. Otherwise it goes behind the last one, wrapping round:
    // with a capacity of 8, head 6 and size 3 write slot 1.
    if (producer->size >= queueCapacity)
        return;
    producer->commands[(size_t) ((producer->head + producer->size) % queueCapacity)] = { column, row, play, quantize };
    ++producer->size;
}

bool AutopilotModel::handOverCommands()
{
    // While the reader is busy, commands stay in the producer and wait for a later call. After a
    // swap the producer is the queue the reader has emptied.
    if (producer->size == 0 || !consumerIdle.load(std::memory_order_acquire))
        return false;
    std::swap(producer, consumer);
    consumerIdle.store(false, std::memory_order_release);
    return true;
}

bool AutopilotModel::nextCommand(AutopilotCommand& command)
{
    if (consumerIdle.load(std::memory_order_acquire))
        return false;
    if (discardConsumer.exchange(false, std::memory_order_acq_rel))
        consumer->size = 0;
    if (consumer->size == 0)
    {
        // Reset before the release store, since from then on the queue may be swapped to the audio
        // thread.
        consumer->head = 0;
        consumerIdle.store(true, std::memory_order_release);
        return false;
    }
    command = consumer->commands[(size_t) consumer->head];
    consumer->head = (consumer->head + 1) % queueCapacity;
    --consumer->size;
    return true;
}

//==============================================================================
int AutopilotModelLine::rowForPosition(double p)
{
    double lead = 0.0;
    if (currentRow >= 0)
    {
        // Once a row plays, the next is chosen early: with rows of 8 beats and a lead of 4,
        // position 4 already gives row 1. A lead of a whole row or more would skip rows, so half a
        // row replaces it.
        const double below = quantizeBeats(std::max(1, commandQuantize) - 1);
        lead = below < rowLength ? below : rowLength / 2.0;
    }
    return (int) ((lead + p) / rowLength) % std::max(1, getRowCount());
}

void AutopilotModelLine::update(double p)
{
    rowLength = getPhraseLength();
    if (rowLength <= 0.0)
        return;
    for (int tried = 0; tried < getRowCount(); ++tried)
    {
        const int newRow = rowForPosition(rowOffset + p);
        if (newRow == currentRow)
            return;
        std::array<int, maxGridSide> withMedia {};
        int found = 0;
        for (int c = 0; c < std::min(getColumnCount(), maxGridSide); ++c)
            if (padWithMedia(c, newRow) != nullptr)
                withMedia[(size_t) found++] = c;
        if (found == 0)
        {
            // The offset stays moved, so later positions continue from the row that was found:
            // with rows of 8 beats and row 0 empty, position 0 gives row 1. If no row has media,
            // the loop ends after one try per row.
            rowOffset += rowLength;
            continue;
        }
        if (currentRow >= 0)
            for (int c = 0; c < getColumnCount(); ++c)
                pushCommand(c, currentRow, false, commandQuantize);
        for (int chosen = 0; chosen < std::min(getCount(), found); ++chosen)
        {
            // Draws without repeats: each pick comes from the columns not yet chosen and is
            // swapped to the front. The loop's limit keeps the range of nextInt at 1 or more.
            const int pick = chosen + random.nextInt(found - chosen);
            std::swap(withMedia[(size_t) chosen], withMedia[(size_t) pick]);
            pushCommand(withMedia[(size_t) chosen], newRow, true, commandQuantize);
        }
        currentRow = newRow;
        return;
    }
}

int AutopilotModelLineBounce::bounceRow(int step) const
{
    const int rows = getRowCount();
    if (rows <= 1)
        return 0;
    // The end rows are not repeated: 4 rows give a period of 6, and steps 0 to 5 give rows 0, 1,
    // 2, 3, 2, 1. A single row has returned above, as its period would be 0.
    step %= 2 * rows - 2;
    return step < rows ? step : 2 * rows - 2 - step;
}

int AutopilotModelLineBounce::rowForPosition(double p)
{
    const int rows = getRowCount();
    if (rows <= 1)
        return 0;
    double lead = 0.0;
    // Half the smallest quantize of the row that comes next: with rows of 8 beats and a minimum of
    // 4, the change comes at position 6.
    if (currentRow >= 0)
        lead = getRowMinimum(bounceRow((int) (p / rowLength) + 1)) / 2.0;
    return bounceRow((int) ((lead + p) / rowLength));
}

//==============================================================================
void AutopilotModelRandom::begin()
{
    // Lets the first update place a pad at once, even between two phrase steps.
    lastStep = -1;
    commandQuantize = 4;
}

void AutopilotModelRandom::update(double p)
{
    if (getPhraseLength() > 0.0)
        stepLength = (int) getPhraseLength();
    if (stepLength < 1)
        stepLength = 4;
    const int beat = (int) (p + quantizeBeats(commandQuantize));
    if (beat % stepLength != 0 && lastStep != -1)
        return;
    if (beat == lastStep)
        return;
    lastStep = beat;

    // Refilled only when used up, so no pad is drawn twice in a round; pads listed as playing at
    // that moment are left out.
    if (poolSize == 0)
        for (int c = 0; c < std::min(getColumnCount(), maxGridSide); ++c)
            for (int r = 0; r < std::min(getRowCount(), maxGridSide); ++r)
            {
                if (padWithMedia(c, r) == nullptr)
                    continue;
                const bool isPlaying =
                    std::any_of(playing.begin(), playing.begin() + playingSize,
                                [&](const Place& place) { return place.column == c && place.row == r; });
                if (!isPlaying)
                    pool[(size_t) poolSize++] = { c, r };
            }
    if (poolSize == 0)
        return;

    const int index = random.nextInt(poolSize);
    const Place place = pool[(size_t) index];
    std::copy(pool.begin() + index + 1, pool.begin() + poolSize, pool.begin() + index);
    --poolSize;

    // A column plays one pad at a time: the new place takes over its column's entry.
    const auto sameColumn = std::find_if(playing.begin(), playing.begin() + playingSize,
                                         [&](const Place& p2) { return p2.column == place.column; });
    if (sameColumn != playing.begin() + playingSize)
    {
        std::copy(sameColumn + 1, playing.begin() + playingSize, sameColumn);
        --playingSize;
    }
    playing[(size_t) playingSize++] = place;
    // The oldest entry is in front: with a count of 2, A and B playing and C new, A is stopped.
    // After the count is lowered, several may stop in one step.
    while (playingSize > getCount())
    {
        pushCommand(playing[0].column, playing[0].row, false, commandQuantize);
        std::copy(playing.begin() + 1, playing.begin() + playingSize, playing.begin());
        --playingSize;
    }
    pushCommand(place.column, place.row, true, commandQuantize);
}
} // namespace tarvelion_engine
