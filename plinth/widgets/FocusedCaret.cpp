#include "plinth/widgets/FocusedCaret.h"

namespace plinth
{
FocusedCaret::FocusedCaret(juce::Component* keyFocusOwner) : juce::CaretComponent(keyFocusOwner), owner(keyFocusOwner)
{
}

FocusedCaret::~FocusedCaret() { blink.stopTimer(); }

bool FocusedCaret::ownerHasFocus() const { return owner == nullptr || owner->hasKeyboardFocus(false); }

bool FocusedCaret::shouldBeShown() const
{
    return ownerHasFocus() && (owner == nullptr || !owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusedCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    // The framework's caret's own timer is never started: the blink is this one's.
    setVisible(shouldBeShown());
    setBounds(characterArea.withWidth(2));
    if (ownerHasFocus())
        blink.startTimer(blinkMs);
    else
        blink.stopTimer();
}

void FocusedCaret::blinkOnce()
{
    // A focus taken away without the caret moving (another window took it) ends the blink too.
    if (!ownerHasFocus())
    {
        setVisible(false);
        blink.stopTimer();
        return;
    }
    setVisible(shouldBeShown() && !isVisible());
}
} // namespace plinth
