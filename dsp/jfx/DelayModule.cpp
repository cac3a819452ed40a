// "VariDelay": a stereo feedback delay of up to 12.8 s with a band-pass colour stage, a low-pass
// tone stage, a wet/dry mix and an output limiter. Deactivated, it keeps sounding: no new input
// enters the echo loop while the echoes already in it fade out.

#include "dsp/jfx/DspKernelSupport.h"
#include "dsp/jfx/DspModule.h"
#include "dsp/jfx/LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace jfx
{
namespace delaymodule
{
namespace
{
enum : int32_t
{
    pWetDry = 0,
    pHidden = 1,
    pTime = 2,
    pFeedback = 3,
    pLowPassFreq = 4,
    pQ = 5,
    pTimeEnvelop = 6,
    pBandWetDry = 7,
    pBandFreq = 8,
    pBandQ = 9,
    parameterCount = 10
};

const DspParameterDescriptor parameters[parameterCount] = {
    { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },
    { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },
    { 2, 0, "Delay Time (ms)", 1020.0f, 0.0f, 12800.0f, 0 },
    { 2, 0, "Feedback", 0.7f, 0.0f, 1.0f, 0 },
    { 3, 1, "LP Freq (hz)", 400.0f, 100.0f, 14000.0f, 0 },
    { 3, 0, "Q", 0.4f, 0.0f, 1.0f, 0 },
    { 3, 0, "Delay Time Envelop (ms)", 25.0f, 25.0f, 5000.0f, 0 },
    { 2, 0, "Band Pass Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },
    { 2, 1, "Band Pass Freq (hz)", 340.0f, 50.0f, 11250.0f, 0 },
    { 3, 0, "Band Pass Q", 0.4f, 0.0f, 1.0f, 0 },
};

constexpr float maxTimeMs = 12800.0f;
constexpr double pi = 3.14159265358979323846;
constexpr double halfLn2 = 0.34657359027997264;
constexpr double limiterDown = 0.5011872336272722; // 10^-0.3
constexpr double limiterUp = 0.005011872336272725; // 10^-2.3

/** A delay of up to 12.8 s with linear interpolation and feedback of its own last output. */
struct LongDelayLine
{
    // Zeroed by the system, untouched until written: an instance made and never prepared (the
    // effect's first one, at the factory's rate, or a preset's) costs no page of its 2.5 MB.
    void allocate(int32_t rate)
    {
        sampleRate = rate;
        size = static_cast<int32_t>(std::trunc(maxTimeMs * static_cast<double>(rate) / 1000.0)) + 1;
        buffer.reset(static_cast<float*>(std::calloc(static_cast<size_t>(size), sizeof(float))));
        zeroed = true;
        setTime(maxTimeMs);
    }

    void clear()
    {
        if (!zeroed)
            std::fill(buffer.get(), buffer.get() + size, 0.0f);
        zeroed = true;
        lastOutput = 0.0f;
    }

    // Off the audio thread: every page made present and writable, keeping what it holds (the line
    // may have processed before). The kernel does the whole pages in one call, two and a half times
    // cheaper than a fault on each; the pages at the ends, and every page where the kernel cannot
    // (before Linux 5.14), get a write of the value they hold.
    void touch()
    {
        if (touched)
            return;
        static const auto pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<uintptr_t>(buffer.get());
        const auto end = start + static_cast<uintptr_t>(size) * sizeof(float);
        const uintptr_t first = (start + pageBytes - 1) & ~(pageBytes - 1);
        const uintptr_t last = end & ~(pageBytes - 1);
        const bool populated =
            last > first && ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
        volatile float* memory = buffer.get();
        // One write on each page that [from, to) of the line touches.
        auto writeEach = [&](uintptr_t from, uintptr_t to) {
            for (uintptr_t page = from & ~(pageBytes - 1); page < to; page += pageBytes)
            {
                const auto i = (std::max(page, start) - start) / sizeof(float);
                memory[i] = memory[i];
            }
        };
        if (populated)
        {
            writeEach(start, first);
            writeEach(last, end);
        }
        else
        {
            writeEach(start, end);
        }
        touched = true;
    }

    void setTime(float ms)
    {
        time = ms;
        delay = std::clamp(static_cast<float>(ms * sampleRate * 0.001), 0.0f, static_cast<float>(size - 1));
        updateFeedback();
    }

    void setFeedback(float f)
    {
        feedbackSetting = std::clamp(f, 0.0f, 0.999f);
        updateFeedback();
    }

    // No feedback without delay, less below 1 ms. The setting itself is kept, so the feedback
    // returns when the time moves away from 0 again.
    void updateFeedback()
    {
        if (delay == 0.0f)
            feedback = 0.0f;
        else
            feedback = time < 1.0f ? std::max(0.0f, feedbackSetting - (1.0f - time)) : feedbackSetting;
    }

    // The input is written first, so a delay of 0 returns the sample just written.
    float step(float x)
    {
        buffer[static_cast<size_t>(writePosition)] = x + feedback * lastOutput;
        const auto whole = static_cast<int32_t>(delay);
        const float fraction = delay - static_cast<float>(whole);
        int32_t i0 = writePosition - whole;
        if (i0 < 0)
            i0 += size;
        int32_t i1 = i0 - 1;
        if (i1 < 0)
            i1 += size;
        const float a = buffer[static_cast<size_t>(i0)];
        const float y = fraction == 0.0f ? a : a + (buffer[static_cast<size_t>(i1)] - a) * fraction;
        lastOutput = y;
        if (++writePosition >= size)
            writePosition = 0;
        return y;
    }

    float time = maxTimeMs; // ms
    float feedback = 0.0f;
    float feedbackSetting = 0.0f;
    int32_t sampleRate = 0;
    float delay = 0.0f; // samples
    float lastOutput = 0.0f;
    int32_t writePosition = 0;
    int32_t size = 0;
    bool zeroed = true;   // nothing written since the allocation or the last clear
    bool touched = false; // every page written once
    struct Free
    {
        void operator()(float* memory) const noexcept { std::free(memory); }
    };
    std::unique_ptr<float[], Free> buffer;
};

/** Constant 0 dB peak band-pass, direct form I. */
struct BandPass
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void design(double frequency, double bandwidthOctaves, double sampleRate)
    {
        const double w0 = 2.0 * pi * frequency / sampleRate;
        const double sw = std::sin(w0);
        const double alpha = sw * std::sinh(halfLn2 * bandwidthOctaves * w0 / sw);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b1 = 0.0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w0) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clear() { x1 = x2 = y1 = y2 = 0.0; }
};

struct State
{
    explicit State(const DspKernel& instance)
        : timeRamp(maxTimeMs), wetRamp(0.5f), fadeRamp(1.0f), bandMixRamp(0.5f), sampleRate(instance.sampleRate)
    {
        for (auto& pair : lines)
            for (LongDelayLine& line : pair)
                line.allocate(instance.sampleRate);
        for (LinearRamp* ramp : { &timeRamp, &wetRamp, &fadeRamp, &bandMixRamp })
        {
            ramp->setSampleRate(static_cast<float>(instance.sampleRate));
            ramp->setRampTime(50.0);
        }
        timeRamp.setRampTime(instance.values[pTimeEnvelop]);
        const DspKernel* lowPassTable = lowPassModule().getKernelTable();
        lowPass = lowPassTable->instantiate(instance.sampleRate, instance.channels, instance.tempo);
        designBandPass(instance.values);
    }

    ~State() { lowPass->release(lowPass); }

    void designBandPass(const float* values)
    {
        for (BandPass& b : bandPass)
            b.design(values[pBandFreq], values[pBandQ], sampleRate);
    }

    void forEachLine(auto&& f)
    {
        for (auto& pair : lines)
            for (LongDelayLine& line : pair)
                f(line);
    }

    LongDelayLine lines[2][2]; // [pair][left, right]
    int currentPair = 0;
    LinearRamp timeRamp;
    LinearRamp wetRamp;
    LinearRamp fadeRamp;
    LinearRamp bandMixRamp;
    float lastTime = maxTimeMs;
    bool timeChanged = false;
    DspKernel* lowPass = nullptr;
    BandPass bandPass[2];
    float envelope = 1.0f;
    double sampleRate;
};

State& stateOf(DspKernel* instance) { return kernel::stateOf<State>(instance); }

void about() { std::printf("%s: %s\n", "VariDelay", "VariDelay v1.0"); }

DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo);

void activate(DspKernel* instance, int32_t on, const float* values, int32_t count)
{
    State& s = stateOf(instance);
    const float* source = values != nullptr ? values : instance->values;
    // The tone stage: the delay's "Q" is its wet/dry mix and "LP Freq" its cutoff.
    const float lowPassValues[6] = { source[pQ], 0.0f, source[pLowPassFreq], 0.3f, 0.2f, 0.0f };
    s.lowPass->activate(s.lowPass, on, lowPassValues, 6);

    if (on == 0)
    {
        instance->active = 0;
        return;
    }
    if (instance->active == 0)
    {
        kernel::copyValues(instance, values, count);
        const float* v = instance->values;
        s.wetRamp.reset(0.0f);
        s.fadeRamp.reset(1.0f);
        s.timeRamp.setRampTime(v[pTimeEnvelop]);
        s.timeRamp.reset(v[pTime]);
        s.bandMixRamp.setRampTime(v[pTimeEnvelop]);
        s.bandMixRamp.reset(v[pBandWetDry]);
        s.forEachLine([&](LongDelayLine& line) {
            line.setTime(v[pTime]);
            line.setFeedback(v[pFeedback]);
        });
        s.lastTime = v[pTime];
        instance->active = 1;
        s.currentPair = 1 - s.currentPair;
    }
    s.forEachLine([](LongDelayLine& line) { line.clear(); });
    for (BandPass& b : s.bandPass)
        b.clear();
}

void process(DspKernel* instance, float* samples, int32_t frames)
{
    State& s = stateOf(instance);
    const float* v = instance->values;
    const bool active = instance->active != 0;
    const bool stereo = instance->channels >= 2;
    const int stride = std::max<int>(instance->channels, 1);

    s.wetRamp.setTarget(!active && v[pWetDry] >= 0.5f ? 0.5f : v[pWetDry]);
    s.bandMixRamp.setTarget(v[pBandWetDry]);
    s.timeRamp.setRampTime(v[pTimeEnvelop]);
    s.timeRamp.setTarget(v[pTime]);
    if (s.timeChanged)
    {
        // A new time takes effect at once while the echoes fade out and back in.
        s.timeRamp.reset(v[pTime]);
        s.fadeRamp.reset(0.0f);
        s.fadeRamp.setTarget(1.0f);
        s.timeChanged = false;
    }

    s.forEachLine([](LongDelayLine& line) { line.zeroed = false; });
    auto& current = s.lines[s.currentPair];
    auto& other = s.lines[1 - s.currentPair];
    const int channels = stereo ? 2 : 1;
    for (int32_t f = 0; f < frames; ++f)
    {
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(stride);
        const float time = s.timeRamp.advance();
        if (stereo)
            s.forEachLine([&](LongDelayLine& line) { line.setTime(time); });
        else
        {
            current[0].setTime(time);
            other[0].setTime(time);
            other[0].setFeedback(v[pFeedback]);
            current[0].setFeedback(0.0f);
        }
        const double fade = std::max(0.0, 2.0 * static_cast<double>(s.fadeRamp.advance()) - 1.0);
        const double bandMix = s.bandMixRamp.advance();
        double W = 2.0 * static_cast<double>(s.wetRamp.advance());
        if (stereo)
            while (std::trunc(W) > 2.0)
                W /= 100.0;

        float toned[2];
        for (int c = 0; c < channels; ++c)
        {
            const float x = frame[c];
            current[c].step(x); // keeps the recent input
            const double e = other[c].step(active ? x : 1e-18f);
            const double m = fade * e + (1.0 - fade) * x;
            const double b = s.bandPass[c].step(m);
            toned[c] = static_cast<float>((1.0 - bandMix) * m + bandMix * b);
        }
        if (!stereo)
            toned[1] = 0.0f;
        // The tone stage, one frame at a time.
        s.lowPass->process(s.lowPass, toned, 1);

        const double dryGain = W > 1.0 ? 2.0 - W : 1.0;
        const double wetGain = std::min(W, 1.0);
        double out[2];
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<double>(frame[c]) * dryGain + static_cast<double>(toned[c]) * wetGain;

        const double sum = stereo ? out[0] + out[1] : 2.0 * out[0];
        const double level = static_cast<double>(s.envelope) * 0.5 * std::abs(sum);
        if (level > 1.0)
            s.envelope -= static_cast<float>((level - 1.0) * limiterDown);
        else
            s.envelope += static_cast<float>((1.0 - static_cast<double>(s.envelope)) * limiterUp);
        for (int c = 0; c < channels; ++c)
            frame[c] = static_cast<float>(out[c] * static_cast<double>(s.envelope));
    }
}

void release(DspKernel* instance) { kernel::release<State>(instance); }

void prepareMemory(DspKernel* instance)
{
    stateOf(instance).forEachLine([](LongDelayLine& line) { line.touch(); });
}

void parameterChanged(DspKernel* instance, int32_t index, const DspParameterDescriptor* records, float* pointer,
                      float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    State& s = stateOf(instance);
    instance->values[index] = value;
    switch (index)
    {
        case pTime:
            value = std::min(value, maxTimeMs);
            instance->values[index] = value;
            if (value != s.lastTime)
                s.timeChanged = true;
            s.lastTime = value;
            break;
        case pFeedback: s.forEachLine([&](LongDelayLine& line) { line.setFeedback(value); }); break;
        case pLowPassFreq: s.lowPass->parameterChanged(s.lowPass, 2, records, pointer, value); break;
        case pQ: s.lowPass->parameterChanged(s.lowPass, 0, records, pointer, value); break;
        case pBandFreq:
        case pBandQ: s.designBandPass(instance->values); break;
        default: break; // the mixes and "TimeEnvelop" are picked up by the ramps
    }
}

void formatValue(DspKernel*, int32_t index, char* text, int32_t textSize, float value)
{
    const char* format = (index == pTime || index == pTimeEnvelop)       ? "%fms"
                         : (index == pLowPassFreq || index == pBandFreq) ? "%fHz"
                                                                         : "%f";
    kernel::print(text, textSize, format, static_cast<double>(value));
}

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
    &prepareMemory,
};

DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo)
{
    return kernel::instantiate<State>(table, sampleRate, channels, tempo);
}

const DspKernel* getKernelTable() { return &table; }

const DspModuleDescriptor descriptor = { 1, "VariDelay", "BrenNock", &getKernelTable };
} // namespace
} // namespace delaymodule

const DspModuleDescriptor& delayModule() { return delaymodule::descriptor; }
} // namespace jfx
