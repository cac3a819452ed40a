#pragma once

#include <juce_core/juce_core.h>

namespace program
{
/** The program's version: three numbers and a release stage text ("Alpha", "Beta", "RC" or
    "Release", possibly with a trailing number as in "Beta2"; "Preview" counts as Beta). Written
    either as dotted numbers (the stage as its number) or for display (the stage word). */
class Version
{
public:
    /** 0.0.0 with an empty stage. */
    Version() = default;
    Version(int major, int minor, int revision, const juce::String& stage);
    /** Parses the dotted number form: major.minor.revision.stageNumber.stageSuffix, every piece
        optional (see parse). */
    explicit Version(const juce::String& text);

    /** Pieces 1-3 give the numbers by their leading digits (0 without any); piece 4 the stage (0
        Alpha, 1 Beta, 2 RC, anything else Release); piece 5 a number appended to the stage text.
        Missing pieces keep 0 and the empty stage; pieces after the fifth are ignored. */
    static Version parse(const juce::String& text);

    int getMajor() const noexcept { return major; }
    int getMinor() const noexcept { return minor; }
    int getRevision() const noexcept { return revision; }
    const juce::String& getStage() const noexcept { return stage; }

    /** major.minor.revision; withStage adds "." and getStageNumberText (stageAsNumber) or a blank
        and the raw stage word when there is one; with64BitMark adds " (64bits)". */
    juce::String toString(bool withStage, bool stageAsNumber, bool with64BitMark) const;
    /** "Alpha", "Beta" or "RC"; with raw, the stage text itself for those stages (so "Beta2" and
        "Preview" come back unchanged). Empty for Release and for an unknown stage. */
    juce::String getStageName(bool raw) const;
    /** "0", "1" or "2", then "." and the stage text's trailing number when above 0 ("1.2" for
        Beta2); "3" for Release; empty for an unknown stage. */
    juce::String getStageNumberText() const;

    bool isAlpha() const { return stage.contains("Alpha"); }
    bool isBeta() const { return stage.contains("Beta") || stage.contains("Preview"); }
    bool isReleaseCandidate() const { return stage.contains("RC"); }
    bool isRelease() const { return stage.contains("Release"); }

    /** Compares the numbers only: the stage is left out. */
    bool operator==(const Version& other) const noexcept;
    bool operator!=(const Version& other) const noexcept { return !operator==(other); }

private:
    int major = 0;
    int minor = 0;
    int revision = 0;
    juce::String stage;

    JUCE_LEAK_DETECTOR(Version)
};
} // namespace program
