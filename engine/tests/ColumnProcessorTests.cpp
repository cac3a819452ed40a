#include "engine/audio/ColumnFilterSheet.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/tests/GraphTestSupport.h"
#include "fx/presets/TweakSheetModel.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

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
} // namespace
} // namespace tarvelion_engine
