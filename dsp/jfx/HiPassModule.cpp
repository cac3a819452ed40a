// "Hipass -120dB": a cascade of 1 to 10 second-order high-pass sections, identical or spread in
// frequency, at 12 dB per octave each.

#include "dsp/jfx/DspKernelSupport.h"
#include "dsp/jfx/DspModule.h"
#include "dsp/jfx/LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jfx
{
namespace hipassmodule
{
namespace
{
enum : int32_t
{
    pWetDry = 0,
    pHidden = 1,
    pFreq = 2,
    pRez = 3,
    pStages = 4,
    pSpread = 5,
    parameterCount = 6
};

const DspParameterDescriptor parameters[parameterCount] = {
    { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 0.0f, 0 }, { 0, 0, "", 0.0f, 0.0f, 1.0f, 0 },
    { 1, 1, "Freq", 65.0f, 35.0f, 8000.0f, 0 },   { 3, 0, "Rez", 0.5f, 0.1f, 1.0f, 0 },
    { 1, 0, "Stages", 4.0f, 1.0f, 10.0f, 0 },     { 2, 0, "Spread", 0.0f, 0.0f, 50.0f, 0 },
};

constexpr int maxStages = 10;
constexpr double pi = 3.14159265358979323846;

// One second-order section, with coefficients shared by both channels and history kept per
// channel. The starting coefficients pass the signal unchanged until designSection sets them.
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    // Direct form I, double precision.
    double step(int c, double x)
    {
        const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
        // Order matters: the older slot takes the newer value before that one is overwritten.
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        return y;
    }

    void clear()
    {
        for (int c = 0; c < 2; ++c)
            x1[c] = x2[c] = y1[c] = y2[c] = 0.0;
    }
};

// "Stages" as a section count; values outside 1..10 would index past the sections.
int32_t stageCount(float v) { return std::clamp(static_cast<int32_t>(v), 1, maxStages); }

struct State
{
    // No section is designed here; activate does it once the final values are in.
    explicit State(const DspKernel& instance) : sampleRate(instance.sampleRate)
    {
        wetRamp.setSampleRate(static_cast<float>(instance.sampleRate));
        wetRamp.setRampTime(35.0);
        stages = stageCount(instance.values[pStages]);
        frequency = instance.values[pFreq];
    }

    double sampleRate;
    int32_t stages = 4;
    double frequency = 65.0; // Hz the sections are designed around
    Section sections[maxStages];
    LinearRamp wetRamp;
    LinearRamp cutoffRamp;
};

State& stateOf(DspKernel* instance) { return kernel::stateOf<State>(instance); }

// Dividing the coefficients by a0 lets step omit it. b0 + b1 + b2 is zero, so a constant input is
// blocked, while the gain at half the sample rate is 1.
void designSection(Section& s, double f, double q, double sampleRate)
{
    const double w0 = 2.0 * pi * f / sampleRate;
    const double cw = std::cos(w0);
    const double alpha = q == 0.0 ? 0.0 : std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    s.b0 = (1.0 + cw) / 2.0 / a0;
    s.b1 = -(1.0 + cw) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * cw / a0;
    s.a2 = (1.0 - alpha) / a0;
}

// Redesigns the sections in use from the stored resonance, spread and current frequency; the rest
// keep their last coefficients. Must run after a change of stages or frequency.
void design(DspKernel* instance)
{
    State& s = stateOf(instance);
    const int n = s.stages;
    const double f = s.frequency;
    // Each section of a longer cascade resonates less: with Rez 0.5, 4 stages give 1.5 and 10 give
    // 0.6. stageCount keeps n at 1 or more, so the division is defined.
    const double q = 12.0 / n * static_cast<double>(instance->values[pRez]);
    const double spread = instance->values[pSpread];
    if (spread == 0.0)
    {
        for (int i = 0; i < n; ++i)
            designSection(s.sections[i], f, q, s.sampleRate);
        return;
    }
    // Offsets +l0, -(l0 + 1), +(l0 + 2), ... times spread % of f / n, l0 = 1 for an even count.
    const double unit = spread * 0.01 * f / n;
    // For f 1000, spread 50 and n 4, unit is 125 and the sections fall at 1125, 750, 1375 and 500
    // Hz. An odd count starts at offset 0, so its first section sits on f.
    const int l0 = n % 2 == 0 ? 1 : 0;
    for (int i = 0; i < n; ++i)
    {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        const double fi = std::clamp(f + sign * (l0 + i) * unit, 35.0, 8000.0);
        designSection(s.sections[i], fi, q, s.sampleRate);
    }
}

void about() { std::printf("%s: %s\n", "Hipass120", "BrenNock Hipass120 Filter v1.0"); }

DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo);

// Switching off clears the history of all sections so the next start carries no old sound.
// Switching on copies the values first, since stage count, ramps and design are taken from them;
// it does nothing when already active.
void activate(DspKernel* instance, int32_t on, const float* values, int32_t count)
{
    State& s = stateOf(instance);
    if (on == 0)
    {
        for (Section& section : s.sections)
            section.clear();
        instance->active = 0;
        return;
    }
    if (instance->active != 0)
        return;
    kernel::copyValues(instance, values, count);
    s.stages = stageCount(instance->values[pStages]);
    s.wetRamp.reset(instance->values[pWetDry]);
    s.cutoffRamp.reset(instance->values[pFreq]);
    // Set to the same value as the ramp, so processing redesigns only once the cutoff moves.
    s.frequency = instance->values[pFreq];
    design(instance);
    instance->active = 1;
}

void processFrames(DspKernel* instance, float* samples, int32_t frames)
{
    State& s = stateOf(instance);
    const float* v = instance->values;
    s.wetRamp.setTarget(v[pWetDry]);
    s.cutoffRamp.setStepCount(frames);
    s.cutoffRamp.setTarget(v[pFreq]);
    const int channels = std::min<int>(instance->channels, 2);
    // The stride covers the full frame although at most two channels are filtered, so further
    // channels stay as they came.
    const int stride = std::max<int>(instance->channels, 1);
    const bool mono = instance->channels == 1;

    for (int32_t f = 0; f < frames; ++f)
    {
        const float cutoff = s.cutoffRamp.advance();
        // A gliding cutoff redesigns the sections in use on each change; a settled one costs only
        // this comparison. The stored frequency is a widened float, so comparing exactly works.
        if (static_cast<double>(cutoff) != s.frequency)
        {
            s.frequency = cutoff;
            design(instance);
        }
        const double w = s.wetRamp.advance();
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(stride);
        for (int c = 0; c < channels; ++c)
        {
            const double x = frame[c];
            double y = x;
            for (int i = 0; i < s.stages; ++i)
                y = s.sections[i].step(c, y);
            if (mono)
            {
                // The unused sections keep running so a later change of "Stages" starts warm.
                double tail = y;
                for (int i = s.stages; i < maxStages; ++i)
                    tail = s.sections[i].step(c, tail);
            }
            // The weights sum to 1: w 0.25 mixes a quarter filtered with three quarters dry.
            frame[c] = static_cast<float>(y * w + x * (1.0 - w));
        }
    }
}

// While inactive the samples are left as they are, and no ramp or history moves.
void process(DspKernel* instance, float* samples, int32_t frames)
{
    if (instance->active != 0)
        processFrames(instance, samples, frames);
}

// One frame, whatever the count given.
void processAlternate(DspKernel* instance, float* samples, int32_t) { process(instance, samples, 1); }

void release(DspKernel* instance) { kernel::release<State>(instance); }

// The wet/dry mix is also picked up in processFrames. A redesign uses the frequency the ramp has
// reached, not its target, so changing resonance in mid-glide makes no jump in cutoff.
void parameterChanged(DspKernel* instance, int32_t index, const DspParameterDescriptor*, float*, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    instance->values[index] = value;
    switch (index)
    {
        case pRez:
        case pSpread: design(instance); break;
        case pStages:
            // Comes before design, which reads it. A value of 3.9 gives 3 sections, 0 gives 1 and
            // 12 gives 10.
            stateOf(instance).stages = stageCount(value);
            design(instance);
            break;
        default: break; // the frequency follows the cutoff ramp in process
    }
}

void formatValue(DspKernel*, int32_t index, char* text, int32_t textSize, float value)
{
    kernel::print(text, textSize, index == pFreq ? "%fHz" : "%f", static_cast<double>(value));
}

// prepareMemory can be null because the State holds its sections directly and initialises them on
// construction.
const DspKernel table = {
    { nullptr, nullptr },
    2,
    23,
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
    &processAlternate,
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

const DspModuleDescriptor descriptor = { 1, "Hipass -120dB", "BrenNock", &getKernelTable };
} // namespace
} // namespace hipassmodule

// The descriptor is static, so the reference stays valid for the whole run.
const DspModuleDescriptor& hiPassModule() { return hipassmodule::descriptor; }
} // namespace jfx
