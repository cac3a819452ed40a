#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvelion_engine
{
class Pad;

/** One launch or stop the autopilot asks of a main-grid pad. */
struct AutopilotCommand
{
    int32_t column = 0;
    int32_t row = 0;
    bool play = false;
    int32_t quantize = 4; // the beat clock's division index
};

/** One pattern by which the autopilot plays the main grid. Fed the beat position every block, it
    decides which pads start and stop and queues the decisions as commands, which the autopilot
    carries to the pads on the message thread. It reads the grid when prepared and stops what it
    started.

    Commands: the audio thread appends to the producer queue; the message thread reads the consumer
    queue. handOverCommands swaps them only once the message thread has emptied its queue and marked
    itself idle, so neither locks. Both queues have a fixed capacity (a command that finds the
    producer full is dropped); nothing on the audio thread allocates. A model stopped on the audio
    thread only marks its consumer queue for discarding: the message thread empties it on its next
    read. */
class AutopilotModel
{
public:
    /** Commands a queue holds: a row change of the line models needs at most two per column. */
    static constexpr int queueCapacity = 64;
    static constexpr int maxGridSide = 10;

    explicit AutopilotModel(const juce::String& name);
    virtual ~AutopilotModel() = default;

    /** Reads the main grid of the session (row minima, counts, whether any pad has media); on a grid
        with media calls begin and raises the stop-all request. Audio or message thread. */
    void prepare(double phraseLengthBeats);
    /** Unless the grid was empty: onStop, a stop (quantize 4) for every pad not in loop mode, the
        last position reset, and the consumer queue discarded. */
    void stop();
    /** Audio thread: updates when the position moved. */
    void feedPosition(double beats);
    /** Message thread: the stop-all request, cleared. */
    bool takeStopAllRequest() { return stopAllRequest.exchange(false); }

    /** Audio thread: true when the producer's commands went to the idle consumer. */
    bool handOverCommands();
    /** Audio thread: commands produced and not yet handed over. */
    int getNumQueued() const { return producer->size; }
    /** Message thread: the oldest command of the consumer queue; false (and idle) once it is empty. */
    bool nextCommand(AutopilotCommand& command);

    const juce::String& getName() const { return name; }
    void setPhraseLength(double beats) { phraseLength = beats; }
    double getPhraseLength() const { return phraseLength; }
    void setCount(int newCount) { count = newCount; }
    int getCount() const { return count; }
    int getColumnCount() const { return columns; }
    int getRowCount() const { return rows; }
    /** The smallest quantize in beats of the row's pads; 0 outside 0..N - 1. */
    double getRowMinimum(int row) const;
    bool isGridEmpty() const { return gridEmpty; }

    /** A pad quantize index in beats: 1/16 ... 64 for 0..10, one beat otherwise. */
    static double quantizeBeats(int index);
    /** The grid capacity N: 8 in the video edition, else 10. */
    static int gridCapacity();

protected:
    virtual void begin() {}
    virtual void onStop() {}
    virtual void update(double beats) = 0;

    /** Audio thread: appends to the producer queue. */
    void pushCommand(int column, int row, bool play, int quantize);
    /** The main grid's pad at column and row when it has media. */
    static Pad* padWithMedia(int column, int row);

    juce::Random random;

private:
    struct CommandQueue
    {
        std::array<AutopilotCommand, queueCapacity> commands;
        int head = 0, size = 0;
    };

    juce::String name;
    double phraseLength = 8.0;
    int count = 2;
    double lastPosition = -1.0;
    CommandQueue queues[2];
    CommandQueue* producer = &queues[0];     // audio thread
    CommandQueue* consumer = &queues[1];     // message thread while not idle
    std::atomic<bool> consumerIdle { true }; // set by the message thread, cleared by handOverCommands
    std::atomic<bool> discardConsumer { false };
    std::array<double, maxGridSide> rowMinima {};
    int columns = 0, rows = 0;
    bool gridEmpty = true;
    std::atomic<bool> stopAllRequest { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutopilotModel)
};

/** "Lines": one row after another, a phrase each; the row changes shortly before the phrase
    boundary so that the quantised starts and stops fall on it. */
class AutopilotModelLine : public AutopilotModel
{
public:
    AutopilotModelLine() : AutopilotModelLine("Lines") {}

    int getCurrentRow() const { return currentRow; }
    void setCommandQuantize(int index) { commandQuantize = index; }

protected:
    explicit AutopilotModelLine(const juce::String& name) : AutopilotModel(name) {}

    void begin() override { rowOffset = 0.0; }
    void update(double beats) override;
    /** The row that plays at a position. */
    virtual int rowForPosition(double beats);

    int currentRow = -1;
    double rowLength = 16.0;
    double rowOffset = 0.0;
    int commandQuantize = 6;
};

/** "Bounce Lines": the rows up and down, 0, 1, ..., last, ..., 1, 0, 1 and so on. */
class AutopilotModelLineBounce : public AutopilotModelLine
{
public:
    AutopilotModelLineBounce() : AutopilotModelLine("Bounce Lines") {}

protected:
    int rowForPosition(double beats) override;

private:
    int bounceRow(int step) const;
};

/** "Random": every phrase (at most every few beats) a pad at random; a column plays one pad at a
    time and no more than count pads play at once. */
class AutopilotModelRandom : public AutopilotModel
{
public:
    AutopilotModelRandom() : AutopilotModel("Random") {}

protected:
    void begin() override;
    void onStop() override { poolSize = 0; }
    void update(double beats) override;

private:
    struct Place
    {
        int column = 0, row = 0;
    };
    static constexpr int maxPlaces = maxGridSide * maxGridSide;

    int lastStep = -1;
    int stepLength = 4;
    int commandQuantize = 4;
    std::array<Place, maxPlaces> playing {};
    int playingSize = 0;
    std::array<Place, maxPlaces> pool {};
    int poolSize = 0;
};
} // namespace tarvelion_engine
