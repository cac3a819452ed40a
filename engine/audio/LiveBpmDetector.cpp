/*
 * Collects incoming audio into two capture buffers that swap roles, and estimates the tempo from
 * them on a background thread. processBlock fills one buffer and, when the other is free, trades
 * them through an atomic state; run copies the full one out, feeds it to two staggered analysers
 * and posts a reading, which handleMessage passes to the listener. prepareToPlay has to come
 * first, since processBlock does nothing until the buffers exist.
 */
#include "engine/audio/LiveBpmDetector.h"

#include "dsp/analysis/FftAnalyzer.h"
#include "dsp/analysis/TempoDetector.h"
#include "engine/session/Session.h"

#include <algorithm>
#include <vector>

namespace tarvelion_engine
{
namespace
{
constexpr int liveBpmPollMs = 5;
}

LiveBpmDetector::LiveBpmDetector(LiveBpmDetectorListener& l)
    : qorv::QorvAudioProcessor("LiveBpmDetector", 0, 2), juce::Thread("LiveBpmDetector"), listener(l)
{
    FftAnalyzer::createSqrtTable();
}

LiveBpmDetector::~LiveBpmDetector()
{
    // Never killed: the thread may be inside an allocation or the analysis. It checks for the exit
    // request between buffers, so the wait is at most one analysis.
    signalThreadShouldExit();
    waitForThreadToExit(-1);
    FftAnalyzer::releaseSqrtTable();
}

int LiveBpmDetector::analysisLengthFor(double rate)
{
    const int tenSeconds = (int) (rate * 10.0);
    // At 44100 Hz, 441000 samples round down to 434176 and become 442368, so each capture buffer
    // holds 221184. An exact multiple still gains a whole 8192.
    return tenSeconds - tenSeconds % 8192 + 8192;
}

// Candidates of 86 and 172 give 86; 64 and 128 give 128.
double LiveBpmDetector::chooseTempo(double low, double high) { return high >= 85.0 && high < 170.0 ? high : low; }

void LiveBpmDetector::prepareToPlay(double rate, int maximumBlockSize)
{
    signalThreadShouldExit();
    waitForThreadToExit(-1); // the buffers are replaced below
    sampleRate = rate;
    blockSize = maximumBlockSize;
    analysisLength = analysisLengthFor(rate);
    bufferLength = analysisLength / 2;
    fillPosition = 0;
    for (auto& b : buffers)
    {
        b = std::make_unique<juce::AudioBuffer<float>>(2, bufferLength);
        b->clear();
    }
    fill = buffers[0].get();
    analysis.store(buffers[1].get());
    analysisState.store(analysisFree);
    startThread();
}

void LiveBpmDetector::releaseResources()
{
    signalThreadShouldExit();
    if (!waitForThreadToExit(2000))
        return; // the thread may still read a buffer: keep them
    // A null fill buffer makes processBlock return early.
    fill = nullptr;
    analysis.store(nullptr);
    for (auto& b : buffers)
        b.reset();
}

void LiveBpmDetector::copyIntoFill(const juce::AudioBuffer<float>& block, int from, int count)
{
    // A mono block goes into both channels. The caller keeps count within the room left after
    // fillPosition.
    for (int c = 0; c < 2; ++c)
        fill->copyFrom(c, fillPosition, block, std::min(c, block.getNumChannels() - 1), from, count);
    fillPosition += count;
}

void LiveBpmDetector::processBlock(juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const int n = block.getNumSamples();
    if (fill == nullptr || block.getNumChannels() < 1 || n <= 0)
        return;
    const int r = bufferLength - fillPosition;
    // With 184 samples of room left, a block of 512 puts 184 here, and the other 328 open the next
    // buffer below.
    if (r > 0)
        copyIntoFill(block, 0, std::min(n, r));
    if (n < r)
        return;

    if (analysisState.load(std::memory_order_acquire) == analysisFree)
    {
        auto* taken = analysis.load(std::memory_order_relaxed);
        analysis.store(fill, std::memory_order_relaxed);
        // Stored last: the release makes the samples and the pointer written before it visible to
        // the thread's acquire.
        analysisState.store(analysisFull, std::memory_order_release);
        fill = taken;
    }
    else
    {
        buffersDropped.fetch_add(1); // the thread still has the last one: this one is refilled
    }
    fillPosition = 0;
    if (n > r)
        copyIntoFill(block, r, std::min(n - r, bufferLength));
}

std::unique_ptr<TempoDetector> LiveBpmDetector::makeAnalyser() const
{
    auto detector = std::make_unique<TempoDetector>();
    detector->init(2 * analysisLength, juce::roundToInt(sampleRate), 2 * bufferLength, 1);
    if (!detector->isEnabled())
        return nullptr;
    return detector;
}

void LiveBpmDetector::run()
{
    std::unique_ptr<TempoDetector> analysers[2] = { makeAnalyser(), makeAnalyser() };
    if (analysers[0] == nullptr || analysers[1] == nullptr)
        return;
    std::vector<float> interleaved((size_t) (2 * bufferLength));
    for (int k = 0; !threadShouldExit(); wait(liveBpmPollMs))
    {
        // Set again on each pass, because a failed exchange overwrites it with the state it found.
        int expected = analysisFull;
        if (!analysisState.compare_exchange_strong(expected, analysisReading, std::memory_order_acquire))
            continue;
        auto* source = analysis.load(std::memory_order_relaxed);
        const float* left = source->getReadPointer(0);
        const float* right = source->getReadPointer(1);
        for (int i = 0; i < bufferLength; ++i)
        {
            interleaved[(size_t) (2 * i)] = left[i];
            interleaved[(size_t) (2 * i + 1)] = right[i];
        }
        source->clear();
        // The samples are already copied out, so the audio thread can swap again while the
        // analysis runs.
        analysisState.store(analysisFree, std::memory_order_release);
        buffersTaken.fetch_add(1);

        for (auto& a : analysers)
            a->process(interleaved.data());
        if (k >= 1 && !threadShouldExit())
        {
            // The analysers take turns: k = 1 reads and replaces analyser 0, k = 2 analyser 1, and
            // by k = 3 the new analyser 0 has heard buffers 2 and 3. This overlap is what allows a
            // reading for every buffer.
            auto& chosen = analysers[(k + 1) % 2];
            TempoResult results[2];
            const bool measured = chosen->getResult(results);
            chosen = makeAnalyser();
            if (chosen == nullptr)
                return;
            if (measured)
            {
                postMessage(new TempoMessage(chooseTempo(results[0].bpm, results[1].bpm)));
                readingsPosted.fetch_add(1);
            }
        }
        ++k;
    }
}

void LiveBpmDetector::handleMessage(const juce::Message& message)
{
    // A reading still queued when the thread stops, or when the session no longer follows the
    // input, is dropped here.
    auto* session = Session::getInstance();
    if (isThreadRunning() && !threadShouldExit() && session != nullptr && session->isAudioInputTempoActive())
        listener.liveBpmDetected(static_cast<const TempoMessage&>(message).bpm);
}
} // namespace tarvelion_engine
