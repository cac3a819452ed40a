/*
 * Estimates a tempo from interleaved stereo blocks and lays a beat grid over it. process
 * down-mixes each block to mono, feeds a half-rate copy to the band analyser and the full-rate
 * samples to both onset detectors. getResult turns their lag histograms into a coarse and then a
 * fine tempo, folds it into two octaves and builds a grid for each. Positions are counted in
 * hop-128 frames: one frame of onsets256 spans two of them, one band block sixteen.
 */
#include "dsp/analysis/TempoDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxAnalysedLength = 26460000; // 600 s at 44.1 kHz
constexpr double beatTimeOffset = 0.008;    // seconds
} // namespace

void TempoDetector::init(int totalInputValues, int rate, int blockInputValues, int channelsMinusOne)
{
    // Cleared first, so every early return below leaves the detector disabled.
    enabled = false;
    for (auto& r : results)
        r = TempoResult {};
    stride = channelsMinusOne + 1;
    // High rates are brought to 48 kHz by a larger stride: stereo at 192 kHz gets 2 x 4 = 8 values
    // per analysis sample, at 96 kHz 4. Other rates pass through unchanged.
    if (rate == 192000)
    {
        stride *= 4;
        rate = 48000;
    }
    else if (rate == 96000)
    {
        stride *= 2;
        rate = 48000;
    }
    sampleRate = rate;
    // The factor is 1 / 128, so 44100 Hz gives about 344.5 hops per second.
    hopsPerSecond = rate * 0.0078125;
    secondsPerHop = rate > 0 ? 128.0 / rate : 0.0;
    // Only the stereo down-mixes exist (2, 4 and 8 values per analysis sample).
    if (stride != 2 && stride != 4 && stride != 8)
        return;
    blockSize = blockInputValues / stride;
    totalSamples = totalInputValues / stride;

    // A multiple of 2048 divides evenly by both hops, so the onset loops in process leave no
    // samples over.
    if (blockInputValues % stride != 0 || blockSize <= 0 || blockSize % 2048 != 0)
        return;
    if (rate < 22050 || static_cast<int64_t>(totalSamples) < 10 * static_cast<int64_t>(rate))
        return;

    processed = 0;
    analysedLength = std::min(totalSamples, maxAnalysedLength);
    halfRate.assign(static_cast<size_t>(blockSize / 2), 0.0f);

    if (!bandAnalyser.init(totalSamples / 2, rate))
        return;
    bandAnalyser.setBand(1, 160.0, 320.0, 2.0);
    bandAnalyser.setBand(2, 4000.0, 10000.0, 2.0);
    bandAnalyser.setBand(3, 2000.0, 6000.0, 2.0);
    bandAnalyser.setBand(4, 80.0, 400.0, 1.0);
    if (!onsets128.init(analysedLength, rate, 128, 1) || !onsets256.init(analysedLength, rate, 256, 2))
        return;
    enabled = true;
}

bool TempoDetector::process(float* x)
{
    if (!enabled || x == nullptr || processed > totalSamples)
        return false;

    // Down-mix in place (index k never overtakes the values it reads).
    float* m = x;
    switch (stride)
    {
        case 2:
            for (int k = 0; k < blockSize; ++k)
                m[k] = (x[2 * k] + x[2 * k + 1]) * 0.5f;
            break;
        case 4:
            for (int k = 0; k < blockSize; ++k)
                m[k] = (x[4 * k] + x[4 * k + 1] + x[4 * k + 2] + x[4 * k + 3]) * 0.25f;
            break;
        default: // 8: the first and third stereo frame of each four
            for (int k = 0; k < blockSize; ++k)
                m[k] = (x[8 * k] + x[8 * k + 1] + x[8 * k + 4] + x[8 * k + 5]) * 0.25f;
            break;
    }

    const int halfCount = blockSize / 2;
    for (int k = 0; k < halfCount; ++k)
        halfRate[static_cast<size_t>(k)] = (m[2 * k] + m[2 * k + 1]) * 0.5f;
    // Blocks outside the onset windows below are measured too, because buildBeatGrid rates beats
    // over the whole duration.
    for (int k = 0; k + BandEnergyAnalyser::frameSize <= halfCount; k += BandEnergyAnalyser::frameSize)
        bandAnalyser.process(halfRate.data() + k, BandEnergyAnalyser::frameSize, true);

    const int64_t p = processed;
    const int64_t r = sampleRate;
    const int64_t a = analysedLength;
    // Onsets are taken from two stretches, judged by the block's start: for 300 s of audio these
    // are 10 to 130 s and 200 to 290 s. Input shorter than 210 s is analysed throughout.
    const bool w = (10 * r < p && p < 130 * r) || (a - 100 * r < p && p < a - 10 * r) || (totalSamples < 210 * r);

    // Both detectors are called even when w is false, so that their frame numbers keep matching
    // the time in the input.
    for (int k = 0; k + 128 <= blockSize; k += 128)
        onsets128.process(m + k, w, w);
    for (int k = 0; k + 256 <= blockSize; k += 256)
        onsets256.process(m + k, w, w);

    processed += blockSize;
    return w;
}

double TempoDetector::score(double tempo, int kind) const
{
    const int frames = onsets128.getFrameCount();
    const double u = 60.0 / tempo * hopsPerSecond; // beat period in hop-128 frames
    if (!(u > 0.0))
        return 0.0;
    double s1 = 0.0, s2 = 0.0;
    int count = 0;
    if (kind == 1)
    {
        // Caps the coarse search at 5000 frames, about 14.5 s at 44.1 kHz. Dividing by the lag
        // favours near multiples, and the three-bin sums absorb the error of a 0.1 BPM grid.
        const double limit = std::min(frames, 5000);
        for (int j = 1;; ++j)
        {
            const double lag = j * u;
            if (lag >= limit)
                break;
            const auto a = static_cast<int64_t>(std::floor(lag / 2.0 + 0.5));
            const auto b = static_cast<int64_t>(std::floor(lag + 0.5));
            s1 += (onsets256.lagAt(a - 1) + onsets256.lagAt(a) + onsets256.lagAt(a + 1)) / lag;
            s2 += (onsets128.lagAt(b - 1) + onsets128.lagAt(b) + onsets128.lagAt(b + 1)) / lag;
            ++count;
        }
    }
    else
    {
        for (int j = 1;; ++j)
        {
            const double lag = j * u;
            if (lag >= frames)
                break;
            // The fine score uses just the longer half of the lags, where small tempo errors add
            // up: at 44.1 kHz the 100th beat of 120 BPM lies about 1.4 frames from that of 120.01
            // BPM.
            if (lag <= frames / 2.0)
                continue;
            s1 += onsets256.lagAt(static_cast<int64_t>(std::floor(lag / 2.0 + 0.5))) * lag;
            s2 += onsets128.lagAt(static_cast<int64_t>(std::floor(lag + 0.5))) * lag;
            ++count;
        }
    }
    if (count == 0)
        return 0.0;
    return (s2 / count) * (s1 / count);
}

// Doubles or halves by octaves: 170 folded into 50 to 100 gives 85, and 30 gives 60. The range has
// to span a full octave (high at least twice low) for the result to be sure to land in it.
double TempoDetector::fold(double t, double low, double high)
{
    if (t <= 0.0 || low <= 0.0 || high <= low)
        return 0.0;
    while (t < low)
        t *= 2.0;
    while (t >= high)
        t *= 0.5;
    return t;
}

bool TempoDetector::getResult(TempoResult out[2])
{
    if (!enabled || out == nullptr)
        return false;

    // Both histograms are accumulated and rescaled in place, so a second getResult without a new
    // init would work on altered values.
    onsets128.buildLagHistogram();
    onsets256.buildLagHistogram();

    // Coarse search, 12.5 to 600 BPM in steps of 0.1.
    double best = 0.0;
    // Stays at 60 when no tempo scores above zero.
    coarseTempo = 60.0;
    for (double t = 12.5; t < 600.0; t += 0.1)
    {
        const double s = score(t, 1);
        if (s > best)
        {
            best = s;
            coarseTempo = t;
        }
    }

    // Fine search around it; a flat profile means no clear tempo.
    const double step = 0.0005 * coarseTempo / 150.0;
    double fineBest = -1.0, fineMax = 0.0, fineMin = 0.0;
    double fine = 0.0;
    bool first = true;
    // The step grows with the tempo: at 120 BPM it is 0.0004, about 1000 scores across the 0.4 BPM
    // span.
    for (double t = coarseTempo - 0.2; t < coarseTempo + 0.2; t += step)
    {
        const double s = score(t, 2);
        if (first)
        {
            fineMax = fineMin = s;
            first = false;
        }
        fineMax = std::max(fineMax, s);
        fineMin = std::min(fineMin, s);
        if (s > fineBest)
        {
            fineBest = s;
            fine = t;
        }
    }
    // The best score must be about 32 times the worst (10 to the power 1.5). A maximum of 1 passes
    // with a minimum of 0.01 but not with 0.1. Adding 0.001 keeps a zero minimum from dividing by
    // zero.
    if (first || std::log10((fineMax + 0.001) / (fineMin + 0.001)) < 1.5)
        fine = 0.0;
    fineTempo = fine;

    const double bounds[2][2] = { { 50.0, 100.0 }, { 100.0, 200.0 } };
    for (size_t i = 0; i < 2; ++i)
    {
        TempoResult& r = results[i];
        r = TempoResult {};
        r.valid = fine != 0.0 && sampleRate >= 44100;
        r.duration = static_cast<double>(totalSamples) / sampleRate;
        r.low = bounds[i][0];
        r.high = bounds[i][1];
        // Without a fine tempo the folded coarse one is still reported, with valid false.
        r.bpm = fold(fine != 0.0 ? fine : coarseTempo, r.low, r.high);
        buildBeatGrid(r, i);
        // The copy shares the beats pointer into beatStorage, so it holds until getResult runs
        // again or the detector is destroyed.
        out[i] = r;
    }
    return true;
}

void TempoDetector::buildBeatGrid(TempoResult& r, size_t index)
{
    std::vector<TempoBeat>& beats = beatStorage[index];
    beats.clear();
    r.beats = nullptr;
    r.beatCount = 0;
    if (!(r.bpm > 0.0))
        return;

    const double periodSeconds = 60.0 / r.bpm;
    const double periodFrames = periodSeconds * hopsPerSecond;
    const int frames = std::min(onsets128.getFrameCount(), onsets128.getCapacity());

    // Beat phase: fold the hop-128 onset strengths over the period at eighth-frame phases and take
    // the phase that collects the most.
    r.beatOffset = 0.0;
    if (r.valid && periodFrames > 0.0)
    {
        double bestSum = -1.0, bestPhase = 0.0;
        for (double phase = 0.0; phase < periodFrames; phase += 0.125)
        {
            double s = 0.0;
            for (double f = phase; f < frames; f += periodFrames)
                s += onsets128.strengthAt(static_cast<int64_t>(f + 0.5));
            if (s > bestSum)
            {
                bestSum = s;
                bestPhase = phase;
            }
        }
        // Beat times are moved 8 ms earlier, but not below zero: at 44.1 kHz, phase 10 is 29 ms
        // and becomes 21 ms. The strength lookup below adds the 8 ms back.
        r.beatOffset = std::max(0.0, bestPhase * secondsPerHop - beatTimeOffset);
    }

    const double count = std::ceil(r.duration * r.bpm / 60.0);
    // The negated comparison also rejects NaN. Returning here leaves a count of 0 and a null beats
    // pointer.
    if (!(count >= 1.0) || count > 1.0e6)
        return;
    r.beatCount = static_cast<int32_t>(count);
    beats.resize(static_cast<size_t>(r.beatCount));

    // Strength of each beat from the 80-400 Hz band (band blocks are 16 hop-128 frames long).
    double strongest = 0.0;
    for (int j = 0; j < r.beatCount; ++j)
    {
        TempoBeat& beat = beats[static_cast<size_t>(j)];
        beat.time = r.beatOffset + j * periodSeconds;
        const double e = (beat.time + beatTimeOffset) * hopsPerSecond;
        double s = 0.0;
        if (r.valid)
        {
            // With a known phase, seven band blocks from the beat onwards are summed, about 0.33 s
            // at 44.1 kHz.
            const auto start = static_cast<int64_t>(std::floor(e / 16.0));
            for (int64_t b = start; b < start + 7; ++b)
                s += bandAnalyser.bandAt(4, b);
        }
        else
        {
            // With no reliable phase the sum covers a whole beat period in single frames, so it
            // depends less on where the beat was placed.
            const int steps = static_cast<int>(std::ceil(periodSeconds * hopsPerSecond));
            for (int k = 0; k < steps; ++k)
                s += bandAnalyser.bandAt(4, static_cast<int64_t>(std::floor((e + k) / 16.0 + 0.5)));
        }
        beat.strength = s;
        strongest = std::max(strongest, s);
    }
    double even = 0.0, odd = 0.0;
    for (int j = 0; j < r.beatCount; ++j)
    {
        TempoBeat& beat = beats[static_cast<size_t>(j)];
        double v = beat.strength / (strongest + 1e-10);
        // Lifts the upper half of the range and keeps its top near 1: 0.59 becomes 0.71 and 1
        // becomes 0.995.
        if (v > 0.5)
            v = 0.5 + 0.7 * std::sqrt(v - 0.5);
        beat.strength = v;
        (j % 2 == 0 ? even : odd) += v;
    }
    // How much stronger the even beats are than the odd ones.
    r.phaseRatio = even / (odd + 1e-10);

    double sums[4] = {};
    for (int j = 0; j < r.beatCount; ++j)
        sums[j % 4] += beats[static_cast<size_t>(j)].strength;
    // When even or odd beats dominate by more than five to one, the weak pair of bar positions
    // cannot supply the downbeat.
    if (r.phaseRatio > 5.0)
        sums[1] = sums[3] = 0.0;
    if (r.phaseRatio < 0.2)
        sums[0] = sums[2] = 0.0;
    const double top = *std::max_element(std::begin(sums), std::end(sums)) + 1e-10;
    for (double& s : sums)
        s /= top;

    const int last = r.beatCount - 1;
    // The last index doubles as the mark for nothing found, which yields downbeat 0. Otherwise the
    // first strong beat on a strong bar position decides: beat 6 gives 2.
    int i = last;
    for (int j = 0; j < last; ++j)
    {
        if (sums[j % 4] > 0.6 && beats[static_cast<size_t>(j)].strength >= 0.5)
        {
            i = j;
            break;
        }
    }
    // Beat 0 overrides a later find and needs only 0.4 instead of 0.5.
    if (beats[0].strength > 0.4 && sums[0] > 0.6)
        i = 0;
    r.downbeat = (i == last) ? 0 : i % 4;
    r.beats = beats.data();
}

int TempoDetector::selectResult(const TempoResult r[2], double low, double high)
{
    // Only the second record is tested: at 140 BPM the range 120 to 160 gives 1, while 80 to 120
    // gives 0 whether or not the first record's 70 fits.
    return (r[1].bpm >= low && r[1].bpm < high) ? 1 : 0;
}
