#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** A text editor's caret that blinks only while its editor has the keyboard focus. The framework's
    caret keeps its blink timer running for every editable field, focused or not, so each field of
    a window at rest woke the message thread about three times a second for nothing. This one
    shows, moves and blinks as the framework's does while its editor has the focus (every move
    shows it and starts the blink again) and stops its timer when the editor has it no more. Its
    owner is the editor, as for the framework's caret. Message thread. */
class FocusedCaret : public juce::CaretComponent
{
public:
    static constexpr int blinkMs = 380;

    explicit FocusedCaret(juce::Component* keyFocusOwner);
    ~FocusedCaret() override;

    /** The editor moves its caret on gaining and on losing the focus as well as on every edit. */
    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;

    bool isBlinking() const noexcept { return blink.isTimerRunning(); }

    /** For a look and feel's createCaretComponent. */
    static juce::CaretComponent* create(juce::Component* keyFocusOwner) { return new FocusedCaret(keyFocusOwner); }

private:
    struct Blink : juce::Timer
    {
        explicit Blink(FocusedCaret& c) : caret(c) {}
        void timerCallback() override { caret.blinkOnce(); }
        FocusedCaret& caret;
    };

    bool ownerHasFocus() const;
    bool shouldBeShown() const;
    void blinkOnce();

    juce::Component* owner;
    Blink blink { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusedCaret)
};
} // namespace plinth
