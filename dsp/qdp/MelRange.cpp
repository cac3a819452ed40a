/*
 * Converts hertz to mel and back, and maps a range held as two mel ends onto 0..1 by linear
 * interpolation in mel.
 */
#include "dsp/qdp/MelRange.h"

#include <cmath>

namespace qdp
{
namespace
{
constexpr double melFactor = 1127.01048;
constexpr double e = 2.718281828459045;
} // namespace

double hertzToMel(double hz) { return melFactor * std::log(1.0 + hz / 700.0); }

double melToHertz(double mel) { return 700.0 * (std::pow(e, mel / melFactor) - 1.0); }

MelRange::MelRange(double minHertz, double maxHertz) : minMel(hertzToMel(minHertz)), maxMel(hertzToMel(maxHertz)) {}

double MelRange::normalise(double hz) const { return (hertzToMel(hz) - minMel) / (maxMel - minMel); }

// For ends 0 and 700 Hz, x = 0.5 gives about 290 Hz, not 350.
double MelRange::denormalise(double x) const { return melToHertz(minMel + x * (maxMel - minMel)); }
} // namespace qdp
