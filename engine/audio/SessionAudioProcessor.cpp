#include "engine/audio/SessionAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelion_engine
{
namespace
{
constexpr double sessionRollLengths[SessionAudioProcessor::numRollLengths] = {
    1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 1.0, 2.0, 4.0, 8.0, 16.0
};
} // namespace

float SessionAudioProcessor::gainDbToNormal(float db) { return std::min(std::pow(10.0f, db / 20.0f) * 0.5f, 1.0f); }

float SessionAudioProcessor::normalToGainDb(float value) { return 20.0f * std::log10(2.0f * value); }

float SessionAudioProcessor::rollLengthToNormal(double beats)
{
    if (beats <= 0.0)
        return 0.0f;
    for (int i = 0; i < numRollLengths; ++i)
        if (std::abs(sessionRollLengths[i] - beats) <= 0.001)
            return (float) i / 10.0f;
    return 1.0f;
}

double SessionAudioProcessor::rollLengthFromIndex(int index)
{
    return index >= 0 && index < numRollLengths ? sessionRollLengths[index] : 0.0;
}

int SessionAudioProcessor::rollIndexFromNormal(float value) { return (int) std::lround(value * 10.0f); }

float SessionAudioProcessor::levelToDisplay(float level)
{
    const float d = level > 0.0f ? 20.0f * std::log10(level) : -std::numeric_limits<float>::infinity();
    float display = 0.0f;
    if (d < -70.0f)
        display = 0.0f;
    else if (d < -60.0f)
        display = (d + 70.0f) * 0.0025f;
    else if (d < -50.0f)
        display = (d + 60.0f) * 0.005f + 0.025f;
    else if (d < -40.0f)
        display = (d + 50.0f) * 0.0075f + 0.075f;
    else if (d < -30.0f)
        display = (d + 40.0f) * 0.015f + 0.15f;
    else if (d < -20.0f)
        display = (d + 30.0f) * 0.02f + 0.3f;
    else
        display = (d + 20.0f) * 0.025f + 0.5f;
    return display * 0.85f;
}
} // namespace tarvelion_engine
