// libFuzzer targets of the compressed sound and video files a user imports, through the
// program's FFmpeg readers:
//   ffmpeg-audio  the first byte picks the reader (even: the FFmpeg audio format, which reads FLAC,
//                 Ogg and every other compressed file and the sound of videos; odd: the seekable
//                 AAC and MP4 reader); the rest is the file, read in bounded windows at the start,
//                 the middle, the end and outside it
//   ffmpeg-video  the movie player on the file: opened, asked for a frame, sought to its middle
// Any input must read or be refused without a crash, a sanitizer report, a leak or a stall. One
// message manager serves the process.

#include "dsp/qdp/Library.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/movie/MoviePlayer.h"
#include "media/umc/SeekableUMCAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
using core::fuzzing::Target;

constexpr int window = 4096;

void readWindows(juce::AudioFormatReader& reader)
{
    if (reader.numChannels == 0 || reader.numChannels > 64 || reader.lengthInSamples < 0)
        return;
    juce::AudioBuffer<float> out(static_cast<int>(reader.numChannels), window);
    const juce::int64 length = reader.lengthInSamples;
    for (juce::int64 start : { juce::int64(-100), juce::int64(0), length / 2, length - window / 2, length + 10 })
        reader.read(&out, 0, window, start, true, true);
}

/** The process's message manager (this thread is the message thread) and a folder for the
    player's files; they stay to the end of the process. */
struct Media
{
    Media()
    {
        qdp::initialise(); // the vector operations' backend
        juce::initialiseJuce_GUI();
        folder.createDirectory();
        static std::string path;
        path = folder.getFullPathName().toStdString();
        std::atexit([] { juce::File(juce::String(path)).deleteRecursively(false); });
    }
    static Media& get()
    {
        static auto* media = new Media();
        return *media;
    }
    static juce::File scratch()
    {
        if (const char* path = std::getenv("TARVELION_FUZZ_SCRATCH"))
            return juce::File(juce::String(path));
        return juce::File::getSpecialLocation(juce::File::tempDirectory);
    }

    juce::File folder { scratch().getNonexistentChildFile("tarvelion-media-fuzz-" + juce::String(::getpid()), "",
                                                          false) };
};

void readAudio(const uint8_t* data, size_t size)
{
    Media::get();
    if (size < 1)
        return;
    auto* stream = new juce::MemoryInputStream(data + 1, size - 1, false);
    std::unique_ptr<juce::AudioFormatReader> reader;
    if ((data[0] & 1) == 0)
        reader.reset(ffmpegutils::FfmpegAudioFormat().createReaderFor(stream, true));
    else
        reader.reset(media::SeekableUMCAudioFormat().createReaderFor(stream, true));
    if (reader != nullptr)
        readWindows(*reader);
}

/** Runs the message loop until the condition holds or the time is up. */
template <typename Condition>
bool pumpUntil(Condition condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void playVideo(const uint8_t* data, size_t size)
{
    const auto file = Media::get().folder.getChildFile("movie");
    file.replaceWithData(data, size);
    media::MoviePlayer player(file.getFullPathName());
    // Within the second an input may take: the player's thread opens, decodes and scales.
    if (!pumpUntil([&] { return player.getStatus() != media::MoviePlayer::Status::unknown; }, 400)
        || player.getStatus() != media::MoviePlayer::Status::readyToPlay)
        return;
    player.setOutputSize(32, 24);
    (void) player.getNaturalSize();
    player.play();
    pumpUntil([&] { return player.getCurrentFrame().isValid(); }, 150);
    player.seek(media::MovieTime { player.getDuration().value / 2, player.getDuration().timeScale });
    pumpUntil([&] { return player.getCurrentFrame().isValid(); }, 100);
    player.pause();
}

std::vector<Target> mediaTargets()
{
    // Seeds come from scripts/fuzz (made by sox and ffmpeg).
    return {
        { "ffmpeg-audio", Target::Format::bytes, readAudio, {}, [] { Media::get(); } },
        { "ffmpeg-video", Target::Format::bytes, playVideo, {}, [] { Media::get(); } },
    };
}
} // namespace

TARVELION_FUZZ_TARGETS(mediaTargets)
