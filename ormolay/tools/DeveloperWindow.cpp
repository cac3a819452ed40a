/*
 * Runs one process-wide window whose two tabs show the developer console and the component
 * inspector. The shared holder makes it on first request, and the constructor fills the tabs
 * before putting it on the desktop. From then on showComponent does the switching: it picks a tab
 * and adds or removes the native window, and the close button goes through it too, so closing only
 * hides. The tabs own neither page, so the destructor has to detach them before it ends the
 * inspector and the console.
 */
#include "ormolay/tools/DeveloperWindow.h"

#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/tools/DeveloperComponents.h"
#include "platform/windows/WindowTitle.h"

namespace ormolay
{
using DeveloperWindowHolder = realtime::SharedInstance<DeveloperWindow>;

namespace
{
const juce::Colour developerTabColour(0xffd3d3d3);

void nameDeveloperWindow(juce::Component& window)
{
    // There is a peer only while the window is on the desktop, so this has an effect only after
    // addToDesktop.
    if (auto* peer = window.getPeer())
        platform::setNativeWindowTitle(*peer, window.getName());
}
} // namespace

DeveloperWindow& DeveloperWindow::getInstance()
{
    return *DeveloperWindowHolder::get([] { return new DeveloperWindow(); });
}

DeveloperWindow* DeveloperWindow::getInstanceWithoutCreating() noexcept
{
    return DeveloperWindowHolder::getWithoutCreating();
}

void DeveloperWindow::deleteInstance() { DeveloperWindowHolder::end(); }

DeveloperWindow::DeveloperWindow() : juce::TopLevelWindow("DeveloperWindow", false)
{
    setComponentID("DeveloperWindow");
    setName("DeveloperWindow");
    tabs.addTab("Console", developerTabColour, &DeveloperConsole::getInstance(), false);
    inspector = std::make_unique<DeveloperComponents>();
    tabs.addTab("Components", developerTabColour, inspector.get(), false);
    tabs.setOutline(0);
    addAndMakeVisible(tabs);
    setOpaque(true);
    setBounds(50, 50, 500, 400);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(true);
    addToDesktop();
    nameDeveloperWindow(*this);
}

DeveloperWindow::~DeveloperWindow()
{
    // JUCE can also delete the window at shutdown, bypassing deleteInstance, so the holder is told
    // from here.
    DeveloperWindowHolder::forget(this);
    tabs.clearTabs();
    inspector.reset();
    DeveloperConsole::deleteConsoleOnly();
}

int DeveloperWindow::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar
           | juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowHasMinimiseButton
           | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowHasCloseButton
           | juce::ComponentPeer::windowHasDropShadow;
}

void DeveloperWindow::showComponent(bool show, juce::Component* component)
{
    if (component != nullptr)
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (tabs.getTabContentComponent(i) == component)
                tabs.setCurrentTabIndex(i);
    setVisible(show);
    if (show)
    {
        addToDesktop();
        setDropShadowEnabled(true);
        // Hiding destroyed the native window, and its title with it, so each show sets the title
        // again.
        nameDeveloperWindow(*this);
    }
    else
        removeFromDesktop();
}

void DeveloperWindow::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }

void DeveloperWindow::resized() { tabs.setBounds(getLocalBounds()); }

void DeveloperWindow::userTriedToCloseWindow() { showComponent(false, nullptr); }

bool DeveloperConsoleShortcut::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // The comparison includes modifiers: Shift+F12 does not match and is left to other listeners.
    if (key != juce::KeyPress(juce::KeyPress::F12Key))
        return false;
    DeveloperConsole::getInstance().toggleVisibility();
    return true;
}
} // namespace ormolay
