/*
 * Turns blocks of the stereo output mix into mono 16-bit samples at 44100 Hz and hands them to the
 * library. A new device rate arrives as a ratio through an atomic, and the sink thread applies it
 * to the resampler between blocks. Ring content, read fraction and filter state carry over from
 * block to block, so the stream has no seams while the ratio stays the same.
 */
#include "dsp/qdp/VectorOps.h"
#include "remote/ykm/ModuleImpl.h"

namespace ykm
{
YkmResampler::YkmResampler(int channels) : numChannels(channels), state((size_t) channels) {}

void YkmResampler::design()
{
    // Second-order Butterworth low-pass by the bilinear transform, cut off at p times the rate it
    // runs at: before decimation at the input rate, after interpolation at the output rate.
    const double p = ratio > 1.0 ? 0.5 / ratio : 0.5 * ratio;
    // The floor of 0.001 keeps the tangent off zero when the ratio is 0. Ratio 2 gives p = 0.25
    // and n = 1, hence b0 = 0.293, b1 = 0.586, a1 = 0 and a2 = 0.172.
    const double n = 1.0 / std::tan(juce::MathConstants<double>::pi * std::max(p, 0.001));
    const double c = 1.0 / (1.0 + std::sqrt(2.0) * n + n * n);
    b0 = c;
    b1 = 2.0 * c;
    b2 = c;
    a1 = 2.0 * c * (1.0 - n * n);
    a2 = c * (1.0 - std::sqrt(2.0) * n + n * n);
    designedRatio = ratio;
}

double YkmResampler::filter(int channel, double x)
{
    auto& s = state[(size_t) channel];
    // Tiny results become zero, or the feedback terms would decay into slow denormal numbers
    // during silence.
    double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
    if (y > -1e-8 && y < 1e-8)
        y = 0.0;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void YkmResampler::prepare(int blockSize)
{
    ring.setSize(numChannels, (int) std::lround(blockSize * ratio) + 32, false, true, false);
    ring.clear();
    readPosition = buffered = 0;
    fraction = 0.0;
    design();
    std::fill(state.begin(), state.end(), FilterState {});
}

int YkmResampler::process(const float* const* input, int m, float* const* output, int o)
{
    if (ratio != designedRatio)
        design();
    if (ratio == 1.0)
    {
        const int n = std::min(m, o);
        for (int c = 0; c < numChannels; ++c)
            qdp::copy<float>(output[c], input[c], (uint64_t) n);
        readPosition = buffered = 0;
        return n;
    }

    // Room for the block: the ring grows (on this thread, never the audio thread) keeping its content.
    if (ring.getNumSamples() < m + buffered + 8)
    {
        // At 8000 Hz prepare makes a ring of 23 + 32 = 55 samples, so the first block of 128 grows
        // it to 160. The copy starts at the oldest sample, hence readPosition 0 afterwards.
        const int oldSize = ring.getNumSamples();
        juce::AudioBuffer<float> grown(numChannels, m + buffered + 32);
        grown.clear();
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < buffered; ++i)
                grown.setSample(c, i, ring.getSample(c, (readPosition + i) % std::max(oldSize, 1)));
        ring = std::move(grown);
        readPosition = 0;
    }
    const int size = ring.getNumSamples();

    const bool filterInput = ratio > 1.0001;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* r = ring.getWritePointer(c);
        int write = (readPosition + buffered) % size;
        for (int i = 0; i < m; ++i)
        {
            r[write] = filterInput ? (float) filter(c, input[c][i]) : input[c][i];
            write = write + 1 == size ? 0 : write + 1;
        }
    }
    buffered += m;

    const int begin = readPosition;
    int pos = readPosition, produced = 0;
    // An advance that leaves fewer than three samples ends the block, so that interpolation can go
    // on across the seam. At ratio 2 a first block of 128 gives 63 samples and leaves 2; the next,
    // with 130 buffered, gives 64.
    while (produced < o)
    {
        const int next = pos + 1 == size ? 0 : pos + 1;
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* r = ring.getReadPointer(c);
            output[c][produced] = (float) (r[pos] * (1.0 - fraction) + r[next] * fraction);
        }
        ++produced;
        fraction += ratio;
        bool advanced = false;
        while (fraction >= 1.0 && buffered > 0)
        {
            pos = pos + 1 == size ? 0 : pos + 1;
            --buffered;
            fraction -= 1.0;
            advanced = true;
        }
        if (advanced && (buffered < 3 || (pos + 1) % size == begin))
            break;
    }
    readPosition = pos;

    if (ratio < 0.9999)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < produced; ++i)
                output[c][i] = (float) filter(c, output[c][i]);
    }
    else if (!filterInput && produced > 0)
    {
        // Close to 1: unfiltered, but the filter state follows the output so a later change of
        // ratio starts without a jump.
        for (int c = 0; c < numChannels; ++c)
        {
            auto& s = state[(size_t) c];
            const double last = output[c][produced - 1];
            const double before = produced > 1 ? (double) output[c][produced - 2] : s.x1;
            s.x2 = s.y2 = before;
            s.x1 = s.y1 = last;
        }
    }
    return produced;
}

namespace
{
int ykmAudioMaxOutput()
{
    // 128 * 44100 / 8000 = 705.6, rounded up to 706, plus 4 to spare: 710 samples.
    return (int) std::ceil(Module::Impl::YkmAudioThread::blockFrames * 44100.0
                           / Module::Impl::YkmAudioThread::lowestRate)
           + 4;
}
} // namespace

Module::Impl::YkmAudioThread::YkmAudioThread(Impl& owner)
    : rec::BufferingAudioSinkThread("YkmAudioThread", 9, blockFrames, 16384, 2), impl(owner)
{
    juce::BigInteger channels;
    channels.setRange(0, 2, true);
    setChannels(channels);
    resampler.prepare(blockFrames);
    // Sized once for the lowest rate served, so that a new device rate never reallocates them
    // while the sink thread runs.
    output.setSize(2, ykmAudioMaxOutput());
    samples16 = qdp::allocate<int16_t>((uint64_t) output.getNumSamples() * 2);
}

Module::Impl::YkmAudioThread::~YkmAudioThread()
{
    // Stopped here, not left to the base: the sink thread runs this class's processBlock, whose
    // buffers and members are gone once this destructor ends.
    stopAndDrain(5000);
    qdp::free(samples16);
}

void Module::Impl::YkmAudioThread::prepare(int blockSize, double sampleRate)
{
    rec::BufferingAudioSinkThread::prepare(blockSize, sampleRate);
    const double rate = std::max(sampleRate, 0.0);
    // 48000 Hz gives about 1.088. A rate of 4000 counts as 8000, which keeps the output within its
    // buffer; 0 or less stores 0, which processBlock discards, keeping the ratio it had.
    pendingRatio.store(rate >= lowestRate ? rate / 44100.0 : (rate > 0 ? lowestRate / 44100.0 : 0.0));
}

void Module::Impl::YkmAudioThread::processBlock(juce::AudioBuffer<float>& block)
{
    // The exchange leaves -1 behind, so a change is applied once; preparing again drops what the
    // ring still held.
    if (const double ratio = pendingRatio.exchange(-1.0); ratio > 0.0)
    {
        resampler.setRatio(ratio);
        resampler.prepare(blockFrames);
    }
    if (block.getNumChannels() < 2)
        return;
    output.clear();
    const int n = resampler.process(block.getArrayOfReadPointers(), block.getNumSamples(),
                                    output.getArrayOfWritePointers(), output.getNumSamples());
    if (n <= 0)
        return;
    output.addFrom(0, 0, output, 1, 0, n); // summed, not averaged
    const float target = targetGain.load();
    if (!output.hasBeenCleared())
    {
        if (target != previousGain)
            output.applyGainRamp(0, 0, n, previousGain, target);
        else if (target != 1.0f)
            output.applyGain(0, 0, n, target);
    }
    previousGain = target;
    const float* mono[] = { output.getReadPointer(0), nullptr };
    qdp::interleaveFloatToInt16(samples16, mono, 1, (uint64_t) n);
    // Counted before the entry point is read: in the other order the library could be closed
    // between the read and the call.
    const CallInFlight call(impl);
    impl.table.sendAudioBlock.load()(samples16, n);
}
} // namespace ykm
