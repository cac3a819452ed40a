/*
 * Checks that a caret blinks only while its own text editor has the keyboard focus, and that it is
 * hidden once the focus leaves. A look-and-feel makes the editors create the caret under test, and
 * a recursive search then finds that caret inside each editor. The test moves the focus between
 * two editors in a real desktop window, polling the message loop wherever the window system or the
 * blink timer has to act first.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/FocusedCaret.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

using plinth::test::pumpUntil;

namespace
{
class FocusedCaretLook : public juce::LookAndFeel_V3
{
public:
    juce::CaretComponent* createCaretComponent(juce::Component* owner) override
    {
        return plinth::FocusedCaret::create(owner);
    }
};

class FocusedCaretTest : public ::testing::Test
{
protected:
    // The tests move the keyboard focus: windows of other test processes must not take it.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    juce::ScopedJuceInitialiser_GUI gui;
};

// Searches depth first and returns the first match, or null when there is none. It has to recurse
// because a TextEditor keeps its caret inside its inner viewport, not as a direct child.
plinth::FocusedCaret* focusedCaretOf(juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* caret = dynamic_cast<plinth::FocusedCaret*>(child))
            return caret;
        if (auto* caret = focusedCaretOf(*child))
            return caret;
    }
    return nullptr;
}
} // namespace

TEST_F(FocusedCaretTest, BlinksOnlyWhileItsEditorHasTheFocus)
{
    FocusedCaretLook look;
    juce::Component window;
    juce::TextEditor first, second;
    window.setLookAndFeel(&look);
    for (auto* editor : { &first, &second })
    {
        window.addAndMakeVisible(editor);
        editor->setText("text", false);
    }
    first.setBounds(0, 0, 100, 24);
    second.setBounds(0, 30, 100, 24);
    window.setBounds(20, 20, 120, 60);
    window.addToDesktop(0);
    window.setVisible(true);
    auto* firstCaret = focusedCaretOf(first);
    auto* secondCaret = focusedCaretOf(second);
    ASSERT_NE(firstCaret, nullptr);
    ASSERT_NE(secondCaret, nullptr);
    EXPECT_FALSE(firstCaret->isBlinking()) << "no focus: no blink timer";
    EXPECT_FALSE(secondCaret->isBlinking());

    // The grab sits inside the polled condition, so it is repeated until the new window can really
    // take the focus.
    ASSERT_TRUE(pumpUntil([&] {
        first.grabKeyboardFocus();
        return first.hasKeyboardFocus(false);
    }));
    EXPECT_TRUE(firstCaret->isBlinking());
    EXPECT_TRUE(firstCaret->isVisible());
    EXPECT_FALSE(secondCaret->isBlinking());

    // The caret shows and hides in turn while its field keeps the focus.
    bool sawHidden = false;
    // The flag latches the hidden phase, so the condition needs hidden first and visible
    // afterwards. A caret stuck in either state runs into the timeout.
    ASSERT_TRUE(pumpUntil([&] {
        sawHidden = sawHidden || !firstCaret->isVisible();
        return sawHidden && firstCaret->isVisible();
    }));

    second.grabKeyboardFocus();
    ASSERT_TRUE(second.hasKeyboardFocus(false));
    EXPECT_FALSE(firstCaret->isBlinking()) << "the focus left: the blink stops";
    EXPECT_FALSE(firstCaret->isVisible());
    EXPECT_TRUE(secondCaret->isBlinking());
    window.setLookAndFeel(nullptr);
}
