/*
 * Repeats a stretch of the capture buffer, crossfading from the end of one pass into the start of
 * the next. process first hands out what ring already holds, then calls render until the block is
 * full, and while rolling keeps at least one fade's length rendered ahead. A retrigger with a
 * negative argument uses that reserve as the outgoing side of its fade. Without a capture buffer
 * from prepare, process does nothing.
 */
#include "dsp/units/RollEngine.h"

#include "dsp/qdp/VectorOps.h"
#include "dsp/units/BufferProcessor.h"

#include <algorithm>
#include <cmath>

namespace audio
{
RollEngine::RollEngine()
{
    for (int i = 0; i < fadeLength; ++i)
    {
        // The two gains add up to 1 at every step. The curve rises quickly: halfway through,
        // fadeIn is about 0.76 and fadeOut 0.24.
        fadeIn[i] = std::pow(static_cast<float>(i) / static_cast<float>(fadeLength), 0.4f);
        fadeOut[i] = 1.0f - fadeIn[i];
    }
}

void RollEngine::prepare(CaptureBuffer& captureBuffer)
{
    capture = &captureBuffer;
    const int32_t channels = capture->getNumChannels();
    tailView.allocate(channels);
    loopView.allocate(channels);
    capture->viewFrom(tailView, 0);
    capture->viewFrom(loopView, 0);
    state = playing;
    ring.setSize(channels, ringLength);
    tailBuffers.setSize(channels, fadeLength);
    for (int c = 0; c < channels; ++c)
        qdp::zero<float>(tailBuffers.getChannel(c), fadeLength);
    prerenderView.allocate(channels);
    prerenderView.set(tailBuffers.getChannels(), channels, fadeLength);
    rolling = false;
}

void RollEngine::release()
{
    ring.release();
    tailBuffers.release();
    tailView.free();
    loopView.free();
    prerenderView.free();
    capture = nullptr;
    position = fadeStart = state = 0;
}

void RollEngine::reset()
{
    ring.rewind();
    rolling = false;
}

int32_t RollEngine::samplesBeforeFade() const
{
    if (!rolling || (state != playing && state != fadingIn))
        return 0;
    return std::max(0, loopLength - position - fadeLength);
}

void RollEngine::retrigger(int32_t a)
{
    if (capture == nullptr)
        return;
    if (a > 0)
    {
        state = fadingIn;
        fadeStart = a;
        fadePosition = 0;
        // At an exact loop end this gives 0; if the loop shrank to 500 while position was 700, it
        // gives 200.
        position = loopLength > 0 ? position % loopLength : 0;
    }
    else
    {
        state = a == 0 ? playing : (rolling ? restarting : playing);
        fadePosition = fadeStart = 0;
        position = 0;
    }
    const bool wasRolling = rolling;
    // With rolling off, process renders nothing ahead, so tailBuffers, which hold the outgoing
    // tail during this fade, are not overwritten through prerenderView.
    if (state == restarting)
        rolling = false;

    capture->viewFrom(loopView, 0);
    if (a < 0 && wasRolling)
    {
        // Too little is rendered ahead for a whole fade, so the loop starts without one.
        if (ring.getAvailable(0) < fadeLength)
        {
            state = playing;
        }
        else
        {
            tailView.set(tailBuffers.getChannels(), tailBuffers.getNumChannels(), fadeLength);
            ring.readNext(tailBuffers.getChannels(), fadeLength, true);
        }
        ring.rewind();
    }
    else
    {
        // The material that followed the recorded segment.
        capture->viewFrom(tailView, a > 0 ? a : 0);
    }
    capture->setReadPosition(position);
}

// Fills output as far as the current state allows and returns the number of samples still missing,
// so process calls it in a loop. A call that only retriggers returns n unchanged.
int32_t RollEngine::render(ProcessBuffer<float>& output, int32_t n)
{
    if (capture == nullptr || n <= 0)
        return 0;
    const int channels = std::min(output.getNumChannels(), capture->getNumChannels());

    if (state == fadingIn || state == restarting)
    {
        if (loopLength - position <= 0)
        {
            retrigger(position);
            return n;
        }
        int32_t m = std::min({ n, fadeLength - fadePosition, loopLength - position });
        capture->read(loopView, m);
        m = std::min({ m, loopView.getNumSamples(), tailView.getNumSamples() });
        for (int c = 0; c < channels; ++c)
        {
            float* out = output.getChannel(c);
            const float* loop = loopView.getChannel(c);
            const float* tail = tailView.getChannel(c);
            for (int32_t k = 0; k < m; ++k)
                out[k] = fadeIn[fadePosition + k] * loop[k] + fadeOut[fadePosition + k] * tail[k];
        }
        output.advance(m);
        tailView.advance(m);
        // The fade counts as part of the loop, so every cycle lasts exactly the loop length.
        position += m;
        fadePosition += m;
        // An m of 0 means a view ran out; ending the fade then lets the caller's loop move on
        // instead of repeating this step.
        if (fadePosition >= fadeLength || m <= 0)
        {
            // A fade at a loop end starts the rendering ahead; after a restart that waits for the
            // next loop end.
            rolling = state == fadingIn;
            state = playing;
        }
        n -= m;
        if (position >= loopLength)
            retrigger(position);
        return n;
    }

    if (state == playing)
    {
        const int32_t m = std::min(n, loopLength - position);
        if (m < 0)
        {
            retrigger(position); // the loop became shorter than the position: fade back in
            return n;
        }
        capture->read(loopView, m);
        const int32_t copied = std::min(m, loopView.getNumSamples());
        CopyFromBufferProcessor<ProcessBuffer<float>, float>(loopView, copied).process(output);
        output.advance(copied);
        n -= copied;
        position += copied;
        if (position >= loopLength)
            retrigger(position);
    }
    return n;
}

void RollEngine::process(ProcessBuffer<float>& output, int32_t n)
{
    if (capture == nullptr)
        return;
    const int32_t ahead = ring.getAvailable(0);
    if (n > 0 && ahead > 0)
    {
        const int32_t c = std::min(n, ahead);
        ring.readNext(output.getChannels(), c, true);
        output.advance(c);
        n -= c;
    }
    // Rounds down to whole multiples: 2.5 granularities play as 2, and below one nothing is
    // rendered.
    loopLength = (rollLength / granularity) * granularity;
    if (loopLength < granularity)
        return;
    while (n > 0)
        n = render(output, n);
    while (rolling && ring.getAvailable(0) < fadeLength)
    {
        const int32_t left = render(prerenderView, fadeLength);
        // render has advanced the view, so it is set back to the start of tailBuffers; left is the
        // part render did not fill and is not written.
        prerenderView.set(tailBuffers.getChannels(), tailBuffers.getNumChannels(), fadeLength);
        ring.write(tailBuffers.getChannels(), fadeLength - left);
    }
}
} // namespace audio
