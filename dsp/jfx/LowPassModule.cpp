// "Vevav OV24": a resonant four-pole low-pass with a soft cubic saturation inside the ladder.

#include "dsp/jfx/DspKernelSupport.h"
#include "dsp/jfx/DspModule.h"
#include "dsp/jfx/LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jfx
{
namespace lowpassmodule
{
namespace
{
// These index both the kernel's values and the parameters table below, so the two must keep the
// same order.
enum : int32_t
{
    pWetDry = 0,
    pHidden = 1,
    pFreq = 2,
    pRez = 3,
    pSatColor = 4,
    pSatAmount = 5,
    parameterCount = 6
};

const DspParameterDescriptor parameters[parameterCount] = {
    { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },  { 2, 0, "Wet/Dry mix", 0.0f, 0.0f, 1.0f, 0 },
    { 3, 1, "Freq", 400.0f, 100.0f, 14000.0f, 0 }, { 3, 0, "Rez", 0.3f, 0.0f, 1.0f, 0 },
    { 2, 0, "Sat Color", 0.2f, 0.0f, 1.0f, 0 },    { 2, 0, "Sat Amount", 0.0f, 0.0f, 1.0f, 0 },
};

constexpr double sqrt3 = 1.7320508075688772;
constexpr double twoPi = 6.283185307179586;

// One-pole low-pass with separate memory for two channels and shared coefficients. Since g + h =
// 1, a steady input passes at unit gain while gain is 1.
struct Stage
{
    double state[2] = {};
    double g = 0.0;
    double h = 0.0;
    double gain = 1.0;
    double samplePeriod = 0.0;

    void setCutoff(double hertz)
    {
        // Puts the corner of each single stage at hertz / sqrt3. At 44100 Hz and 400 Hz rc is
        // about 0.000689 s, giving g = 0.0319 and h = 0.968. hertz must be above 0, or h becomes
        // NaN.
        const double rc = sqrt3 / (twoPi * hertz);
        g = samplePeriod / (rc + samplePeriod);
        h = rc / (rc + samplePeriod);
    }

    double step(int channel, double v)
    {
        state[channel] = h * state[channel] + g * gain * v;
        return state[channel];
    }
};

struct State
{
    explicit State(const DspKernel& instance)
    {
        wetRamp.setSampleRate(static_cast<float>(instance.sampleRate));
        wetRamp.setRampTime(25.0);
        // The period has to be in place before setCutoff below, which computes g and h from it.
        for (Stage& s : stages)
            s.samplePeriod = 1.0 / instance.sampleRate;
        setCutoff(instance.values[pFreq]);
        setResonance(instance.values[pRez]);
        setSatColor(instance.values[pSatColor]);
    }

    void setCutoff(double hertz)
    {
        // Remembered so that process can tell when the ramp has moved and the stages need new
        // coefficients.
        cutoff = hertz;
        for (Stage& s : stages)
            s.setCutoff(hertz);
    }
    // The default of 0.3 gives 0.88, the same as the field's initial value.
    void setResonance(float rez) { resonance = rez * 1.6f + 0.4f; }
    // More color means a lower limit and stronger saturation: 0.2 gives 24.24, 1.0 gives 1.2.
    void setSatColor(float color) { drive = (1.0f - color) * 28.8f + 1.2f; }

    LinearRamp wetRamp;
    LinearRamp cutoffRamp;
    float drive = 24.24f;    // saturation limit, 1.2..30
    float resonance = 0.88f; // k, 0.4..2.0
    float limit = 8.0f;
    double cutoff = 400.0; // Hz the stages are designed for
    Stage stages[4];
};

State& stateOf(DspKernel* instance) { return kernel::stateOf<State>(instance); }

// y (1 - a) + (y - y^3 / u) a, the cubic term in single precision.
double saturate(double y, float limit, float amount)
{
    // With amount 0 the result is y itself. With amount 1 and limit 1.2, y = 1 gives 1 - 0.833 =
    // 0.167: the curve peaks at sqrt(limit / 3), here 0.63, and falls beyond it.
    const float yf = static_cast<float>(y);
    const float cubic = yf * yf * yf / limit;
    return y * (1.0 - amount) + (y - static_cast<double>(cubic)) * amount;
}

void about() { std::printf("%s: %s\n", "Vevav OV24", "BrenNock Vevav OV24 Filter v1.0"); }

// Declared ahead because the table holds its address while its body needs the table.
DspKernel* instantiate(int32_t sampleRate, int32_t channels, float tempo);

void activate(DspKernel* instance, int32_t on, const float* values, int32_t count)
{
    State& s = stateOf(instance);
    // Switching off clears the filter memories, so the next activation starts from silence.
    if (on == 0)
    {
        for (Stage& stage : s.stages)
            stage.state[0] = stage.state[1] = 0.0;
        instance->active = 0;
        return;
    }
    // A second activation while running changes nothing, not even the values.
    if (instance->active != 0)
        return;
    // Comes first, since all the setup below reads instance->values. The ramps are then reset, not
    // aimed, so playback starts at the given settings without a glide.
    kernel::copyValues(instance, values, count);
    s.setCutoff(instance->values[pFreq]);
    // The resonance and drive follow the values given: activation keeps the user's "Rez" and
    // "Sat Color" (the delay's tone stage passes 0.3 and 0.2 itself).
    s.setResonance(instance->values[pRez]);
    s.setSatColor(instance->values[pSatColor]);
    s.limit = s.drive;
    s.wetRamp.reset(instance->values[pWetDry]);
    s.cutoffRamp.reset(instance->values[pFreq]);
    instance->active = 1;
}

void process(DspKernel* instance, float* samples, int32_t frames)
{
    State& s = stateOf(instance);
    const float* v = instance->values;
    s.wetRamp.setTarget(v[pWetDry]);
    // The cutoff glide spans exactly one block. The step count must be set before setTarget, which
    // divides by it.
    s.cutoffRamp.setStepCount(frames);
    s.cutoffRamp.setTarget(v[pFreq]);
    // Keeps the divisor in saturate at 1 or more, even for a color outside 0..1.
    s.limit = std::clamp(s.drive, 1.0f, 30.0f);
    const float amount = v[pSatAmount];
    const float k = s.resonance;
    // k (5 - k) grows over the whole range of k: 0.4 gives 1.84, 0.88 gives 3.63 and 2.0 gives 6.
    const double feedback = static_cast<double>(k) * (5.0 - static_cast<double>(k));
    // Each stage has memory for two channels, so further ones are left untouched; stride still
    // counts them to find the next frame.
    const int channels = std::min<int>(instance->channels, 2);
    const int stride = std::max<int>(instance->channels, 1);

    for (int32_t f = 0; f < frames; ++f)
    {
        // One step of each ramp per frame: both channels of a frame share the wet mix.
        const float cutoff = s.cutoffRamp.advance();
        // Redesigning four stages costs divisions, so it is skipped while the cutoff stands still.
        if (static_cast<double>(cutoff) != s.cutoff)
            s.setCutoff(cutoff);
        const float w = s.wetRamp.advance();
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(stride);
        for (int c = 0; c < channels; ++c)
        {
            const float x = frame[c];
            const double xc = std::clamp(static_cast<double>(x), -1.0, 1.0);
            // The feedback is the last stage's output from the previous frame. Clamping to -1..1
            // bounds what enters the ladder however large feedback is.
            const double t = std::clamp((xc - s.stages[3].state[c]) * feedback, -1.0, 1.0);
            double y = s.stages[0].step(c, t);
            y = s.stages[1].step(c, saturate(y, s.limit, amount));
            y = s.stages[2].step(c, saturate(y, s.limit, amount));
            y = s.stages[3].step(c, saturate(y, s.limit, amount));
            y = saturate(y, s.limit, amount);
            // The dry part takes the unclamped x, so a mix of 0 returns the input unchanged.
            frame[c] = static_cast<float>(y * w + static_cast<double>(x) * (1.0 - static_cast<double>(w)));
        }
    }
}

void release(DspKernel* instance) { kernel::release<State>(instance); }

void parameterChanged(DspKernel* instance, int32_t index, const DspParameterDescriptor*, float*, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    State& s = stateOf(instance);
    instance->values[index] = value;
    switch (index)
    {
        // The cutoff jumps at once: with the ramp reset to the same value, the next setTarget in
        // process finds nothing to do. The wet mix is merely stored, and process then glides to it
        // over 25 ms.
        case pFreq:
            s.cutoffRamp.reset(value);
            s.setCutoff(value);
            break;
        case pRez: s.setResonance(value); break;
        case pSatColor: s.setSatColor(value); break;
        default: break;
    }
}

void formatValue(DspKernel*, int32_t index, char* text, int32_t textSize, float value)
{
    kernel::print(text, textSize, index == pFreq ? "%fHz" : "%f", static_cast<double>(value));
}

const DspKernel table = {
    { nullptr, nullptr },
    2,
    21,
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

const DspModuleDescriptor descriptor = { 1, "Vevav OV24", "BrenNock", &getKernelTable };
} // namespace
} // namespace lowpassmodule

// The one function here visible to other code; the descriptor leads to the kernel table through
// getKernelTable.
const DspModuleDescriptor& lowPassModule() { return lowpassmodule::descriptor; }
} // namespace jfx
