#pragma once

#include <juce_core/juce_core.h>

namespace qdp
{
/** 1127.01048 x ln(1 + hz / 700). */
double hertzToMel(double hz);
/** 700 x (e^(mel / 1127.01048) - 1). */
double melToHertz(double mel);

/** The two ends of a frequency control's range, stored in mel, mapping 0..1 along the mel scale
    (equal knob steps sound like equal pitch steps). Neither direction clamps. */
class MelRange
{
public:
    MelRange(double minHertz, double maxHertz);

    double getMinHertz() const { return melToHertz(minMel); }
    double getMaxHertz() const { return melToHertz(maxMel); }
    void setMinHertz(double hz) { minMel = hertzToMel(hz); }
    void setMaxHertz(double hz) { maxMel = hertzToMel(hz); }

    /** Hertz to 0..1; a range with equal ends divides by zero. */
    double normalise(double hz) const;
    /** 0..1 to hertz. */
    double denormalise(double x) const;

private:
    double minMel;
    double maxMel;

    JUCE_LEAK_DETECTOR(MelRange)
};
} // namespace qdp
