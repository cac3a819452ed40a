#include "app/program/MainWindow.h"

#include "app/analytics/Tracker.h"
#include "app/program/ProgramSettingsProvider.h"
#include "control/ControlCenter.h"
#include "control/KeyboardControllerMapping.h"
#include "platform/windows/WindowTitle.h"
#include "plinth/widgets/MainWindow.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/SettingsFile.h"

namespace program
{
using Window = Program::MainWindowApplication::Window;

Window::Window(Program& owner)
    : plinth::Window(owner.getWindowTitle(), owner.getWindowDescription().backgroundColour,
                     juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton
                         | juce::DocumentWindow::closeButton,
                     true),
      program(owner), kioskMode(this), description(owner.getWindowDescription())
{
    plinth::setMainWindow(this);
    setVisible(false);
    setWantsKeyboardFocus(false);
    setSize(description.minimumWidth, description.minimumHeight);

    auto* content = program.createMainComponent(&kioskMode, this);
    if (content == nullptr)
        return;
    program.mainComponentCreated();
    setLookAndFeel(&content->getLookAndFeel());
    setContentOwned(content, false);

    // Off the desktop while the title bar and the border are settled: on it, each change makes a
    // new native window and brings it to the front, so the window showed before it was ready and
    // its first native window vanished under whoever held it. It goes back once, still hidden.
    const bool onDesktop = isOnDesktop();
    if (onDesktop)
        removeFromDesktop();
    setUsingNativeTitleBar(description.nativeTitleBar);
    menuBarModel.reset(program.createMenuBar());
    if (menuBarModel != nullptr)
        setMenuBar(menuBarModel.get());
    setTitleBarTextCentred(description.titleCentred);
    setResizable(description.resizable, false);
    setResizeLimits(description.minimumWidth, description.minimumHeight, description.maximumWidth,
                    description.maximumHeight);
    if (onDesktop)
        addToDesktop();

    if (auto* centre = program.getControlCenter())
        if (auto mapping = centre->getControllerMapping(0, 0))
            if (auto* keyboard = dynamic_cast<control::KeyboardControllerMapping*>(mapping.get());
                keyboard != nullptr && keyboard->getEventPool() != nullptr)
            {
                keyboardKeys = keyboard->getEventPool();
                addKeyListener(keyboardKeys);
            }
    programKeys = program.getKeyListener();
    if (programKeys != nullptr)
        addKeyListener(programKeys);

    restoreSavedState();

    const int display = findDisplayUnderMouse();
    if (display >= 0)
    {
        displayIndex = display;
        displayScale = getDesktopScaleFactor();
    }
    if (auto* settings = program.getSettings())
    {
        settings->addListener(this);
        listening = true;
    }
    modalLook.emplace(
        [this] {
            modalLookCount.count();
            if (modalLookCount.takePeriod(modalLookTicks))
                followModalWindows();
        },
        realtime::AudioToMessageRelay::Mode::everyTick);
}

Window::~Window()
{
    modalLook.reset();
    if (listening)
        if (auto* settings = program.getSettings())
            settings->removeListener(this);
    if (menuBarModel != nullptr)
        setMenuBar(nullptr);
    menuBarModel.reset();
    if (programKeys != nullptr)
        removeKeyListener(programKeys);
    if (keyboardKeys != nullptr)
        removeKeyListener(keyboardKeys);
    setLookAndFeel(nullptr);
    if (plinth::getMainWindow() == this)
        plinth::setMainWindow(nullptr);
}

void Window::followModalWindows()
{
    auto* peer = getPeer();
    const int count = juce::Component::getNumCurrentlyModalComponents();
    const bool peerChanged = peer != lastPeer;
    lastPeer = peer;
    // The frame's size comes with no event of the window's own.
    putBackFromUnknownFrame();
    auto* top = dynamic_cast<juce::TopLevelWindow*>(juce::Component::getCurrentlyModalComponent());
    const bool topIsWindow = top != nullptr && top != this && top->isOnDesktop() && top->isVisible();
    // An alert opened before the window showed (a sound device failing at the start) or before the
    // window got a new native window lies under it, unseen, and takes its clicks: a new one, or one
    // the window has covered, is brought in front with the keyboard focus. Pop-up menus and
    // pop-overs (modal, but no windows of their own) are left as they are.
    // Whether a top-level window shows asks the display server (a round trip) whether it is
    // minimised. With no modal component the answer is never read: the next one that comes
    // changes the count, which brings it in front whatever the window showed.
    const bool showing = count > 0 ? isShowing() : wasShowing;
    if (topIsWindow && showing && peer != nullptr && (count != modalCount || peerChanged || !wasShowing))
    {
        for (int i = count; --i >= 0;)
            if (auto* modal = dynamic_cast<juce::TopLevelWindow*>(juce::Component::getCurrentlyModalComponent(i));
                modal != nullptr && modal != this && modal->getPeer() != nullptr)
                platform::keepInFrontOf(*modal->getPeer(), *peer);
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront(true);
    }
    wasShowing = showing;
    // The last one answered: the keys go to the window again, unless another window of the
    // program's took them.
    if (modalWindowShown && !topIsWindow && count < modalCount && isShowing()
        && juce::TopLevelWindow::getActiveTopLevelWindow() == nullptr)
        toFront(true);
    modalWindowShown = topIsWindow;
    modalCount = count;
}

bool Window::isStarting() const
{
    auto* app = juce::JUCEApplicationBase::getInstance();
    return app == nullptr || app->isInitialising();
}

void Window::writeSetting(int id, const settings::PropertyValue& value)
{
    if (auto* settings = program.getSettings(); settings != nullptr && settings->hasSetting(id))
        settings->setValue(id, value, false);
}

std::optional<juce::Point<int>> Window::findSavedPair(int id) const
{
    if (auto* settings = program.getSettings())
    {
        const auto& value = settings->getValue(id);
        if (const auto* pair = dynamic_cast<const settings::IntPairPropertyValue*>(&value.getCustomValue());
            value.isCustom() && pair != nullptr)
            return juce::Point<int>(pair->getFirst(), pair->getSecond());
    }
    return std::nullopt;
}

juce::Point<int> Window::getSavedPair(int id) const
{
    if (const auto saved = findSavedPair(id))
        return *saved;
    if (id == programSettingIds::mainWindowPosition)
        return { description.defaultX, description.defaultY };
    return { description.defaultWidth, description.defaultHeight };
}

juce::Rectangle<int> Window::fitOnDisplays(juce::Rectangle<int> bounds, bool placedByUser)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Bounds the user left within a display's usable area (outside the panels and docks) stay as they are.
    for (const auto& display : displays.displays)
        if (display.userArea.contains(bounds))
            return bounds;
    const auto* display = placedByUser ? displays.getDisplayForRect(bounds) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return bounds;
    const auto area = display->userArea;
    const auto fitted = bounds.withSize(juce::jmin(bounds.getWidth(), area.getWidth()),
                                        juce::jmin(bounds.getHeight(), area.getHeight()));
    // The default place is the middle of the display; a saved one that no longer fits (a display
    // gone or made smaller) moves only as far as it has to.
    return placedByUser ? fitted.constrainedWithin(area) : fitted.withCentre(area.getCentre());
}

juce::Point<int> Window::clampSize(juce::Point<int> size) const
{
    const auto* limits = const_cast<Window*>(this)->getConstrainer();
    const int minW = limits != nullptr ? limits->getMinimumWidth() : description.minimumWidth;
    const int maxW = limits != nullptr ? limits->getMaximumWidth() : description.maximumWidth;
    const int minH = limits != nullptr ? limits->getMinimumHeight() : description.minimumHeight;
    const int maxH = limits != nullptr ? limits->getMaximumHeight() : description.maximumHeight;
    return { juce::jmax(minW, juce::jmin(maxW, size.x)), juce::jmax(minH, juce::jmin(maxH, size.y)) };
}

void Window::restoreSavedState()
{
    auto* settings = program.getSettings();
    const bool maximised =
        settings != nullptr && settings->getValue(programSettingIds::mainWindowMaximized).getBoolValue();
    const bool kiosk = settings != nullptr && settings->getValue(programSettingIds::mainWindowKioskMode).getBoolValue();
    const auto savedPosition = findSavedPair(programSettingIds::mainWindowPosition);
    const auto position = savedPosition.value_or(juce::Point<int>(description.defaultX, description.defaultY));
    const auto size = clampSize(getSavedPair(programSettingIds::mainWindowSize));
    // Set while not full screen, these become the bounds the window returns to from the maximised state.
    setBounds(fitOnDisplays({ position.x, position.y, size.x, size.y }, savedPosition.has_value()));
    restoredBounds = getBounds();
    if (maximised)
        setFullScreen(true);
    if (kiosk && !kioskMode.setKioskMode(true))
        writeSetting(programSettingIds::mainWindowKioskMode, false);
}

int Window::findDisplayUnderMouse() const
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    for (int i = 0; i < displays.size(); ++i)
        if (displays.getReference(i).totalArea.contains(mouse))
            return i;
    return -1;
}

bool Window::isUserSize()
{
    sizeChangedSinceRestore =
        sizeChangedSinceRestore || getWidth() != restoredBounds.getWidth() || getHeight() != restoredBounds.getHeight();
    return sizeChangedSinceRestore;
}

bool Window::isUserPosition()
{
    positionChangedSinceRestore = positionChangedSinceRestore || getPosition() != restoredBounds.getPosition();
    return positionChangedSinceRestore;
}

void Window::resized()
{
    plinth::Window::resized();
    if (!listening || isStarting())
        return;
    if (kioskMode.isKioskMode())
        kioskMode.setKioskFlag(isFullScreen());
    else if (isFullScreen())
        writeSetting(programSettingIds::mainWindowMaximized, true);
    else if (getWidth() >= 1 && getHeight() >= 1 && isUserSize())
        writeSetting(programSettingIds::mainWindowSize, settings::IntPairPropertyValue(getWidth(), getHeight()));
    if (kioskMode.isKioskMode())
        writeSetting(programSettingIds::mainWindowKioskMode, false);
    writeSetting(programSettingIds::mainWindowKioskMode, kioskMode.isKioskMode());
    google_analytics::useTracker([size = juce::String(getWidth()) + "x" + juce::String(getHeight())](
                                     google_analytics::TrackerBase& tracker) { tracker.setViewportSize(size); });
}

bool Window::putBackFromUnknownFrame()
{
    // Not before the saved state has placed the window.
    if (restoredBounds.isEmpty())
        return false;
    auto* peer = getPeer();
    if (peer == nullptr)
        return false;
    // A new native window (the skin's scripts can make one) is framed anew, and the window
    // manager's move of it can come before the timer's next look.
    if (peer->getNativeHandle() != framedWindow)
    {
        framedWindow = peer->getNativeHandle();
        frameSeen = false;
        putBackOnItsWay = false;
    }
    if (frameSeen)
        return false;
    const auto frame = peer->getFrameSizeIfPresent();
    if (!frame)
        return false;
    // Still where it was restored, with a frame: the window manager's move may still be on its way
    // (on a busy machine its event can come well after the frame's size), so it is looked at again.
    if (getPosition() == restoredBounds.getPosition() && frame->getLeft() + frame->getTop() != 0
        && !positionChangedSinceRestore && !isFullScreen() && !kioskMode.isKioskMode())
        return false;
    frameSeen = true;
    // The framework places a window's frame where the window itself belongs until the window
    // manager has said how large the frame is: the first placement after the start leaves the
    // window lower and further right by the frame's size, and written back it would creep so at
    // every start. It goes back to the restored place instead.
    if (positionChangedSinceRestore || isFullScreen() || kioskMode.isKioskMode()
        || getPosition() != restoredBounds.getPosition() + juce::Point<int>(frame->getLeft(), frame->getTop())
        || frame->getLeft() + frame->getTop() == 0)
        return false;
    setTopLeftPosition(restoredBounds.getPosition());
    putBackOnItsWay = true;
    return true;
}

bool Window::isPutBackOnItsWay()
{
    if (!putBackOnItsWay)
        return false;
    // Until the window manager has carried out the move back, the framework reads the window's
    // place from the display server at each event of the window's: the place the manager's own
    // move left it at, which is no move of the user's.
    if (auto* peer = getPeer(); peer != nullptr && peer->getNativeHandle() == framedWindow)
        if (const auto frame = peer->getFrameSizeIfPresent();
            frame
            && getPosition() == restoredBounds.getPosition() + juce::Point<int>(frame->getLeft(), frame->getTop()))
            return true;
    putBackOnItsWay = false;
    return false;
}

void Window::moved()
{
    plinth::Window::moved();
    if (putBackFromUnknownFrame() || isPutBackOnItsWay())
        return;
    if (!listening || isStarting())
        return;
    if (!kioskMode.isKioskMode() && isUserPosition())
        writeSetting(programSettingIds::mainWindowPosition, settings::IntPairPropertyValue(getX(), getY()));
    const int display = findDisplayUnderMouse();
    if (display >= 0 && display != displayIndex)
    {
        displayIndex = display;
        const double scale = getDesktopScaleFactor();
        if (!juce::approximatelyEqual(scale, displayScale))
        {
            displayScale = scale;
            program.displayScaleChanged(scale);
        }
    }
}

void Window::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void Window::settingChanged(const settings::SettingsManager*, int id)
{
    using namespace programSettingIds;
    auto* settings = program.getSettings();
    if (settings == nullptr)
        return;
    const bool kiosk = kioskMode.isKioskMode();
    if (id == mainWindowMaximized)
    {
        if (description.resizable)
        {
            if (kiosk)
                return;
            const bool maximised = settings->getValue(id).getBoolValue();
            if (maximised != isFullScreen())
                setFullScreen(maximised);
        }
    }
    else if (id == mainWindowSize)
    {
        if (description.resizable)
        {
            if (isFullScreen() && !kiosk)
                return;
            const auto saved = getSavedPair(mainWindowSize);
            if (kiosk)
            {
                const auto position = getSavedPair(mainWindowPosition);
                kioskMode.setRestoreState(juce::String(position.x) + " " + juce::String(position.y) + " "
                                          + juce::String(saved.x) + " " + juce::String(saved.y));
                return;
            }
            const auto size = clampSize(saved);
            const auto bounds =
                fitOnDisplays(getBounds().withSize(size.x, size.y), findSavedPair(mainWindowPosition).has_value());
            if (bounds != getBounds())
                setBounds(bounds);
            writeSetting(mainWindowMaximized, false);
        }
    }
    else if (id == mainWindowPosition)
    {
        if (kiosk || isFullScreen())
            return;
        // Unset (a first start), the window keeps the place its restore gave it.
        if (const auto position = findSavedPair(mainWindowPosition))
        {
            const auto bounds = fitOnDisplays(getBounds().withPosition(*position), true);
            if (bounds != getBounds())
                setBounds(bounds);
        }
        writeSetting(mainWindowMaximized, false);
    }
    if (program.isSettingSavedImmediately(id))
        settings->saveNow();
}
} // namespace program
