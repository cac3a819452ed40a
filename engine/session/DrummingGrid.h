#pragma once

#include "engine/audio/PadAudioProcessor.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/ObjectHandOff.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelion_engine
{
class GroupAudioProcessor;
class Pad;
class Session;
class SessionAudioProcessor;

/** The second grid of pads, with the Drumming feature: N x N drum pads (N = 10, 8 in the video
    edition), drum pad i at drum column i / N and row i mod N. Each drum pad is routed to one of the
    session's mixer channels and sounds through that channel's drum column (column N + channel of
    the session processor); the grid keeps the routing, limits the active drum pads to the grid size
    and hands both to the audio thread.

    Threads: routing and the grid size change on the message thread. Routing changes and the
    enabled map reach the audio thread as whole objects through hand-offs (the message thread never
    edits what the audio thread reads; what it replaces goes back to the message thread to be
    freed); applyRoutingChanges and swapPads run on the audio thread at the start of a block. The
    drum pad processors are prepared with the graph, so the drum columns take them without
    preparing or allocating. The session's drum pads are the places; the processors here play them. */
class DrummingGrid : private juce::Timer
{
public:
    DrummingGrid(Session& session, SessionAudioProcessor& processor);
    ~DrummingGrid() override;

    int getSide() const noexcept { return side; }
    int getNumPads() const noexcept { return side * side; }
    /** The processor at drum pad index (its place), or null. */
    PadAudioProcessor* getProcessor(int index) const;
    Pad* getPad(int index) const;

    /** Message thread: the active drum columns and rows. */
    void setGridSize(int columns, int rows);
    /** Whether processor's drum pad lies in the active grid (false for an unknown processor). Read by
        the drum columns on the audio thread. */
    bool isProcessorEnabled(const PadAudioProcessor* processor) const;
    /** Whether drum column and row lie in the active grid; with column -1, row is a drum pad index. */
    bool isInGrid(int column, int row) const;

    /** Message thread: routes pad (a drum pad of this grid) to mixer channel column. */
    void routePad(Pad* pad, int column);
    /** Message thread: routes drum pad index to column (the session's last column when column lies
        past its column count); with record, the drum columns follow at the next block, or, while an
        earlier list of changes still waits for the audio thread, at the first block after the
        message thread hands the new ones over (it retries every 10 ms). */
    void route(int index, int column, bool record);
    /** The routed column of pad / index while it lies in the active grid, else -1. */
    int getPadColumn(const Pad* pad) const;
    int getIndexColumn(int index) const;
    int indexOf(const Pad* pad) const;
    /** Message thread: drum pads inside the active grid with no media go back to their default
        mixer channel. */
    void resetUnusedPadChannels();

    /** Audio thread: exchanges two drum pads' places: routing, pending quantised actions and
        processors. The mixer channels' pad lists follow on the message thread. */
    void swapPads(int a, int b);
    /** Audio thread, once per block: takes a new enabled map and applies routing changes handed
        over since the last block to the drum columns. */
    void applyRoutingChanges();

    /** With the graph: prepares / releases every drum pad processor. */
    void prepare(double sampleRate, int blockSize);
    void release();

private:
    struct RoutingChange
    {
        int index, oldColumn, newColumn;
    };
    struct RoutingChanges
    {
        std::vector<RoutingChange> list;
    };
    struct EnabledMap
    {
        std::vector<uint8_t> byPlace;
    };

    void timerCallback() override;
    void handOverChanges();
    EnabledMap* makeEnabledMap() const;
    GroupAudioProcessor* drumGroup(int column) const;
    void matchChannelListsToRouting();

    Session& session;
    SessionAudioProcessor& processor;
    const int side;
    std::vector<std::unique_ptr<PadAudioProcessor>> processors;       // by creation; never reordered
    std::vector<std::pair<const PadAudioProcessor*, int>> creationOf; // sorted by processor
    std::vector<std::atomic<int>> placeOf;                            // by creation
    std::vector<PadAudioProcessor*> processorAt;                      // by place (audio thread)
    std::vector<std::atomic<int>> routing;                            // by place; -1 unrouted
    std::atomic<int> activeColumns, activeRows;

    realtime::ObjectHandOff<EnabledMap> enabledHandOff;
    std::atomic<EnabledMap*> enabled; // the audio thread's
    realtime::ObjectHandOff<RoutingChanges> changesHandOff;
    std::unique_ptr<RoutingChanges> filling; // message thread's, until handed over
    bool collectingChanges = false;          // message thread: several routes, one hand-over
    RoutingChanges* applied = nullptr;       // the audio thread's, given back with the next list
    realtime::AudioToMessageRelay::Client listsRelay { [this] { matchChannelListsToRouting(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DrummingGrid)
};
} // namespace tarvelion_engine
