#pragma once

#include "qorv/control/QuantizedActionTarget.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tarvelion_engine
{
class PadAudioProcessor;
class Session;

/** One place of a grid (0 the main grid, 1 the drumming grid) and the pad processor that plays it.
    The pad's quantised action starts or stops that processor. The processor is not owned: the
    column group or the drumming grid that made it keeps it. */
class Pad final : public qorv::QuantizedActionTarget
{
public:
    Pad(Session& session, int grid, int gridColumn, int row);
    ~Pad();

    /** Message thread: plays through processor (may be null); gives it this pad's quantised action
        and the session clock. */
    void attachProcessor(PadAudioProcessor* processor);
    PadAudioProcessor* getProcessor() const noexcept { return processor.load(std::memory_order_acquire); }
    /** Any thread, lock-free: plays through processor from now on, keeping what it was given (pads
        trading places trade processors and their quantised actions). */
    void rebindProcessor(PadAudioProcessor* p) noexcept { processor.store(p, std::memory_order_release); }

    int getGrid() const noexcept { return grid; }
    int getGridColumn() const noexcept { return gridColumn.load(); }
    int getRow() const noexcept { return row.load(); }
    void setPlace(int newGridColumn, int newRow) noexcept;

    /** Play or stop on the next boundary of quantize (11: now). A request opposite to one still
        pending cancels it instead. */
    void requestPlayState(bool play, int quantize);
    /** Starts or stops the processor as requested; the action clears itself. */
    bool performQuantizedAction() override;
    /** True from a request until its quantised action ran. Any thread. */
    bool isPlayPending() const noexcept { return playPending.load(std::memory_order_acquire); }

    /** The pad's quantize index, or the session's when the pad follows it (-1). */
    int getEffectiveQuantize() const;
    void setQuantize(int index) { quantize = index; }
    const juce::String& getMediaPath() const { return mediaPath; }
    void setMediaPath(const juce::String& path) { mediaPath = path; }
    /** 0 loop, 1 one-shot, 2 gate, 3 one-shot with retrigger. */
    int getPlayModeId() const;

    /** Drum pads: the mixer channel routed to, and the one the pad's drum column gives. */
    void setMixerChannel(int channel) { mixerChannel.store(channel); }
    int getMixerChannel() const noexcept { return mixerChannel.load(); }
    int getDefaultMixerChannel() const;

    /** Message thread: the followed pad's recorded take becomes this pad's media (the session's take
        hook does the library work). */
    void takeRecording(const juce::File& file);

private:
    Session& session;
    const int grid;
    std::atomic<int> gridColumn, row;
    std::atomic<PadAudioProcessor*> processor { nullptr };
    std::atomic<bool> playPending { false };
    std::atomic<bool> wantPlay { false };
    int quantize = -1;
    std::atomic<int> mixerChannel { -1 };
    juce::String mediaPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Pad)
};
} // namespace tarvelion_engine
