#include "plinth/widgets/PopupComponent.h"

namespace plinth
{
PopupComponent::PopupComponent(juce::Component* shownContent) : content(shownContent)
{
    setOpaque(true);
    setAlwaysOnTop(true);
    if (content != nullptr)
    {
        addAndMakeVisible(content);
        resized();
    }
}

PopupComponent::~PopupComponent()
{
    hidePopup();
    stopListeningToAnchor();
}

void PopupComponent::listenToAnchor()
{
    if (anchor == nullptr)
        return;
    anchorTopLevel = anchor->getTopLevelComponent();
    anchor->addComponentListener(this);
    if (anchorTopLevel != anchor)
        anchorTopLevel->addComponentListener(this);
}

void PopupComponent::stopListeningToAnchor()
{
    if (anchor != nullptr)
        anchor->removeComponentListener(this);
    if (anchorTopLevel != nullptr)
        anchorTopLevel->removeComponentListener(this);
    anchorTopLevel = nullptr;
}

void PopupComponent::setAnchor(int newPlacement, juce::Component* newAnchor, int newSizeMode)
{
    if (newPlacement == placement && newAnchor == anchor && newSizeMode == sizeMode)
        return;
    stopListeningToAnchor();
    anchor = newAnchor;
    listenToAnchor();
    placement = newPlacement;
    sizeMode = newSizeMode;
    if (showing)
        updatePosition();
}

void PopupComponent::refreshAnchor()
{
    stopListeningToAnchor();
    listenToAnchor();
    if (showing)
        updatePosition();
}

void PopupComponent::updatePosition()
{
    if ((placement == nowhere && sizeMode == ownSize) || anchor == nullptr)
        return;
    const auto origin = anchor->getScreenPosition();
    const int anchorW = anchor->getWidth();
    const int anchorH = anchor->getHeight();
    const int width = (sizeMode == anchorWidth || sizeMode == anchorSize) ? anchorW : getWidth();
    const int height = (sizeMode == anchorHeight || sizeMode == anchorSize) ? anchorH : getHeight();

    int x = getX();
    int y = getY();
    switch (placement)
    {
        case over: x = origin.x, y = origin.y; break;
        case above: x = origin.x, y = origin.y - anchorH; break;
        case below: x = origin.x, y = origin.y + anchorH; break;
        case toTheLeft: x = origin.x - anchorW, y = origin.y; break;
        case toTheRight: x = origin.x + anchorW, y = origin.y; break;
        default: break;
    }
    setBounds(x, y, width, height);
}

void PopupComponent::showPopup()
{
    if (showing)
        return;
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    updatePosition();
    setVisible(true);
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    if (autoHideDelayMs > 0)
        startTimer(autoHideDelayMs);
    showing = true;
}

void PopupComponent::hidePopup()
{
    if (!showing)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    removeFromDesktop();
    if (autoHideDelayMs > 0)
        stopTimer();
    showing = false;
}

void PopupComponent::paint(juce::Graphics& g)
{
    // The frame's colour comes from this component or its look and feel when either sets it.
    const bool specified = isColourSpecified(frameColourId) || getLookAndFeel().isColourSpecified(frameColourId);
    g.setColour(specified ? findColour(frameColourId) : juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void PopupComponent::resized()
{
    if (content != nullptr)
        content->setBounds(1, 1, juce::jmax(0, getWidth() - 2), juce::jmax(0, getHeight() - 2));
}

bool PopupComponent::isOverPopupOrAnchor(juce::Point<int> screenPosition) const
{
    if (getScreenBounds().contains(screenPosition))
        return true;
    return anchor != nullptr && anchor->getScreenBounds().contains(screenPosition);
}

// As a global mouse listener these hear every component's enter and exit events.
void PopupComponent::mouseEnter(const juce::MouseEvent& e)
{
    if (showing && isOverPopupOrAnchor(e.getScreenPosition()))
        stopTimer();
}

void PopupComponent::mouseExit(const juce::MouseEvent& e)
{
    if (showing && autoHideDelayMs > 0 && !isOverPopupOrAnchor(e.getScreenPosition()))
        startTimer(autoHideDelayMs);
}

void PopupComponent::timerCallback() { hidePopup(); }

void PopupComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    if (showing)
        updatePosition();
}

void PopupComponent::componentParentHierarchyChanged(juce::Component& component)
{
    if (&component == anchor)
        refreshAnchor();
}

void PopupComponent::componentBeingDeleted(juce::Component& component)
{
    if (&component == anchor)
    {
        stopListeningToAnchor();
        anchor = nullptr;
    }
    else if (&component == anchorTopLevel)
    {
        anchorTopLevel->removeComponentListener(this);
        anchorTopLevel = nullptr;
    }
}
} // namespace plinth
