/*
 * Turns audio pieces of hop samples into per-frame onset flags and strengths, then correlates the
 * flagged frames into a histogram of frame distances. process reduces each spectrum to one novelty
 * value and feeds it to the peak picker, so init has to succeed first. frameCount is the time axis
 * and advances for skipped frames too, which keeps distances right across gaps. buildLagHistogram
 * adds to the buffer that init zeroed, so it runs once per init, after the last piece.
 */
#include "dsp/analysis/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxCollected = 20000;
constexpr int strongestKept = 1000;
// Closer pairs are ignored: 20 frames of 128 samples at 44.1 kHz are about 58 ms.
constexpr int minimumPairDistance = 20;

struct Candidate
{
    int frame;
    float previous, current, next;
};
} // namespace

bool OnsetDetector::init(int newLength, int rate, int newHop, int newKind)
{
    if (newLength < 0 || newHop < 1 || (newKind != 1 && newKind != 2))
        return false;
    length = newLength;
    sampleRate = rate;
    hop = newHop;
    kind = newKind;
    capacity = length / hop + 1000;
    frameCount = 0;
    const size_t n = static_cast<size_t>(capacity);
    onsetFlags.assign(n, 0);
    strengths.assign(n, 0.0f);
    lagHistogram.assign(n, 0.0);
    magnitudes.assign(static_cast<size_t>(hop), 0.0f);
    listed.assign(kind == 1 ? 100000 : 1, Onset {});
    listedCount = 0;
    peakPicker = PeakPicker(0.2f);
    // A frame of twice the hop yields exactly hop magnitudes, the size of the magnitudes buffer.
    // It also means hop must be a power of two, or this returns false.
    return spectralFrame.init(2 * hop, hop);
}

void OnsetDetector::process(const float* piece, bool analyse, bool store)
{
    if (!analyse)
    {
        // The spectral overlap and the picker's history stay as they were before the skipped
        // piece.
        ++frameCount;
        return;
    }

    float absolute = 0.0f;
    for (int i = 0; i < hop; i += 4)
        absolute += std::fabs(piece[i]);
    // The loop reads every fourth sample, so a hop of 128 sums 32 values and divides by 32.
    const float level = absolute / (static_cast<float>(hop) * 0.25f);

    spectralFrame.process(piece, magnitudes.data());

    double novelty = 0.0;
    if (kind == 1)
    {
        for (int i = 0; i < hop; ++i)
            novelty += (i + 1) * static_cast<double>(magnitudes[static_cast<size_t>(i)]);
    }
    else
    {
        const int bins = std::min(25, hop);
        for (int k = 0; k < bins; ++k)
        {
            // Weights fall from 25 at bin 0 to 1 at bin 24. The fourth power stresses strong bins:
            // magnitude 14 in bin 0 gives v = 1 and adds 1, magnitude 28 gives v = 2 and adds 16.
            const double v = (25 - k) * static_cast<double>(magnitudes[static_cast<size_t>(k)]) / 350.0;
            novelty += (v * v) * (v * v);
        }
    }

    float strength = 0.0f;
    const bool fired = peakPicker.process(static_cast<float>(novelty), strength);
    const bool onset = level > 0.005f && fired;

    if (store && frameCount < capacity)
    {
        const size_t f = static_cast<size_t>(frameCount);
        onsetFlags[f] = onset ? 1 : 0;
        // Between peaks the picker's strength can be negative; it is stored as 0 so the
        // correlation sums stay non-negative.
        strengths[f] = strength > 0.0f ? strength : 0.0f;
        if (onset && listedCount < listed.size())
            listed[listedCount++] = { frameCount, strength };
    }
    ++frameCount;
}

void OnsetDetector::buildLagHistogram()
{
    const int frames = std::min(frameCount, capacity);
    std::vector<Candidate> onsets;
    onsets.reserve(static_cast<size_t>(std::min(frames, maxCollected)));
    for (int i = 0; i < frames && static_cast<int>(onsets.size()) < maxCollected; ++i)
        if (onsetFlags[static_cast<size_t>(i)] != 0)
            onsets.push_back({ i, strengthAt(i - 1), strengthAt(i), strengthAt(i + 1) });

    // Only the 1000 strongest (and ties with the 1001st) take part when there are more.
    float threshold = 0.0f;
    if (onsets.size() > static_cast<size_t>(strongestKept))
    {
        std::vector<float> byStrength(onsets.size());
        for (size_t i = 0; i < onsets.size(); ++i)
            byStrength[i] = onsets[i].current;
        std::nth_element(byStrength.begin(), byStrength.begin() + strongestKept, byStrength.end(),
                         std::greater<float>());
        threshold = byStrength[static_cast<size_t>(strongestKept)];
    }

    std::vector<Candidate> kept;
    kept.reserve(onsets.size());
    for (const Candidate& c : onsets)
        if (c.current >= threshold)
            kept.push_back(c);

    auto add = [this](int64_t lag, double value) {
        if (lag >= 0 && lag < capacity)
            lagHistogram[static_cast<size_t>(lag)] += value;
    };

    for (size_t l = 0; l < kept.size(); ++l)
    {
        const Candidate& a = kept[l];
        for (size_t m = l + 1; m < kept.size(); ++m)
        {
            const Candidate& b = kept[m];
            const int64_t d = b.frame - a.frame;
            if (d <= minimumPairDistance)
                continue;
            // Each of a's three strengths is multiplied by each of b's, and the product goes to
            // the lag between those two frames. With onsets at 100 and 150, a.next (101) and
            // b.previous (149) are 48 apart, so they land in d - 2.
            add(d - 2, double(b.previous) * a.next);
            add(d - 1, double(b.current) * a.next + double(a.current) * b.previous);
            add(d, double(a.next) * b.next + double(a.current) * b.current + double(b.previous) * a.previous);
            add(d + 1, double(a.current) * b.next + double(b.current) * a.previous);
            add(d + 2, double(a.previous) * b.next);
        }
    }

    const double n = frameCount;
    const int limit = std::min(frameCount, capacity);
    // Only n - k frame pairs can lie k apart, so long lags are scaled up: with n = 1000, lag 500
    // doubles, while lag 990 would get 100 and is capped at 30. k stays below n, so the divisor is
    // at least 1.
    for (int k = 0; k < limit; ++k)
        lagHistogram[static_cast<size_t>(k)] *= std::min(30.0, n / (n - k));
}
