#pragma once

#include "plinth/widgets/PopupComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace plinth
{
/** A colour swatch over a checkerboard, so that transparency shows; it lets clicks through. */
class ColourDisplay : public juce::Component
{
public:
    ColourDisplay();

    void setDisplayedColour(juce::Colour newColour);
    juce::Colour getDisplayedColour() const noexcept { return colour; }
    /** Repaints on a change. */
    void setShowAlpha(bool shouldShowAlpha);
    void setShowText(bool shouldShowText);

    /** "#AARRGGBB" with alpha shown, else "#RRGGBB". */
    juce::String getColourText() const;

    void paint(juce::Graphics& g) override;

private:
    bool showAlpha = true;
    bool showText = false;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColourDisplay)
};

/** A colour swatch that opens the framework's colour selector in a pop-up below itself, as wide as
    the swatch. The chosen colour flows back into the swatch, and every change of colour is
    broadcast to the change listeners. Message thread. */
class PopupColourSelector : public juce::Component, public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    /** opaqueOnly keeps every colour at full alpha. */
    PopupColourSelector(bool opaqueOnly, juce::Colour initialColour);
    ~PopupColourSelector() override;

    using juce::Component::setColour;
    /** Takes the colour (opaque unless alpha is shown); on a change tells the listeners and, when
        updateSelector holds, the open selector widget. */
    void setColour(juce::Colour newColour, bool updateSelector);
    juce::Colour getColour() const noexcept { return colour; }

    void showPopup();
    void hidePopup();
    /** False while no pop-up was ever made. */
    bool isPopupShowing() const noexcept;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    bool showAlpha;
    juce::Colour colour;
    ColourDisplay display;
    std::unique_ptr<juce::ColourSelector> selector;
    std::unique_ptr<PopupComponent> popup; // after the selector it shows, so it goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupColourSelector)
};
} // namespace plinth
