#include "plinth/widgets/PopupColourSelector.h"

namespace plinth
{
ColourDisplay::ColourDisplay() { setInterceptsMouseClicks(false, false); }

void ColourDisplay::setDisplayedColour(juce::Colour newColour) { colour = newColour; }

void ColourDisplay::setShowAlpha(bool shouldShowAlpha)
{
    if (shouldShowAlpha == showAlpha)
        return;
    showAlpha = shouldShowAlpha;
    repaint();
}

void ColourDisplay::setShowText(bool shouldShowText)
{
    if (shouldShowText == showText)
        return;
    showText = shouldShowText;
    repaint();
}

juce::String ColourDisplay::getColourText() const
{
    if (showAlpha)
        return juce::String::formatted("#%02X%02X%02X%02X", colour.getAlpha(), colour.getRed(), colour.getGreen(),
                                       colour.getBlue());
    return juce::String::formatted("#%02X%02X%02X", colour.getRed(), colour.getGreen(), colour.getBlue());
}

void ColourDisplay::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::Label::outlineColourId));
    g.drawRect(getLocalBounds(), 1);
    const auto inside = getLocalBounds().reduced(1).toFloat();
    g.fillCheckerBoard(inside, 10.0f, 10.0f, juce::Colour(0xffdddddd).overlaidWith(colour),
                       juce::Colour(0xffffffff).overlaidWith(colour));
    if (!showText)
        return;
    g.setFont(juce::Font(14.0f, juce::Font::bold));
    g.setColour(juce::Colours::white.overlaidWith(colour).contrasting(1.0f));
    g.drawText(getColourText(), juce::Rectangle<int>(0, 1, getWidth(), getHeight() - 2), juce::Justification::centred,
               false);
}

//==============================================================================
PopupColourSelector::PopupColourSelector(bool opaqueOnly, juce::Colour initialColour)
    : showAlpha(!opaqueOnly), colour(initialColour)
{
    display.setDisplayedColour(colour);
    display.setShowAlpha(showAlpha);
    addAndMakeVisible(display);
}

PopupColourSelector::~PopupColourSelector()
{
    if (popup != nullptr)
        popup->hidePopup();
    popup.reset();
    if (selector != nullptr)
        selector->removeChangeListener(this);
}

void PopupColourSelector::setColour(juce::Colour newColour, bool updateSelector)
{
    const juce::Colour taken = showAlpha ? newColour : newColour.withAlpha(static_cast<juce::uint8>(255));
    if (taken == colour)
        return;
    colour = taken;
    display.setDisplayedColour(colour);
    display.repaint();
    if (updateSelector && selector != nullptr)
        selector->setCurrentColour(colour, juce::sendNotification);
    sendChangeMessage();
}

void PopupColourSelector::showPopup()
{
    if (selector == nullptr)
    {
        const int flags = juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace
                          | (showAlpha ? juce::ColourSelector::showAlphaChannel : 0);
        selector = std::make_unique<juce::ColourSelector>(flags, 4, 7);
        selector->addChangeListener(this);
        popup = std::make_unique<PopupComponent>(selector.get());
        popup->setSize(0, 200);
        popup->setAutoHideDelay(500);
        popup->setAnchor(PopupComponent::below, this, PopupComponent::anchorWidth);
    }
    selector->setCurrentColour(colour, juce::sendNotification);
    popup->showPopup();
}

void PopupColourSelector::hidePopup()
{
    if (popup != nullptr)
        popup->hidePopup();
}

bool PopupColourSelector::isPopupShowing() const noexcept { return popup != nullptr && popup->isPopupShowing(); }

void PopupColourSelector::mouseDown(const juce::MouseEvent&)
{
    if (isPopupShowing())
        hidePopup();
    else
        showPopup();
}

void PopupColourSelector::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void PopupColourSelector::resized() { display.setBounds(getLocalBounds()); }

void PopupColourSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (selector != nullptr && source == selector.get())
        setColour(selector->getCurrentColour(), false);
}
} // namespace plinth
