#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/ColumnFilterSheet.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/MixerChannel.h"
#include "engine/tests/GraphTestSupport.h"
#include "fx/presets/TweakSheetModel.h"
#include "platform/stretch/TimeStretchKit.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"
#include "tests/MessageLoop.h"
#include "tests/SignalMeasure.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
constexpr double columnRate = 44100.0;
constexpr int columnBlock = 256;

/** One pad column on its own with its loop roll; pad 0 plays constant media at 0.25. */
struct ColumnRig
{
    ColumnRig()
    {
        fx::prepareScratchBuffer(columnBlock);
        roll->prepare({ columnRate, columnBlock });
        column.prepareToPlay(columnRate, columnBlock);
        column.getPad(0)->setSource(media.makeSource(), false, 16, 120.0);
        column.getPad(0)->start(false);
        render(3);
    }
    ~ColumnRig()
    {
        column.releaseResources();
        roll->release();
        fx::releaseScratchBuffer();
    }
    /** The column's output (added into a cleared block) of the last of n blocks. */
    const juce::AudioBuffer<float>& render(int n)
    {
        for (int b = 0; b < n; ++b)
        {
            out.clear();
            column.processBlock(out, midi);
        }
        return out;
    }

    graph_test::ConstantMedia media { 0.25f, 8.0, columnRate };
    core::Ref<fx::LoopRollFx> roll { new fx::LoopRollFx(new audio::LoopRollUnit(2, false)) };
    GroupAudioProcessor column { "Col1", 0, 2, nullptr, roll.get() };
    juce::AudioBuffer<float> out { 2, columnBlock };
    juce::MidiBuffer midi;
};

// Sample k of a block against what a ramp of the gains gives there.
void expectColumnBlock(const juce::AudioBuffer<float>& block, const std::function<float(float)>& gainAt,
                       const char* what)
{
    for (int k = 0; k < columnBlock; k += 16)
        EXPECT_NEAR(block.getSample(0, k), 0.25f * gainAt((float) k / columnBlock), 1e-4f) << what << ", sample " << k;
}

TEST(ColumnProcessor, MuteAndSoloRampOverOneBlockAndUnsoloingRestartsTheGainFromSilence)
{
    ColumnRig rig;
    expectColumnBlock(
        rig.render(1), [](float) { return 1.0f; }, "open");

    rig.column.setMuted(true);
    expectColumnBlock(
        rig.render(1), [](float x) { return 1.0f - x; }, "muting");
    expectColumnBlock(
        rig.render(1), [](float) { return 0.0f; }, "muted");
    rig.column.setMuted(false);
    expectColumnBlock(
        rig.render(1), [](float x) { return x; }, "unmuting");

    rig.column.muteBySolo();
    EXPECT_EQ(rig.column.getSoloState(), ColumnSoloState::Muting);
    expectColumnBlock(
        rig.render(1), [](float) { return 1.0f; }, "solo muting");
    EXPECT_EQ(rig.column.getSoloState(), ColumnSoloState::SoloMuted);
    expectColumnBlock(
        rig.render(1), [](float x) { return 1.0f - x; }, "solo muted");
    EXPECT_EQ(rig.column.getParameterValue(GroupAudioProcessor::muteParameter), 1.0f);

    rig.column.unmuteBySolo();
    EXPECT_EQ(rig.column.getSoloState(), ColumnSoloState::Unmuting);
    // The gain ramps up from 0 while the mute opens: both ramps at once.
    expectColumnBlock(
        rig.render(1), [](float x) { return x * x; }, "unsoloing");
    EXPECT_EQ(rig.column.getSoloState(), ColumnSoloState::Open);
    EXPECT_EQ(rig.column.getParameterValue(GroupAudioProcessor::muteParameter), 0.0f);
}

TEST(ColumnProcessor, BiFilterDeadZoneRollLengthAndGainLimits)
{
    ColumnRig rig;
    const struct
    {
        float biFilter;
        double activeFilter;
    } filters[] = { { 0.9f, 1.0 },   { 0.504f, 0.5 }, { 0.506f, 1.0 }, { 0.1f, 0.0 },
                    { 0.496f, 0.5 }, { 0.494f, 0.0 }, { 0.5f, 0.5 } };
    auto* inner = rig.column.getFilterMacro().getInnerFx();
    auto& unit = static_cast<fx::BiFilterFx*>(inner)->getFilterUnit();
    for (const auto& c : filters)
    {
        rig.column.setParameterValue(GroupAudioProcessor::biFilterParameter, c.biFilter, false);
        rig.render(1);
        EXPECT_DOUBLE_EQ(inner->getTweak(1).getValue(0), c.activeFilter) << c.biFilter;
        const int expectedFilter = c.activeFilter == 0.5 ? audio::BiFilterUnit::noFilter
                                                         : (c.activeFilter == 1.0 ? audio::BiFilterUnit::highPassFilter
                                                                                  : audio::BiFilterUnit::lowPassFilter);
        EXPECT_EQ(unit.getActiveFilter(), expectedFilter) << c.biFilter;
    }

    const struct
    {
        float roll, rollValue;
        double bpm, lengthMs;
    } rolls[] = { { 1.0f, 0.5f, 120.0, 500.0 },
                  { 1.0f, 0.5f, 60.0, 1000.0 },
                  { 1.0f, 0.0f, 120.0, 500.0 / 16.0 },
                  { 0.0f, 0.5f, 120.0, 0.0 } };
    for (const auto& c : rolls)
    {
        rig.column.setTempo(c.bpm);
        rig.column.setParameterValue(GroupAudioProcessor::rollParameter, c.roll, false);
        rig.column.setParameterValue(GroupAudioProcessor::rollValueParameter, c.rollValue, false);
        rig.render(1);
        EXPECT_DOUBLE_EQ(rig.column.getLastRollLengthMs(), c.lengthMs) << c.roll << " " << c.rollValue << " " << c.bpm;
    }

    const struct
    {
        float db, gain, readBack;
    } gains[] = { { 20.0f, 1.0f, 6.0206f }, { -12.0f, 0.12559f, -12.0f }, { 0.0f, 0.5f, 0.0f } };
    for (const auto& c : gains)
    {
        rig.column.setGainDecibels(c.db);
        EXPECT_NEAR(rig.column.getParameterValue(GroupAudioProcessor::gainParameter), c.gain, 1e-4f) << c.db;
        EXPECT_NEAR(rig.column.getGainDecibels(), c.readBack, 1e-3f) << c.db;
    }
}

/** Two seconds of stereo media whose every sample tells where it lies: a ramp from `from` to `to`. */
juce::AudioBuffer<float> columnRamp(float from, float to)
{
    juce::AudioBuffer<float> b(2, (int) (2 * columnRate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(ch, i, from + (to - from) * (float) i / (float) b.getNumSamples());
    return b;
}

/** A column of two pads with no effects, either pad holding its own ramp or nothing. */
struct TwoPadColumn
{
    TwoPadColumn(const juce::AudioBuffer<float>* first, const juce::AudioBuffer<float>* second)
    {
        column.prepareToPlay(columnRate, columnBlock);
        const juce::AudioBuffer<float>* media[] = { first, second };
        for (int i = 0; i < 2; ++i)
            if (media[i] != nullptr)
                column.getPad(i)->setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                                                new AudioBufferReader(*media[i], columnRate), true, true, false)),
                                            false, 4, 120.0);
    }
    ~TwoPadColumn() { column.releaseResources(); }

    /** Whether the loaded pads' media is read whole: a start waits for it, which would make the
        columns start in different blocks. */
    bool mediaHeld() const
    {
        for (int i = 0; i < 2; ++i)
            if (auto* media = column.getPad(i)->getMediaSource())
            {
                bool complete = false;
                media->getBufferedRange(complete);
                if (!complete)
                    return false;
            }
        return true;
    }

    const juce::AudioBuffer<float>& render()
    {
        out.clear();
        column.processBlock(out, midi);
        return out;
    }

    GroupAudioProcessor column { "Col1", 0, 2, nullptr, nullptr };
    juce::AudioBuffer<float> out { 2, columnBlock };
    juce::MidiBuffer midi;
};

struct ColumnScratch
{
    ColumnScratch() { fx::prepareScratchBuffer(columnBlock); }
    ~ColumnScratch() { fx::releaseScratchBuffer(); }
};

float columnPeak(const juce::AudioBuffer<float>& b) { return b.getMagnitude(0, 0, b.getNumSamples()); }

TEST(ColumnProcessor, ASilentPadAddsNothingAndIsHeardFromItsPositionOnceItSoundsAgain)
{
    const ColumnScratch scratch;
    const auto rising = columnRamp(0.1f, 0.5f), falling = columnRamp(0.4f, 0.1f);
    // Both pads in one column against each pad in a column of its own, as its first pad (which the
    // column renders straight into its mix): the column's sum is theirs in every block, whichever of
    // its pads is silent.
    TwoPadColumn both(&rising, &falling), firstAlone(&rising, nullptr), secondAlone(&falling, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return both.mediaHeld() && firstAlone.mediaHeld() && secondAlone.mediaHeld(); }, 30000));
    int block = 0;
    bool matched = true; // the first frame that differs is reported, not every one after it
    const auto renderAndCompare = [&](int blocks, const char* stage) {
        float heard = 0.0f;
        for (int b = 0; b < blocks; ++b, ++block)
        {
            const auto& sum = both.render();
            const auto& a = firstAlone.render();
            const auto& c = secondAlone.render();
            for (int ch = 0; ch < 2 && matched; ++ch)
                for (int k = 0; k < columnBlock && matched; ++k)
                    if (std::abs(sum.getSample(ch, k) - (a.getSample(ch, k) + c.getSample(ch, k))) > 1e-5f)
                    {
                        matched = false;
                        ADD_FAILURE() << stage << ", block " << block << ", channel " << ch << ", frame " << k << ": "
                                      << sum.getSample(ch, k) << " instead of " << a.getSample(ch, k) << " + "
                                      << c.getSample(ch, k);
                    }
            heard = std::max(heard, columnPeak(sum));
        }
        return heard;
    };
    const auto startSecond = [&] {
        both.column.getPad(1)->start(false);
        secondAlone.column.getPad(0)->start(false);
    };
    // The second pad's own output once the fades at its start are over: its ramp from the media's
    // start on.
    const auto expectSecondFromItsStart = [&](const char* stage) {
        renderAndCompare(3, stage);
        const auto& alone = secondAlone.out;
        for (int k = 0; k < columnBlock; k += 32)
            EXPECT_NEAR(alone.getSample(0, k), falling.getSample(0, 2 * columnBlock + k), 2e-3f)
                << stage << ", frame " << k;
    };

    // The first pad plays, the second holds its media but is stopped.
    both.column.getPad(0)->start(false);
    firstAlone.column.getPad(0)->start(false);
    EXPECT_GT(renderAndCompare(6, "second pad silent"), 0.1f);
    EXPECT_EQ(columnPeak(secondAlone.out), 0.0f);
    EXPECT_TRUE(both.column.getPad(1)->wasLastBlockSilent());

    startSecond();
    expectSecondFromItsStart("second pad started");
    renderAndCompare(4, "both playing");

    // Stopped with a rewind: it fades out, stays silent, and starts again from its start.
    both.column.getPad(1)->stop(true);
    secondAlone.column.getPad(0)->stop(true);
    renderAndCompare(8, "second pad stopping and stopped");
    EXPECT_EQ(columnPeak(secondAlone.out), 0.0f);
    startSecond();
    expectSecondFromItsStart("second pad started again");

    // The first pad silent, the second alone heard.
    both.column.getPad(0)->stop(true);
    firstAlone.column.getPad(0)->stop(true);
    EXPECT_GT(renderAndCompare(8, "first pad stopping and stopped"), 0.1f);
    EXPECT_EQ(columnPeak(firstAlone.out), 0.0f);
}

TEST(ColumnProcessor, TheFilterKnobCutsTheHighsBelowItsCentreAndTheLowsAboveItAndNothingAtItsCentre)
{
    // A flat spectrum that repeats every frame the measure reads: each octave band's level is the
    // filter's response alone, with none of the scatter of random noise.
    constexpr double rate = 48000.0;
    constexpr int frameOrder = 14, frame = 1 << frameOrder;
    std::vector<float> cycles;
    const auto cycle = tarvelion::test::flatSpectrumCycle(frameOrder, 0.1f);
    for (int k = 0; k < 24; ++k)
        cycles.insert(cycles.end(), cycle.begin(), cycle.end());
    const graph_test::SampleMedia media(cycles, rate);

    graph_test::GraphRig rig(graph_test::graphFeatures(false, false), rate, 256);
    rig.start();
    auto& pad = *rig.session.getGridPad(0, 0, 0);
    pad.getAudioProcessor()->setSource(media.makeSource(), false, 16, 120.0);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
    rig.processor().setPadPlayRequest(0, 0, true, true);
    rig.render(16);
    ASSERT_TRUE(pad.getAudioProcessor()->isPlaying());

    // The knob as the mixer channel takes it (from the skin or a remote): its bands after the
    // fade and the glide, against the knob at its centre.
    auto& channel = *rig.session.getMixerChannel(0);
    const auto bandsAt = [&](double amount) {
        channel.setBiFilter(amount);
        rig.render(8);
        const size_t from = rig.left().size();
        rig.render(2 * frame / 256);
        return tarvelion::test::octaveBandLevels(rig.left(), from, rig.left().size(), rate, frameOrder);
    };
    const auto centre = bandsAt(0.5);
    const auto band = [](double hz) { return (int) std::lround(std::log2(hz / 20.0)); };
    const struct
    {
        double amount;
        double keptFrom, keptTo; // Hz: the bands within `kept` dB of the centre's
        double cutFrom, cutTo;   // Hz: the bands at least cutDb below it
        double kept, cutDb;
    } cases[] = {
        { 0.0, 20, 40, 1280, 20480, 1.5, 20.0 },    // low-pass at its lowest
        { 0.25, 20, 640, 5120, 20480, 1.5, 10.0 },  // low-pass halfway
        { 0.75, 2560, 20480, 20, 160, 1.5, 20.0 },  // high-pass halfway
        { 1.0, 10240, 20480, 20, 1280, 1.5, 25.0 }, // high-pass at its highest
        { 0.497, 20, 20480, 0, 0, 0.05, 0.0 },      // the centre's dead zone: no filter
        { 0.503, 20, 20480, 0, 0, 0.05, 0.0 },
        { 0.5, 20, 20480, 0, 0, 0.05, 0.0 }, // back from a side: the filter fades out
    };
    for (const auto& c : cases)
    {
        const auto bands = bandsAt(c.amount);
        for (int b = band(c.keptFrom); b < band(c.keptTo); ++b)
            EXPECT_NEAR(bands[(size_t) b], centre[(size_t) b], c.kept)
                << "amount " << c.amount << ", band from " << 20 * (1 << b) << " Hz";
        for (int b = c.cutDb > 0.0 ? band(c.cutFrom) : 0; b < (c.cutDb > 0.0 ? band(c.cutTo) : 0); ++b)
            EXPECT_LT(bands[(size_t) b], centre[(size_t) b] - c.cutDb)
                << "amount " << c.amount << ", band from " << 20 * (1 << b) << " Hz";
    }
}

TEST(ColumnProcessor, TheFilterMacroHandsTheModeFlagToItsBiFilterAroundPrepareAndRelease)
{
    ColumnRig rig;
    auto& macro = rig.column.getFilterMacro();
    auto* biFilter = macro.getInnerFx();
    EXPECT_EQ(macro.getModeFlag(), 0);
    macro.setModeFlag(7);
    EXPECT_EQ(biFilter->getModeFlag(), 7); // kept by the inner effect, read back through the macro
    rig.column.releaseResources();
    EXPECT_EQ(biFilter->getModeFlag(), 1);
    rig.column.prepareToPlay(columnRate, columnBlock);
    EXPECT_EQ(macro.getModeFlag(), 0);

    rig.roll->setModeFlag(1); // any other effect ignores it
    EXPECT_EQ(rig.roll->getModeFlag(), 0);
}

TEST(ColumnProcessor, TheFilterSheetHasItsHeaderAndChecksumAndNamesOnlyTweaksOfTheMacro)
{
    const auto& sheet = getColumnFilterSheet();
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("tarvelion-column-sheet-" + juce::String(::getpid()) + ".bin");
    ASSERT_TRUE(file.replaceWithData(sheet.getData(), sheet.getSize()));
    const juce::String script = "import binascii, struct, sys\n"
                                "d = open(sys.argv[1], 'rb').read()\n"
                                "h = struct.unpack('<6I', d[:24])\n"
                                "t = struct.unpack('<2I', d[-8:])\n"
                                "print(len(d), *h, t[0], binascii.crc_hqx(d[24:24 + h[5]], 0) == t[1])\n";
    EXPECT_EQ(tarvelion::test::runXTool({ "python3", "-c", script, file.getFullPathName() }).trim(),
              "12272 12272 24 256 2 153 12240 8 True");
    file.deleteFile();

    fx::TweakSheetModel model;
    ASSERT_TRUE(model.parse(sheet.getData(), sheet.getSize()));
    GroupAudioProcessor column("Col1", 0, 0, nullptr, nullptr);
    for (const auto& record : model.getRecords())
        EXPECT_GE(column.getFilterMacro().findTweak(record.name), 0) << record.name;
    EXPECT_DOUBLE_EQ(column.getFilterMacro().getTweak(column.getFilterMacro().findTweak("Amount")).getValue(1), 0.395);
}

TEST(ColumnProcessor, ThePacksStretchersLaunchedTogetherLeaveAboutHalfComputingInEachBlock)
{
    // A pack's columns each play a loop at one tempo (120 BPM loops at 125), launched together:
    // every stretcher computes a hop in about every other block (its hop a little shorter than two
    // blocks), so half the pack computes in each block at best, one more in some; a block with
    // fewer means another with more. Driven in pieces of 8 frames, as a playing pad asks for its
    // blocks.
    constexpr int block = 256, piece = 8, blocks = 400, settled = 100;
    for (int columns : { 8, 10 })
    {
        SCOPED_TRACE(testing::Message() << columns << " columns");
        std::vector<std::unique_ptr<platform::stretch::TimeStretchKit>> kits;
        for (int c = 0; c < columns; ++c)
        {
            kits.push_back(
                platform::stretch::TimeStretchKit::create(block, 2, 48000.0f, PadPlayer::defaultStretchMode, 0.1f));
            ASSERT_NE(kits.back(), nullptr);
            const float phase = GroupAudioProcessor::stretchPhaseOf(c, columns);
            EXPECT_GE(phase, 0.0f);
            EXPECT_LT(phase, 1.0f);
            kits.back()->setLookAheadPhase(phase);
            float pitch = 1.0f;
            kits.back()->setFactors(pitch, 120.0f / 125.0f);
        }
        std::vector<float> in((size_t) kits.front()->getMaxFramesNeeded()), left(piece), right(piece);
        std::vector<long long> read((size_t) columns, 0);
        int most = 0, offHalf = 0;
        for (int b = 0; b < blocks; ++b)
        {
            int computing = 0;
            for (int c = 0; c < columns; ++c)
            {
                auto& kit = *kits[(size_t) c];
                bool computed = false;
                for (int done = 0; done < block; done += piece)
                {
                    const int n = kit.framesNeeded(piece);
                    ASSERT_GE(n, 0);
                    ASSERT_LE(n, (int) in.size());
                    for (int i = 0; i < n; ++i)
                        in[(size_t) i] = 0.3f * (float) std::sin(0.0287 * (double) (read[(size_t) c] + i));
                    read[(size_t) c] += n;
                    const float* ins[] { in.data(), in.data(), nullptr };
                    float* outs[] { left.data(), right.data(), nullptr };
                    ASSERT_EQ(kit.process(ins, n, outs, piece), 0);
                    computed = computed || kit.getFramesMadeInLastProcess() > 0;
                }
                computing += computed ? 1 : 0;
            }
            if (b >= settled)
            {
                most = std::max(most, computing);
                offHalf += computing != columns / 2 ? 1 : 0;
            }
        }
        for (const auto& kit : kits)
            EXPECT_EQ(kit->getUnderruns(), 0);
        EXPECT_LE(most, columns / 2 + 1);
        // As few as the hop's length allows (a tenth to an eighth of the blocks here).
        EXPECT_LE(offHalf, (blocks - settled) * 15 / 100);
    }
}
} // namespace
} // namespace tarvelion_engine
