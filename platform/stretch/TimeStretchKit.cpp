#include "platform/stretch/TimeStretchKit.h"

#include "foundation/core/FailureLog.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace platform::stretch
{
namespace
{
using RubberBand::RubberBandStretcher;

// The engine reports through a logger; writing to stderr could allocate or block on the audio
// thread, so its messages are dropped.
struct SilentLogger final : RubberBandStretcher::Logger
{
    void log(const char*) override {}
    void log(const char*, double) override {}
    void log(const char*, double, double) override {}
};

double finiteOr1(float v) { return std::isfinite(v) ? static_cast<double>(v) : 1.0; }
} // namespace

std::unique_ptr<TimeStretchKit> TimeStretchKit::create(int outputBlockSize, int channels, float sampleRate, int mode,
                                                       float minFactor)
{
    return tryCreate(outputBlockSize, channels, sampleRate, mode, minFactor).takeValue();
}

core::ResultOr<std::unique_ptr<TimeStretchKit>> TimeStretchKit::tryCreate(int outputBlockSize, int channels,
                                                                          float sampleRate, int mode, float minFactor)
{
    const auto refuse = [](const juce::String& reason) {
        return core::logFailure("Time-stretching set-up", juce::Result::fail(reason));
    };
    if (outputBlockSize < 1 || outputBlockSize > 65536)
        return refuse("block size " + juce::String(outputBlockSize) + " outside 1..65536");
    if (channels < 1 || channels > 64)
        return refuse(juce::String(channels) + " channels outside 1..64");
    if (!(sampleRate >= 8000.0f) || !(sampleRate <= 384000.0f))
        return refuse("sample rate " + juce::String(sampleRate) + " Hz outside 8000..384000");
    if (mode != faster && mode != finer && mode != finerShortWindow)
        return refuse("unknown engine mode " + juce::String(mode));
    if (!(minFactor > 0.0f) || !(minFactor <= 1.0f))
        return refuse("smallest stretch factor " + juce::String(minFactor) + " outside (0, 1]");
    std::unique_ptr<TimeStretchKit> kit(new TimeStretchKit(outputBlockSize, channels, sampleRate, mode, minFactor));
    const auto built = kit->build();
    if (built.failed())
        return refuse(built.getErrorMessage());
    return kit;
}

// The faster engine switches to a longer analysis window below a stretch factor of 0.2 and
// allocates every time it crosses there; it stops at 0.2 (tempo 5) instead. The finer engine
// overreads its own buffers at time ratio x pitch scale <= 0.12 (the warm-up included): it stops
// at 0.13.
TimeStretchKit::TimeStretchKit(int blockSize, int numChannels, float rate, int m, float minimum)
    : outputBlockSize(blockSize), channels(numChannels), sampleRate(rate), mode(m),
      minFactor(std::max(minimum, m == faster ? fasterMinFactor : finerMinFactor))
{
}

TimeStretchKit::~TimeStretchKit() = default;

juce::Result TimeStretchKit::build()
{
    // Real time, on the caller's thread. R2 changes pitch through a resampler; its high-consistency
    // method keeps that resampler running, so pitch changes do not reconfigure (and allocate).
    RubberBandStretcher::Options options =
        RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever;
    options |= mode == faster ? RubberBandStretcher::OptionEngineFaster : RubberBandStretcher::OptionEngineFiner;
    if (mode == finerShortWindow)
        options |= RubberBandStretcher::OptionWindowShort;

    try
    {
        stretcher =
            std::make_unique<RubberBandStretcher>(static_cast<size_t>(sampleRate), static_cast<size_t>(channels),
                                                  std::make_shared<SilentLogger>(), options, 1.0, 1.0);
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail(juce::String("the stretching engine did not start: ") + e.what());
    }
    catch (...)
    {
        return juce::Result::fail("the stretching engine did not start");
    }

    // Rates above 48 kHz scale the engine's windows and hops.
    const int rateMultiple = std::max(1, static_cast<int>(std::ceil(sampleRate / 48000.0f)));
    maxProcessSize = 4096 * rateMultiple;
    // R2 turns only part of a long call's input into output before the call returns (the rest
    // waits for the next call); short calls keep its output current. R3 takes any length.
    feedPiece = mode != faster ? maxProcessSize : 128 * rateMultiple;
    maxPieceOutput = 8192 * rateMultiple;
    reserve = 1024 * rateMultiple;
    lookAheadSpan = 512 * rateMultiple;
    stretcher->setMaxProcessSize(static_cast<size_t>(maxProcessSize));

    const int scratchFrames = std::max(maxProcessSize, maxPieceOutput);
    zeros.calloc(static_cast<size_t>(scratchFrames));
    sink.calloc(static_cast<size_t>(scratchFrames));
    zeroList.calloc(static_cast<size_t>(channels) + 1);
    sinkList.calloc(static_cast<size_t>(channels) + 1);
    inputList.calloc(static_cast<size_t>(channels) + 1);
    outputList.calloc(static_cast<size_t>(channels) + 1);
    for (int c = 0; c < channels; ++c)
    {
        zeroList[c] = zeros.get();
        sinkList[c] = sink.get();
    }

    warmUp();
    return juce::Result::ok();
}

void TimeStretchKit::warmUp()
{
    constexpr int warmUpRounds = 2;
    // The engine sizes windows and ring buffers for the factors it meets; meeting the extremes of
    // the stretch range here, through the same calls as playback, means playback never grows them.
    const float stretches[] { minFactor, 1.0f, maxStretchFactor };
    // Pitch corners buy nothing: the resampler rebuilds its filter for each new pitch anyway.
    const float pitches[] { 1.0f };
    int longestDelay = 0, longestLookAhead = 0;
    maxFramesNeeded = maxProcessSize; // provisional, while warming up
    for (auto s : stretches)
        for (auto p : pitches)
        {
            float pitchFactor = p;
            setFactors(pitchFactor, s);
            reset();
            longestDelay = std::max(longestDelay, startDelay);
            longestLookAhead = std::max(longestLookAhead, lookAheadPending);
            runSilence(warmUpRounds);
        }

    maxFramesNeeded = static_cast<int>(std::ceil((outputBlockSize + reserve + lookAheadSpan + longestDelay)
                                                 / static_cast<double>(minFactor)))
                      + longestLookAhead;
    float one = 1.0f;
    setFactors(one, 1.0f);
    reset();
    underruns = 0;
}

void TimeStretchKit::runSilence(int rounds)
{
    juce::HeapBlock<float> in(static_cast<size_t>(maxProcessSize), true), out(static_cast<size_t>(outputBlockSize));
    juce::HeapBlock<const float*> inList(static_cast<size_t>(channels) + 1);
    juce::HeapBlock<float*> outList(static_cast<size_t>(channels) + 1);
    for (int c = 0; c < channels; ++c)
    {
        inList[c] = in.get();
        outList[c] = out.get();
    }
    inList[channels] = nullptr;
    outList[channels] = nullptr;
    for (int round = 0; round < rounds; ++round)
    {
        int remaining = framesNeeded(outputBlockSize);
        // Fed in pieces, as long as the silent input allows.
        while (remaining > maxProcessSize)
        {
            feed(inList.get(), maxProcessSize, sinkList.get(), 0, 0);
            remaining -= maxProcessSize;
        }
        process(inList.get(), std::max(remaining, 0), outList.get(), outputBlockSize);
    }
}

void TimeStretchKit::settle(float& pitchFactor, float stretchFactor)
{
    setFactors(pitchFactor, stretchFactor);
    // The silence would leave the engine as it is now (the stock settles what it makes).
    if (settled)
        return;
    if (pitch != 1.0)
    {
        // The engine's resampler keeps two filter states, and in the first process after a reset
        // rebuilds the current one from the other: a heap allocation while the other is empty or of
        // another size, a copy when both are of one size. Going to a second pitch and back (each a
        // swap of the two) gives both one size, so resets at this pitch, which a seek makes on the
        // audio thread, stay free of allocations.
        runSilence(2);
        const double wanted = pitch;
        float detour = static_cast<float>(
            wanted * 1.25 <= maxPitchFactor && std::abs(wanted * 1.25 - 1.0) > 1e-3 ? wanted * 1.25 : wanted * 0.8);
        setFactors(detour, stretchFactor);
        runSilence(2);
        float back = static_cast<float>(wanted);
        setFactors(back, stretchFactor);
    }
    runSilence(4);
    reset();
    underruns = 0;
    settled = true;
}

void TimeStretchKit::setFactors(float& pitchFactor, float stretchFactor)
{
    const double s =
        std::clamp(finiteOr1(stretchFactor), static_cast<double>(minFactor), static_cast<double>(maxStretchFactor));
    double p =
        std::clamp(finiteOr1(pitchFactor), static_cast<double>(minPitchFactor), static_cast<double>(maxPitchFactor));
    // The engine's own ratio is time ratio x pitch scale; s >= finerMinFactor keeps p <= 1 here.
    if (mode != faster && s * p < static_cast<double>(finerMinFactor))
        p = static_cast<double>(finerMinFactor) / s;
    pitchFactor = static_cast<float>(p);
    const bool changed = s != stretch || p != pitch;
    if (s != stretch)
    {
        // Output still queued was made at the old factor; until it has been handed out the count
        // is off by at most queued x (1/old - 1/new), and exact again afterwards.
        updateProcessedInput();
        stretch = s;
        stretcher->setTimeRatio(s);
        settled = false;
        forgetHops();
    }
    if (p != pitch)
    {
        settled = false;
        pitch = p;
        stretcher->setPitchScale(p);
    }
    // Before the first input after a reset the start can still follow the new factors: the engine
    // fixes its start at its reset, from the factors it has then (a start reset at other factors
    // plays its output some frames off its input).
    if (untouched)
    {
        if (changed)
            stretcher->reset();
        prime();
    }
}

int TimeStretchKit::framesNeeded(int outputFrames) const
{
    if (outputFrames < 0)
        return -1;
    if (outputFrames == 0)
        return 0;
    const double deficit = static_cast<double>(outputFrames) + discardPending + reserve + lookAhead
                           - static_cast<double>(std::max(stretcher->available(), 0));
    if (deficit <= 0.0)
        return 0;
    const auto needed = static_cast<juce::int64>(std::ceil(deficit / stretch)) - padPending + lookAheadPending;
    return static_cast<int>(std::clamp<juce::int64>(needed, 0, std::numeric_limits<int>::max()));
}

int TimeStretchKit::process(const float* const* input, int inputFrames, float* const* output, int outputFrames)
{
    if (inputFrames < 0 || outputFrames < 0 || (inputFrames > 0 && input == nullptr)
        || (outputFrames > 0 && output == nullptr))
        return -1;

    untouched = false;
    settled = false;
    lookAheadPending = 0;
    madeInProcess = 0;
    int written = 0;
    if (padPending > 0)
    {
        const int pad = padPending;
        padPending = 0;
        for (int done = 0; done < pad;)
        {
            const int n = std::min(pad - done, feedPiece);
            written += feed(zeroList.get(), n, output, written, outputFrames - written);
            done += n;
        }
    }

    for (int done = 0; done < inputFrames;)
    {
        // Pieces small enough for the engine's call limit and for its output ring.
        const int byOutput = std::max(1, static_cast<int>(maxPieceOutput / stretch));
        const int n = std::min({ inputFrames - done, feedPiece, byOutput });
        for (int c = 0; c < channels; ++c)
            inputList[c] = input[c] + done;
        inputList[channels] = nullptr;
        written += feed(inputList.get(), n, output, written, outputFrames - written);
        done += n;
    }
    written += drain(output, written, outputFrames - written);

    if (written < outputFrames)
    {
        ++underruns;
        for (int c = 0; c < channels; ++c)
            std::fill_n(output[c] + written, outputFrames - written, 0.0f);
    }
    updateProcessedInput();
    return 0;
}

int TimeStretchKit::feed(const float* const* input, int frames, float* const* output, int offset, int outputFrames)
{
    const int before = std::max(stretcher->available(), 0);
    stretcher->process(input, static_cast<size_t>(frames), false);
    const int made = std::max(stretcher->available(), 0) - before;
    if (made > 0)
    {
        producedInput += made / stretch;
        madeInProcess += made;
        noteHop(made);
    }
    return drain(output, offset, outputFrames);
}

int TimeStretchKit::drain(float* const* output, int offset, int frames)
{
    while (discardPending > 0)
    {
        const int n = std::min({ discardPending, std::max(stretcher->available(), 0), maxPieceOutput });
        if (n <= 0)
            break;
        stretcher->retrieve(sinkList.get(), static_cast<size_t>(n));
        discardPending -= n;
        discardedInput += n / stretch;
    }
    if (discardPending > 0 || frames <= 0)
        return 0;
    const int n = std::min(frames, std::max(stretcher->available(), 0));
    if (n <= 0)
        return 0;
    for (int c = 0; c < channels; ++c)
        outputList[c] = output[c] + offset;
    outputList[channels] = nullptr;
    return static_cast<int>(stretcher->retrieve(outputList.get(), static_cast<size_t>(n)));
}

void TimeStretchKit::updateProcessedInput()
{
    // Input whose output has been handed out: everything produced, less what was dropped as the
    // start delay and what still waits in the output ring. Never goes backwards.
    const double queued = static_cast<double>(std::max(stretcher->available(), 0)) / stretch;
    const auto count = static_cast<juce::int64>(std::floor(producedInput - discardedInput - queued));
    processedInput = std::max(processedInput, count);
}

int TimeStretchKit::aheadPiece() const
{
    // About one hop of the engine's output, in input frames at the current factor.
    return std::clamp(static_cast<int>(std::ceil(lookAheadSpan / stretch)), 1, maxProcessSize);
}

int TimeStretchKit::getAheadInputWanted() const
{
    if (padPending > 0)
        return 0;
    return std::min(framesNeeded(outputBlockSize), aheadPiece());
}

int TimeStretchKit::runAhead(const float* const* input, int inputFrames)
{
    if (inputFrames < 0 || (inputFrames > 0 && input == nullptr))
        return -1;
    if (padPending <= 0)
        return process(input, inputFrames, nullptr, 0);

    // The start pad in pieces: it costs the engine what input does.
    untouched = false;
    settled = false;
    madeInProcess = 0;
    const int n = std::min(padPending, aheadPiece());
    padPending -= n;
    for (int done = 0; done < n;)
    {
        const int piece = std::min(n - done, feedPiece);
        feed(zeroList.get(), piece, nullptr, 0, 0);
        done += piece;
    }
    updateProcessedInput();
    return 0;
}

void TimeStretchKit::setLookAheadPhase(float phase)
{
    lookAheadPhase = std::isfinite(phase) ? phase - std::floor(phase) : 0.0f;
    updateLookAhead();
}

void TimeStretchKit::updateLookAhead()
{
    // Spread over the hop itself where it is shorter than the span: phases k / N then put N
    // instances in step evenly around the hop cycle (spread over the span instead, the last gap is
    // the shorter, and more of them meet in one block).
    const int cycle = hopSeen > 0 ? std::min(hopSeen, lookAheadSpan) : lookAheadSpan;
    lookAhead = std::min(static_cast<int>(std::lround(lookAheadPhase * cycle)), lookAheadSpan);
}

void TimeStretchKit::forgetHops()
{
    // The outputs at other factors, or the first after a start, say nothing of the next hops; the
    // hop last seen stays until the next ones differ from it.
    std::fill(std::begin(recentMade), std::end(recentMade), 0);
}

void TimeStretchKit::noteHop(int made)
{
    // The output of one engine call is one hop or a few: the hop is the smallest of the last few
    // calls' outputs. It follows the factors, and moves by a frame from hop to hop: the look-ahead
    // moves only where it moves by more.
    recentMade[recentNext] = made;
    recentNext = (recentNext + 1) % recentCount;
    int hop = made;
    for (int m : recentMade)
        if (m > 0)
            hop = std::min(hop, m);
    if (std::abs(hop - hopSeen) > hopTolerance)
    {
        hopSeen = hop;
        updateLookAhead();
    }
}

void TimeStretchKit::reset()
{
    stretcher->reset();
    producedInput = 0.0;
    discardedInput = 0.0;
    processedInput = 0;
    untouched = true;
    forgetHops();
    prime();
}

void TimeStretchKit::prime()
{
    // The engine's real-time mode adds no compensation of its own: silent frames go in first and as
    // many output frames are dropped, so that nothing lags behind the input.
    startPad = static_cast<int>(stretcher->getPreferredStartPad());
    startDelay = static_cast<int>(stretcher->getStartDelay());
    padPending = startPad;
    discardPending = startDelay;
    // The engine holds back a window of input before its first output; the first request adds it
    // once, and from then on the engine keeps that much in hand.
    lookAheadPending = static_cast<int>(stretcher->getSamplesRequired());
}

int TimeStretchKit::getEngineVersion() const { return stretcher->getEngineVersion(); }
} // namespace platform::stretch
