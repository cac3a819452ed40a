#include "control/KeyboardEvent.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/windows/KeyRepeat.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace control
{
namespace
{
/** Records every keyboard event that reaches its input. */
class KeyboardEventRecorder : public mapping::Chip
{
public:
    KeyboardEventRecorder() : input(mapping::addInput<KeyboardEventPin>(*this, "input")) {}
    void inputChanged(mapping::ChipPin*) override
    {
        events.push_back(input->getEvent().getKeyPress());
        downs.push_back(input->getEvent().isDown());
    }

    KeyboardEventPin* input;
    std::vector<juce::KeyPress> events;
    std::vector<bool> downs;
};

juce::KeyPress keyboardTestKey(int code, int modifiers = 0)
{
    return juce::KeyPress(code, juce::ModifierKeys(modifiers), static_cast<juce::juce_wchar>(code));
}

/** A pool whose output feeds a recorder. */
struct KeyboardPoolFixture
{
    KeyboardPoolFixture() { EXPECT_TRUE(pool->getOutputPin()->connect(recorder->input)); }

    core::Ref<KeyboardEventPool> pool { new KeyboardEventPool() };
    core::Ref<KeyboardEventRecorder> recorder { new KeyboardEventRecorder() };
};
} // namespace

TEST(KeyboardEventTest, IdentityCarriesTheModifierBitsAboveTheKeyCode)
{
    EXPECT_EQ(KeyboardEvent(keyboardTestKey('A')).getId(), 'A');
    EXPECT_EQ(KeyboardEvent(keyboardTestKey('A', juce::ModifierKeys::shiftModifier)).getId(), (1 << 24) + 'A');
    // The text character does not count, nor the case of a letter (the X server sends 'a').
    EXPECT_EQ(KeyboardEvent(juce::KeyPress('A', juce::ModifierKeys(), 'x')).getId(), 'A');
    EXPECT_EQ(KeyboardEvent(keyboardTestKey('a')).getId(), 'A');
}

TEST(KeyboardEventTest, DisplayTextTranslatesModifiersOnly)
{
    const KeyboardEvent event(
        keyboardTestKey('A', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(event.toString(), event.getKeyPress().getTextDescription());
    EXPECT_TRUE(event.toString().contains("ctrl")) << event.toString();

    juce::LocalisedStrings::setCurrentMappings(
        new juce::LocalisedStrings("language: Test\n\"ctrl\" = \"Strg\"\n"
                                   "\"shift\" = \"Umschalt\"\n\"A\" = \"Nope\"\n",
                                   false));
    EXPECT_EQ(event.toDisplayString(false), "ctrl + shift + A");
    const int ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    struct Case
    {
        int code, modifiers;
        const char* shown;
    };
    for (const Case& c : {
             Case { 'A', ctrlShift, "Strg + Umschalt + A" },
             // A key without modifiers and the "+" key itself stay as they are.
             Case { juce::KeyPress::spaceKey, 0, "spacebar" },
             Case { '+', 0, "+" },
             // The "+" key after modifiers is the key's name, not one more separator.
             Case { '+', juce::ModifierKeys::shiftModifier, "Umschalt + +" },
             Case { '+', ctrlShift, "Strg + Umschalt + +" },
         })
        EXPECT_EQ(KeyboardEvent(keyboardTestKey(c.code, c.modifiers)).toDisplayString(true), juce::String(c.shown));
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

TEST(KeyboardEventTest, XmlFormReadsTheKeysAttribute)
{
    KeyboardEvent event(keyboardTestKey('A', juce::ModifierKeys::shiftModifier));
    const auto element = event.toXml();
    EXPECT_EQ(element->getTagName(), "keyboard");
    KeyboardEvent read;
    EXPECT_TRUE(read.fromXml(*element));
    EXPECT_EQ(read.getId(), event.getId());

    struct Case
    {
        const char* xml;
        bool ok;
    };
    for (const Case& c : { Case { "<keyboard/>", false }, Case { "<keyboard keys=\"command + Q\"/>", true },
                           Case { "<keyboard keys=\"\"/>", false }, Case { "<midi keys=\"A\"/>", false } })
    {
        SCOPED_TRACE(c.xml);
        KeyboardEvent parsed(keyboardTestKey('Z'));
        EXPECT_EQ(parsed.fromXml(*juce::parseXML(c.xml)), c.ok);
    }
    // A misspelt modifier is dropped; the key itself still reads.
    KeyboardEvent misspelt;
    EXPECT_TRUE(misspelt.fromXml(*juce::parseXML("<keyboard keys=\"ctrl + shfit + Q\"/>")));
    EXPECT_EQ(misspelt.getId(), (juce::ModifierKeys::ctrlModifier << 24) + 'Q');
}

TEST(KeyboardEventTest, PinRefusesOtherPinsAndStoresWhatTheTextGives)
{
    core::Ref<KeyboardEventRecorder> recorder(new KeyboardEventRecorder());
    mapping::LogicPin logic(nullptr);
    EXPECT_FALSE(recorder->input->isCompatibleWith(&logic));
    EXPECT_FALSE(recorder->input->copyFrom(&logic));
    EXPECT_TRUE(recorder->input->setValueFromString("shift + B", false));
    EXPECT_EQ(recorder->input->getEvent().getKeyPress().getKeyCode(), 'B');
    EXPECT_FALSE(recorder->input->setValueFromString("", false));
    EXPECT_EQ(recorder->input->getEvent().getKeyPress(), juce::KeyPress());
    EXPECT_EQ(recorder->input->getDefaultValueString(), "");
}

// The pool asks the windowing system whether a key is down: keys it never saw go down count as up.
class KeyboardEventPoolTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardPoolFixture fixture;
};

TEST_F(KeyboardEventPoolTest, RepeatsSendNothingAndReleasesComeOnePerStateChange)
{
    auto& pool = *fixture.pool;
    const auto& events = fixture.recorder->events;
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('B'), nullptr));
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('B'), nullptr)); // a system repeat
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('B', juce::ModifierKeys::shiftModifier), nullptr));
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('A'), nullptr));
    ASSERT_EQ(events.size(), 2u);

    EXPECT_TRUE(pool.keyStateChanged(false, nullptr));
    EXPECT_TRUE(pool.keyStateChanged(false, nullptr));
    EXPECT_FALSE(pool.keyStateChanged(false, nullptr));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].getKeyCode(), 'A'); // ascending key code
    EXPECT_EQ(events[3], keyboardTestKey('B'));
}

// The windowing layer hands a keypad digit over as the main row's digit, whose key is up as far as
// the system knows: the pool's press must still read as down, and its release as up.
TEST_F(KeyboardEventPoolTest, APressTheSystemSeesUpStillDrivesAMappingDownThenUp)
{
    auto& pool = *fixture.pool;
    core::Ref<KeyboardEventSource> source(new KeyboardEventSource());
    source->setPrototype(KeyboardEvent(keyboardTestKey('5')));
    auto* output = dynamic_cast<mapping::LogicPin*>(source->getOutputPin("output"));
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(pool.getOutputPin()->connect(source->getInputPin("input")));

    ASSERT_FALSE(keyboardTestKey('5').isCurrentlyDown());
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('5'), nullptr));
    EXPECT_TRUE(output->getValue());
    EXPECT_TRUE(pool.keyStateChanged(false, nullptr));
    EXPECT_FALSE(output->getValue());
    EXPECT_EQ(fixture.recorder->downs, (std::vector<bool> { true, false }));

    // Released when the focus leaves the window, too.
    EXPECT_TRUE(pool.keyPressed(keyboardTestKey('5'), nullptr));
    EXPECT_TRUE(output->getValue());
    pool.releaseAllKeys();
    EXPECT_FALSE(output->getValue());
}

TEST_F(KeyboardEventPoolTest, SourceFollowsTheFedEvent)
{
    core::Ref<KeyboardEventSource> source(new KeyboardEventSource());
    source->setPrototype(KeyboardEvent(keyboardTestKey('A')));
    EXPECT_EQ(source->getPrototype().getId(), 'A');
    auto* output = dynamic_cast<mapping::LogicPin*>(source->getOutputPin("output"));
    ASSERT_NE(output, nullptr);
    output->setValueNoTraverse(true);
    source->feed(KeyboardEvent(keyboardTestKey('A'))); // not down as far as the system knows
    EXPECT_FALSE(output->getValue());
}

//==============================================================================
// Real key events from the X server (xdotool) into windows on a display of this process's own.
class KeyboardEventWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    struct Window : juce::Component
    {
        explicit Window(int x)
        {
            setWantsKeyboardFocus(true);
            setBounds(x, 20, 200, 150);
            addToDesktop(0);
            setVisible(true);
        }
    };

    bool focus(Window& window) { return test::focusWindow(window); }

    static void xdotool(const char* arguments)
    {
        ASSERT_EQ(std::system((juce::String("xdotool ") + arguments).toRawUTF8()), 0) << arguments;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardPoolFixture fixture;
};

TEST_F(KeyboardEventWindowTest, HeldKeyGivesOnePressAndOneRelease)
{
    Window window(20);
    window.addKeyListener(fixture.pool.get());
    ASSERT_TRUE(focus(window));
    const auto& events = fixture.recorder->events;

    xdotool("keydown a");
    ASSERT_TRUE(test::pumpUntil([&] { return !events.empty(); }, 5000));
    // On this connection to the server, whatever pools took keys before it in this process.
    EXPECT_TRUE(platform::keyRepeatsArePresses());
    test::pump(1000); // held for a second: the system repeats, the pool stays quiet
    EXPECT_EQ(events.size(), 1u);
    xdotool("keyup a");
    ASSERT_TRUE(test::pumpUntil([&] { return events.size() >= 2; }, 5000));
    test::pump(100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(KeyboardEvent(events[0]).getId(), KeyboardEvent(events[1]).getId());

    xdotool("keydown shift keydown a");
    ASSERT_TRUE(test::pumpUntil([&] { return events.size() >= 3; }, 5000));
    xdotool("keyup a keyup shift");
    EXPECT_EQ(KeyboardEvent(events[2]).getId(), (1 << 24) + 'A');
    window.removeKeyListener(fixture.pool.get());
}

TEST_F(KeyboardEventWindowTest, KeyHeldWhileTheFocusMovesAwayIsReleased)
{
    Window first(20), second(300);
    first.addKeyListener(fixture.pool.get());
    ASSERT_TRUE(focus(first));
    const auto& events = fixture.recorder->events;
    xdotool("keydown b");
    ASSERT_TRUE(test::pumpUntil([&] { return events.size() == 1; }, 5000));
    EXPECT_TRUE(platform::keyRepeatsArePresses()); // a later connection is asked afresh

    ASSERT_TRUE(focus(second));
    EXPECT_TRUE(test::pumpUntil([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(fixture.pool->getNumHeldKeys(), 0u);
    xdotool("keyup b");
    first.removeKeyListener(fixture.pool.get());
}
} // namespace control
