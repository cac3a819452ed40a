/*
 * Ties three things together by place: the session's drum pad, the processor that plays it and the
 * mixer channel it is routed to. A route changes the routing table and the channel's pad list at
 * once, then queues a change that applyRoutingChanges() later carries out on the drum columns. A
 * swap goes the other way: it changes the tables on the audio thread and asks the message thread
 * to bring the channels' pad lists into line. Processors are owned in creation order, and
 * creationOf and placeOf lead from a processor to its present place.
 */
#include "engine/session/DrummingGrid.h"

#include "engine/audio/GroupAudioProcessor.h"
#include "engine/audio/SessionAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "foundation/realtime/RestWake.h"

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
constexpr int drummingRetryMs = 10;
}

// The two vectors of atomics get their full size here because atomics cannot be moved, so such a
// vector cannot grow later. At the start processor i sits at place i and every place is unrouted.
DrummingGrid::DrummingGrid(Session& s, SessionAudioProcessor& p)
    : session(s), processor(p), side(grid_layout::drumGridSide()), placeOf((size_t) (side * side)),
      routing((size_t) (side * side)), activeColumns(side), activeRows(side)
{
    const int count = side * side;
    for (int i = 0; i < count; ++i)
    {
        processors.push_back(std::make_unique<PadAudioProcessor>("DrummingPad" + juce::String(i + 1), false));
        creationOf.emplace_back(processors.back().get(), i);
        placeOf[(size_t) i].store(i);
        processorAt.push_back(processors.back().get());
        routing[(size_t) i].store(-1);
        if (auto* pad = session.getDrumPad(i))
            pad->setAudioProcessor(processors.back().get());
    }
    // Sorted by address for the binary searches in isProcessorEnabled() and swapPads().
    std::sort(creationOf.begin(), creationOf.end());
    for (int c = 0; c < side; ++c)
        if (auto* channel = session.getMixerChannel(c))
            channel->setGroup(1, drumGroup(c));
    // The first column's controls show the drum pads it now holds.
    if (auto* first = session.getMixerChannel(0))
        first->broadcastOutputs();
    // Stored directly, not handed over: isProcessorEnabled() dereferences the map without a null
    // check, so one must exist before the first block.
    enabled.store(makeEnabledMap());
    applied = new RoutingChanges();
    filling = std::make_unique<RoutingChanges>();
    filling->list.reserve((size_t) count);
}

DrummingGrid::~DrummingGrid()
{
    // No retry may hand over changes while the grid is being taken apart.
    stopTimer();
    // The audio thread has stopped: the drum columns let go of the processors first.
    for (int c = 0; c < side; ++c)
        if (auto* group = drumGroup(c))
            for (auto& p : processors)
                group->removePad(p.get());
    for (int i = 0; i < getNumPads(); ++i)
        if (auto* pad = session.getDrumPad(i))
        {
            // Each processor was taken out of every drum column above, since changes still waiting
            // can make the routing differ from what the columns hold. The channels' pad lists
            // follow the routing itself, so one removal is enough here.
            if (auto* channel = session.getMixerChannel(routing[(size_t) i].load()))
                channel->removePad(pad);
            // The processors are freed with this grid's members, so no pad may keep a pointer to
            // one.
            pad->setAudioProcessor(nullptr);
        }
    delete enabled.load();
    delete applied;
}

PadAudioProcessor* DrummingGrid::getProcessor(int index) const
{
    return index >= 0 && index < getNumPads() ? processorAt[(size_t) index] : nullptr;
}

Pad* DrummingGrid::getPad(int index) const { return session.getDrumPad(index); }

GroupAudioProcessor* DrummingGrid::drumGroup(int column) const
{
    // The drum columns follow the main ones: with side 10, column 3 is the session processor's
    // column 13. An unrouted -1 gives null, which the callers skip.
    return column >= 0 && column < side ? processor.getColumnProcessor(side + column) : nullptr;
}

DrummingGrid::EnabledMap* DrummingGrid::makeEnabledMap() const
{
    // The caller takes ownership. The map is a snapshot of the active size, so setGridSize() must
    // store the new columns and rows before it calls this.
    auto* map = new EnabledMap();
    map->byPlace.resize((size_t) getNumPads());
    for (int i = 0; i < getNumPads(); ++i)
        map->byPlace[(size_t) i] = isInGrid(-1, i) ? 1 : 0;
    return map;
}

void DrummingGrid::setGridSize(int columns, int rows)
{
    if (columns == activeColumns.load() && rows == activeRows.load())
        return;
    activeColumns.store(columns);
    activeRows.store(rows);
    enabledHandOff.publish(makeEnabledMap());
}

bool DrummingGrid::isProcessorEnabled(const PadAudioProcessor* p) const
{
    // Goes from address to creation index to place to the map's byte. Creation indices start at 0,
    // so a search for (p, 0) lands on p's own entry if there is one.
    const auto it = std::lower_bound(creationOf.begin(), creationOf.end(), std::make_pair(p, 0));
    if (it == creationOf.end() || it->first != p)
        return false;
    return enabled.load()->byPlace[(size_t) placeOf[(size_t) it->second].load()] != 0;
}

bool DrummingGrid::isInGrid(int column, int row) const
{
    if (column < 0)
    {
        if (row < 0 || row >= getNumPads())
            return false;
        // With side 10, index 27 is column 2, row 7, which lies outside an active grid of 8
        // columns by 6 rows.
        column = row / side;
        row = row % side;
    }
    return column >= 0 && row >= 0 && column < activeColumns.load() && row < activeRows.load();
}

int DrummingGrid::indexOf(const Pad* pad) const
{
    for (int i = 0; i < getNumPads(); ++i)
        if (session.getDrumPad(i) == pad)
            return i;
    return -1;
}

// isInGrid() also checks the index, so the -1 that indexOf() gives for an unknown pad never
// reaches the routing table. A routed pad outside the active grid reports -1 too.
int DrummingGrid::getIndexColumn(int index) const { return isInGrid(-1, index) ? routing[(size_t) index].load() : -1; }

int DrummingGrid::getPadColumn(const Pad* pad) const { return getIndexColumn(indexOf(pad)); }

void DrummingGrid::routePad(Pad* pad, int column)
{
    if (const int index = indexOf(pad); index >= 0)
        route(index, column, true);
}

void DrummingGrid::route(int index, int column, bool record)
{
    if (index < 0 || index >= getNumPads())
        return;
    const int count = session.getColumnCount();
    // With 8 columns, a request for column 9 goes to column 7.
    if (count >= 2 && column >= count)
        column = count - 1;
    int old = -1;
    {
        // The audio thread's swaps change routing too: excluded while this one is read and written.
        const juce::ScopedLock guard(processor.getAudioLock());
        old = routing[(size_t) index].load();
        if (old == column)
            return;
        routing[(size_t) index].store(column);
    }
    auto* pad = session.getDrumPad(index);
    if (auto* channel = session.getMixerChannel(old))
        channel->removePad(pad);
    if (auto* channel = session.getMixerChannel(column))
        channel->addPad(pad);
    if (pad != nullptr)
        pad->noteRoutedChannel(column);
    // A pad that leaves a column changes what both columns' controls show.
    if (old >= 0)
        for (const int c : { old, column })
            if (auto* channel = session.getMixerChannel(c))
                channel->broadcastOutputs();
    if (record)
    {
        // Records the place, not the processor; applyRoutingChanges() looks up the processor when
        // it applies the change.
        filling->list.push_back({ index, old, column });
        if (!collectingChanges)
            handOverChanges();
    }
}

void DrummingGrid::handOverChanges()
{
    // A list still waiting for the audio thread is never replaced: the new changes wait here.
    if (filling->list.empty())
        return;
    // Each list builds on the one before. If place 4 goes from column 3 to 5 and then to 2, losing
    // the first list would leave its processor in 3 as well as 2.
    if (changesHandOff.hasPending())
    {
        startTimer(drummingRetryMs);
        return;
    }
    changesHandOff.publish(filling.release());
    filling = std::make_unique<RoutingChanges>();
    filling->list.reserve((size_t) getNumPads());
}

void DrummingGrid::timerCallback()
{
    handOverChanges();
    // While the earlier list is still pending the new changes stay in filling, so the timer keeps
    // running.
    if (filling->list.empty())
        stopTimer();
}

void DrummingGrid::resetUnusedPadChannels()
{
    // One list for all of them.
    collectingChanges = true;
    for (int i = 0; i < getNumPads(); ++i)
        if (auto* pad = session.getDrumPad(i); pad != nullptr && isInGrid(-1, i) && pad->getMediaPath().isEmpty())
            route(i, pad->getDefaultMixerChannel(), true);
    collectingChanges = false;
    handOverChanges();
}

// Takes no lock itself: route() counts on the audio lock to keep swaps out, so this must run while
// that lock is held.
void DrummingGrid::swapPads(int a, int b)
{
    if (a < 0 || b < 0 || a >= getNumPads() || b >= getNumPads() || a == b)
        return;
    auto* first = processorAt[(size_t) a];
    auto* second = processorAt[(size_t) b];
    first->swapQuantizedAction(*second);
    std::swap(processorAt[(size_t) a], processorAt[(size_t) b]);
    const auto creation = [this](const PadAudioProcessor* p) {
        // Needs no check for a miss, because both processors come from processorAt, which holds
        // only the grid's own.
        return std::lower_bound(creationOf.begin(), creationOf.end(), std::make_pair(p, 0))->second;
    };
    placeOf[(size_t) creation(first)].store(b);
    placeOf[(size_t) creation(second)].store(a);
    // The column travels with the processor, so no drum column has to change. If place 4 is routed
    // to 0 and place 17 to 3, place 4 ends with routing 3 and the processor that already sits in
    // drum column 3.
    const int routeA = routing[(size_t) a].load();
    routing[(size_t) a].store(routing[(size_t) b].load());
    routing[(size_t) b].store(routeA);
    if (auto* pad = session.getDrumPad(a))
        pad->rebindProcessor(second);
    if (auto* pad = session.getDrumPad(b))
        pad->rebindProcessor(first);
    listsRelay.request();
}

// Compares every pad with every channel instead of following single swaps, so one run covers any
// number of them. addPad() must therefore accept a pad that is already listed, and removePad() one
// that is not.
void DrummingGrid::matchChannelListsToRouting()
{
    for (int i = 0; i < getNumPads(); ++i)
    {
        auto* pad = session.getDrumPad(i);
        // Read once per pad, so the channel lists and the column noted on the pad agree even if a
        // swap comes in between.
        const int column = routing[(size_t) i].load();
        for (int c = 0; c < session.getNumMixerChannels(); ++c)
        {
            if (c == column)
                session.getMixerChannel(c)->addPad(pad);
            else
                session.getMixerChannel(c)->removePad(pad);
        }
        pad->noteRoutedChannel(column);
    }
}

void DrummingGrid::applyRoutingChanges()
{
    // Which drum pads their columns hear changes with either.
    if (auto* map = enabledHandOff.exchange(enabled.load()))
    {
        enabled.store(map);
        realtime::RestWake::note();
    }
    auto* next = changesHandOff.exchange(applied);
    if (next == nullptr)
        return;
    realtime::RestWake::note();
    // The list is kept after use and goes back at the next exchange, so the audio thread never
    // frees it.
    applied = next;
    for (const auto& change : applied->list)
    {
        // The processor that plays the changed place: it moves from the old drum column to the new.
        auto* p = processorAt[(size_t) change.index];
        if (auto* group = drumGroup(change.oldColumn))
            group->removePad(p);
        if (auto* group = drumGroup(change.newColumn))
            group->addPad(p);
    }
}

void DrummingGrid::prepare(double sampleRate, int blockSize)
{
    // Covers unrouted pads and those outside the active grid too, so routing a pad or enlarging
    // the grid later finds its processor ready.
    for (auto& p : processors)
        p->prepareToPlay(sampleRate, blockSize);
}

void DrummingGrid::release()
{
    for (auto& p : processors)
        p->releaseResources();
}
} // namespace tarvelion_engine
