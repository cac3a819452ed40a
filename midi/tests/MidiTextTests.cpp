/*
 * Feeds texts to a MidiText and checks the controller messages that reach the output bench. A text
 * is built from a mapping element by makeText, and setText or a scroll step then leaves messages
 * on the bench, two per display position. Taking them empties the bench, so each check sees what
 * was sent since the previous take. The tests compare raw hex strings where controllers and
 * channels matter, and characters folded back by codes where the shown text matters. The scrolling
 * test also needs the message loop pumped, as its steps come from a timer.
 */
#include "midi/MidiText.h"
#include "midi/tests/MidiOutputTestSupport.h"

#include <gtest/gtest.h>

namespace midi::test
{
namespace
{
struct TextTest : ::testing::Test
{
    /** A text on one line of the kind, on the channel written as given. */
    std::unique_ptr<MidiText> makeText(const char* kind, const char* channel)
    {
        auto text = std::make_unique<MidiText>(bench.pin);
        juce::XmlElement mapping("mapping");
        auto* line = mapping.createNewChildElement("miditext");
        line->setAttribute("kind", kind);
        line->setAttribute("channel", channel);
        // A non-fatal check, because gtest's ASSERT macros need a function returning void; the
        // text is returned even if reading failed.
        EXPECT_TRUE(text->readTexts(mapping));
        return text;
    }

    /** The display code of each position: A's value is its high four bits, B's the low four. */
    static std::vector<int> codes(const std::vector<std::string>& messages)
    {
        std::vector<int> result;
        for (size_t i = 0; i + 1 < messages.size(); i += 2)
        {
            // Each message is a string such as "B0 01 04", so the value starts at character 6. For
            // 'H' the pair ends in 04 and 08, giving 4 << 4 | 8 = 0x48. A last message without a
            // partner is left out by the loop's bound.
            const int high = std::stoi(messages[i].substr(6), nullptr, 16);
            const int low = std::stoi(messages[i + 1].substr(6), nullptr, 16);
            result.push_back(high << 4 | low);
        }
        return result;
    }

    // Declared before the bench, so the framework is started before the bench is built and shut
    // down after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    OutputBench bench;
};
} // namespace

TEST_F(TextTest, AWordFillsTheLineAndPadsItWithSpaces)
{
    auto text = makeText("DENONHC4500_1", "1");
    text->setText("HELLO");
    EXPECT_EQ(bench.numDeliveries(), 1u) << "delivered at once";
    const auto sent = bench.take();
    // Twelve positions of two messages. Position i, from 0, has its high bits at index 2i and its
    // low bits at 2i + 1, on a controller 0x20 higher: 01 with 21, and 0D with 2D at the end.
    ASSERT_EQ(sent.size(), 24u);
    EXPECT_EQ(sent[0], "B0 01 04");
    EXPECT_EQ(sent[1], "B0 21 08");
    EXPECT_EQ(sent[8], "B0 05 04") << "the fifth letter";
    EXPECT_EQ(sent[10], "B0 07 02") << "controller 0x06 is skipped";
    EXPECT_EQ(sent[23], "B0 2D 00");
    EXPECT_EQ(codes(sent), (std::vector<int> { 'H', 'E', 'L', 'L', 'O', 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20 }));

    text->setText("HELLO");
    EXPECT_TRUE(bench.take().empty()) << "the text shown already";
    text->setText("");
    EXPECT_EQ(codes(bench.take()), std::vector<int>(12, 0x20));
}

TEST_F(TextTest, EachModelHasItsOwnCharacterTable)
{
    struct Case
    {
        const char* kind;
        juce::juce_wchar character;
        int code;
    };
    // The same character can differ by model: U+00E9 is 0x82 on the first and 0xe9 on another. A
    // character without a code of its own becomes 0x10 on DENONHC4500_1 but 0x00 on the DENONS3700
    // kinds.
    for (const auto& c : { Case { "DENONHC4500_1", U'$', 0xab }, Case { "DENONHC4500_2", 0x00a4, 0x24 },
                           Case { "DENONHC4500_1", 0x00e9, 0x82 }, Case { "DENONHC4500_1", 0x4e2d, 0x10 },
                           Case { "DENONHC4500_1", U'~', 0x10 }, Case { "DENONHC4500_1", U'z', 0x7a },
                           Case { "DENONS3700_1", 0x00e9, 0xe9 }, Case { "DENONS3700_2", 0x4e2d, 0x00 },
                           Case { "DENONS3700_1", U'$', 0x24 }, Case { "DENONS3700_1", 0x00ab, 0x0c },
                           Case { "DENONS3700_1", 0x00cc, 0x00 }, Case { "DENONS3700_1", 0x00de, 0xfe },
                           Case { "DENONS3700_2", 0x2014, 0xad }, Case { "DENONS3700_1", U'i', 0x69 } })
    {
        auto text = makeText(c.kind, "1");
        text->setText(juce::String::charToString(c.character));
        const auto sent = bench.take();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(codes(sent).front(), c.code) << c.kind << " U+" << std::hex << static_cast<int>(c.character);
    }
}

TEST_F(TextTest, ChannelsAreReadInEitherBaseKeptToTheSixteenAndWrittenInDecimal)
{
    // The status byte's low four bits are the channel less one, so channel 2 gives B1. Out of
    // range values go to the nearest end, 17 to 16 (BF) and 0 to 1 (B0); an empty attribute also
    // gives channel 1.
    for (const auto& [channel, status] : std::vector<std::pair<const char*, std::string>> {
             { "0x2", "B1" }, { "2", "B1" }, { "16", "BF" }, { "0", "B0" }, { "17", "BF" }, { "", "B0" } })
    {
        auto text = makeText("DENONS3700_2", channel);
        text->setText("A");
        const auto sent = bench.take();
        ASSERT_EQ(sent.size(), 32u) << channel;
        EXPECT_EQ(sent[0].substr(0, 2), status) << channel;
        // Index 26 is position 13 counted from 0, a padding space (0x20) sent as 02 and 00. Here
        // the two controllers lie 8 apart, 6D and 75.
        EXPECT_EQ(sent[26], status + " 6D 02") << "positions 13 on use their own controllers";
        EXPECT_EQ(sent[27], status + " 75 00");
    }

    auto text = makeText("DENONHC4500_2", "0x2");
    juce::XmlElement mapping("mapping");
    mapping.createNewChildElement("miditext")->setAttribute("kind", "DENONHC4500_2");
    mapping.createNewChildElement("miditext")->setAttribute("kind", "NONE");
    // Reading replaces the lines held before: the line from makeText plus the valid one here would
    // otherwise count two. An unknown kind does not make the read fail.
    ASSERT_TRUE(text->readTexts(mapping));
    EXPECT_EQ(text->getNumElements(), 1) << "an unknown kind is dropped";
    ASSERT_TRUE(
        text->readTexts(*juce::parseXML(R"(<mapping><miditext kind="DENONHC4500_2" channel="0x2"/></mapping>)")));
    juce::XmlElement written("mapping");
    text->writeTexts(written);
    EXPECT_EQ(written.getChildElement(0)->getStringAttribute("channel"), "2");
    EXPECT_EQ(written.getChildElement(0)->getStringAttribute("kind"), "DENONHC4500_2");

    std::vector<MidiEvent> blank;
    text->appendBlankLines(blank);
    ASSERT_EQ(blank.size(), 24u);
    // This model's line starts at controller 0E, right after 0D, where the first model's line
    // ends. The blank is a space, split into 02 and 00.
    EXPECT_EQ(outputHex(blank[0].getMessage()), "B1 0E 02");
    EXPECT_EQ(outputHex(blank[1].getMessage()), "B1 2E 00");
}

TEST_F(TextTest, ALongTextScrollsAWindowOverTheLineAndStartsOver)
{
    auto text = makeText("DENONS3700_1", "1");
    const juce::String twenty("ABCDEFGHIJKLMNOPQRST");
    text->setText(twenty);
    EXPECT_EQ(codes(bench.take()).front(), 'A');
    EXPECT_TRUE(text->isScrolling());

    std::vector<int> firstCodes, lastCodes;
    const auto start = juce::Time::getMillisecondCounter();
    while (firstCodes.size() < 22 && juce::Time::getMillisecondCounter() - start < 30000)
    {
        tarvelion::test::pump(5);
        // Looks without taking, so that a frame still short of its 32 messages stays on the bench
        // until it is complete.
        const auto sent = bench.messages();
        if (sent.size() < 32)
            continue;
        // A busy machine can leave more than one step's frame of 16 characters waiting here.
        const auto frames = codes(bench.take());
        ASSERT_EQ(frames.size() % 16, 0u) << frames.size();
        // Stops at 22 steps even if more frames were waiting, since the lists are compared with
        // exactly 22 entries.
        for (size_t first = 0; first < frames.size() && firstCodes.size() < 22; first += 16)
        {
            firstCodes.push_back(frames[first]);
            lastCodes.push_back(frames[first + 15]);
        }
    }
    const auto took = juce::Time::getMillisecondCounter() - start;
    ASSERT_EQ(firstCodes.size(), 22u);
    // 22 ticks span at least 21 intervals; 240 ms instead of 250 leaves some slack, giving 5040
    // ms. There is no upper limit, as a busy machine may be slower.
    EXPECT_GE(took, 21u * 240u) << "one step every 250 ms";
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back('A' + i);
    // The window's start runs from 0 to 19, then returns to 0 and 1.
    expected.push_back('A');
    expected.push_back('B');
    EXPECT_EQ(firstCodes, expected) << "the first tick shows the start again, then the window moves";
    EXPECT_EQ(lastCodes[4], 'T') << "window 4..19";
    // Window 5 ends at index 20, one past the text: a space follows, not the 'A' of the next
    // round.
    EXPECT_EQ(lastCodes[5], 0x20) << "padded near the end";

    text->stop();
    EXPECT_FALSE(text->isScrolling());
    // Longer than one 250 ms step, so a timer still running would have sent a frame.
    tarvelion::test::pump(400);
    EXPECT_TRUE(bench.take().empty());

    // The same text again after a stop (as each state of the control stops its outputs first, and
    // the refresh re-posts the state): shown and scrolled anew.
    text->setText(twenty);
    EXPECT_EQ(codes(bench.take()).front(), 'A');
    EXPECT_TRUE(text->isScrolling());
    text->stop();
}
} // namespace midi::test
