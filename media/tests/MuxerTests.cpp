/*
 * Runs the muxers that Manager::createMuxer hands out on small generated clips and checks what
 * they leave on disk. Each test copies an audio and a video fixture into a fresh folder, builds a
 * RecordingMuxerOwner whose second argument selects the muxer, and calls mux(), which works on the
 * video in place. The result is then judged from outside, by probing, packet digests or cmp,
 * together with the folder's names and the progress the owner recorded. The owner's first argument
 * tells whether the audio file must survive a successful mux.
 */
#include "media/tests/MediaTestSupport.h"
#include "media/tests/TranscodeTestSupport.h"
#include "media/transcode/Manager.h"
#include "media/transcode/Muxer.h"
#include "media/transcode/MuxerAVFoundation.h"
#include "media/transcode/MuxerQdVideo.h"

#include <gtest/gtest.h>

namespace transcode
{
namespace
{
using media::test::freshFolder;
using media::test::makeLavfiFixture;
using media::test::probe;
using media::test::RecordingMuxerOwner;

// Twenty frames, 10 a second for 2 s, so the picture outlasts the half-second sine and a result's
// duration shows which of the two set it.
const juce::String muxerTestPicture = "testsrc=size=160x120:rate=10:duration=2";
const juce::String muxerTestSine = "sine=frequency=440:duration=0.5"; // under a second on purpose

juce::File muxerFixture(const juce::String& name)
{
    if (name == "clip.webm")
        return makeLavfiFixture(name, muxerTestPicture, { "-c:v", "libvpx", "-deadline", "realtime" });
    if (name == "clip.mov") // H.264 with a sound of its own, which the muxer replaces
        return makeLavfiFixture(name, muxerTestPicture,
                                { "-f", "lavfi", "-i", "sine=frequency=1000:duration=2", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-c:a", "aac" });
    if (name == "take.wav")
        return makeLavfiFixture(name, muxerTestSine, { "-c:a", "pcm_s16le" });
    if (name == "take.aif")
        return makeLavfiFixture(name, muxerTestSine, { "-c:a", "pcm_s16be" });
    if (name == "take.ogg")
        return makeLavfiFixture(name, muxerTestSine, { "-c:a", "libvorbis" });
    // A name not listed above ends up here, so a misspelt fixture name gives this text file
    // instead of an error.
    const auto garbage = media::test::scratchFolder().getChildFile(name);
    garbage.replaceWithText("not a sound at all\n");
    return garbage;
}

/** The names in folder, sorted. */
juce::StringArray muxerFolderNames(const juce::File& folder)
{
    juce::StringArray names;
    // Subfolders and hidden files are listed too, so a temporary item left behind by a muxer shows
    // up in the comparisons.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

/** Copies the fixtures into folder; the copies' files. */
std::pair<juce::File, juce::File> muxerCopyInputs(const juce::File& folder, const juce::String& audio,
                                                  const juce::String& video)
{
    const auto audioCopy = folder.getChildFile(audio);
    const auto videoCopy = folder.getChildFile(video);
    // The muxers get copies because they change the video and may delete the audio, while the
    // corrupt-file test still compares with the fixture. EXPECT is used since gtest's ASSERT
    // macros cannot leave a function that returns a value.
    EXPECT_TRUE(muxerFixture(audio).copyFileTo(audioCopy));
    EXPECT_TRUE(muxerFixture(video).copyFileTo(videoCopy));
    return { audioCopy, videoCopy };
}

void muxerExpectRisingProgressToOne(const std::vector<double>& progress, const char* name)
{
    ASSERT_FALSE(progress.empty()) << name;
    EXPECT_EQ(progress.front(), 0.0) << name;
    EXPECT_EQ(progress.back(), 1.0) << name;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << name;
    // A list of just 0 and 1 passes the checks above; this one demands a step in between.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double p) { return p > 0.0 && p < 1.0; })) << name;
}

TEST(MuxerQdVideo, PutsTheNewSoundIntoTheVideoBesideFilesItMustNotTouch)
{
    struct Case
    {
        const char* audio;
        bool keepsAudio;
        int mode;
        double duration; // of the result: the video's 2 s, or the audio's 0.5 s
    };
    // The two WAV cases differ in the mode alone, so 2.0 against 0.5 shows that setDurationMode
    // has an effect; the Ogg case covers the deletion of the audio.
    const Case cases[] = {
        { "take.wav", true, Muxer::videoMayOutlastAudio, 2.0 },
        { "take.wav", true, 0, 0.5 },
        { "take.ogg", false, Muxer::videoMayOutlastAudio, 2.0 },
    };
    for (const auto& c : cases)
    {
        const auto folder = freshFolder("muxer-qd");
        const auto [audio, video] = muxerCopyInputs(folder, c.audio, "clip.webm");
        // Names the muxer would like are taken: a link to someone's file, and a file of the user's.
        const auto victim = folder.getChildFile("victim.txt");
        ASSERT_TRUE(victim.replaceWithText("victim"));
        // If the muxer opened this name for writing, the bytes would go through the link into
        // victim.txt, and the check of its content below would catch that.
        ASSERT_TRUE(victim.createSymbolicLink(folder.getChildFile("clip_mux.webm"), false));
        ASSERT_TRUE(folder.getChildFile("take_premux.ogg").replaceWithText("mine"));
        // Taken after the planted names, so the final listing must match them too: none gone and
        // no temporary file added.
        const auto before = muxerFolderNames(folder);

        RecordingMuxerOwner owner(c.keepsAudio, false);
        auto muxer = Manager::createMuxer(&owner);
        ASSERT_NE(dynamic_cast<MuxerQdVideo*>(muxer.get()), nullptr);
        muxer->setDurationMode(c.mode);
        ASSERT_TRUE(muxer->mux(audio.getFullPathName(), video.getFullPathName())) << c.audio << " " << c.mode;

        const auto found = probe(video, "stream=codec_name:format=duration");
        ASSERT_EQ(found.size(), 3) << c.audio;
        EXPECT_EQ(found[0] + " " + found[1], "vp8 vorbis") << c.audio;
        // The tolerance is one and a half frames at 10 frames a second, far less than the 1.5 s
        // between the two expected lengths.
        EXPECT_NEAR(found[2].getDoubleValue(), c.duration, 0.15) << c.audio << " " << c.mode;
        auto expectedNames = before;
        if (!c.keepsAudio)
            expectedNames.removeString(c.audio);
        EXPECT_EQ(muxerFolderNames(folder), expectedNames) << c.audio;
        EXPECT_EQ(victim.loadFileAsString(), "victim");
        EXPECT_EQ(folder.getChildFile("take_premux.ogg").loadFileAsString(), "mine");
        muxerExpectRisingProgressToOne(owner.progressSeen, c.audio);
    }
}

TEST(MuxerAVFoundation, ReplacesTheMoviesSoundKeepingItsPicturePackets)
{
    struct Case
    {
        const char* audio;
        bool keepsAudio;
    };
    // AIFF goes to the encoder as it is; WAV is converted to an intermediate AIFF file first.
    const Case cases[] = { { "take.wav", true }, { "take.aif", false } };
    for (const auto& c : cases)
    {
        const auto folder = freshFolder("muxer-system");
        const auto [audio, video] = muxerCopyInputs(folder, c.audio, "clip.mov");
        // Must come before mux(), which replaces the file the digest is read from.
        const auto digest = media::test::videoPacketDigest(video);
        // An empty digest on both sides would compare equal below and prove nothing.
        ASSERT_TRUE(digest.isNotEmpty());

        RecordingMuxerOwner owner(c.keepsAudio, true);
        auto muxer = Manager::createMuxer(&owner);
        ASSERT_NE(dynamic_cast<MuxerAVFoundation*>(muxer.get()), nullptr);
        ASSERT_TRUE(muxer->mux(audio.getFullPathName(), video.getFullPathName())) << c.audio;

        // A QuickTime movie, whatever its name says.
        const auto found = probe(video, "stream=codec_name:format=duration:format_tags=major_brand");
        ASSERT_EQ(found.size(), 4) << c.audio;
        EXPECT_EQ(found[0] + " " + found[1], "h264 aac") << c.audio;
        EXPECT_NEAR(found[2].getDoubleValue(), 2.0, 0.15) << c.audio;
        // The brand is a four-character field padded with spaces, hence the trim.
        EXPECT_EQ(found[3].trim(), "qt") << c.audio;
        EXPECT_EQ(media::test::videoPacketDigest(video), digest) << c.audio;
        const auto expectedNames =
            c.keepsAudio ? juce::StringArray({ "clip.mov", c.audio }) : juce::StringArray("clip.mov");
        EXPECT_EQ(muxerFolderNames(folder), expectedNames) << c.audio;
        EXPECT_EQ(owner.progressSeen, std::vector<double>({ 0.0, 0.5, 1.0 })) << c.audio;
    }
}

TEST(Muxers, ACorruptAudioFileLeavesTheVideoByteIdentical)
{
    struct Case
    {
        bool systemMuxer;
        const char* video;
    };
    const Case cases[] = { { false, "clip.webm" }, { true, "clip.mov" } };
    for (const auto& c : cases)
    {
        const auto folder = freshFolder("muxer-corrupt");
        const auto [audio, video] = muxerCopyInputs(folder, "garbage.wav", c.video);
        // The owner lets the audio be deleted, yet after a failed mux it must still be there, as
        // the folder listing below demands.
        RecordingMuxerOwner owner(false, c.systemMuxer);
        auto muxer = Manager::createMuxer(&owner);
        EXPECT_FALSE(muxer->mux(audio.getFullPathName(), video.getFullPathName())) << c.video;

        EXPECT_TRUE(
            media::test::runCommand({ "cmp", muxerFixture(c.video).getFullPathName(), video.getFullPathName() }))
            << c.video;
        EXPECT_EQ(muxerFolderNames(folder), juce::StringArray({ c.video, "garbage.wav" })) << c.video;
        // 1.0 stands for a finished mux, so a failure may report lower steps or none at all, but
        // not that one.
        EXPECT_TRUE(std::none_of(owner.progressSeen.begin(), owner.progressSeen.end(), [](double p) {
            return p >= 1.0;
        })) << c.video;
    }
}
} // namespace
} // namespace transcode
