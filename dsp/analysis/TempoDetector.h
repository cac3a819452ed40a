#pragma once

#include "dsp/analysis/BandEnergyAnalyser.h"
#include "dsp/analysis/OnsetDetector.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One beat of a result's beat grid. */
struct TempoBeat
{
    double time = 0.0; // seconds
    double strength = 0.0;
    double reserved = 0.0;
};

/** The tempo folded into one octave, with a beat grid. */
struct TempoResult
{
    bool valid = false;      // a fine tempo was found and the analysis rate is at least 44100 Hz
    double duration = 0.0;   // seconds
    double low = 0.0;        // BPM
    double high = 0.0;       // BPM
    double bpm = 0.0;        // in [low, high)
    double beatOffset = 0.0; // seconds
    int32_t downbeat = 0;    // 0..3
    int32_t beatCount = 0;
    const TempoBeat* beats = nullptr; // owned by the detector
    double phaseRatio = 0.0;
    double reserved = 0.0;
};

/** Estimates the tempo of about ten seconds (or more) of interleaved stereo audio: down-mix and
    decimation, two onset detectors (hops 128 and 256), a band analyser, then a coarse and a fine
    tempo search. Used by one thread; buffers are allocated by init, process allocates nothing. */
class TempoDetector
{
public:
    TempoDetector() = default;
    ~TempoDetector() = default;

    /** totalInputValues and blockInputValues count interleaved values; channelsMinusOne is 1 for
        stereo. Leaves the detector disabled when the block is not a whole non-zero multiple of 2048
        analysis samples, the window is shorter than ten seconds or the rate is below 22050 Hz. */
    void init(int totalInputValues, int sampleRate, int blockInputValues, int channelsMinusOne);
    bool isEnabled() const { return enabled; }

    /** One block of blockInputValues interleaved floats (overwritten by the down-mix); true when
        it lay inside the analysis window. */
    bool process(float* block);

    /** Fills two records: 50-100 BPM, then 100-200 BPM. Call once after the window; false on a
        disabled detector. */
    bool getResult(TempoResult results[2]);
    /** 1 when the second record's bpm lies in [low, high), else 0. */
    static int selectResult(const TempoResult results[2], double low, double high);
    /** t doubled or halved into [low, high); 0 for t <= 0. */
    static double fold(double t, double low, double high);

    int getStride() const { return stride; }
    int getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getTotalSamples() const { return totalSamples; }
    int getAnalysedLength() const { return analysedLength; }
    double getCoarseTempo() const { return coarseTempo; }
    /** 0 when the fine search found no clear tempo. */
    double getFineTempo() const { return fineTempo; }

private:
    double score(double tempo, int kind) const;
    void buildBeatGrid(TempoResult& result, size_t index);

    int totalSamples = 0;
    int sampleRate = 0;
    int blockSize = 0;
    double hopsPerSecond = 0.0;
    double secondsPerHop = 0.0;
    bool enabled = false;
    int stride = 2;
    int processed = 0;
    int analysedLength = 0;
    std::vector<float> halfRate;
    BandEnergyAnalyser bandAnalyser;
    OnsetDetector onsets128;
    OnsetDetector onsets256;
    double coarseTempo = 0.0;
    double fineTempo = 0.0;
    std::vector<TempoBeat> beatStorage[2];
    TempoResult results[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TempoDetector)
};
