#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qdp
{
/** The filter kinds (the value of IIRFilterDesc::type). */
enum IIRFilterType : int32_t
{
    iirNone = -1,
    iirButterworthLowPass = 0,
    iirButterworthHighPass = 1,
    iirLowPass = 2,
    iirHighPass = 3,
    iirBandPass = 4,
    iirPeaking = 5,
    iirLowShelf = 6,
    iirHighShelf = 7,
    iirRiaa = 8,
    iirAntiAliasing = 9,
    iirEqualLoudnessYuleWalker = 10,
    iirEqualLoudnessHighPass = 11
};

/** A filter's kind, rate and order, and after design its coefficients. Second-order layout:
    b0, b1, b2, a0, a1, a2 per section; direct-form layout of order N: b0..bN, a0..aN. */
class IIRFilterDesc
{
public:
    static constexpr int maxTaps = 48;

    IIRFilterDesc() = default;
    IIRFilterDesc(int32_t filterType, double rate, int32_t filterOrder = 2, bool biquads = false)
        : type(filterType), sampleRate(rate), order(filterOrder), useBiquads(biquads)
    {
    }
    virtual ~IIRFilterDesc() = default;
    IIRFilterDesc(const IIRFilterDesc&) = default;
    IIRFilterDesc& operator=(const IIRFilterDesc&) = default;

    int32_t type = iirNone;
    double sampleRate = 0.0; // Hz
    int32_t order = -1;
    double taps[maxTaps] = {};
    bool useBiquads = false; // run as a cascade of identical second-order sections
    int32_t numBiquads = 0;
    int32_t numTaps = 0;

private:
    JUCE_LEAK_DETECTOR(IIRFilterDesc)
};

/** Butterworth low/high-pass cuts (kinds 0, 1). */
class IIRBandCutDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double frequency = 1000.0; // Hz

private:
    JUCE_LEAK_DETECTOR(IIRBandCutDesc)
};

/** Resonant low/high-pass (kinds 2, 3). */
class IIRResoFilterDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double frequency = 1000.0; // Hz
    double q = 0.7071067811865476;

private:
    JUCE_LEAK_DETECTOR(IIRResoFilterDesc)
};

/** Band-pass with a constant 0 dB peak (kind 4). */
class IIRBandPassDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double frequency = 1000.0; // Hz
    double q = 0.7071067811865476;

private:
    JUCE_LEAK_DETECTOR(IIRBandPassDesc)
};

/** Equaliser bands (kinds 0, 1, 4, 5, 6, 7). */
class IIRPeakingDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double frequency = 1000.0; // Hz
    double q = 0.7071067811865476;
    double gain = 1.0; // linear amplitude

private:
    JUCE_LEAK_DETECTOR(IIRPeakingDesc)
};

/** Shelves (kinds 6, 7). */
class IIRShelfDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double frequency = 1000.0; // Hz
    double q = 0.7071067811865476;
    double gain = 1.0; // linear amplitude

private:
    JUCE_LEAK_DETECTOR(IIRShelfDesc)
};

/** Anti-aliasing low-pass (kind 9): ratio > 1 is a decimation factor, up to 1 a cutoff as a
    fraction of the sample rate, halved. */
class AntiAliasingFilterDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    double ratio = 2.0;

private:
    JUCE_LEAK_DETECTOR(AntiAliasingFilterDesc)
};

/** RIAA equalisation (kind 8): mode 1 playback (de-emphasis), otherwise recording. */
class RiaaFilterDesc : public IIRFilterDesc
{
public:
    using IIRFilterDesc::IIRFilterDesc;
    int32_t mode = 1;

private:
    JUCE_LEAK_DETECTOR(RiaaFilterDesc)
};
} // namespace qdp
