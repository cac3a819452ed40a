/*
 * Computes magnitude spectra with a single-precision FFTW plan tied to two buffers. init creates
 * buffers and plan, process copies the input in, executes and reads the result, and release frees
 * everything; init releases first, so it can be repeated. A null plan marks the unready state, in
 * which process leaves the output untouched. The planner lock does not cover process, so callers
 * keep it apart from init and release.
 */
#include "dsp/analysis/SpectrumAnalyzer.h"

#include "dsp/analysis/FftwPlanner.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>

SpectrumAnalyzer::~SpectrumAnalyzer() { release(); }

bool SpectrumAnalyzer::init(int newSize)
{
    release();
    if (newSize < 2 || newSize > (1 << 20))
        return false;
    // Rounds down to a power of two: size 3000 gives order 11, so only the first 2048 input
    // samples are used.
    const int order = static_cast<int>(std::log(static_cast<double>(newSize)) / std::log(2.0));
    size = newSize;
    fftSize = 1 << order;
    {
        // This scope closes before the failure path below, because release takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> hold(fftwPlannerLock());
        buffer = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(fftSize)));
        // A real transform of N points gives N / 2 + 1 complex bins, hence N + 2 floats.
        spectrum = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(fftSize + 2)));
        if (buffer != nullptr && spectrum != nullptr)
            plan = fftwf_plan_dft_r2c_1d(fftSize, buffer, reinterpret_cast<fftwf_complex*>(spectrum), FFTW_ESTIMATE);
    }
    if (plan == nullptr)
    {
        release();
        return false;
    }
    return true;
}

void SpectrumAnalyzer::process(const float* input, float* output, bool normalise)
{
    if (plan == nullptr)
        return;
    std::memcpy(buffer, input, sizeof(float) * static_cast<size_t>(fftSize));
    fftwf_execute(static_cast<fftwf_plan>(plan));
    const int outputs = size / 2;
    // For size 3000, 1500 outputs are due but the 2048-point transform has 1025 bins; the last 475
    // are set to zero.
    const int bins = outputs < fftSize / 2 + 1 ? outputs : fftSize / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        output[k] = std::sqrt(re * re + im * im);
    }
    for (int k = bins; k < outputs; ++k)
        output[k] = 0.0f;

    if (!normalise || outputs == 0)
        return;
    float lo = output[0], hi = output[0];
    for (int k = 1; k < outputs; ++k)
    {
        lo = output[k] < lo ? output[k] : lo;
        hi = output[k] > hi ? output[k] : hi;
    }
    const float range = hi - lo;
    // A flat spectrum (silence) would divide zero by zero.
    const float scale = range > 0.0f ? 1.0f / range : 0.0f;
    for (int k = 0; k < outputs; ++k)
        output[k] = (output[k] - lo) * scale;
}

void SpectrumAnalyzer::release()
{
    {
        std::lock_guard<std::mutex> hold(fftwPlannerLock());
        if (plan != nullptr)
            fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
        fftwf_free(buffer);
        fftwf_free(spectrum);
    }
    // Clearing the members lets the destructor run after an explicit release without freeing
    // twice.
    plan = nullptr;
    buffer = nullptr;
    spectrum = nullptr;
    size = fftSize = 0;
}
