/*
 * Pins down how a version is read from dotted text or built from three numbers and a stage word,
 * and how it is written back. The fourth number selects the stage (0 Alpha, 1 Beta, 2 RC, 3
 * Release) and a fifth is appended to the word, so 1.2 becomes "Beta2". Equality compares just the
 * three main numbers, so the tests check the stage separately wherever it matters.
 */
#include "app/program/Version.h"

#include <gtest/gtest.h>

struct VersionTextCase
{
    const char* parsed;
    // stageAsNumber matters only together with withStage: it chooses ".1.2" over " Beta2".
    // withBits appends the bits suffix.
    bool withStage, stageAsNumber, withBits;
    const char* expected;
};

class VersionText : public ::testing::TestWithParam<VersionTextCase>
{
};

TEST_P(VersionText, ParsesAndWrites)
{
    const auto& c = GetParam();
    EXPECT_EQ(program::Version(c.parsed).toString(c.withStage, c.stageAsNumber, c.withBits), c.expected)
        << "from " << c.parsed;
}

// Pieces are read by their leading integer, so "12abc" gives 12 and "x" gives 0, and an empty
// piece keeps its place: "1..5" is 1.0.5. A release has no word, so its word form ends after the
// revision. Without a fourth piece the number form still writes the dot before the stage.
INSTANTIATE_TEST_SUITE_P(Forms, VersionText,
                         ::testing::Values(VersionTextCase { "2.0.4.3", true, true, true, "2.0.4.3 (64bits)" },
                                           VersionTextCase { "2.0.4.3", false, false, true, "2.0.4 (64bits)" },
                                           VersionTextCase { "2.0.4.3", false, false, false, "2.0.4" },
                                           VersionTextCase { "2.0.4.3", true, false, true, "2.0.4 (64bits)" },
                                           VersionTextCase { "2.1.0.1.2", true, false, true, "2.1.0 Beta2 (64bits)" },
                                           VersionTextCase { "2.1.0.1.2", true, true, false, "2.1.0.1.2" },
                                           VersionTextCase { "2.0.4.1.0", true, true, false, "2.0.4.1" },
                                           VersionTextCase { "3.2.1.0", true, false, false, "3.2.1 Alpha" },
                                           VersionTextCase { "3.2.1.2.5", true, true, false, "3.2.1.2.5" },
                                           VersionTextCase { "2.1", true, true, false, "2.1.0." },
                                           VersionTextCase { "2.1", true, false, false, "2.1.0" },
                                           VersionTextCase { "x.y.z", true, false, false, "0.0.0" },
                                           VersionTextCase { "12abc.-3.+7.9.1.8", true, false, false, "12.-3.7" },
                                           VersionTextCase { "1..5", false, false, false, "1.0.5" },
                                           VersionTextCase { "", true, true, false, "0.0.0." }));

TEST(Version, StageTestsRunInTableOrder)
{
    struct Case
    {
        // The stage as stored, followed by its general word, its word with any suffix, and its
        // number form. The match is case-sensitive, so "beta" and "release" yield nothing.
        const char* stage;
        const char* word;
        const char* rawWord;
        const char* number;
    } cases[] = {
        { "Alpha", "Alpha", "Alpha", "0" },
        { "Beta2", "Beta", "Beta2", "1.2" },
        { "Preview", "Beta", "Preview", "1" },
        { "PreviewRC", "Beta", "PreviewRC", "1" },
        { "RC3", "RC", "RC3", "2.3" },
        { "Release", "", "", "3" },
        { "release", "", "", "" },
        { "", "", "", "" },
        { "beta", "", "", "" },
    };
    for (const auto& c : cases)
    {
        const program::Version version(1, 2, 3, c.stage);
        EXPECT_EQ(version.getStageName(false), c.word) << c.stage;
        EXPECT_EQ(version.getStageName(true), c.rawWord) << c.stage;
        EXPECT_EQ(version.getStageNumberText(), c.number) << c.stage;
    }
    // Holds both "Preview", which counts as beta, and "RC". The table above expects "Beta" and 1
    // for it, so the beta test has to come before the RC test.
    const program::Version previewRc(1, 0, 0, "PreviewRC");
    EXPECT_TRUE(previewRc.isBeta());
    EXPECT_TRUE(previewRc.isReleaseCandidate()) << "each test looks for its own word";
}

TEST(Version, ParsesTheStageNumber)
{
    // A fourth number above 3 still counts as a release.
    EXPECT_EQ(program::Version("2.0.4.7").getStage(), "Release");
    EXPECT_TRUE(program::Version("2.0.4.7").isRelease());
    EXPECT_EQ(program::Version("2.0.4.0").getStage(), "Alpha");
    // The zero is kept in the stage, although the number form drops it and writes 2.0.4.1.
    EXPECT_EQ(program::Version("2.0.4.1.0").getStage(), "Beta0");
    EXPECT_EQ(program::Version("2.0.4.2").getStage(), "RC");
    EXPECT_EQ(program::Version("2.1").getStage(), "");
    const program::Version full("7.8.9.1.2.99.100");
    EXPECT_EQ(full.getMajor(), 7);
    EXPECT_EQ(full.getMinor(), 8);
    EXPECT_EQ(full.getRevision(), 9);
    EXPECT_EQ(full.getStage(), "Beta2") << "pieces after the fifth are ignored";
}

TEST(Version, NumberFormRoundTripsTheFourStages)
{
    // "Beta0" and "Preview" would not survive the trip: both are written as 1 and read back as
    // "Beta".
    for (const char* stage : { "Alpha", "Beta", "RC", "Release", "Alpha3", "Beta2", "RC11" })
    {
        const program::Version version(4, 5, 6, stage);
        // "RC11" is written as 4.5.6.2.11, and the fifth piece restores the 11.
        const program::Version back(version.toString(true, true, false));
        EXPECT_EQ(back, version);
        // Needed beside the equality above, which would hold even if the stage were lost.
        EXPECT_EQ(back.getStage(), stage);
    }
}

TEST(Version, EqualityIgnoresTheStage)
{
    // Code that must tell a beta from its release cannot rely on ==.
    EXPECT_EQ(program::Version(2, 0, 4, "Alpha"), program::Version(2, 0, 4, "Release"));
    EXPECT_NE(program::Version(2, 0, 4, "Release"), program::Version(2, 0, 5, "Release"));
    // A default version is 0.0.0; being equal says nothing about its stage.
    EXPECT_EQ(program::Version(), program::Version(0, 0, 0, ""));
}
