#pragma once

namespace tarvelion_engine
{
/** A step sequencer that a pad plays (the drumming grid's): told the rate when the pad is prepared,
    and advanced once per block of that pad on the audio thread. Implementations must not allocate,
    lock or wait in advance. */
class Sequencer
{
public:
    virtual ~Sequencer() = default;

    /** Message thread, or while the audio thread is held out. */
    virtual void setSampleRate(double sampleRate) = 0;
    /** Audio thread: progress is the pad's play position (0..1), beatPosition the session clock's
        elapsed beats at the block. */
    virtual void advance(float progress, double beatPosition) = 0;
};
} // namespace tarvelion_engine
