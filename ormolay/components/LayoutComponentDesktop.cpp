/*
 * Moves a component between its parent, a window of its own and a cover over a whole display, and
 * turns that state into XML and back. setOnDesktop() stores the mode and opens or removes the
 * window, then either puts saved bounds back or chooses a point for coverDisplayAt(), which fills
 * the display found for it. The savedBounds text links both directions: written before the window
 * is stretched, it is parsed when the window becomes a normal one again or its state is saved.
 * Covering the main window's own display also registers a focus listener, which the next mode
 * change takes off.
 */
#include "ormolay/components/LayoutComponent.h"

#include "platform/windows/Presentation.h"
#include "plinth/widgets/MainWindow.h"

namespace ormolay
{
namespace
{
/** Close button, title bar, on the task bar: the window a component gets without "desktopFlags". */
constexpr int defaultDesktopWindowFlags = juce::ComponentPeer::windowHasCloseButton
                                          | juce::ComponentPeer::windowHasTitleBar
                                          | juce::ComponentPeer::windowAppearsOnTaskbar;

/** "x y width height", separated by white space, "," or ";"; missing numbers are 0. */
juce::Rectangle<int> parseSavedBounds(const juce::String& text)
{
    const auto numbers = juce::StringArray::fromTokens(text, " \t\r\n,;", "");
    // Two separators in a row give an empty token, which would shift the later numbers. "10, 20
    // 300;400" splits into "10", "", "20", "300", "400" and, with the empty one dropped, gives x
    // 10, y 20, width 300, height 400.
    juce::StringArray kept;
    for (const auto& number : numbers)
        if (number.isNotEmpty())
            kept.add(number);
    const auto at = [&kept](int index) { return index < kept.size() ? kept[index].getIntValue() : 0; };
    return { at(0), at(1), at(2), at(3) };
}

// The inverse of parseSavedBounds(): whole numbers in the order x, y, width, height, so the text
// reads back as the same rectangle.
juce::String savedBoundsText(juce::Rectangle<int> bounds)
{
    return juce::String(bounds.getX()) + " " + juce::String(bounds.getY()) + " " + juce::String(bounds.getWidth()) + " "
           + juce::String(bounds.getHeight());
}

/** The window that has the keyboard focus, or none. */
juce::ComponentPeer* findFocusedPeer()
{
    for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
        if (auto* peer = juce::ComponentPeer::getPeer(index); peer != nullptr && peer->isFocused())
            return peer;
    return nullptr;
}

juce::Array<juce::Rectangle<int>> displayAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add(display.totalArea);
    return areas;
}
} // namespace

juce::PopupMenu LayoutComponent::createScreenMenu(const juce::Array<juce::Rectangle<int>>& areas,
                                                  juce::Point<int> mainCentre)
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Available Screens");
    // Ids start at 1 because a menu dismissed without a choice answers 0. Skipped displays still
    // use up their number: with three displays and the point on the second, the items are 1 and 3,
    // so an id minus 1 is the index into the areas.
    for (int index = 0; index < areas.size(); ++index)
        if (!areas.getReference(index).contains(mainCentre))
            menu.addItem(index + 1, "Screen " + juce::String(index + 1), true);
    return menu;
}

void LayoutComponent::showFocusedWindowComponent()
{
    if (auto* focusedPeer = findFocusedPeer())
        if (auto& focused = focusedPeer->getComponent(); !focused.isVisible())
            focused.setVisible(true);
}

void LayoutComponent::setOnDesktop(int mode, bool force)
{
    if (postedDesktopRequest(mode, force))
        return;
    if (mode == style.isOnDesktop.getValue() && !force)
        return;
    // The old mode is read before the new one replaces it, as the way back when no display suits
    // or the menu is dismissed. That way back is an unforced setOnDesktop(oldMode), which gets
    // past the equality test above because the new mode is already stored.
    const int oldMode = style.isOnDesktop.getValue();
    style.isOnDesktop = mode;
    displayedStyle.isOnDesktop = mode;
    if (mode != 0)
    {
        if (!isOnDesktop())
            addToDesktop(style.desktopFlags.isSet() ? style.desktopFlags.getValue() : defaultDesktopWindowFlags);
    }
    else
    {
        if (isOnDesktop())
            removeFromDesktop();
        // Off the desktop, getPeer() answers the window of the parent the component sits in, or
        // null when it is in none.
        if (getPeer() != nullptr)
            showFocusedWindowComponent();
    }
    // Each mode change starts without the listener; coverDisplayAt() adds it again when the main
    // window is to keep the focus.
    if (focusListening)
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        focusListening = false;
    }

    auto& displays = juce::Desktop::getInstance().getDisplays();
    if (mode == 0 || mode == 1)
    {
        // Compared before the saved bounds are put back, since that would change what getBounds()
        // answers.
        const auto* mainDisplay = displays.getPrimaryDisplay();
        const bool onMainDisplay = mainDisplay != nullptr && getBounds() == mainDisplay->totalArea;
        // Only a window of its own takes the saved bounds, and only bounds that were saved: the
        // window a component goes back into keeps its own.
        const auto restored = parseSavedBounds(savedBounds);
        if (auto* peer = getPeer(); peer != nullptr && &peer->getComponent() == this && !restored.isEmpty())
            peer->setBounds(restored, false);
        platform::setFullScreenPresentation(this, false, oldMode == 3 || onMainDisplay, 0);
        if (getPeer() != nullptr)
            showFocusedWindowComponent();
        return;
    }

    if (mode == 2)
    {
        // The component's centre in screen coordinates: at (100, 50) with a size of 400 by 300
        // this is (300, 200).
        coverDisplayAt(localPointToGlobal(juce::Point<int>(getWidth() / 2, getHeight() / 2)), false);
        return;
    }
    if (mode != 3 && mode != 4)
    {
        coverDisplayAt({ 0, 0 }, false);
        return;
    }
    auto* mainWindow = plinth::getMainWindow();
    if (getPeer() == nullptr || mainWindow == nullptr)
        return;
    const auto mainCentre = mainWindow->getScreenBounds().getCentre();
    const auto areas = displayAreas();
    // With at most two displays there is nothing to choose: the one without the main window's
    // centre is taken. If no display qualifies, mode 4 covers the main window's display and mode 3
    // goes back to the old mode.
    if (areas.size() <= 2)
    {
        for (const auto& area : areas)
            if (!area.contains(mainCentre))
            {
                coverDisplayAt(area.getCentre(), false);
                return;
            }
        if (mode == 4)
            coverDisplayAt(mainCentre, true);
        else
            setOnDesktop(oldMode, false);
        return;
    }
    // Three or more: the user picks one; the menu answers later, without a modal loop.
    createScreenMenu(areas, mainCentre)
        .showMenuAsync(juce::PopupMenu::Options(),
                       [safe = juce::Component::SafePointer<LayoutComponent>(this), oldMode, areas](int chosen) {
                           // The component may be deleted while the menu is open. The areas were
                           // copied into the callback, so the chosen number still fits the list
                           // the menu was built from.
                           if (safe == nullptr)
                               return;
                           if (chosen < 1 || chosen > areas.size())
                               safe->setOnDesktop(oldMode, false);
                           else
                               safe->coverDisplayAt(areas[chosen - 1].getCentre(), false);
                       });
}

void LayoutComponent::coverDisplayAt(juce::Point<int> target, bool mainKeepsFocus)
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint(target);
    if (display == nullptr)
        return;
    const auto area = display->totalArea;
    // Has to come before the presentation and bounds change below, after which the window's
    // earlier place could no longer be read.
    if (auto* peer = getPeer())
        savedBounds = savedBoundsText(peer->getBounds());
    const auto* mainDisplay = displays.getPrimaryDisplay();
    platform::setFullScreenPresentation(this, true, mainDisplay != nullptr && area == mainDisplay->totalArea,
                                        displays.displays.size() > 1 ? 1 : 0);
    setBounds(area);
    // One stamp serves all four values. The counter is unsigned, so as an int it turns negative
    // after 2^31 ms, about 24.8 days of running.
    const auto pass = static_cast<int>(juce::Time::getMillisecondCounter());
    displayedStyle.x = area.getX();
    displayedStyle.y = area.getY();
    displayedStyle.width = area.getWidth();
    displayedStyle.height = area.getHeight();
    for (auto* shown : { &displayedStyle.x, &displayedStyle.y, &displayedStyle.width, &displayedStyle.height })
        shown->setLayoutPass(pass);
    if (auto* host = getHost())
        host->updateLayout(*this, false);
    if (auto* peer = getPeer())
        peer->toFront(false);
    if (!mainKeepsFocus)
        return;
    // Shown over the main window, the window must not take its keys.
    auto* focusedPeer = findFocusedPeer();
    if (auto* peer = getPeer())
        peer->grabFocus();
    if (focusedPeer != nullptr && focusedPeer != getPeer())
        focusedPeer->getComponent().grabKeyboardFocus();
    juce::Desktop::getInstance().addFocusChangeListener(this);
    focusListening = true;
}

void LayoutComponent::globalFocusChanged(juce::Component* focused)
{
    if (style.isOnDesktop.getValue() != 4 || getPeer() == nullptr || focused == nullptr)
        return;
    // Acts when the component reported as focused lies in another window than the one that really
    // has the focus, and sends the focus to the latter. Once both are the same window the test
    // fails, so the change made here does not keep triggering itself.
    auto* focusedPeer = findFocusedPeer();
    if (focusedPeer != nullptr && focused->getPeer() != focusedPeer)
        focusedPeer->getComponent().grabKeyboardFocus();
}

void LayoutComponent::setDesktopFlags(const LayoutInt& flags)
{
    if (postedDesktopFlags(flags))
        return;
    style.desktopFlags = flags;
    setOnDesktop(style.isOnDesktop.getValue(), true);
}

void LayoutComponent::userTriedToCloseWindow()
{
    // Closing hides the component without deleting it or changing its desktop mode. The flag goes
    // into the displayed and the stored style alike, so both agree with the hidden component.
    setVisible(false);
    displayedStyle.visible = false;
    style.visible = false;
}

void LayoutComponent::captureDesktopBounds()
{
    if (!style.isOnDesktop.isSet() || style.isOnDesktop.getValue() <= 0)
        return;
    // Stays empty when a mode 1 component has no window; the height then becomes 0, which
    // saveState() takes as nothing to save.
    juce::Rectangle<int> bounds;
    // A full-screen window's own bounds are those of the display, so the size to keep comes from
    // the saved text.
    if (style.isOnDesktop.getValue() >= 2)
        bounds = parseSavedBounds(savedBounds);
    else if (auto* peer = getPeer())
        bounds = peer->getNonFullScreenBounds();
    const auto pass = static_cast<int>(juce::Time::getMillisecondCounter());
    displayedStyle.x = bounds.getX();
    displayedStyle.y = bounds.getY();
    displayedStyle.width = bounds.getWidth();
    displayedStyle.height = bounds.getHeight();
    for (auto* shown : { &displayedStyle.x, &displayedStyle.y, &displayedStyle.width, &displayedStyle.height })
        shown->setLayoutPass(pass);
}

juce::String LayoutComponent::saveState()
{
    captureDesktopBounds();
    if (displayedStyle.height.getValue() <= 0)
        return {};
    // Key names are case-sensitive here and must match those restoreState() reads. The id becomes
    // the root tag, so it has to be a valid XML name.
    juce::PropertySet state(false);
    state.setValue("displayedStyle.xPosition", displayedStyle.x.getValue());
    state.setValue("displayedStyle.yPosition", displayedStyle.y.getValue());
    state.setValue("displayedStyle.height", displayedStyle.height.getValue());
    state.setValue("displayedStyle.width", displayedStyle.width.getValue());
    state.setValue("describedStyle.isOnDesktop", style.isOnDesktop.getValue());
    const auto xml = state.createXml(getId());
    juce::XmlElement::TextFormat format; // the header with UTF-8, no document type, not on one line
    format.lineWrapLength = 60;
    return xml->toString(format);
}

void LayoutComponent::restoreState(const juce::XmlElement* element)
{
    if (element == nullptr)
        return;
    juce::PropertySet state(false);
    state.restoreFromXml(*element);
    const int x = state.getIntValue("displayedStyle.xPosition");
    const int y = state.getIntValue("displayedStyle.yPosition");
    const int width = state.getIntValue("displayedStyle.width");
    const int height = state.getIntValue("displayedStyle.height");
    const int mode = state.getIntValue("describedStyle.isOnDesktop");
    // A missing key reads as 0, so an element without a size is turned down here, before any
    // member has changed.
    if (width <= 0 || height <= 0)
        return;
    if (mode == 4 && juce::Desktop::getInstance().getDisplays().displays.size() == 1)
        return;
    // Positions are stored as text with a unit: a width of 800 becomes "800px".
    style.x = juce::String(x) + "px";
    style.y = juce::String(y) + "px";
    style.width = juce::String(width) + "px";
    style.height = juce::String(height) + "px";
    // Kept here as well, so that setOnDesktop() can place the window and captureDesktopBounds()
    // has a size for the full-screen modes.
    savedBounds = savedBoundsText({ x, y, width, height });
    // Stored without calling setOnDesktop(), so no window changes yet. A later call with this same
    // mode has to be forced, as refreshDesktop() does, or it returns at once.
    style.isOnDesktop = mode;
}
} // namespace ormolay
