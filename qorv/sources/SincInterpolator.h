#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** Band-limited interpolation of interleaved frames (one or two channels) with a Kaiser-windowed
    sinc spanning 5 input intervals each side; above speed 1 the kernel widens by the speed. */
class SincInterpolator
{
public:
    static constexpr int pointsPerZero = 640;
    static constexpr int zeros = 5;
    static constexpr int tableLength = pointsPerZero * zeros + 1; // 3201 values, then zeros to 3204

    explicit SincInterpolator(int channels = 2);

    void setSpeed(double s) noexcept { speed = s; }
    double getSpeed() const noexcept { return speed; }

    /** Writes frames output frames read from history (interleaved, channels wide) starting at the
        fractional frame position, stepping by the speed. The caller keeps the kernel's reach (5 x
        max(speed, 1) frames each side) inside history. */
    void interpolate(const float* history, double position, float* output, int frames) noexcept;

    /** Forgets the last produced samples (held at speed 0). */
    void reset() noexcept { lastLeft = lastRight = 0.0f; }

    /** The kernel's coefficient at a table phase (640 points per input interval). */
    static float coefficient(double phase) noexcept;

private:
    double speed = 1.0;
    int channels;
    float lastLeft = 0.0f, lastRight = 0.0f;

    JUCE_LEAK_DETECTOR(SincInterpolator)
};
} // namespace qorv
