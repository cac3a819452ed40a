/*
 * Mixes metronome clicks into the audio buffer, starting each one on the sample where a division
 * of the session clock falls. Embedded wave data is decoded, and resampled where the rates differ,
 * into a SoundSet before it is played, so processBlock only adds ready samples. Each block first
 * continues a sound left over from the one before, then asks the clock for boundaries inside
 * itself. The fields playing, playPosition and remaining carry a sound across block ends, and a
 * positive remaining holds back the next click.
 */
#include "engine/audio/MetronomeAudioProcessor.h"

#include "qorv/control/BeatClock.h"

#include <MetronomeSounds.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
struct MetronomeSoundFile
{
    const char* data;
    int size;
};

const MetronomeSoundFile metronomeClicks[MetronomeAudioProcessor::numSoundSets] = {
    { metronome_sounds::MetronomeClick0_wav, metronome_sounds::MetronomeClick0_wavSize },
    { metronome_sounds::MetronomeClick1_wav, metronome_sounds::MetronomeClick1_wavSize },
    { metronome_sounds::MetronomeClick2_wav, metronome_sounds::MetronomeClick2_wavSize },
    { metronome_sounds::MetronomeClick3_wav, metronome_sounds::MetronomeClick3_wavSize },
};
const MetronomeSoundFile metronomeAccents[MetronomeAudioProcessor::numSoundSets] = {
    { metronome_sounds::MetronomeAccent0_wav, metronome_sounds::MetronomeAccent0_wavSize },
    { metronome_sounds::MetronomeAccent1_wav, metronome_sounds::MetronomeAccent1_wavSize },
    { metronome_sounds::MetronomeAccent2_wav, metronome_sounds::MetronomeAccent2_wavSize },
    { metronome_sounds::MetronomeAccent3_wav, metronome_sounds::MetronomeAccent3_wavSize },
};

// Leaves the buffer untouched when the data cannot be read. A SoundSet's buffer is then still
// empty, its length of 0 becomes remaining in processBlock, and the click is simply silent.
void metronomeLoadSound(const MetronomeSoundFile& file, double rate, juce::AudioBuffer<float>& into)
{
    juce::WavAudioFormat wav;
    // The stream reads the embedded bytes in place, without a copy. The reader owns the stream,
    // and the sources below only borrow the reader, so it has to outlive them.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(file.data, (size_t) file.size, false), true));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return;
    const auto length = (int) reader->lengthInSamples;
    if (reader->sampleRate == rate)
    {
        into.setSize(2, length);
        reader->read(&into, 0, length, 0, true, true);
        return;
    }
    juce::AudioFormatReaderSource source(reader.get(), false);
    juce::ResamplingAudioSource resampler(&source, false, 2);
    resampler.setResamplingRatio(reader->sampleRate / rate);
    resampler.prepareToPlay(1024, rate);
    // 4410 samples at 44.1 kHz played at 48 kHz become round(4800) + 32 = 4832 samples, filled in
    // pieces of at most 1024, the size the resampler was prepared for.
    const int total = (int) std::round(length * rate / reader->sampleRate) + 32;
    into.setSize(2, total);
    for (int done = 0; done < total;)
    {
        const int chunk = std::min(1024, total - done);
        resampler.getNextAudioBlock(juce::AudioSourceChannelInfo(&into, done, chunk));
        done += chunk;
    }
}
} // namespace

MetronomeAudioProcessor::MetronomeAudioProcessor() : qorv::QorvAudioProcessor("Metronome", 0, 2) {}

MetronomeAudioProcessor::~MetronomeAudioProcessor() { delete current; }

std::unique_ptr<MetronomeAudioProcessor::SoundSet> MetronomeAudioProcessor::loadSoundSet(int index, double rate)
{
    if (index < 0 || index >= numSoundSets)
        index = 0;
    auto set = std::make_unique<SoundSet>();
    metronomeLoadSound(metronomeClicks[index], rate, set->click);
    metronomeLoadSound(metronomeAccents[index], rate, set->accent);
    return set;
}

void MetronomeAudioProcessor::prepareToPlay(double rate, int)
{
    // No block runs now: the set in use is replaced directly, and a set still waiting (made at the
    // old rate) is replaced by one at the new rate.
    sampleRate.store(rate);
    delete current;
    current = loadSoundSet(soundSetIndex, rate).release();
    // Pointed into the set just deleted, so it is cleared before a block can read it.
    playing = nullptr;
    remaining = -1;
    playingAccent = false;
    if (nextSet.hasPending())
        nextSet.publish(loadSoundSet(soundSetIndex, rate).release());
}

void MetronomeAudioProcessor::releaseResources() { sampleRate.store(0.0); }

void MetronomeAudioProcessor::setEnabled(bool on, int division)
{
    clickDivision.store(division);
    enabled.store(on);
}

void MetronomeAudioProcessor::setSoundSet(int index)
{
    if (index < 0 || index >= numSoundSets)
        index = 0;
    if (index == soundSetIndex)
        return;
    soundSetIndex = index;
    // A rate of 0 means not prepared: the index alone is kept, and prepareToPlay loads that set.
    const double rate = sampleRate.load();
    if (rate > 0.0)
        nextSet.publish(loadSoundSet(index, rate).release());
}

void MetronomeAudioProcessor::mixSound(juce::AudioBuffer<float>& buffer, int start, int count)
{
    // Also keeps an empty sound, which has no channels, away from the channel arithmetic below.
    if (playing == nullptr || count <= 0)
        return;
    for (int c = 0; c < std::min(2, buffer.getNumChannels()); ++c)
        buffer.addFrom(c, start, *playing, std::min(c, playing->getNumChannels() - 1), playPosition, count);
    playPosition += count;
    remaining -= count;
    if (remaining <= 0)
    {
        remaining = 0;
        playingAccent = false;
    }
}

void MetronomeAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const double rate = sampleRate.load();
    auto* clock = beatClock.load();
    if (rate <= 0.0 || clock == nullptr || current == nullptr)
        return;
    const int n = buffer.getNumSamples();

    if (remaining > 0)
        mixSound(buffer, 0, std::min(remaining, n));

    if (!clock->isSyncSource())
        return;
    const int division = clickDivision.load();
    const double d = clock->getDivisionDurationMs(division);
    const double block = n * 1000.0 / rate;
    if (d <= 0.0 || block <= 0.0 || remaining > 0)
        return;
    // At 48 kHz a block of 480 frames lasts 10 ms; with a division of 500 ms, e is 10, so the
    // single pass asks for the division nearest to the block's start.
    const double e = std::fmod(block, d);
    // The clock was advanced over this block before the metronome runs: looking back by e finds
    // the boundaries inside it. The clock takes offsets in its units (milliseconds at 120 BPM), so
    // the real milliseconds are scaled by the tempo.
    const double unitsPerMs = clock->getBpm(0) / 120.0;
    for (double g = 0.0; g < block && clock->isRunning() && enabled.load() && remaining <= 0; g += d)
    {
        const double l = clock->getNearestDivisionTime(division, (g - e) * unitsPerMs);
        const double m = clock->getNearestDivisionTime(accentDivision.load(), (g - e) * unitsPerMs);
        const double o = g + l;
        if (o < 0.0 || o >= block)
            continue;
        // Reached only with remaining at 0 or below, so no sound is being read from the set given
        // back; playing is pointed into the new set just after.
        if (auto* next = nextSet.exchange(current))
            current = next;
        // The click is an accent when its boundary and the nearest accent boundary lie within half
        // a millisecond of each other.
        playingAccent = std::abs(l - m) <= 0.5;
        playing = playingAccent ? &current->accent : &current->click;
        // Rounding can give start == n for a boundary at the very end. Nothing is mixed then,
        // remaining keeps its full length, and the next block plays the sound from its first
        // sample.
        const int start = (int) std::round(o * rate / 1000.0);
        playPosition = 0;
        remaining = playing->getNumSamples();
        mixSound(buffer, start, std::min(remaining, n - start));
    }
}
} // namespace tarvelion_engine
