// The pad's picture settings (stored on the track) and a generator's declared inputs (stored on the
// cell), as the controls set them and as they reach the library file.
#include "engine/tests/LoadedPadTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace tarvelion_engine
{
namespace
{
using pad_test::ControlAction;
using pad_test::ControlValue;

// Counts the two kinds of notice separately. The counts are never reset, so the tests compare them
// with running totals: an input that repeats the current value shows up as a total that stays put.
struct VideoNotices final : Pad::Listener
{
    void padVideoSettingsChanged(Pad*) override { ++video; }
    void padGeneratorStateChanged(Pad*) override { ++generator; }
    int video = 0, generator = 0;
};

// Sends inputs to a pad as control actions and reads back what the pad published for a control id.
// The setters return what perform() returns, which is true for refused input as well, so a test
// has to look at the stored or published value to learn whether the input took effect.
class PadVideoTest : public pad_test::LoadedPadTest
{
protected:
    void SetUp() override
    {
        LoadedPadTest::SetUp();
        startSession(true);
    }
    bool setText(Pad& pad, Pad::ControlId id, const juce::String& text)
    {
        return perform(pad, id, ControlAction(ControlAction::setStringKind, ControlValue::string(text)));
    }
    // The id is an int so that callers can do arithmetic on it, as in videoIsfFloatControl1Id + 4;
    // the cast brings it back to the 16 bits of a control id.
    bool setNormal(Pad& pad, int id, double v)
    {
        return perform(pad, (juce::uint16) id, ControlAction(ControlAction::setNormalKind, ControlValue::normal(v)));
    }
    bool setLogic(Pad& pad, int id, bool on)
    {
        return perform(pad, (juce::uint16) id, ControlAction(ControlAction::setLogicKind, ControlValue::logic(on)));
    }
    /** The value of the k-th generator input control (1: float 1, 2: bool 1, ...) as a refresh of the
        cell shows it. */
    ControlValue readIsf(Pad& pad, int k)
    {
        // The refresh makes the pad publish again, so the value read comes from the cell's state
        // and the declared defaults and is not just the echo of the last input.
        pad.refreshFromLibrary();
        // Each declared input takes two consecutive ids, float then bool, by its position in the
        // list. The second input therefore has k = 3 for its float and k = 4 for its bool, which
        // is videoIsfFloatControl1Id + 3.
        return lastPost(pad, (juce::uint16)(Pad::videoIsfFloatControl1Id + k - 1));
    }
    /** The text, R, G and B last published for the key colour. */
    std::tuple<juce::String, double, double, double> shownKey(Pad& pad)
    {
        // No refresh here: the four posts are read as the last input left them, so a component
        // that was not republished would show its old value.
        return { lastPost(pad, Pad::videoKeyColorId).getString(), lastPost(pad, Pad::videoKeyColorRId).getNormal(),
                 lastPost(pad, Pad::videoKeyColorGId).getNormal(), lastPost(pad, Pad::videoKeyColorBId).getNormal() };
    }
};

TEST_F(PadVideoTest, WithoutATrackTheInputsOnlyRepublishTheDefaults)
{
    auto& pad = *session->getGridPad(0, 1, 0);
    VideoNotices notices;
    pad.addListener(&notices);
    // Every value sent differs from the default expected below, so one that was kept by mistake
    // would be seen.
    EXPECT_TRUE(setNormal(pad, Pad::videoHueId, 0.2));
    EXPECT_TRUE(setNormal(pad, Pad::videoScaleId, 0.9));
    EXPECT_TRUE(setText(pad, Pad::videoKeyColorId, "ff00ff00"));
    EXPECT_TRUE(setNormal(pad, Pad::videoKeyColorRId, 1.0));
    EXPECT_TRUE(setNormal(pad, Pad::videoIsfFloatControl1Id, 0.3));
    EXPECT_EQ(lastPost(pad, Pad::videoHueId), ControlValue::normal(0.5));
    EXPECT_EQ(lastPost(pad, Pad::videoScaleId), ControlValue::normal(0.0));
    EXPECT_EQ(shownKey(pad), std::make_tuple(juce::String(), 0.0, 0.0, 0.0));
    EXPECT_EQ(lastPost(pad, Pad::videoIsfFloatControl1Id), ControlValue::normal(0.0));
    // Both counts have to be zero for the sum to be zero: with nothing stored, neither kind of
    // listener call is made.
    EXPECT_EQ(notices.video + notices.generator, 0);
    pad.removeListener(&notices);
}

TEST_F(PadVideoTest, TheKeyColourTakesSixOrEightHexDigitsAndSingleComponents)
{
    auto& pad = loadLoop(0, 2.0);
    VideoNotices notices;
    pad.addListener(&notices);
    // One input and the full state expected after it. The rows build on each other: each starts
    // from the colour the row before it left, and the notices are the total so far, so rows cannot
    // be reordered or removed on their own.
    struct Case
    {
        std::function<bool()> input;
        juce::uint32 stored;
        const char* shown;
        double r, g, b;
        int notices;
    };
    const Case cases[] = {
        { [&] { return setText(pad, Pad::videoKeyColorId, "ff00ff00"); }, 0xff00ff00u, "ff00ff00", 0, 1, 0, 1 },
        { [&] { return setText(pad, Pad::videoKeyColorId, "ff00ff00"); }, 0xff00ff00u, "ff00ff00", 0, 1, 0, 1 },
        // Six digits leave the alpha at 0.
        { [&] { return setText(pad, Pad::videoKeyColorId, "00ff00"); }, 0x0000ff00u, "ff00", 0, 1, 0, 2 },
        // Texts that are not six or eight hexadecimal digits change nothing.
        { [&] { return setText(pad, Pad::videoKeyColorId, "zz00ff"); }, 0x0000ff00u, "ff00", 0, 1, 0, 2 },
        { [&] { return setText(pad, Pad::videoKeyColorId, "ff00fg00"); }, 0x0000ff00u, "ff00", 0, 1, 0, 2 },
        { [&] { return setText(pad, Pad::videoKeyColorId, "0x00ff"); }, 0x0000ff00u, "ff00", 0, 1, 0, 2 },
        { [&] { return setText(pad, Pad::videoKeyColorId, "fff"); }, 0x0000ff00u, "ff00", 0, 1, 0, 2 },
        { [&] { return setText(pad, Pad::videoKeyColorId, "80FF0000"); }, 0x80ff0000u, "80ff0000", 1, 0, 0, 3 },
        // A component input changes that component only.
        { [&] { return setNormal(pad, Pad::videoKeyColorGId, 0.5); }, 0x80ff8000u, "80ff8000", 1, 128 / 255.0, 0, 4 },
        { [&] { return setNormal(pad, Pad::videoKeyColorBId, 1.0); }, 0x80ff80ffu, "80ff80ff", 1, 128 / 255.0, 1, 5 },
        { [&] { return setNormal(pad, Pad::videoKeyColorRId, 0.0); }, 0x800080ffu, "800080ff", 0, 128 / 255.0, 1, 6 },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_TRUE(c.input()) << i;
        // The colour is packed as alpha, red, green, blue from the top byte down. A green input of
        // 0.5 is 127.5 of 255, stored as 128 (0x80), which turns 80ff0000 into 80ff8000 and reads
        // back as 128/255, not 0.5.
        EXPECT_EQ((juce::uint32) pad.getSampleTrack()->getVideoKeyColor(), c.stored) << i;
        const auto [text, r, g, b] = shownKey(pad);
        // The text is the stored number in hexadecimal without leading zeros, so 0x0000ff00 is
        // shown as "ff00".
        EXPECT_EQ(text, c.shown) << i;
        EXPECT_NEAR(r, c.r, 1e-9) << i;
        EXPECT_NEAR(g, c.g, 1e-9) << i;
        EXPECT_NEAR(b, c.b, 1e-9) << i;
        EXPECT_EQ(notices.video, c.notices) << i;
    }
    // A refused text is answered with the colour, so that the skin's field goes back to it. (A refresh
    // of the pad's media may post the same colour again at any time.)
    const auto before = postsTo(pad, Pad::videoKeyColorId).size();
    EXPECT_TRUE(setText(pad, Pad::videoKeyColorId, "zz00ff"));
    EXPECT_GE(postsTo(pad, Pad::videoKeyColorId).size(), before + 1);
    EXPECT_EQ(lastPost(pad, Pad::videoKeyColorId), ControlValue::string("800080ff"));
    // The listener is a local of the test, so it has to be taken off the pad before it goes out of
    // scope.
    pad.removeListener(&notices);
}

TEST_F(PadVideoTest, PictureSettingsAreStoredOnTheTrackAndToldOnceEach)
{
    auto& pad = loadLoop(0, 2.0);
    // The loaded cell shows the track's values.
    EXPECT_EQ(lastPost(pad, Pad::videoHueId), ControlValue::normal(0.5));
    // A loaded track whose colour is 0 shows "0", unlike the pad without a track.
    EXPECT_EQ(lastPost(pad, Pad::videoKeyColorId), ControlValue::string("0"));
    VideoNotices notices;
    pad.addListener(&notices);
    int expected = 0;
    for (const int id :
         { Pad::videoHueId, Pad::videoContrastId, Pad::videoBrightnessId, Pad::videoSaturationId, Pad::videoKeyParam1Id,
           Pad::videoKeyParam2Id, Pad::videoScaleId, Pad::videoXPositionId, Pad::videoYPositionId })
    {
        // The counter also picks the value, from 0.03125 for the hue to 0.28125 for the Y
        // position. Multiples of 1/32 are exact in binary, so they can be compared for equality
        // and appear in the library text without rounding digits.
        const double value = 0.03125 * (expected + 1); // none of them a track's default
        EXPECT_TRUE(setNormal(pad, id, value));
        // The repeated value must not raise a second notice.
        EXPECT_TRUE(setNormal(pad, id, value));
        EXPECT_EQ(notices.video, ++expected) << id;
        EXPECT_EQ(lastPost(pad, (juce::uint16) id), ControlValue::normal(value)) << id;
    }
    // The key switch changes the track and is told, but publishes nothing.
    const auto switchPosts = postsTo(pad, Pad::videoKeyOnOffId).size();
    EXPECT_TRUE(setLogic(pad, Pad::videoKeyOnOffId, true));
    EXPECT_TRUE(pad.getSampleTrack()->isVideoKeyEnabled());
    EXPECT_EQ(notices.video, ++expected);
    EXPECT_EQ(postsTo(pad, Pad::videoKeyOnOffId).size(), switchPosts);
    EXPECT_TRUE(perform(pad, Pad::mediaVideoCategoryIdId,
                        ControlAction(ControlAction::setIntegerKind, ControlValue::integer(2))));
    EXPECT_EQ(lastPost(pad, Pad::mediaVideoCategoryIdId), ControlValue::integer(2));
    EXPECT_TRUE(setText(pad, Pad::videoKeyColorId, "ff00ff00"));
    pad.removeListener(&notices);

    // The first nine columns follow the order of the loop above, so their values rise steadily and
    // two swapped columns would show. The key colour is stored as a signed 32-bit number:
    // 0xff00ff00 is read as -16711936.
    EXPECT_EQ(readLibrary("SELECT videoHue, videoContrast, videoBrightness, videoSaturation, videoKeyParam1, "
                          "videoKeyParam2, videoScale, videoXPosition, videoYPosition, videoKeyEnabled, videoKeyColor, "
                          "videoCategoryId FROM sampleTracks;"),
              "0.03125|0.0625|0.09375|0.125|0.15625|0.1875|0.21875|0.25|0.28125|1|" + juce::String((int) 0xff00ff00u)
                  + "|2");
}

TEST_F(PadVideoTest, GeneratorInputsReadTheirDefaultsUntilSetAndAreStoredByName)
{
    auto& pad = loadLoop(0, 2.0);
    auto* cell = pad.getSamplePad();
    ASSERT_NE(cell, nullptr);
    const auto cellId = cell->getId();
    cell->setGeneratorState("[1, 2]", false); // not an object: replaced by one
    EXPECT_EQ(readIsf(pad, 1), ControlValue::normal(0.0));

    // The position in this list decides the control ids: "speed" is read as k = 1, "invert" as k =
    // 4 and the third input as k = 5.
    pad.declareIsfControls({ { "float", "speed", 0.25 }, { "bool", "invert", 1 }, { "float", "", 0.5 } });
    const auto declared = juce::JSON::parse(lastPost(pad, Pad::declareIsfControlsId).getString());
    // Stops the test here if the published list has another length, before its elements are
    // indexed.
    ASSERT_EQ(declared.size(), 3);
    EXPECT_EQ(declared[0]["type"].toString(), "float");
    EXPECT_EQ(declared[1]["name"].toString(), "invert");
    EXPECT_EQ((double) declared[0]["normalValue"], 0.25);
    EXPECT_EQ(readIsf(pad, 1), ControlValue::normal(0.25));
    EXPECT_EQ(readIsf(pad, 4), ControlValue::logic(true));

    VideoNotices notices;
    pad.addListener(&notices);
    EXPECT_TRUE(setNormal(pad, Pad::videoIsfFloatControl1Id, 0.75));
    EXPECT_TRUE(setNormal(pad, Pad::videoIsfFloatControl1Id, 0.75));
    EXPECT_EQ(notices.generator, 1);
    EXPECT_EQ(lastPost(pad, Pad::videoIsfFloatControl1Id), ControlValue::normal(0.75));
    // False differs from the declared default of 1, so the change is told and the later read can
    // tell a stored value from the default.
    EXPECT_TRUE(setLogic(pad, Pad::videoIsfFloatControl1Id + 3, false));
    EXPECT_EQ(notices.generator, 2);
    EXPECT_EQ(readIsf(pad, 4), ControlValue::logic(false));
    // An input without a name and one never declared have no place in the state.
    EXPECT_TRUE(setNormal(pad, Pad::videoIsfFloatControl1Id + 4, 0.9));
    EXPECT_TRUE(setNormal(pad, Pad::videoIsfFloatControl1Id + 6, 0.9));
    EXPECT_EQ(notices.generator, 2);
    // The third input still reads its declared 0.5 and not the 0.9 sent; the undeclared fourth
    // reads 0.
    EXPECT_EQ(readIsf(pad, 5), ControlValue::normal(0.5));
    EXPECT_EQ(readIsf(pad, 7), ControlValue::normal(0.0));
    pad.removeListener(&notices);

    const auto state = readLibrary("SELECT generatorState FROM samplePads WHERE id = " + juce::String(cellId) + ";");
    juce::ChildProcess python;
    // A separate JSON parser checks the stored text. The state is passed as an argument of its
    // own, so its quotes need no escaping.
    ASSERT_TRUE(python.start(juce::StringArray {
        "python3", "-c", "import json, sys; d = json.loads(sys.argv[1]); print(sorted(d), d['speed'], d['invert'])",
        state }));
    // The keys are sorted, so their order in the stored text does not matter. Only the two named
    // inputs are there, nothing of the earlier array is left, and the bool is stored as the number
    // 0, since a JSON false would print as False.
    EXPECT_EQ(python.readAllProcessOutput().trim(), "['invert', 'speed'] 0.75 0") << state;
}
} // namespace
} // namespace tarvelion_engine
