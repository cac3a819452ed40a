// "Flanger": adds to the dry signal a short delayed copy whose delay an LFO sweeps around a base
// time, with feedback.

#include "dsp/jfx/DspKernelSupport.h"
#include "dsp/jfx/DspModule.h"
#include "dsp/jfx/Lfo.h"
#include "dsp/jfx/LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace jfx
{
namespace flangermodule
{
namespace
{
// Indices into both the descriptor table below and an instance's values, so the two orders must
// stay the same.
enum : int32_t
{
    pLevel = 0,
    pHidden = 1,
    pTime = 2,
    pSweep = 3,
    pFeedback = 4,
    pLfo = 5,
    pDepth = 6,
    pSpeed = 7,
    parameterCount = 8
};

const DspParameterDescriptor parameters[parameterCount] = {
    { 2, 0, "Level", 0.0f, 0.0f, 1.0f, 0 },           { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },
    { 3, 0, "Delay (ms)", 5.0f, 1.0f, 15.0f, 0 },     { 2, 0, "Sweep delay", 5.0f, 1.0f, 15.0f, 0 },
    { 2, 0, "Feedback (%)", 70.0f, 0.0f, 100.0f, 0 }, { 7, 0, "LFO", 1.0f, 1.0f, 5.0f, 0 },
    { 7, 0, "Depth (%)", 1.0f, 0.0f, 1.0f, 0 },       { 2, 0, "Speed", 5000.0f, 50.0f, 10000.0f, 0 },
};

constexpr float lineTimeMs = 1001.0f;

/** A delay line read with 4-point cubic Hermite interpolation. */
struct FractionalDelayLine
{
    // At least four samples, because one read takes four neighbouring points. Allocates, so it
    // belongs off the audio thread.
    void resize(int32_t samples)
    {
        size = std::max(samples, 4);
        buffer = std::make_unique<float[]>(static_cast<size_t>(size));
        writePosition = 0;
    }

    void clear()
    {
        std::fill(buffer.get(), buffer.get() + size, 0.0f);
        writePosition = 0;
    }

    // Reads d samples behind the write position, then stores a plus b times that reading and moves
    // on. This makes b the feedback gain, and the return value is the delayed signal alone,
    // without a.
    float step(float a, float b, double d)
    {
        // The buffer is sized for 1001 ms and never grows on the audio thread: a longer delay is
        // held at the longest the buffer can give.
        d = std::min(d, static_cast<double>(size - 3));
        // With size 44144, write position 100 and delay 220.5, r is -120.5 and wraps to 44023.5,
        // so x0 is sample 44023 and f is 0.5.
        double r = writePosition - d;
        if (r < 0.0)
            r += size;
        auto i = static_cast<int32_t>(r);
        if (i >= size)
            i -= size;
        const float f = static_cast<float>(r - i);
        const float xm1 = buffer[static_cast<size_t>(i == 0 ? size - 1 : i - 1)];
        const float x0 = buffer[static_cast<size_t>(i)];
        const float x1 = buffer[static_cast<size_t>(i + 1 >= size ? i + 1 - size : i + 1)];
        const float x2 = buffer[static_cast<size_t>(i + 2 >= size ? i + 2 - size : i + 2)];
        // Coefficients of a cubic that gives x0 at f = 0 and x1 at f = 1, with the outer points
        // shaping the slopes, so a moving delay glides between samples without steps.
        const float c1 = 0.5f * (x1 - xm1);
        const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
        const float y = ((c3 * f + c2) * f + c1) * f + x0;
        buffer[static_cast<size_t>(writePosition)] = b * y + a;
        if (++writePosition >= size)
            writePosition = 0;
        return y;
    }

    std::unique_ptr<float[]> buffer;
    int32_t size = 0;
    int32_t writePosition = 0;
};

struct DelayPair
{
    void setSampleRate(double rate)
    {
        if (rate == sampleRate)
            return;
        sampleRate = rate;
        for (FractionalDelayLine& line : lines)
        {
            line.resize(static_cast<int32_t>(std::trunc(rate * maxTime / 1000.0)));
            line.clear();
        }
    }

    void setTime(double ms)
    {
        time = ms;
        // Kept fractional for the interpolation: 5 ms at 44100 Hz is 220.5 samples.
        delay = sampleRate * ms / 1000.0;
    }

    // A gain of 1 or more becomes 0.999 so the loop dies away instead of sustaining or growing.
    void setFeedback(float v) { feedback = v >= 1.0f ? 0.999f : std::max(v, 0.0f); }

    // channel must be 0 or 1. Feedback scales the returned wet signal as well as the recirculated
    // one, so zero feedback silences the effect.
    float step(int channel, float sample)
    {
        if (delay <= 0.0)
            return sample;
        return feedback * lines[channel].step(sample, feedback, delay);
    }

    FractionalDelayLine lines[2];
    double sampleRate = 0.0;
    double maxTime = lineTimeMs;
    double time = lineTimeMs; // ms
    double delay = 0.0;       // samples
    float feedback = 0.0f;
};

struct State
{
    // Runs after the instance's values and rate are set. The delay lines are allocated here, so
    // process need not allocate them.
    explicit State(const DspKernel& instance)
        : delayRamp(0.0f), levelRamp(0.0f), feedbackRamp(0.0f), speedRamp(5000.0f), sampleRate(instance.sampleRate)
    {
        pair.setSampleRate(instance.sampleRate);
        pair.setTime(lineTimeMs);
        pair.setFeedback(0.0f);
        for (LinearRamp* ramp : { &delayRamp, &levelRamp, &feedbackRamp, &speedRamp })
        {
            ramp->setSampleRate(static_cast<float>(instance.sampleRate));
            ramp->setRampTime(10.0);
        }
    }

    void resetOscillators(double now)
    {
        sine.reset(now);
        triangle.reset(now);
        sawtooth.reset(now);
        square.reset(now);
        random.reset(now);
    }

    DelayPair pair;
    LinearRamp delayRamp;
    LinearRamp levelRamp;
    LinearRamp feedbackRamp;
    LinearRamp speedRamp;
    Lfo<double, SineLfoGenerator<double>> sine;
    Lfo<double, TriangleLfoGenerator<double>> triangle;
    Lfo<double, SawtoothLfoGenerator<double>> sawtooth;
    Lfo<double, SquareLfoGenerator<double>> square;
    Lfo<double, RandomLfoGenerator<double>> random;
    // Runs on across blocks and activations; activate re-anchors the oscillators to it instead of
    // clearing it.
    double lfoTime = 0.0; // ms
    float syncBeats = 0.0f;
    double sampleRate;
};

State& stateOf(DspKernel* instance) { return kernel::stateOf<State>(instance); }

// Keeps the swept delay at one sample period or more.
void sweepGuard(DspKernel* instance)
{
    // One sample period in ms, 0.0227 at 44100 Hz. With time 2 and sweep 5 the low end would be 2
    // - 2.5 = -0.5 ms, so sweep is cut to 2 * (2 - 0.0227) = 3.955.
    const float p = 1000.0f / static_cast<float>(instance->sampleRate);
    float* v = instance->values;
    if (v[pTime] - v[pSweep] / 2.0f < p)
        v[pSweep] = 2.0f * (v[pTime] - p);
}

void about() { std::printf("%s: %s\n", "Flanger", "Flanger v1.0"); }

// Declared ahead because the table holds its address while its body needs the table.
DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo);

// Switching on an active instance does nothing, and the values passed are ignored. Otherwise they
// are copied before anything is derived from them, and the guard then corrects the stored sweep.
// Switching off leaves the delay lines' contents in place.
void activate(DspKernel* instance, int32_t on, const float* values, int32_t count)
{
    State& s = stateOf(instance);
    if (on == 0)
    {
        instance->active = 0;
        s.feedbackRamp.reset(0.0f);
        return;
    }
    if (instance->active != 0)
        return;
    kernel::copyValues(instance, values, count);
    const float* v = instance->values;
    s.delayRamp.reset(v[pTime]);
    s.pair.setTime(v[pTime]);
    s.pair.setFeedback(v[pFeedback] / 100.0f);
    s.resetOscillators(s.lfoTime);
    sweepGuard(instance);
    instance->active = 1;
}

double oscillatorValue(State& s, int which)
{
    // Only the chosen waveform is evaluated. A choice outside 1..5 yields 0, which process turns
    // into a constant offset at the low end of the sweep.
    switch (which)
    {
        case 1: return s.sine.getValue(s.lfoTime);
        case 2: return s.triangle.getValue(s.lfoTime);
        case 3: return s.sawtooth.getValue(s.lfoTime);
        case 4: return s.square.getValue(s.lfoTime);
        case 5: return s.random.getValue(s.lfoTime);
        default: return 0.0;
    }
}

void process(DspKernel* instance, float* samples, int32_t frames)
{
    State& s = stateOf(instance);
    const float* v = instance->values;
    const bool active = instance->active != 0;
    // An inactive instance is still processed: its wet level and feedback head for zero while the
    // dry signal passes.
    s.levelRamp.setTarget(active ? v[pLevel] : 0.0f);
    s.feedbackRamp.setTarget(active ? v[pFeedback] / 100.0f : 0.0f);
    s.delayRamp.setRampTime(frames);
    s.delayRamp.setTarget(v[pTime]);

    const int channels = std::min<int>(instance->channels, 2);
    const int stride = std::max<int>(instance->channels, 1);
    const double period = 1000.0 / s.sampleRate;
    for (int32_t f = 0; f < frames; ++f)
    {
        // Turns 0..1 into -1..1 scaled by depth. With value 0.75, depth 1, sweep 5 and base 5, the
        // delay set below is 0.5 * 5 * 0.5 + 5 = 6.25 ms.
        const double sweep = (2.0 * oscillatorValue(s, static_cast<int>(v[pLfo])) - 1.0) * v[pDepth];
        const double speed = s.speedRamp.advance();
        const double rate = 1.0 / (speed / 1000.0);
        // All five follow the rate, not just the chosen one, so their phases keep moving and a
        // change of the LFO parameter joins a running cycle. Each call also moves the phase anchor
        // to now, so a changing rate bends the cycle without a jump.
        s.sine.setRate(rate, s.lfoTime);
        s.triangle.setRate(rate, s.lfoTime);
        s.sawtooth.setRate(rate, s.lfoTime);
        s.square.setRate(rate, s.lfoTime);
        s.random.setRate(rate, s.lfoTime);
        s.pair.setTime(sweep * v[pSweep] * 0.5 + s.delayRamp.advance());
        s.pair.setFeedback(s.feedbackRamp.advance());
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(stride);
        for (int c = 0; c < channels; ++c)
        {
            const float wet = s.pair.step(c, frame[c]);
            frame[c] = frame[c] + s.levelRamp.advance() * wet;
        }
        s.lfoTime += period;
    }
}

void release(DspKernel* instance) { kernel::release<State>(instance); }

void parameterChanged(DspKernel* instance, int32_t index, const DspParameterDescriptor*, float*, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    State& s = stateOf(instance);
    float* v = instance->values;
    v[index] = value;
    const float p = 1000.0f / static_cast<float>(instance->sampleRate);
    switch (index)
    {
        case pTime:
            s.pair.setTime(value);
            s.syncBeats = 0.0f;
            sweepGuard(instance);
            break;
        case pSweep:
            // The parameter being changed wins: pTime shrinks the sweep, while this case raises
            // the time. Sweep 15 with time 5 needs 7.5 + 0.0227 = 7.5227 ms.
            if (v[pTime] - value / 2.0f < p)
                v[pTime] = value / 2.0f + p;
            s.pair.setTime(v[pTime]);
            break;
        case pSpeed: s.speedRamp.setTarget(value); break;
        // The other parameters need no action, since process reads them from values.
        default: break;
    }
}

void formatValue(DspKernel*, int32_t index, char* text, int32_t textSize, float value)
{
    kernel::print(text, textSize, index == pTime ? "%fms" : "%f", static_cast<double>(value));
}

// Template for instantiate, which fills in values and state per instance. prepareMemory can be
// null because the State constructor already writes the delay lines.
const DspKernel table = {
    { nullptr, nullptr },
    2,
    39,
    1,
    0,
    0.0f,
    0,
    0,
    parameterCount,
    parameters,
    nullptr,
    nullptr,
    &about,
    &instantiate,
    &activate,
    &process,
    nullptr,
    &release,
    &parameterChanged,
    &formatValue,
    nullptr,
};

DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo)
{
    return kernel::instantiate<State>(table, sampleRate, channels, tempo);
}

const DspKernel* getKernelTable() { return &table; }

const DspModuleDescriptor descriptor = { 1, "Flanger", "BrenNock", &getKernelTable };
} // namespace
} // namespace flangermodule

const DspModuleDescriptor& flangerModule() { return flangermodule::descriptor; }
} // namespace jfx
