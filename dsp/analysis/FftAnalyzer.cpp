/*
 * Computes magnitude spectra with FFTW, taking the roots directly or from a square-root table that
 * analysers share. init picks the method, takes its own hold on the table and plans the transform;
 * getMagnitudes then works on the prepared buffers without a lock. tableLock guards the shared
 * pointer, and the planner lock covers making and destroying plans, which FFTW does not allow on
 * several threads at once.
 */
#include "dsp/analysis/FftAnalyzer.h"

#include "dsp/analysis/FftwPlanner.h"

#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
std::mutex tableLock;
std::shared_ptr<const FftAnalyzer::SqrtTable> sharedTable; // the application's hold

std::shared_ptr<const FftAnalyzer::SqrtTable> currentTable()
{
    // The copy made under the lock keeps the table alive for the caller even if releaseSqrtTable
    // runs meanwhile.
    std::lock_guard<std::mutex> hold(tableLock);
    return sharedTable;
}

inline float lookUp(const float* __restrict table, float a, float b)
{
    const float s = a * a + b * b;
    // Below 50 the index stays under 200000. For 3 and 4, s = 25 reads entry 100000, which is 5;
    // an s below 1/4000 reads entry 0 and gives 0.
    if (s < 50.0f)
        return table[static_cast<int>(s * FftAnalyzer::sqrtTableScale)];
    return std::sqrt(s);
}

void directMagnitudes(const float* __restrict spectrum, float* __restrict out, int bins)
{
    for (int k = 0; k < bins; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im);
    }
}

void tableMagnitudes(const float* __restrict table, const float* __restrict spectrum, float* __restrict out, int bins)
{
    for (int k = 0; k < bins; ++k)
        out[k] = lookUp(table, spectrum[2 * k], spectrum[2 * k + 1]);
}
} // namespace

FftAnalyzer::~FftAnalyzer() { release(); }

void FftAnalyzer::createSqrtTable()
{
    std::lock_guard<std::mutex> hold(tableLock);
    if (sharedTable != nullptr)
        return;
    auto values = std::make_shared<SqrtTable>(static_cast<size_t>(sqrtTableSize));
    for (int i = 0; i < sqrtTableSize; ++i)
        (*values)[static_cast<size_t>(i)] = std::sqrt(static_cast<float>(i) / sqrtTableScale);
    sharedTable = std::move(values);
}

void FftAnalyzer::releaseSqrtTable()
{
    // Declared outside the locked block, so the storage is freed after the lock is given back.
    std::shared_ptr<const SqrtTable> dropped;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        dropped = std::move(sharedTable);
        sharedTable = nullptr;
    }
    // dropped frees the storage here unless an analyser still reads it.
}

bool FftAnalyzer::hasSqrtTable() { return currentTable() != nullptr; }

float FftAnalyzer::tableMagnitude(float a, float b)
{
    const auto t = currentTable();
    if (t == nullptr)
        return std::sqrt(a * a + b * b);
    return lookUp(t->data(), a, b);
}

bool FftAnalyzer::measureDirectIsFaster(const SqrtTable& values) const
{
    // 256 complex pairs of (r mod 5000) / 1000: real parts first, imaginary parts after.
    float data[512];
    // Values stay below 5, so s is at most 49.98 and each timed lookup reads the table instead of
    // falling back to the square root.
    for (float& v : data)
        v = static_cast<float>(std::rand() % 5000) / 1000.0f;
    float pairs[512];
    for (int k = 0; k < 256; ++k)
    {
        pairs[2 * k] = data[k];
        pairs[2 * k + 1] = data[256 + k];
    }
    float out[256];

    const juce::int64 t0 = juce::Time::getHighResolutionTicks();
    for (int pass = 0; pass < 100; ++pass)
        for (int k = 0; k < 256; ++k)
            out[k] = lookUp(values.data(), data[k], data[256 + k]);
    const juce::int64 t1 = juce::Time::getHighResolutionTicks();
    directMagnitudes(pairs, out, 256); // warm-up
    const juce::int64 t2 = juce::Time::getHighResolutionTicks();
    for (int pass = 0; pass < 100; ++pass)
        directMagnitudes(pairs, out, 256);
    const juce::int64 t3 = juce::Time::getHighResolutionTicks();
    juce::ignoreUnused(out[0]);
    // On a tie the table is kept.
    return (t3 - t2) < (t1 - t0);
}

bool FftAnalyzer::init(int newOrder, MagnitudeMethod method)
{
    release();
    if (newOrder < 1 || newOrder > 20)
        return false;
    order = newOrder;
    size = 1 << order;

    const auto t = currentTable();
    if (t == nullptr || method == MagnitudeMethod::direct)
        useKit = true;
    else if (method == MagnitudeMethod::table)
        useKit = false;
    else
        useKit = measureDirectIsFaster(*t);
    if (!useKit)
        table = t;

    {
        std::lock_guard<std::mutex> hold(fftwPlannerLock());
        timeBuffer = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(size)));
        // A real transform yields size / 2 + 1 complex bins: for 1024 samples 513, or 1026 floats.
        spectrum = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(size + 2)));
        // FFTW_MEASURE overwrites both buffers while it plans, so input may be written only
        // afterwards.
        if (timeBuffer != nullptr && spectrum != nullptr)
            plan = fftwf_plan_dft_r2c_1d(size, timeBuffer, reinterpret_cast<fftwf_complex*>(spectrum), FFTW_MEASURE);
    }
    if (plan == nullptr)
    {
        // Runs after the planner lock is given back, since release takes the same non-recursive
        // mutex.
        release();
        return false;
    }
    return true;
}

void FftAnalyzer::getMagnitudes(const float* input, float* output)
{
    if (plan == nullptr)
        return;
    // The plan is tied to its own buffers, so the input is copied in.
    std::memcpy(timeBuffer, input, sizeof(float) * static_cast<size_t>(size));
    fftwf_execute(static_cast<fftwf_plan>(plan));
    // The last bin, at half the sample rate, is left out.
    const int bins = size / 2;
    if (useKit || table == nullptr)
        directMagnitudes(spectrum, output, bins);
    else
        tableMagnitudes(table->data(), spectrum, output, bins);
    output[0] = 0.0f; // the DC bin is dropped
}

void FftAnalyzer::release()
{
    {
        std::lock_guard<std::mutex> hold(fftwPlannerLock());
        if (plan != nullptr)
            fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
        fftwf_free(timeBuffer);
        fftwf_free(spectrum);
    }
    // Cleared pointers make a second release harmless, such as the destructor's after a failed
    // init, and getMagnitudes leaves its output alone until the next init.
    plan = nullptr;
    timeBuffer = nullptr;
    spectrum = nullptr;
    table.reset();
}
