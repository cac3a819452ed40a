/*
 * Checks which controls a pad declares and how its sound-shaping setters treat their input. The
 * table test registers a bare pad under chosen features and compares its catalogue, read through
 * PadTable, with a list built from the same conditions. The other tests take pads from a live
 * session made by ShapingRig, call setters and read back values or display texts. In both, the
 * features are set before a pad exists and stay in force until it is gone.
 */
#include "control/ControlCenter.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tarvelion_engine
{
namespace
{
/** The ids a pad declares, in declaration order, with their hidden flags. */
struct PadTable
{
    explicit PadTable(Pad& pad)
    {
        for (int i = 0; i < pad.getNumControls(); ++i)
        {
            control::ControlDescription d;
            EXPECT_TRUE(pad.getControlDescription(i, d));
            // The vector keeps order and duplicates, while the set and the map are keyed by id. An
            // id declared twice therefore shows up only in the order comparison.
            order.push_back((int) d.address.getControl());
            if (d.hidden)
                hidden.insert((int) d.address.getControl());
            names[(int) d.address.getControl()] = d.name;
        }
    }
    bool has(int id) const { return std::find(order.begin(), order.end(), id) != order.end(); }

    std::vector<int> order;
    std::set<int> hidden;
    std::map<int, juce::String> names;
};

// Both ends are included: 87 to 96 gives ten ids.
std::vector<int> padControlRange(int from, int to)
{
    std::vector<int> ids;
    for (int i = from; i <= to; ++i)
        ids.push_back(i);
    return ids;
}

struct TableCase
{
    // 0 is the main grid, 1 the drumming grid.
    int gridKind;
    bool speedFactor, videoEdition;
};

class PadControlTable : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(PadControlTable, RegistersTheTableWithItsConditionsOrderAndHiddenFlags)
{
    const auto c = GetParam();
    auto features = graph_test::graphFeatures(false, true, c.videoEdition);
    features.speedFactor = c.speedFactor;
    // Must come before the pad is made and registered, because the set of controls and their
    // hidden flags depend on the features.
    const graph_test::ScopedFeatures scoped(features);
    const int n = grid_layout::padColumns();
    // A pad without centre, router or processor: only its catalogue is made.
    Pad pad(nullptr, c.gridKind == 1 ? n : 0, c.gridKind, 0);
    pad.registerPad();
    const PadTable table(pad);

    // This is the order of declaration, not of the numbers: 18 follows 3, and 5 comes before 4.
    // The vectors are compared whole, so a control that is added, dropped or moved fails the test
    // until this list is changed in the same place.
    std::vector<int> expected = {
        1, 2, 3, 18, 19, 20, 21, 23, 5, 4, 6, 7, 9, 17, 10, 11, 14, 8, 15, 16, 22, 49, 50, 53
    };
    if (c.speedFactor)
        expected.insert(expected.end(), { 51, 52 });
    expected.insert(expected.end(),
                    { 48, 24, 25, 26, 27, 33, 29, 30, 31, 28, 34, 35, 36, 37, 38, 39, 40, 44, 47, 45, 46, 41, 42,
                      43, 55, 54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 67, 68, 66, 69, 70, 71, 72, 73, 74 });
    if (c.gridKind != 1)
        expected.push_back(75);
    expected.insert(expected.end(), { 76, 77, 79, 78, 80, 81, 82, 83, 84, 85 });
    if (c.gridKind == 0)
        expected.push_back(86);
    for (const int id : padControlRange(87, 96))
        expected.push_back(id);
    expected.insert(expected.end(), { 111, 112 });
    if (c.gridKind == 1)
        expected.insert(expected.end(), { 113, 114, 115 });
    expected.insert(expected.end(), { 12, 13 });
    for (const int id : padControlRange(97, 110))
        expected.push_back(id);
    for (const int id : padControlRange(116, 124))
        expected.push_back(id);
    EXPECT_EQ(table.order, expected);
    // No case declares 32: it is a gap in the numbering.
    EXPECT_FALSE(table.has(32));

    std::set<int> hidden = { 18, 19, 23, 25, 53 };
    // Without video edition these controls are still declared, in the same places, and only their
    // hidden flag changes. Their neighbours 13 and 116 stay visible.
    if (!c.videoEdition)
        for (const int id : { 12,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107,
                              108, 109, 110, 117, 118, 119, 120, 121, 122, 123, 124 })
            hidden.insert(id);
    EXPECT_EQ(table.hidden, hidden);

    EXPECT_EQ(table.names.at(117), "VideoISFFloatControl1");
    EXPECT_EQ(table.names.at(124), "VideoISFBoolControl4");
    juce::uint8 family = 0, device = 0;
    juce::String name;
    pad.getFamily(family, device, name);
    EXPECT_EQ(name, c.gridKind == 1 ? "DrummingPadColumn1" : "PadColumn1");
    // The family goes on counting across the grids: a drumming pad in column n gets 6 + n, while
    // its name starts again at column 1.
    EXPECT_EQ((int) family, c.gridKind == 1 ? 6 + n : 6);
}

// Each grid kind runs with each feature both on and off, though not in every combination.
INSTANTIATE_TEST_SUITE_P(PadControlTable, PadControlTable,
                         ::testing::Values(TableCase { 0, true, false }, TableCase { 1, true, false },
                                           TableCase { 0, false, false }, TableCase { 1, false, true },
                                           TableCase { 0, true, true }));

/** A pad of the main grid (and one of the drumming grid) of a live session, its processor bound. */
struct ShapingRig
{
    ShapingRig() : features(graph_test::graphFeatures(false, true)) { session = std::make_unique<Session>(); }
    // The session goes first, so its pads no longer exist when the reader factory is deleted. The
    // features are restored last, as a member declared before the session.
    ~ShapingRig()
    {
        session.reset();
        AsyncReaderFactory::deleteInstance();
    }
    Pad& pad() { return *session->getGridPad(0, 0, 0); }
    Pad& drumPad() { return *session->getDrumPad(0); }
    juce::String text(Pad::ControlId id) { return pad().getStringOutput(id); }

    graph_test::ScopedFeatures features;
    std::unique_ptr<Session> session;
};

TEST(PadSoundShaping, TextsOfPanGainRepeatAndQuantise)
{
    ShapingRig rig;
    auto& pad = rig.pad();
    const juce::String minusInfinity(juce::CharPointer_UTF8("-\xe2\x88\x9e"));
    struct Case
    {
        std::function<void()> set;
        Pad::ControlId id;
        juce::String text;
    };
    // The cases run in order on one pad and lean on each other: the refused repeat index 10 must
    // leave the 1/4 of the case before it. The pan text gives the share of the louder side, so
    // 0.25 reads 75.0% L, not 50%. Gain 0.5 is unity, and half of that, 0.25, is about -6 dB. A
    // quantise of 3.0 beats matches no division and reads "none".
    const std::vector<Case> cases = {
        { [&] { pad.setPanning(0.5); }, Pad::panningStringId, "Center" },
        { [&] { pad.setPanning(0.25); }, Pad::panningStringId, "75.0% L" },
        { [&] { pad.setPanning(1.0); }, Pad::panningStringId, "100.0% R" },
        { [&] { pad.setGain(0.5); }, Pad::gainStringValueId, "0dB" },
        { [&] { pad.setGain(0.0); }, Pad::gainStringValueId, minusInfinity },
        { [&] { pad.setGain(0.25); }, Pad::gainStringValueId, "-6dB" },
        { [&] { pad.setRepeatFrequency(3); }, Pad::repeatFrequencyStringId, "1/4" },
        { [&] { pad.setRepeatFrequency(10); }, Pad::repeatFrequencyStringId, "1/4" }, // out of range: unchanged
        { [&] { pad.setRepeatFrequency(0); }, Pad::repeatFrequencyStringId, "-" },
        { [&] { pad.setQuantizeValue(-1.0); }, Pad::quantizeValueStringId, "GLOBAL" },
        { [&] { pad.setQuantizeValue(0.0); }, Pad::quantizeValueStringId, "-" },
        { [&] { pad.setQuantizeValue(0.25); }, Pad::quantizeValueStringId, "1/4" },
        { [&] { pad.setQuantizeValue(3.0); }, Pad::quantizeValueStringId, "none" },
        // The same division as before (none) changes nothing, so the text stays.
        { [&] { pad.setQuantizeValue(0.0); }, Pad::quantizeValueStringId, "none" },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        cases[i].set();
        EXPECT_EQ(pad.getStringOutput(cases[i].id), cases[i].text) << "case " << i;
    }
    EXPECT_EQ(pad.getRepeatFrequency(), 0);
    EXPECT_NEAR(pad.getPanning(), 1.0, 1e-6);
}

TEST(PadSoundShaping, TransposeClampsAndSpeedFactorSnapsWhileFollowingTempo)
{
    ShapingRig rig;
    auto& pad = rig.pad();
    // Transposing is clamped to 12 rather than refused.
    pad.setTranspose(20);
    EXPECT_EQ(pad.getTranspose(), 12);
    pad.setTranspose(-3);
    EXPECT_EQ(pad.getTranspose(), -3);

    // Snapping applies only while the pad follows the tempo, so the steps below need this to hold
    // from the start.
    ASSERT_TRUE(pad.getTempoFollow());
    // Normal 0.6 lies between 0.5 (factor 1) and 0.75 (factor 2), which gives 1.4. While
    // following, it snaps to 1, and the normal read back is 0.5. With following off, the same
    // input keeps 1.4.
    pad.setSpeedFactorNormal(0.6);
    EXPECT_DOUBLE_EQ(pad.getSpeedFactor(), 1.0);
    EXPECT_DOUBLE_EQ(pad.getSpeedFactorNormal(), 0.5);
    EXPECT_EQ(pad.getStringOutput(Pad::speedFactorValueId), "1");
    pad.setTempoFollow(false);
    pad.setSpeedFactorNormal(0.6);
    EXPECT_EQ(pad.getStringOutput(Pad::speedFactorValueId), "1.4");
}

TEST(PadSoundShaping, EnvelopeStepsResetsAndRefusalsKeepItConsistent)
{
    ShapingRig rig;
    auto& pad = rig.pad();
    // Two inputs towards 1 move the start by two steps of the snap step.
    pad.setStartPosition(1.0);
    pad.setStartPosition(1.0);
    EXPECT_NEAR(pad.getStartPosition(), 2 * pad.getRegionSnapStep(), 1e-6);
    pad.setSustainControl(0.3);
    EXPECT_NEAR(pad.getSustainControl(), 0.3, 1e-6);
    // A value the envelope refuses leaves every value as it was.
    const auto before = pad.getEnvelope().getADSR();
    // Unlike the transpose, a sustain out of range is not clamped: the whole envelope is compared
    // to show that no part of it moved.
    pad.setSustainControl(1.5);
    EXPECT_EQ(pad.getEnvelope().getADSR(), before);

    // Runs after the start and the sustain were changed, so that the reset has something to undo.
    pad.resetAdsr();
    const auto a = pad.getEnvelope().getADSR();
    EXPECT_EQ(a, ADSR(0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f));
    EXPECT_NEAR(pad.getDecayControl(), 0.5, 1e-6);
}

TEST(PadSoundShaping, OnlyDrummingPadsTakeAMixerChannelAndTheirGroups)
{
    ShapingRig rig;
    auto& main = rig.pad();
    auto& drum = rig.drumPad();
    // The main pad's channel is compared with what it had, as the call must change nothing there.
    const int before = main.getMixerChannel();
    main.setMixerChannel(5);
    EXPECT_EQ(main.getMixerChannel(), before);
    // A drumming pad holds the channel at 9 at most: 12 becomes 9, while 3 is taken as it is.
    drum.setMixerChannel(12);
    EXPECT_EQ(drum.getMixerChannel(), 9);
    drum.setMixerChannel(3);
    EXPECT_EQ(drum.getMixerChannel(), 3);

    // On the main grid both groups stay 0, whatever is set. The same two calls on the drumming pad
    // below take effect.
    main.setLinkGroup(2);
    main.setChokeGroup(3);
    EXPECT_EQ(main.getLinkGroup(), 0);
    EXPECT_EQ(main.getChokeGroup(), 0);
    drum.setLinkGroup(2);
    drum.setChokeGroup(3);
    drum.setLinkLauncher(true);
    EXPECT_EQ(drum.getLinkGroup(), 2);
    EXPECT_EQ(drum.getChokeGroup(), 3);
    EXPECT_TRUE(drum.isLinkLauncher());
}
} // namespace
} // namespace tarvelion_engine
