// Vector operations (samples per second) against plain scalar loops built without the
// vectoriser, and the FFT magnitude analysers.
#include "dsp/analysis/FftAnalyzer.h"
#include "dsp/analysis/SpectrumAnalyzer.h"
#include "dsp/bench/ScalarLoops.h"
#include "dsp/qdp/Library.h"
#include "dsp/qdp/VectorOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// The library starts once for the whole binary, before the first benchmark runs.
const bool started = [] {
    // Runs during static initialisation, ahead of main; the bool exists to give the lambda
    // something to initialise.
    qdp::initialise();
    return true;
}();

struct Buffers
{
    explicit Buffers(size_t n) : a(n), b(n), c(n), i16a(n), i16b(n), i32(n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            // Both float inputs stay within -0.5 to 0.5, so their sums stay within -1 to 1.
            a[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i))) * 0.5f;
            b[i] = static_cast<float>(std::cos(0.013 * static_cast<double>(i))) * 0.5f;
            c[i] = 0.0f;
            // The odd multiplier steps through all 65536 residues, so large buffers spread over
            // the full int16 range. The subtraction wraps in unsigned arithmetic and the cast
            // brings back the signed value: i = 1 gives 7919 - 32768 = -24849. Sums of the two
            // buffers can leave the range, as at i = 0, where both hold -32768.
            i16a[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
            i16b[i] = static_cast<int16_t>((i * 104729) % 65536 - 32768);
            // The cast keeps the low 32 bits, so the values take both signs: i = 1 gives
            // -1640531535.
            i32[i] = static_cast<int32_t>(i * 2654435761u);
        }
    }
    std::vector<float> a, b, c;
    std::vector<int16_t> i16a, i16b;
    std::vector<int32_t> i32;
};

// Builds the buffers once, outside the timed loop. Iterations share them, so each call sees what
// the last one left; addProduct, for example, keeps adding to c.
template <typename F>
void run(benchmark::State& state, F f)
{
    const auto n = static_cast<size_t>(state.range(0));
    Buffers buf(n);
    for (auto _ : state)
    {
        f(buf, n);
        // A compiler barrier on memory: it keeps the optimiser from dropping or merging buffer
        // writes that nothing reads afterwards.
        benchmark::ClobberMemory();
    }
    // Counting n items per iteration makes rates comparable between the two buffer sizes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Defines and registers a library and a scalar benchmark for one operation. The bodies are pasted
// into captureless lambdas, so they can use just b, n and globals. Commas inside parentheses are
// fine, but a bare one, as in a template list with two arguments, would split the macro argument.
#define DSP_PAIR(name, vectorBody, scalarBody)                                                                         \
    void BM_##name##_qdp(benchmark::State& s)                                                                          \
    {                                                                                                                  \
        run(s, [](Buffers& b, size_t n) { vectorBody; });                                                              \
    }                                                                                                                  \
    void BM_##name##_scalar(benchmark::State& s)                                                                       \
    {                                                                                                                  \
        run(s, [](Buffers& b, size_t n) { scalarBody; });                                                              \
    }                                                                                                                  \
    BENCHMARK(BM_##name##_qdp)->Arg(1024)->Arg(16384);                                                                 \
    BENCHMARK(BM_##name##_scalar)->Arg(1024)->Arg(16384);

// Operations that write to a buffer rely on the barrier in run. Those that return a value are
// wrapped in DoNotOptimize, because an unused result could let the compiler remove the call.
DSP_PAIR(multiplyConstant, qdp::multiplyConstant<float>(b.c.data(), 0.999f, n),
         scalar::multiplyConstant(b.c.data(), 0.999f, n))
DSP_PAIR(addProduct, qdp::addProduct<float>(b.c.data(), b.a.data(), b.b.data(), n),
         scalar::addProduct(b.c.data(), b.a.data(), b.b.data(), n))
DSP_PAIR(add, qdp::add<float>(b.c.data(), b.a.data(), b.b.data(), n),
         scalar::add(b.c.data(), b.a.data(), b.b.data(), n))
DSP_PAIR(addInPlaceInt16, qdp::addInPlace<int16_t>(b.i16a.data(), b.i16b.data(), n),
         scalar::addInPlaceInt16(b.i16a.data(), b.i16b.data(), n))
DSP_PAIR(sumFast, benchmark::DoNotOptimize(qdp::sumFast<float>(b.a.data(), n)),
         benchmark::DoNotOptimize(scalar::sum(b.a.data(), n)))
DSP_PAIR(maximum, benchmark::DoNotOptimize(qdp::maximum<float>(b.a.data(), n)),
         benchmark::DoNotOptimize(scalar::maximum(b.a.data(), n)))
DSP_PAIR(convertFloatToInt16, qdp::convertFloatToInt16(b.i16a.data(), b.a.data(), n),
         scalar::convertFloatToInt16(b.i16a.data(), b.a.data(), n))
DSP_PAIR(convertInt16ToFloat, qdp::convertInt16ToFloat(b.c.data(), b.i16a.data(), n),
         scalar::convertInt16ToFloat(b.c.data(), b.i16a.data(), n))
DSP_PAIR(convertInt32ToInt16, qdp::convertInt32ToInt16(b.i16a.data(), b.i32.data(), n),
         scalar::convertInt32ToInt16(b.i16a.data(), b.i32.data(), n))
DSP_PAIR(preventDenormals, qdp::preventDenormals(b.c.data(), 1, n), scalar::preventDenormals(b.c.data(), n))
DSP_PAIR(squareRoot, qdp::squareRoot<float>(b.c.data(), b.b.data(), n), scalar::squareRoot(b.c.data(), b.b.data(), n))

void BM_interleaveStereo_qdp(benchmark::State& s)
{
    run(s, [](Buffers& b, size_t n) {
        const float* channels[] = { b.a.data(), b.b.data() };
        // Static, so the allocation happens on the first call and not in each timed iteration. It
        // holds exactly two channels of 16384 samples, the largest size registered below; a larger
        // Arg needs a larger buffer here and in the scalar version.
        static std::vector<float> out(2 * 16384);
        qdp::interleave<float>(out.data(), channels, 2, n);
    });
}
void BM_interleaveStereo_scalar(benchmark::State& s)
{
    run(s, [](Buffers& b, size_t n) {
        static std::vector<float> out(2 * 16384);
        scalar::interleaveStereo(out.data(), b.a.data(), b.b.data(), n);
    });
}
BENCHMARK(BM_interleaveStereo_qdp)->Arg(1024)->Arg(16384);
BENCHMARK(BM_interleaveStereo_scalar)->Arg(1024)->Arg(16384);

// One 2048-point magnitude spectrum per iteration; items are input samples.
void BM_FftAnalyzer(benchmark::State& state)
{
    // The benchmark argument carries the enum value as an integer.
    const auto method = static_cast<FftAnalyzer::MagnitudeMethod>(state.range(0));
    // Created before init whichever method is chosen, and released last, after the analyser has
    // let go of its own resources.
    FftAnalyzer::createSqrtTable();
    FftAnalyzer fft;
    // Order 11 means 2^11 = 2048 points, matching the 2048 inputs and 1024 outputs below.
    fft.init(11, method);
    std::vector<float> in(2048), out(1024);
    // 0.37 radians per sample falls between bins, at about bin 120.6, so the energy spreads over
    // many outputs instead of one.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    for (auto _ : state)
    {
        fft.getMagnitudes(in.data(), out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2048);
    // Asks the analyser instead of the argument, so the label names the path that was really used.
    state.SetLabel(fft.usesDirectMagnitudes() ? "direct sqrt" : "sqrt table");
    fft.release();
    FftAnalyzer::releaseSqrtTable();
}
BENCHMARK(BM_FftAnalyzer)
    ->Arg(static_cast<int>(FftAnalyzer::MagnitudeMethod::direct))
    ->Arg(static_cast<int>(FftAnalyzer::MagnitudeMethod::table));

void BM_SpectrumAnalyzer(benchmark::State& state)
{
    SpectrumAnalyzer analyzer;
    // 2048 is a power of two, so the transform uses every input sample and fills all 1024 outputs
    // without zero padding.
    analyzer.init(2048);
    std::vector<float> in(2048), out(1024);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)));
    for (auto _ : state)
    {
        // Argument 0 times the plain magnitudes; 1 adds the search for minimum and maximum and the
        // rescaling, so the difference is the cost of normalising.
        analyzer.process(in.data(), out.data(), state.range(0) != 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_SpectrumAnalyzer)->Arg(0)->Arg(1);

// The magnitude step alone: vectorised loop against the scalar one on a 1024-bin spectrum.
void BM_magnitudes_scalar(benchmark::State& state)
{
    // 2050 floats are the 1025 complex bins of a 2048-point real transform, of which 1024 are
    // converted.
    std::vector<float> spectrum(2050), out(1024);
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
    for (auto _ : state)
    {
        scalar::magnitudes(spectrum.data(), out.data(), 1024);
        benchmark::ClobberMemory();
    }
    // Items here are bins, not input samples: one iteration counts 1024, against 2048 in the
    // spectrum benchmarks above, so compare times per iteration rather than item rates.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_magnitudes_scalar);
} // namespace
