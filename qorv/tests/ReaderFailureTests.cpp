/*
 * Opens one text file through the WAV reader, the memory-mapped WAV reader and the MP3 reader, and
 * checks that each gives no reader but a message with the file's path and a reason. The streams
 * for the two ordinary readers stay with the test, which uses them again after the failure.
 */
#include "qorv/readers/MP3AudioFormatMPG123.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/tests/QorvTestSupport.h"

#include <unistd.h>

namespace qorv
{
namespace
{
// A file that is no audio at all, opened by each reader: the reason names the file and what the
// reader found wrong, and the stream left to the caller stays usable.
TEST(ReaderFailures, ANonAudioFileGivesEachReaderItsReasonNamingTheFile)
{
    // The process id keeps test processes that run at the same time from sharing a file.
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("qorv-reader-failure-" + juce::String(::getpid()) + ".wav");
    ASSERT_TRUE(file.replaceWithText(juce::String::repeatedString("not audio at all. ", 400)));
    const auto name = file.getFullPathName();

    ScreenedWavAudioFormat wav;
    auto wavStream = std::make_unique<juce::FileInputStream>(file);
    // With false the stream is not deleted on failure, so wavStream remains its owner and can be
    // read again below.
    const auto wavResult = wav.tryCreateReaderFor(wavStream.get(), false);
    EXPECT_EQ(wavResult.getValue(), nullptr);
    EXPECT_TRUE(wavResult.getErrorMessage().startsWith("Cannot read " + name + " as WAV: "))
        << wavResult.getErrorMessage();
    // Screening the same stream again must give the same reason, which also shows that the failed
    // attempt left it readable.
    EXPECT_EQ(wavResult.getErrorMessage(),
              "Cannot read " + name + " as WAV: " + WavHeaderScreen::check(*wavStream).getErrorMessage());
    EXPECT_EQ(wavStream->getPosition(), 0);

    const auto mapped = wav.tryCreateMemoryMappedReader(new juce::FileInputStream(file));
    EXPECT_EQ(mapped.getValue(), nullptr);
    EXPECT_EQ(mapped.getErrorMessage(), wavResult.getErrorMessage());
    // This file was never created, so the failure comes from opening and not from the content, and
    // the message has to say so.
    const auto missing = wav.tryCreateMemoryMappedReader(new juce::FileInputStream(file.withFileExtension("gone")));
    EXPECT_TRUE(
        missing.getErrorMessage().startsWith("Cannot open " + file.withFileExtension("gone").getFullPathName() + ": "))
        << missing.getErrorMessage();

    MP3AudioFormatMPG123 mp3;
    auto mp3Stream = std::make_unique<juce::FileInputStream>(file);
    const auto mp3Result = mp3.tryCreateReaderFor(mp3Stream.get(), false);
    EXPECT_EQ(mp3Result.getValue(), nullptr);
    EXPECT_TRUE(mp3Result.getErrorMessage().startsWith("Cannot read " + name + " as MP3: "))
        << mp3Result.getErrorMessage();
    // The wording of the reason is left open; it only must not be empty.
    EXPECT_GT(mp3Result.getErrorMessage().length(), ("Cannot read " + name + " as MP3: ").length())
        << "the decoder's part";
    mp3Stream->setPosition(0);
    EXPECT_GT(mp3Stream->getTotalLength(), 0);

    // Reached even when a check above fails, since EXPECT does not end the test.
    file.deleteFile();
}
} // namespace
} // namespace qorv
