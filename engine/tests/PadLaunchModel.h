#pragma once

// A model of the session's grid launching: what each pad does with presses, requests and play-mode
// changes, how its processor waits for a quantise boundary of the beat clock and fades in and out, and
// therefore which clip sounds at every frame of the graph. It is written from how launching is meant to
// behave, not from the engine's code, and knows nothing of the engine's classes: the test drives it with
// the same commands as the session and compares.
//
// Frames are graph frames (before the output limiter's look-ahead). Clock positions are in clock units:
// a beat is 500 units at any tempo.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelion_engine::launch_model
{
constexpr int noDivision = 11;
constexpr double beatUnits = 500.0;

/** The note division of a length in beats: 0..10 for 1/16..64 beats, 11 for anything else. */
inline int divisionOfBeats(double beats)
{
    double length = 1.0 / 16.0;
    for (int d = 0; d <= 10; ++d, length *= 2.0)
        if (std::abs(beats - length) < 0.001)
            return d;
    return noDivision;
}
inline double divisionUnits(int division) { return beatUnits / 16.0 * std::pow(2.0, division); }

/** One clip: a ramp whose every frame tells where it is. */
struct Clip
{
    int length = 0;     // frames
    float start = 0.0f; // level of frame 0
    float slope = 0.0f; // level change per frame
    float at(int frame) const { return start + slope * (float) frame; }
    /** What a pad plays of a frame: the media cache keeps 16 bits of the file's float. */
    float heard(int frame) const { return (float) (short) (at(frame) * 32767.0f) / 32768.0f; }
    /** The file's first and last frames are faded so that its edges do not click (and a loop over
        the whole file fades there too): a frame within them is heard faded. */
    bool atEdge(int frame) const { return frame < edgeFade || frame >= length - edgeFade; }
    static constexpr int edgeFade = 256;
};

enum PlayMode
{
    loopMode = 0,
    oneShotMode = 1,
    gateMode = 2
};

/** What the model expects at one frame: the sum of the pads playing unfaded, and the sum of the
    unfaded values of the pads inside a fade (the output then lies between the steady sum and the
    steady sum plus that). The steady sum is a range: the media stage may play a clip a few frames late
    or one early (see positionLate). */
struct Expected
{
    double steadyLow = 0.0, steadyHigh = 0.0;
    double fading = 0.0;
    bool inFade = false;
};

/** Frames by which the media stage may be behind or ahead of a clip's position: its resampler keeps
    the frames it read ahead (five at speed 1) over a seek, so a restarted clip comes that much late,
    after as many frames of where it was before, and a first start may come one frame early. */
constexpr int positionLate = 5, positionEarly = 1;

/** The grid: N x N cells; the pack's columns are the first ones (the row launch counts those). */
class Grid
{
public:
    struct Timing
    {
        double sampleRate = 48000.0;
        int deviceBlock = 512;
    };

    Grid(Timing t, int gridSize, int columns)
        : timing(t), n(gridSize), packColumns(columns), pads((size_t) (gridSize * gridSize))
    {
        // The fixed-block driver: 256-frame pieces while at least 512 frames remain, the rest whole.
        maxBlock = std::min(timing.deviceBlock, subBlockThreshold);
        // A quantised stop comes this many clock units before its boundary: three blocks, in whole ms.
        stopOffsetUnits = 3.0 * std::floor(maxBlock * 1000.0 / timing.sampleRate);
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r)
            {
                pad(c, r).column = c;
                pad(c, r).row = r;
            }
    }

    // ---- Set-up ------------------------------------------------------------------------------------

    void setClip(int c, int r, const Clip& clip)
    {
        pad(c, r).clip = clip;
        pad(c, r).loaded = true;
    }
    void setPlayMode(int c, int r, int mode) { setPlayModeId(pad(c, r), mode); }
    void setQuantizeBeats(int c, int r, double beats) { pad(c, r).quantize = divisionOfBeats(beats); }
    /** The clock runs at position (units) and tempo; the pad at (c, r) plays unquantised from its
        position, as the first launch left it. */
    void syncRunning(double clockUnits, double bpm, int c, int r, int position)
    {
        clock = clockUnits;
        tempo = bpm;
        auto& p = pad(c, r);
        p.playing = true;
        p.pressed = p.lastPressed = true;
        p.pendingPlay = 1;
        p.voice.state = Voice::playing;
        p.voice.position = position;
        p.voice.looping = p.playMode != oneShotMode;
        p.voice.rewind = false;
        p.voice.played = true;
    }

    // ---- Commands (message thread) -----------------------------------------------------------------

    /** "Play": true presses, false releases. */
    void play(int c, int r, bool on)
    {
        auto& p = pad(c, r);
        if (on == p.pressed)
            return;
        p.pressed = on;
        handlePress(p, on);
    }
    /** "PlayModeId". */
    void playModeId(int c, int r, int mode) { setPlayModeId(pad(c, r), mode); }
    /** "QuantizeValue" in beats: 0 is none. A change armed on the old division is scheduled again
        on the new one. */
    void quantizeValue(int c, int r, double beats)
    {
        auto& p = pad(c, r);
        const int division = divisionOfBeats(beats);
        if (division == p.quantize)
            return;
        p.quantize = division;
        if (!p.armed)
            return;
        p.armed = false;
        p.voice.scheduled = p.voice.waiting = false;
        p.voice.division = noDivision;
        scheduleQuantizedPlay(p, division);
    }
    /** "StopPads" of a column: its playing pads stop on the pack's quantise (four beats, no pack). */
    void stopPads(int c)
    {
        const int division = divisionOfBeats(4.0);
        for (int r = 0; r < n; ++r)
            if (pad(c, r).playing)
                requestStop(pad(c, r), division);
    }
    /** "LineState" true of a row. */
    void lineState(int row)
    {
        const bool was = lineStateOf(row);
        for (int c = 0; c < packColumns; ++c)
        {
            auto& p = pad(c, row);
            if (p.playMode == gateMode)
                continue;
            const bool willPlay = pendingStart(p) || (p.playing && !p.quantizePending);
            if (was == willPlay)
            {
                cancelPendingPlay(p);
                play(c, row, true);
                play(c, row, false);
            }
        }
    }
    /** "BPM", clamped as the transport clamps it. */
    void bpm(double value) { tempo = std::min(999.0, std::max(20.0, value)); }
    void setExclusiveMode(int mode) { exclusiveMode = mode; }

    // ---- Audio ------------------------------------------------------------------------------------

    /** Renders one device block: the clock and every pad, sub-block by sub-block; out receives the
        expected values of the block's frames (appended). */
    void renderDeviceBlock(std::vector<Expected>& out)
    {
        int remaining = timing.deviceBlock;
        while (remaining > 0)
        {
            const int piece = remaining >= subBlockThreshold ? subBlockSize : remaining;
            renderSubBlock(piece, out);
            remaining -= piece;
        }
    }

    // ---- Readings -----------------------------------------------------------------------------------

    bool isPlaying(int c, int r) const { return pad(c, r).playing; }
    bool isWaitingToStart(int c, int r) const { return pendingStart(pad(c, r)); }
    /** Whether a quantised start of the pad has waited for a boundary since the sync. */
    bool hasWaitedToStart(int c, int r) const { return pad(c, r).waitedToStart; }
    double clockUnits() const { return clock; }
    /** One line per sounding or waiting pad, for failure reports. */
    std::string describe() const
    {
        std::string text;
        for (const auto& p : pads)
        {
            if (!p.loaded || (p.voice.state == Voice::stopped && !p.armed))
                continue;
            static const char* states[] = { "stopped", "starting", "playing", "stopping" };
            text += "  pad (" + std::to_string(p.column) + ", " + std::to_string(p.row) + ") mode "
                    + std::to_string(p.playMode) + " quantise " + std::to_string(p.quantize) + ": "
                    + states[p.voice.state] + " at " + std::to_string(p.voice.position) + " of "
                    + std::to_string(p.clip.length) + (p.armed ? ", armed " : "")
                    + (p.armed ? std::to_string(p.pendingPlay) : "") + "\n";
        }
        return text;
    }

    /** Called with (column, row, playing) whenever a pad's play state changes. */
    std::function<void(int, int, bool)> onPlayChanged;

private:
    static constexpr int subBlockSize = 256, subBlockThreshold = 512;

    /** The pad's processor: its play state, position and fades, and its quantised action. */
    struct Voice
    {
        enum State
        {
            stopped,
            starting,
            playing,
            stopping
        };
        enum Request
        {
            none,
            start,
            stop
        };
        State state = stopped;
        int position = 0; // the next clip frame
        bool looping = true;
        bool rewind = true;       // the next start plays from the clip's start
        bool seekPending = false; // a start asked to play from the clip's start
        Request request = none;   // from the message thread, taken at the next block
        bool retrigger = false;
        bool played = false; // started before: a start then repositions the media stage
        int staleFrames = 0; // frames still to come from before the last repositioning
        int fadeCounter = 0;
        // Quantised action: scheduled on a division and offset; waiting for the boundary at
        // boundaryUnits once the first block after the request found it not within 10 ms.
        bool scheduled = false;
        int division = noDivision;
        double offsetUnits = 0.0;
        bool waiting = false;
        double boundaryUnits = 0.0;
    };

    struct Pad
    {
        int column = 0, row = 0;
        bool loaded = false;
        Clip clip;
        int playMode = loopMode;
        int quantize = noDivision;
        bool pressed = false, lastPressed = false;
        bool playing = false;
        int pendingPlay = -1;
        bool armed = false;
        bool quantizePending = false;
        bool waitedToStart = false;
        Voice voice;
    };

    Pad& pad(int c, int r) { return pads[(size_t) (c * n + r)]; }
    const Pad& pad(int c, int r) const { return pads[(size_t) (c * n + r)]; }

    static bool pendingStart(const Pad& p) { return p.quantizePending && p.pendingPlay == 1; }

    bool lineStateOf(int row) const
    {
        for (int c = 0; c < packColumns; ++c)
        {
            const auto& p = pad(c, row);
            if (p.playMode == gateMode)
                continue;
            if ((!p.playing && !pendingStart(p)) || (p.playing && p.quantizePending))
                return false;
        }
        return true;
    }

    // ---- The pad ------------------------------------------------------------------------------------

    void setPlayModeId(Pad& p, int mode)
    {
        mode = std::min(2, std::max(0, mode));
        if (mode == p.playMode)
            return;
        p.playMode = mode;
        p.voice.looping = mode != oneShotMode;
        if (mode == gateMode && p.playing && !p.pressed)
            handlePress(p, false);
    }

    void handlePress(Pad& p, bool pressed)
    {
        p.lastPressed = pressed;
        if (!pressed && p.playMode != gateMode)
            return;
        const int division = p.quantize;
        applyExclusiveLaunch(p, division);
        if (!p.armed)
        {
            if (p.playMode == gateMode)
                p.pendingPlay = pressed ? 1 : 0;
            else
                p.pendingPlay = p.playing ? 0 : 1; // LOOP toggles; a one-shot without retrigger too
        }
        scheduleQuantizedPlay(p, division);
    }

    /** Other pads give way when one is pressed, by the exclusive mode. */
    void applyExclusiveLaunch(Pad& p, int division)
    {
        if (!p.loaded)
            return;
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r)
            {
                if (c == p.column && r == p.row)
                    continue;
                const bool inScope =
                    exclusiveMode == 0 || (exclusiveMode == 1 && c == p.column) || (exclusiveMode == 2 && r == p.row);
                if (inScope)
                    requestStop(pad(c, r), division);
            }
    }

    bool shouldQuantize(const Pad& p, int division) const { return division != noDivision && p.quantize != noDivision; }

    void scheduleQuantizedPlay(Pad& p, int division)
    {
        if (!p.loaded)
            return;
        if (shouldQuantize(p, division))
        {
            if (p.armed)
            {
                // A second request before the boundary takes the first back.
                p.pendingPlay = -1;
                cancelAction(p);
                return;
            }
            p.armed = true;
            p.quantizePending = true;
            p.waitedToStart = p.waitedToStart || p.pendingPlay == 1;
            p.voice.scheduled = true;
            p.voice.waiting = false;
            p.voice.division = division;
            p.voice.offsetUnits = p.pendingPlay == 0 ? stopOffsetUnits : 0.0;
            return;
        }
        if (p.pendingPlay != -1)
            playImmediately(p, p.pendingPlay == 1, false, 0);
    }

    void cancelAction(Pad& p)
    {
        p.armed = false;
        p.quantizePending = false;
        p.voice.scheduled = p.voice.waiting = false;
        p.voice.division = noDivision;
    }

    void cancelPendingPlay(Pad& p)
    {
        if (!p.armed)
            return;
        p.pendingPlay = -1;
        cancelAction(p);
    }

    void requestStop(Pad& p, int division)
    {
        cancelPendingPlay(p);
        if (!p.playing && p.pendingPlay != 1)
            return;
        if (division == noDivision)
        {
            p.pendingPlay = -1;
            playImmediately(p, false, false, 0);
            return;
        }
        p.pendingPlay = 0;
        scheduleQuantizedPlay(p, division);
    }

    /** Audio thread, at the boundary. */
    void performQuantizedAction(Pad& p, int frame)
    {
        p.armed = false;
        p.voice.scheduled = p.voice.waiting = false;
        p.voice.division = noDivision;
        const int pending = p.pendingPlay;
        p.pendingPlay = -1;
        if (pending != -1)
            playImmediately(p, pending == 1, true, frame);
    }

    /** Starts or stops the processor: from the message thread at the next block, from the audio
        thread at frame of the block being rendered. */
    void playImmediately(Pad& p, bool play, bool audioThread, int frame)
    {
        auto& v = p.voice;
        if (play && p.playing && p.playMode == gateMode)
        {
            v.retrigger = true;
            return;
        }
        if (play)
        {
            v.seekPending = true;
            v.looping = p.playMode != oneShotMode;
        }
        else
            v.rewind = true;
        if (audioThread)
        {
            deferred = play ? Voice::start : Voice::stop;
            deferredFrame = frame;
        }
        else
            v.request = play ? Voice::start : Voice::stop;
    }

    void reportSounding(Pad& p)
    {
        p.quantizePending = false;
        if (p.playing)
            return;
        p.playing = true;
        if (onPlayChanged)
            onPlayChanged(p.column, p.row, true);
    }
    void reportStopped(Pad& p)
    {
        p.quantizePending = false;
        if (!p.playing)
            return;
        p.playing = false;
        if (onPlayChanged)
            onPlayChanged(p.column, p.row, false);
    }

    // ---- The processor --------------------------------------------------------------------------------

    void startNow(Pad& p)
    {
        auto& v = p.voice;
        if (v.state == Voice::starting)
            return;
        if (v.rewind)
        {
            v.rewind = false;
            v.seekPending = false;
            v.position = 0;
        }
        v.state = Voice::starting;
        v.fadeCounter = 0;
        if (v.played)
            v.staleFrames = positionLate + 1;
        v.played = true;
        reportSounding(p);
    }
    void beginStopping(Pad& p)
    {
        p.voice.retrigger = false;
        p.voice.state = Voice::stopping;
        p.voice.fadeCounter = 0;
    }

    void renderSubBlock(int frames, std::vector<Expected>& out)
    {
        const double unitsPerFrame = 1000.0 / timing.sampleRate * tempo / 120.0;
        const double blockStart = clock;
        clock += frames * unitsPerFrame;
        const size_t first = out.size();
        out.resize(first + (size_t) frames);
        Expected* block = out.data() + first;

        for (auto& p : pads)
        {
            if (!p.loaded)
                continue;
            auto& v = p.voice;
            // Requests from the message thread.
            const auto request = std::exchange(v.request, Voice::none);
            if (request == Voice::start)
                startNow(p);
            else if (request == Voice::stop)
                beginStopping(p);
            if (v.retrigger && v.state != Voice::stopping)
            {
                if (v.state == Voice::stopped)
                {
                    v.retrigger = false;
                    startNow(p);
                }
                else
                {
                    v.rewind = true;
                    v.state = Voice::stopping;
                    v.fadeCounter = 0;
                }
            }

            // The quantised action: on its boundary, or at once within 10 ms after one.
            deferred = Voice::none;
            if (v.scheduled)
            {
                const double unitsPerMs = tempo / 120.0;
                if (v.waiting)
                {
                    const double ahead = v.boundaryUnits - blockStart;
                    if (ahead <= (frames + 1) * unitsPerFrame)
                        performQuantizedAction(p, std::clamp((int) std::llround(ahead / unitsPerFrame), 0, frames));
                }
                else
                {
                    const double grid = divisionUnits(v.division);
                    const double previous = std::floor((clock + v.offsetUnits) / grid) * grid - v.offsetUnits;
                    const double lateMs = (clock - previous) / unitsPerMs;
                    if (lateMs < 10.0)
                        performQuantizedAction(
                            p, std::clamp(frames - (int) std::llround(lateMs * timing.sampleRate / 1000.0), 0, frames));
                    else
                    {
                        v.waiting = true;
                        v.boundaryUnits = previous + grid;
                    }
                }
            }
            const auto action = deferred;
            const int at = action == Voice::none ? 0 : deferredFrame;
            const auto apply = [&] {
                if (action == Voice::start)
                    startNow(p);
                else if (action == Voice::stop)
                    beginStopping(p);
            };
            if (action == Voice::none || at <= 0)
            {
                apply();
                renderSpan(p, block, frames);
            }
            else if (at >= frames)
            {
                renderSpan(p, block, frames);
                apply();
            }
            else
            {
                renderSpan(p, block, at);
                apply();
                renderSpan(p, block + at, frames - at);
            }
        }
    }

    void renderSpan(Pad& p, Expected* frames, int count)
    {
        auto& v = p.voice;
        if (v.seekPending)
        {
            v.seekPending = false;
            v.position = 0;
        }
        if (v.state == Voice::stopped)
            return;
        const bool fading = v.state != Voice::playing;
        for (int i = 0; i < count; ++i)
        {
            int position = v.position + i;
            if (v.looping)
                position %= p.clip.length;
            double low = 1.0e9, high = -1.0e9;
            bool atEdge = false;
            for (int d = -positionLate; d <= positionEarly; ++d)
            {
                const int q = v.looping ? (position + d + p.clip.length) % p.clip.length : position + d;
                const double value = q >= 0 && q < p.clip.length ? p.clip.heard(q) : 0.0;
                low = std::min(low, value);
                high = std::max(high, value);
                atEdge = atEdge || p.clip.atEdge(q);
            }
            if (v.staleFrames > 0)
            {
                --v.staleFrames;
                high = std::max(high, (double) std::max(p.clip.heard(0), p.clip.heard(p.clip.length - 1)));
                atEdge = true;
            }
            if (fading || atEdge)
            {
                frames[i].fading += high;
                frames[i].inFade = true;
            }
            else
            {
                frames[i].steadyLow += low;
                frames[i].steadyHigh += high;
            }
        }
        v.position += count;
        if (v.looping)
            v.position %= p.clip.length;
        else
            v.position = std::min(v.position, p.clip.length);

        if (v.state == Voice::starting)
            v.state = Voice::playing;
        else if (v.state == Voice::stopping)
        {
            v.fadeCounter += count;
            if (v.fadeCounter >= maxBlock)
            {
                v.state = Voice::stopped;
                v.position = 0;
                v.rewind = true;
                reportStopped(p);
                return;
            }
        }
        // A one-shot that reached its end fades out from here.
        if (!v.looping && v.position >= p.clip.length && v.state == Voice::playing)
            beginStopping(p);
    }

    Timing timing;
    const int n, packColumns;
    std::vector<Pad> pads;
    int maxBlock = 512;
    double stopOffsetUnits = 0.0;
    double clock = 0.0; // units, not wrapped: every division divides the 64-beat cycle
    double tempo = 120.0;
    int exclusiveMode = 1;
    Voice::Request deferred = Voice::none;
    int deferredFrame = 0;
};
} // namespace tarvelion_engine::launch_model
