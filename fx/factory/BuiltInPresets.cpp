/*
 * Builds the preset tables of the macro effects when the single instance is first asked for. Each
 * Recipe becomes a block of bytes: generate() applies its settings to a new effect, collects the
 * effect's records, trims them to the stated length and serialises them. The constructor does this
 * for the whole recipe table, then walks the listings, finds the sheet each one names and appends
 * a descriptor to the array of its table and type. getPresets() afterwards only looks such an
 * array up. Names tie the parts together, so tweak and sheet names must match exactly.
 */
#include "fx/factory/BuiltInPresets.h"

#include "fx/factory/MiniFxCreators.h"
#include "fx/presets/TweakSheetModel.h"
#include "fx/presets/TweakSheetWriter.h"

#include <atomic>
#include <vector>

namespace fx
{
namespace
{
/** One value of a tweak of the macro effect. */
struct Setting
{
    const char* tweak;
    // 0 or 1 for a two-value tweak, where it picks the pad axis; set() ignores it for a
    // single-value tweak.
    int valueIndex;
    double value;
};

/** How one axis of the pad drives one tweak (inner effect's or "Input gain"/"Output gain"):
    the curve modulator's parameters on that axis. */
struct Drive
{
    // Prefix of the tweak names that generate() composes: "Freq" yields "FreqActive", "FreqMin"
    // and so on.
    const char* tweak;
    int axis;
    // Applied before the output scaling, so it swaps the ends without touching min and max: in
    // "Low-Pass 1", Freq starts at 1.0 for amount 0 and falls to 0.014925 at amount 1.
    bool invert;
    double min, max, begin, end, curvature, asymmetry;
};

/** One sheet: the macro effect of type, driven by drives, with the inner effect's own tweaks at
    values. Power is on and both amounts start at 0. records is the sheet's length; when it is
    shorter than the macro's full list, the last second-axis curve records still at their initial
    values are left out (a fresh effect already holds them). */
struct Recipe
{
    const char* sheet;
    int32_t type;
    // Belongs to the sheet, not to the type: "Delay 1" and "Infinite Delay 1" share type 2 but
    // state 297 and 312, so the first omits 15 records more.
    int32_t records;
    std::vector<Drive> drives;
    // Stored as given, not derived from the drives. In "Low-Pass 1" the inverted Rez curve yields
    // its max, 0.426219, at amount 0, and the same number is entered here; a change to one calls
    // for a look at the other.
    std::vector<Setting> values;
};

// Curve shapes: curvature and asymmetry are -1..1; min/max bound the tweak, begin/end the pad.
// clang-format off
const std::vector<Recipe>& recipes()
{
    // Built on the first call and kept for the life of the program. The position of a recipe
    // matters, because the constructor stores its sheet at the same position in sheets. Sheet
    // names must differ, since the search by name takes the first match.
    static const std::vector<Recipe> table = {
        // Low-pass: the axis closes the filter down from fully open while the resonance and the
        // wet share rise, and the output is trimmed.
        { "Low-Pass 1", 0, 148,
          { { "Wet/Dry mix", 0, false, 0.0, 1.0, 0.0, 0.813433, -1.0, 1.0 },
            { "Freq", 0, true, 0.014925, 1.0, 0.0, 1.0, -0.163888, -1.0 },
            { "Rez", 0, true, 0.0, 0.426219, 0.0, 1.0, -0.037372, -1.0 },
            { "Output gain", 0, false, 0.597015, 0.768657, 0.0, 1.0, -0.074627, 1.0 } },
          { { "Wet/Dry mix", 0, 0.0 }, { "Freq", 0, 1.0 }, { "Rez", 0, 0.426219 }, { "Sat Color", 0, 0.2 }, { "Sat Amount", 0, 0.0 } } },
        { "Low-Pass 2", 0, 148,
          { { "Wet/Dry mix", 0, false, 0.0, 1.0, 0.0, 0.6, -1.0, 1.0 },
            { "Freq", 0, true, 0.02, 1.0, 0.0, 1.0, -0.2, -1.0 },
            { "Rez", 1, false, 0.2, 0.75, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 1, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Wet/Dry mix", 0, 0.0 }, { "Freq", 0, 1.0 }, { "Rez", 0, 0.2 }, { "Sat Color", 0, 0.2 }, { "Sat Amount", 0, 0.1 } } },
        // High-pass: the axis thins the sound out from the bottom up.
        { "Hi-Pass 1", 1, 148,
          { { "WetDry", 0, false, 0.0, 1.0, 0.0, 0.8, -1.0, 1.0 },
            { "Frequency", 0, false, 0.0, 0.85, 0.0, 1.0, 0.3, 1.0 },
            { "Resonance", 0, false, 0.0, 0.15, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.0 }, { "Frequency", 0, 0.0 }, { "Resonance", 0, 0.0 }, { "Stages", 0, 0.33 }, { "Spread", 0, 0.0 } } },
        { "Hi-Pass 2", 1, 148,
          { { "WetDry", 0, false, 0.0, 1.0, 0.0, 0.8, -1.0, 1.0 },
            { "Frequency", 0, false, 0.0, 0.85, 0.0, 1.0, 0.3, 1.0 },
            { "Resonance", 1, false, 0.0, 0.2, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.0 }, { "Frequency", 0, 0.0 }, { "Resonance", 0, 0.0 }, { "Stages", 0, 0.33 }, { "Spread", 0, 0.2 } } },
        // Delay: the axis brings the echoes in and lengthens their trail.
        { "Delay 1", 2, 297,
          { { "WetDry", 0, false, 0.0, 0.6, 0.0, 1.0, -0.5, 0.0 },
            { "Feedback", 0, false, 0.3, 0.75, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.45, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.0 }, { "Time", 0, 0.08 }, { "Feedback", 0, 0.3 }, { "LowPassFrequency", 0, 0.6 },
            { "Q", 0, 0.4 }, { "TimeEnvelop", 0, 0.0 }, { "BandPassWetDry", 0, 0.0 }, { "BandPassFrequency", 0, 0.03 },
            { "BandPassQ", 0, 0.4 } } },
        // Infinite delay: repeats that barely decay and darken as they go round.
        { "Infinite Delay 1", 2, 312,
          { { "WetDry", 0, false, 0.3, 0.6, 0.0, 1.0, -0.3, 0.0 },
            { "Output gain", 0, true, 0.4, 0.58, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.3 }, { "Time", 0, 0.08 }, { "Feedback", 0, 0.92 }, { "LowPassFrequency", 0, 0.45 },
            { "Q", 0, 0.4 }, { "TimeEnvelop", 0, 0.0 }, { "BandPassWetDry", 0, 0.0 }, { "BandPassFrequency", 0, 0.03 },
            { "BandPassQ", 0, 0.4 } } },
        { "Infinite Delay 2", 2, 312,
          { { "WetDry", 0, false, 0.3, 0.6, 0.0, 1.0, -0.3, 0.0 },
            { "Feedback", 1, false, 0.8, 0.92, 0.0, 1.0, 0.0, 0.0 },
            { "LowPassFrequency", 1, true, 0.3, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.58, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.3 }, { "Time", 0, 0.08 }, { "Feedback", 0, 0.8 }, { "LowPassFrequency", 0, 0.6 },
            { "Q", 0, 0.4 }, { "TimeEnvelop", 0, 0.0 }, { "BandPassWetDry", 0, 0.0 }, { "BandPassFrequency", 0, 0.03 },
            { "BandPassQ", 0, 0.4 } } },
        { "Delay 2", 2, 297,
          { { "WetDry", 0, false, 0.0, 0.6, 0.0, 1.0, -0.5, 0.0 },
            { "Feedback", 1, false, 0.3, 0.7, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.45, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "WetDry", 0, 0.0 }, { "Time", 0, 0.08 }, { "Feedback", 0, 0.3 }, { "LowPassFrequency", 0, 0.6 },
            { "Q", 0, 0.4 }, { "TimeEnvelop", 0, 0.0 }, { "BandPassWetDry", 0, 0.0 }, { "BandPassFrequency", 0, 0.03 },
            { "BandPassQ", 0, 0.4 } } },
        // Phaser: a slow sweep in the low register that deepens along the axis.
        { "Low Phaser", 3, 228,
          { { "Depth", 0, false, 0.2, 1.0, 0.0, 1.0, 0.0, 0.0 },
            { "Feedback", 0, false, 0.2, 0.5, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.2, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Feedback", 0, 0.2 }, { "Depth", 0, 0.2 }, { "Min frequency", 0, 0.0 }, { "Max frequency", 0, 0.35 }, { "Rate", 0, 0.3 } } },
        // Flangers.
        { "Flangus 1", 4, 190,
          { { "Level", 0, false, 0.0, 0.8, 0.0, 1.0, 0.0, 0.0 },
            { "Feedback", 0, false, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.29 }, { "Sweep", 0, 0.29 }, { "Feedback", 0, 0.4 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 1.0 }, { "Speed", 0, 0.3 } } },
        { "Jet-Up 1", 4, 190,
          { { "Sweep", 0, false, 0.1, 0.9, 0.0, 1.0, 0.4, 0.0 },
            { "Level", 0, false, 0.0, 0.7, 0.0, 0.3, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.2 }, { "Sweep", 0, 0.1 }, { "Feedback", 0, 0.55 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 1.0 }, { "Speed", 0, 0.15 } } },
        { "Metalizer 1", 4, 190,
          { { "Time", 0, true, 0.05, 0.3, 0.0, 1.0, 0.0, 0.0 },
            { "Feedback", 0, false, 0.45, 0.7, 0.0, 1.0, 0.0, 0.0 },
            { "Level", 0, false, 0.0, 0.8, 0.0, 0.5, 0.0, 0.0 },
            { "Output gain", 0, true, 0.3, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.3 }, { "Sweep", 0, 0.1 }, { "Feedback", 0, 0.45 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 0.2 }, { "Speed", 0, 0.6 } } },
        { "Flangus 2", 4, 190,
          { { "Level", 0, false, 0.0, 0.8, 0.0, 1.0, 0.0, 0.0 },
            { "Speed", 1, false, 0.1, 0.9, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.29 }, { "Sweep", 0, 0.29 }, { "Feedback", 0, 0.5 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 1.0 }, { "Speed", 0, 0.1 } } },
        { "Jet-Up 2", 4, 190,
          { { "Sweep", 0, false, 0.1, 0.9, 0.0, 1.0, 0.4, 0.0 },
            { "Level", 0, false, 0.0, 0.7, 0.0, 0.3, 0.0, 0.0 },
            { "Feedback", 1, false, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.4, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.2 }, { "Sweep", 0, 0.1 }, { "Feedback", 0, 0.4 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 1.0 }, { "Speed", 0, 0.15 } } },
        { "Metalizer 2", 4, 190,
          { { "Time", 0, true, 0.05, 0.3, 0.0, 1.0, 0.0, 0.0 },
            { "Level", 0, false, 0.0, 0.8, 0.0, 0.5, 0.0, 0.0 },
            { "Feedback", 1, false, 0.45, 0.7, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.3, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Level", 0, 0.0 }, { "Time", 0, 0.3 }, { "Sweep", 0, 0.1 }, { "Feedback", 0, 0.45 }, { "LFO", 0, 0.0 },
            { "Depth (%)", 0, 0.2 }, { "Speed", 0, 0.6 } } },
        // Tremolo: a square slicer at a moderate rate, and a fast gate.
        { "Basic Slicer 1", 5, 187,
          { { "Depth", 0, false, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0 } },
          { { "Kind", 0, 0.0 }, { "Rate", 0, 0.5 }, { "Depth", 0, 0.0 }, { "Invert", 0, 0.0 } } },
        { "Fast Gate", 5, 207,
          { { "Depth", 0, false, 0.0, 1.0, 0.0, 1.0, -0.4, 0.0 },
            { "Rate", 0, false, 0.75, 0.95, 0.0, 1.0, 0.0, 0.0 } },
          { { "Kind", 0, 0.0 }, { "Rate", 0, 0.75 }, { "Depth", 0, 0.0 }, { "Invert", 0, 0.0 } } },
        { "Basic Slicer 2", 5, 207,
          { { "Depth", 0, false, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0 },
            { "Rate", 1, false, 0.3, 0.8, 0.0, 1.0, 0.0, 0.0 } },
          { { "Kind", 0, 0.0 }, { "Rate", 0, 0.5 }, { "Depth", 0, 0.0 }, { "Invert", 0, 0.0 } } },
        // Bit crusher: fewer bits and a lower sample rate along the axis.
        { "Crush 1", 7, 134,
          { { "Wet/Dry", 0, false, 0.0, 1.0, 0.0, 0.3, 0.0, 0.0 },
            { "Bit resolution", 0, true, 0.15, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Down-sampling freq", 0, true, 0.3, 0.9, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Wet/Dry", 0, 0.0 }, { "Filter resonance", 0, 0.01 }, { "Filter gain", 0, 0.5 }, { "Down-sampling freq", 0, 0.9 },
            { "Bit resolution", 0, 0.6 } } },
        { "Crush 2", 7, 134,
          { { "Wet/Dry", 0, false, 0.0, 1.0, 0.0, 0.3, 0.0, 0.0 },
            { "Bit resolution", 0, true, 0.15, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Down-sampling freq", 1, true, 0.3, 0.9, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Wet/Dry", 0, 0.0 }, { "Filter resonance", 0, 0.01 }, { "Filter gain", 0, 0.5 }, { "Down-sampling freq", 0, 0.9 },
            { "Bit resolution", 0, 0.6 } } },
        // Noise: a soft filtered hiss laid under the signal.
        { "Bliss 1", 8, 134,
          { { "Mix level", 0, false, 0.0, 0.35, 0.0, 1.0, 0.0, 0.0 },
            { "Filter frequency", 0, false, 0.2, 0.8, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 1.0 }, { "Filter frequency", 0, 0.2 }, { "Filter resonance", 0, 0.3 }, { "Filter gain", 0, 0.5 },
            { "Mix level", 0, 0.0 } } },
        { "Bliss 2", 8, 134,
          { { "Mix level", 0, false, 0.0, 0.35, 0.0, 1.0, 0.0, 0.0 },
            { "Filter frequency", 1, false, 0.2, 0.8, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 1.0 }, { "Filter frequency", 0, 0.2 }, { "Filter resonance", 0, 0.3 }, { "Filter gain", 0, 0.5 },
            { "Mix level", 0, 0.0 } } },
        // Reverbs: a long bright hall, a hall that freezes, and a tight metallic room.
        { "Big Bright Hall 1", 13, 232,
          { { "Wet level", 0, false, 0.0, 0.7, 0.0, 1.0, -0.3, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 0.5 }, { "Wet level", 0, 0.0 }, { "Duration", 0, 0.85 }, { "Damping", 0, 0.1 },
            { "Stereo Spread", 0, 1.0 }, { "Freeze", 0, 0.0 }, { "Room Size", 0, 0.85 }, { "LP Cutoff", 0, 1.0 },
            { "HP Cutoff", 0, 0.1 } } },
        { "Freezer", 13, 232,
          { { "Wet level", 0, false, 0.2, 0.7, 0.0, 1.0, 0.0, 0.0 },
            { "Freeze", 0, false, 0.0, 1.0, 0.45, 0.55, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 0.5 }, { "Wet level", 0, 0.2 }, { "Duration", 0, 0.9 }, { "Damping", 0, 0.3 },
            { "Stereo Spread", 0, 1.0 }, { "Freeze", 0, 0.0 }, { "Room Size", 0, 0.9 }, { "LP Cutoff", 0, 0.9 },
            { "HP Cutoff", 0, 0.05 } } },
        { "Reactor 1", 13, 232,
          { { "Room Size", 0, false, 0.2, 0.95, 0.0, 1.0, 0.0, 0.0 },
            { "Wet level", 0, false, 0.0, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Damping", 0, true, 0.1, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 0.5 }, { "Wet level", 0, 0.0 }, { "Duration", 0, 0.6 }, { "Damping", 0, 0.6 },
            { "Stereo Spread", 0, 0.7 }, { "Freeze", 0, 0.0 }, { "Room Size", 0, 0.2 }, { "LP Cutoff", 0, 0.7 },
            { "HP Cutoff", 0, 0.2 } } },
        { "Big Bright Hall 2", 13, 232,
          { { "Wet level", 0, false, 0.0, 0.7, 0.0, 1.0, -0.3, 0.0 },
            { "Duration", 1, false, 0.5, 0.95, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 0.5 }, { "Wet level", 0, 0.0 }, { "Duration", 0, 0.5 }, { "Damping", 0, 0.1 },
            { "Stereo Spread", 0, 1.0 }, { "Freeze", 0, 0.0 }, { "Room Size", 0, 0.85 }, { "LP Cutoff", 0, 1.0 },
            { "HP Cutoff", 0, 0.1 } } },
        { "Reactor 2", 13, 232,
          { { "Wet level", 0, false, 0.0, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Room Size", 1, false, 0.2, 0.95, 0.0, 1.0, 0.0, 0.0 },
            { "Damping", 0, true, 0.1, 0.6, 0.0, 1.0, 0.0, 0.0 },
            { "Output gain", 0, true, 0.5, 0.6, 0.0, 1.0, 0.0, 0.0 } },
          { { "Dry level", 0, 0.5 }, { "Wet level", 0, 0.0 }, { "Duration", 0, 0.6 }, { "Damping", 0, 0.6 },
            { "Stereo Spread", 0, 0.7 }, { "Freeze", 0, 0.0 }, { "Room Size", 0, 0.2 }, { "LP Cutoff", 0, 0.7 },
            { "HP Cutoff", 0, 0.2 } } },
    };
    return table;
}

/** One registered descriptor: table, type, name, the sheet it uses, optionA (the amount gate)
    and its variant (the axes the mini effect follows). */
struct Listing
{
    int table;
    int32_t type;
    const char* name;
    const char* sheet;
    bool optionA;
    int32_t variant;
};

// Rows with the same table and type form one array in the order written here, so moving a row can
// change preset indices. Table 0 with type 4 gives Flangus, Jet-Up, Metalizer. The thirty rows use
// 27 sheets, because "Low Phaser", "Fast Gate" and "Freezer" each serve both tables. The type must
// equal the one in the named recipe, since that one decides which effect the sheet is collected
// from.
const Listing listings[] = {
    { 0, 0, "Low-Pass", "Low-Pass 1", true, 1 },           { 1, 0, "Low-Pass", "Low-Pass 2", true, 2 },
    { 0, 1, "Hi-Pass", "Hi-Pass 1", true, 1 },             { 1, 1, "Hi-Pass", "Hi-Pass 2", true, 2 },
    { 0, 2, "Delay", "Delay 1", false, 1 },                { 0, 2, "Infinite Delay", "Infinite Delay 1", false, 1 },
    { 1, 2, "Delay", "Delay 2", false, 1 },                { 1, 2, "Infinite Delay", "Infinite Delay 2", false, 2 },
    { 0, 3, "Low Phaser", "Low Phaser", true, 1 },         { 1, 3, "Low Phaser", "Low Phaser", true, 2 },
    { 0, 4, "Flangus", "Flangus 1", true, 1 },             { 0, 4, "Jet-Up", "Jet-Up 1", true, 1 },
    { 0, 4, "Metalizer", "Metalizer 1", true, 1 },         { 1, 4, "Flangus", "Flangus 2", true, 2 },
    { 1, 4, "Jet-Up", "Jet-Up 2", true, 2 },               { 1, 4, "Metalizer", "Metalizer 2", true, 2 },
    { 0, 5, "Basic Slicer", "Basic Slicer 1", true, 1 },   { 0, 5, "Fast Gate", "Fast Gate", true, 1 },
    { 1, 5, "Basic Slicer", "Basic Slicer 2", true, 2 },   { 1, 5, "Fast Gate", "Fast Gate", true, 1 },
    { 0, 7, "Crush", "Crush 1", true, 1 },                 { 1, 7, "Crush", "Crush 2", true, 2 },
    { 0, 8, "Bliss", "Bliss 1", true, 1 },                 { 1, 8, "Bliss", "Bliss 2", true, 1 },
    { 0, 13, "Big Bright Hall", "Big Bright Hall 1", false, 1 }, { 0, 13, "Freezer", "Freezer", false, 1 },
    { 0, 13, "Reactor", "Reactor 1", false, 1 },           { 1, 13, "Big Bright Hall", "Big Bright Hall 2", false, 2 },
    { 1, 13, "Freezer", "Freezer", false, 1 },             { 1, 13, "Reactor", "Reactor 2", false, 2 },
};
// clang-format on

std::atomic<int>& unknownSettings()
{
    // One counter for all recipes. As a function-local static it is ready before the first set()
    // uses it, whatever the order of static initialisation elsewhere.
    static std::atomic<int> count { 0 };
    return count;
}

// Writes one value of a named tweak through the effect's own setTweak, so that whatever the effect
// does on a change happens here too. An unknown name is counted and skipped.
void set(Fx& effect, const char* name, int valueIndex, double value)
{
    const int index = effect.findTweak(name);
    jassert(index >= 0); // every name of the table is a tweak of its macro effect
    if (index < 0)
    {
        unknownSettings().fetch_add(1);
        return;
    }
    Tweak& live = effect.getTweak(index);
    if (live.getNumValues() == 2)
    {
        // setTweak takes the whole tweak, so both values are copied and one is replaced. Writing
        // 0.014925 to axis 0 of "FreqMin" thus leaves axis 1 as it was; passing a new tweak would
        // overwrite it.
        MultiTweak<2> t;
        t.assign(live);
        t.setValue(valueIndex, value);
        effect.setTweak(index, t);
    }
    else
    {
        // With a single value there is nothing to preserve, so a new tweak is enough and
        // valueIndex plays no part.
        MultiTweak<1> t(value);
        effect.setTweak(index, t);
    }
}

// Tells by its ending whether a record name belongs to a curve modulator, as "FreqMin" does. Inner
// names can end the same way, for example "Sat Amount" or "Invert", so generate() uses it only
// together with a value index of 1.
bool isCurveRecord(const juce::String& name)
{
    static const char* const suffixes[] = { "Amount", "Active", "Invert",    "Min",       "Max",
                                            "Begin",  "End",    "Curvature", "Asymmetry", "CurveOrigin" };
    // The macro's own amount has no prefix; without this test it would match the first suffix, and
    // its second-axis record could be trimmed away.
    if (name == "Amount")
        return false;
    for (const char* s : suffixes)
        if (name.endsWith(s))
            return true;
    return false;
}

// Produces the bytes of one sheet by setting up an effect and collecting its state rather than
// formatting the recipe, so the sheet also carries records that the recipe does not mention.
juce::MemoryBlock generate(const Recipe& recipe)
{
    // Stays unmodified: it supplies the initial values that decide which records may be left out.
    core::Ref<Fx> fresh = MiniFxCreators::createMacroFx(recipe.type);
    core::Ref<Fx> effect = MiniFxCreators::createMacroFx(recipe.type);
    jassert(effect != nullptr);
    // The empty block still takes the recipe's place in sheets, which keeps sheet and recipe
    // positions equal.
    if (effect == nullptr)
        return {};

    // Settings go in the order of the macro's list, the order in which a sheet is read back, so
    // that what the curves write to the inner tweaks is overwritten by the stored values.
    std::vector<std::pair<int, Setting>> ordered;
    // Looks the index up at once, because the sort below needs it; an unknown name gets a negative
    // index, sorts to the front and is then counted by set().
    auto add = [&](const char* name, int valueIndex, double value) {
        ordered.push_back({ effect->findTweak(name), Setting { name, valueIndex, value } });
    };
    add("Power", 0, 1.0);
    add("Amount", 0, 0.0);
    add("Amount", 1, 0.0);
    std::vector<juce::String> names; // keeps the composed names alive for the settings
    // Each drive adds eight names, so four drives reserve 32 and the vector does not grow while
    // the settings hold raw pointers to the text.
    names.reserve(recipe.drives.size() * 8);
    for (const Drive& d : recipe.drives)
    {
        // These go to d.axis alone, so the other axis keeps its initial values and its records can
        // qualify for trimming. The modulator's "Amount" and "CurveOrigin" are not part of a Drive
        // and are not set here.
        const std::pair<const char*, double> parts[] = { { "Active", 1.0 },
                                                         { "Invert", d.invert ? 1.0 : 0.0 },
                                                         { "Min", d.min },
                                                         { "Max", d.max },
                                                         { "Begin", d.begin },
                                                         { "End", d.end },
                                                         { "Curvature", d.curvature },
                                                         { "Asymmetry", d.asymmetry } };
        for (const auto& [suffix, value] : parts)
        {
            names.push_back(juce::String(d.tweak) + suffix);
            add(names.back().toRawUTF8(), d.axis, value);
        }
    }
    for (const Setting& s : recipe.values)
        add(s.tweak, s.valueIndex, s.value);
    // Stable, so that settings with the same index keep the order they were added in: the two
    // "Amount" entries share an index and differ in valueIndex alone. If one value were set twice,
    // the later setting would still win.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, s] : ordered)
        set(*effect, s.tweak, s.valueIndex, s.value);

    std::vector<TweakSheetModel::Record> records = TweakSheetWriter::collect(*effect);
    const std::vector<TweakSheetModel::Record> initial = TweakSheetWriter::collect(*fresh);
    // The trim below compares records[i] with initial[i], which is meaningful only while both
    // lists have the same order. It walks from the back, so an erase shifts only records already
    // visited and the lower positions still match. A driven second axis keeps its "Active" record,
    // for instance, once the stored 1.0 differs from the initial value.
    jassert(records.size() == initial.size());
    // A shorter sheet leaves out second-axis curve records that a fresh effect already holds.
    for (size_t i = records.size(); i-- > 0 && records.size() > static_cast<size_t>(recipe.records);)
        if (records[i].valueIndex == 1 && isCurveRecord(records[i].name) && i < initial.size()
            && records[i].value == initial[i].value)
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    // The loop ends at the stated length or when it has passed the first record, and it adds none.
    // A recipe that states more records than the macro has, or fewer than the removable ones
    // allow, is caught here in a debug build.
    jassert(records.size() == static_cast<size_t>(recipe.records));
    return TweakSheetModel::write(records);
}
} // namespace

// Building the instance creates two macro effects per recipe, 54 for the 27 in the table, so the
// first call costs far more than later ones. The language runs the initialisation of a local
// static once even when threads arrive together.
BuiltInPresets& BuiltInPresets::getInstance()
{
    static BuiltInPresets presets;
    return presets;
}

// Works in two passes: all sheets are generated before the first descriptor is built, so sheets no
// longer grows once pointers to its blocks are handed on.
BuiltInPresets::BuiltInPresets()
{
    const auto& all = recipes();
    sheets.reserve(all.size());
    for (const Recipe& r : all)
        sheets.push_back(generate(r));

    for (const Listing& l : listings)
    {
        size_t sheet = 0;
        // Wrapping one side in juce::String compares the text; two char pointers would compare
        // addresses. The search ends at all.size() when no sheet has the name.
        while (sheet < all.size() && juce::String(all[sheet].sheet) != l.sheet)
            ++sheet;
        jassert(sheet < all.size());
        // A listing without a sheet is dropped and the remaining ones are still registered.
        if (sheet == all.size())
            continue;
        // Listings that name the same sheet, such as both "Freezer" rows, are built from the same
        // block.
        const juce::MemoryBlock& blob = sheets[sheet];
        arrays[{ l.table, l.type }].emplace_back(blob.getData(), static_cast<int32_t>(blob.getSize()), l.name,
                                                 l.optionA, false, true, l.variant);
    }
}

// Returns a pointer into an array held by this object, so the caller must not free it and may read
// count elements. Table 0 with type 13 gives 3 descriptors, Big Bright Hall, Freezer and Reactor;
// type 6 has no listing and gives null with a count of 0.
PresetDescriptor* BuiltInPresets::getPresets(int table, int32_t type, int32_t& count)
{
    // find() rather than [] keeps a query for an unlisted type from adding an empty array.
    const auto it = arrays.find({ table, type });
    if (it == arrays.end())
    {
        count = 0;
        return nullptr;
    }
    count = static_cast<int32_t>(it->second.size());
    return it->second.data();
}

// Total over all recipes. A 0 says nothing before the instance has been built, because set() runs
// only while sheets are generated.
int BuiltInPresets::getNumUnknownSettings() { return unknownSettings().load(); }

// Kept apart from listings: it holds each of the 15 names used there once, in another order.
// Neither is derived from the other, so a new listing name does not appear here by itself.
const juce::StringArray& BuiltInPresets::getEnabledNames()
{
    static const juce::StringArray names { "Delay",    "Infinite Delay", "Basic Slicer",    "Fast Gate", "Flangus",
                                           "Jet-Up",   "Metalizer",      "Low Phaser",      "Crush",     "Bliss",
                                           "Low-Pass", "Hi-Pass",        "Big Bright Hall", "Freezer",   "Reactor" };
    return names;
}
} // namespace fx
