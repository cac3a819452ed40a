#pragma once

namespace tarvelion_engine
{
/** The root of the session's audio graph. The value conversions that its controls and the column
    processors share come first: the gain in decibels and its normalised parameter form, the
    loop-roll lengths and theirs, and a level meter's reading on the display scale. */
class SessionAudioProcessor
{
public:
    /** Roll lengths in beats by index (0..9); a roll parameter stores index / 10, index 10 is none. */
    static constexpr int numRollLengths = 10;

    /** min(10^(dB / 20) x 0.5, 1): 0.5 is 0 dB, 1 about +6.02 dB. Callers clamp dB to -12..12. */
    static float gainDbToNormal(float db);
    /** 20 x log10(2 x value). */
    static float normalToGainDb(float value);
    /** The roll index of beats (first entry within 0.001) / 10; 0 for beats <= 0, 1 (no roll) when
        no entry matches. */
    static float rollLengthToNormal(double beats);
    /** The roll length of an index, 0 outside 0..9. */
    static double rollLengthFromIndex(int index);
    /** value x 10, rounded to the nearest index. */
    static int rollIndexFromNormal(float value);
    /** A linear level on the meter scale of the skin and the remote app: 0 below -70 dB, 0.85 at
        0 dB, piecewise linear in decibels in between. */
    static float levelToDisplay(float level);
};
} // namespace tarvelion_engine
