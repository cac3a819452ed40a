#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** Splits a play speed between time-stretching (tempo without pitch) and resampling (tempo with
    pitch): stretchRatio x resampleRatio = speed. */
class WarpingFunction
{
public:
    struct Result
    {
        bool reversed = false;
        float stretchRatio = 1.0f;
        float pitchRatio = 1.0f;
        float resampleRatio = 1.0f;
        float speed = 1.0f;

        float signedStretchRatio() const noexcept { return reversed ? -stretchRatio : stretchRatio; }
        float signedResampleRatio() const noexcept { return reversed ? -resampleRatio : resampleRatio; }
        float signedSpeed() const noexcept { return reversed ? -speed : speed; }
    };

    virtual ~WarpingFunction() = default;
    /** The split for a speed >= 0. */
    virtual Result warp(float speed) const = 0;
    /** A negative speed is warped by its magnitude and marked reversed. */
    Result warpSigned(float speed) const;

    /** The process-wide functions by warping mode: 0 resample, 1 stretch (0.1, 2), 2 hybrid
        (1/3, 2/3, 4/3, 5/3); null outside 0..2. */
    static const WarpingFunction* getShared(int mode);
};

/** Pure resampling. */
class ResampleWarpingFunction : public WarpingFunction
{
public:
    Result warp(float speed) const override;
};

/** Stretching between two tempo limits, resampling for the rest outside them. */
class StretchWarpingFunction : public WarpingFunction
{
public:
    StretchWarpingFunction() = default;
    StretchWarpingFunction(float minStretch, float maxStretch);
    Result warp(float speed) const override;

private:
    float minStretch = 0.1f, maxStretch = 2.0f;
};

/** Resampling below a and above d, stretching between b and c, and straight-line blends of the
    resampler's share between them. */
class HybridWarpingFunction : public WarpingFunction
{
public:
    HybridWarpingFunction(double a, double b, double c, double d);
    Result warp(float speed) const override;

private:
    double a, b, c, d, m1, q1, m2, q2;
};

/** Forwards to one of the shared functions. */
class MultiWarpingFunction : public WarpingFunction
{
public:
    /** Points at shared function index (0..2); others select none. */
    void select(int index);
    /** The selected shared function's index, or 3 when none. */
    int getSelectedIndex() const;
    Result warp(float speed) const override;

private:
    const WarpingFunction* selected = nullptr;
};
} // namespace qorv
