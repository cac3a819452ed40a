/*
 * Checks how a recording's file name is built from a template, a suffix, an extension, a time and
 * a metadata map, and that the name avoids files already on disk. A table compares complete names,
 * while a second test creates the returned files between calls, so that what one call answers
 * depends on what the calls before it left behind. The tests that build names start from an
 * emptied folder of their own, which keeps those collisions predictable.
 */
#include "media/recorder/RecordingFileName.h"
#include "media/tests/TranscodeTestSupport.h"

#include <gtest/gtest.h>

namespace rec
{
namespace
{
TEST(RecordingFileName, ExpandsTokensCleansAndCutsNames)
{
    const auto folder = media::test::freshFolder("file-names");
    // These maps ignore case in their keys, yet "%{Artist}" stays as written below. Token matching
    // therefore can't be left to the map's lookup: the lower-case token gives the value and the
    // upper-case one gives it in capitals.
    juce::StringPairArray artist(true);
    artist.set("artist", "DJ Mixed");
    juce::StringPairArray emptyValue(true);
    emptyValue.set("set", "");
    juce::StringPairArray percent(true);
    percent.set("artist", "50%% %Y");
    const juce::StringPairArray none(true);

    struct Case
    {
        const char* fileNameTemplate;
        const char* suffix;
        const char* extension;
        juce::Time time;
        juce::StringPairArray metadata;
        juce::String expected;
    };
    // This is a Friday, at 21:05:07, so "%d" gives the weekday and "%i%s" gives "0507".
    const juce::Time feb3(2017, 1, 3, 21, 5, 7); // local time, months from 0
    // The first three rows put the space in the template, the suffix or both, and one space must
    // remain where they meet. The "%h" rows hold the 12-hour edges: 0:30 gives 12 and 13:00 gives
    // 01.
    const Case cases[] = {
        { "%Y %m %D - ", " Master Mix", ".wav", feb3, none, "2017 February 03 - Master Mix.wav" },
        { "%Y -", " Master Mix", ".wav", feb3, none, "2017 - Master Mix.wav" },
        { "%Y - ", "Master Mix", ".wav", feb3, none, "2017 - Master Mix.wav" },
        { "%y", "", "wav", feb3, none, "17.wav" }, // an extension without its dot
        { "%h-%H", "", ".wav", juce::Time(2017, 1, 3, 0, 30), none, "12-00.wav" },
        { "%h-%H", "", ".wav", juce::Time(2017, 1, 3, 13, 0), none, "01-13.wav" },
        { "%H", "", ".wav", juce::Time(2017, 1, 3, 9, 0), none, "09.wav" },
        { "%{year}-%{monthnum}-%d %i%s", "", ".wav", feb3, none, "2017-02-Friday 0507.wav" },
        { "%{artist} %{ARTIST} %{Artist}", "", ".wav", feb3, artist, "DJ Mixed DJ MIXED %{Artist}.wav" },
        { "%{set}", "", ".wav", feb3, emptyValue, "Unknown set.wav" },
        { "%{artist}", "", ".wav", feb3, none, "%{artist}.wav" }, // the recorder's empty map
        // "%%" becomes "%" after the date and metadata tokens: "%%Y" reads as "%" and the year, and a
        // date token inside a metadata value stays as written.
        { "100%% %%Y %%%Y", "", ".wav", feb3, none, "100% %2017 %2017.wav" },
        { "%{artist}", "", ".wav", feb3, percent, "50% %Y.wav" },
        { "a:b/c?d", "", ".wav", feb3, none, "abcd.wav" },
    };
    for (const auto& c : cases)
    {
        RecordingFileName name(folder, c.fileNameTemplate);
        name.setSuffix(c.suffix);
        name.setExtension(c.extension);
        const auto file = name.makeFile(c.time, c.metadata);
        EXPECT_EQ(file.getParentDirectory(), folder) << c.fileNameTemplate;
        EXPECT_EQ(file.getFileName(), c.expected) << c.fileNameTemplate;
    }
    EXPECT_TRUE(RecordingFileName::getKnownKeys().contains("artist"));
}

TEST(RecordingFileName, NeverReusesAnExistingNameAndCutsLongOnes)
{
    const auto folder = media::test::freshFolder("file-names-taken");
    RecordingFileName name(folder, "%Y take");
    name.setExtension(".wav");
    const juce::Time time(2017, 1, 3, 12, 0);
    const juce::StringPairArray none(true);
    // Creating the file is what makes the name taken for the next call, which then moves on to
    // "(2)".
    ASSERT_TRUE(name.makeFile(time, none).create().wasOk());
    const auto second = name.makeFile(time, none);
    EXPECT_EQ(second.getFileName(), "2017 take(2).wav");
    ASSERT_TRUE(second.create().wasOk());
    EXPECT_EQ(name.makeFile(time, none).getFileName(), "2017 take(3).wav");

    RecordingFileName longName(folder, juce::String::repeatedString("x", 200));
    longName.setExtension(".wav");
    const auto cut = longName.makeFile(time, none).getFileName();
    // The limit counts the extension: 200 letters and ".wav" would be 204 characters, so 124
    // letters remain in front of the four of ".wav".
    EXPECT_EQ(cut.length(), 128);
    EXPECT_TRUE(cut.endsWith(".wav"));
}

TEST(RecordingFileName, ValidatesMetadataKeys)
{
    EXPECT_TRUE(RecordingFileName::validateKeys({ "artist", "album" }));
    EXPECT_FALSE(RecordingFileName::validateKeys({ "artist", "artist" }));
    EXPECT_FALSE(RecordingFileName::validateKeys({ "year" })); // would be a date token
    EXPECT_EQ(RecordingFileName::getTokenNames()["y"], "shortyear");
}
} // namespace
} // namespace rec
