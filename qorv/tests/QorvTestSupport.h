#pragma once

#include "tests/SlowWait.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace qorv::test
{
/** Runs the message loop until pred holds or timeoutMs passed; returns pred's last value. */
bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000, WAIT_SITE_ARGUMENTS);
/** Runs the message loop for ms. */
void pump(int ms);

/** Threads of this process whose name (/proc/self/task/N/comm) is exactly name. */
int countThreadsNamed(const juce::String& name);

/** Runs a command line; true when it exited with 0. */
bool runCommand(const juce::StringArray& args, juce::String* output = nullptr);

/** Writes a 16-bit WAV of numSamples from value(channel, index) in [-1, 1]. */
bool writeWav(const juce::File& file, int channels, double rate, int numSamples,
              const std::function<float(int, int)>& value, int bits = 16);

/** A file stream whose writes fail after limit bytes. */
struct FailingFileStream : juce::FileOutputStream
{
    FailingFileStream(const juce::File& f, size_t limitBytes) : juce::FileOutputStream(f), limit(limitBytes) {}
    bool write(const void* data, size_t n) override
    {
        if (written + n > limit)
            return false;
        written += n;
        return juce::FileOutputStream::write(data, n);
    }
    size_t limit, written = 0;
};

/** An in-memory float reader whose sample at i of channel c is (c + 1) * 1e-4 * (i % 1000) + c,
    scaled below 1; counts its reads and can be told to fail. Safe to read from several threads. */
class RampReader : public juce::AudioFormatReader
{
public:
    RampReader(int channels, juce::int64 length, double rate = 44100.0);

    static float valueAt(int channel, juce::int64 index);

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    std::atomic<int> reads { 0 };
    std::atomic<bool> failing { false };
    std::atomic<bool>* deletedFlag = nullptr;
    ~RampReader() override;
};
} // namespace qorv::test
