/*
 * Makes room in the menu-bar row for an owned side component. Its stored width and height drive
 * two calculations that must agree: resized() shortens the menu bar and places the component
 * beside it, and getContentComponentBorder() pushes the content below the taller of the two. The
 * component is enabled only while the window is active.
 */
#include "plinth/windows/Window.h"

namespace plinth
{
Window::Window(const juce::String& title, juce::Colour background, int requiredButtons, bool addToDesktop)
    : juce::DocumentWindow(title, background, requiredButtons, addToDesktop)
{
}

Window::~Window()
{
    if (sideComponent != nullptr)
        removeChildComponent(sideComponent.get());
    sideComponent.reset();
}

void Window::setMenuBarSideComponent(juce::Component* component, int width, int height)
{
    // Passing the current component again changes nothing, not even its width or height, and must
    // not reach the reset below, which would delete it.
    if (component == sideComponent.get())
        return;
    if (sideComponent != nullptr)
    {
        removeChildComponent(sideComponent.get());
        sideComponent.reset();
        // A zero width gives the menu bar the whole row again. The height can stay, since it is
        // ignored without a side component.
        sideWidth = 0;
    }
    if (component != nullptr)
    {
        sideComponent.reset(component);
        sideWidth = width < 1 ? 100 : width;
        sideHeight = height < 1 ? getLookAndFeel().getDefaultMenuBarHeight() : height;
        // The base class is named because ResizableWindow has debug overloads that assert when
        // children are added to the window directly.
        juce::Component::addAndMakeVisible(*sideComponent);
        sideComponent->setEnabled(isActiveWindow());
    }
    resized();
}

void Window::resized()
{
    juce::DocumentWindow::resized();
    const int border = getBorderThickness().getTop();
    // The base class has just given the menu bar the full row, so it is shortened afterwards. With
    // width 800, border 4 and side width 100 it becomes 692 wide and ends at 696, where the side
    // component starts.
    if (auto* menuBar = getMenuBarComponent())
        menuBar->setSize(getWidth() - 2 * border - sideWidth, menuBar->getHeight());
    if (sideComponent != nullptr)
        sideComponent->setBounds(getWidth() - border - sideWidth, border + getTitleBarHeight(), sideWidth, sideHeight);
}

void Window::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    if (sideComponent != nullptr)
        sideComponent->setEnabled(isActiveWindow());
}

juce::BorderSize<int> Window::getContentComponentBorder()
{
    // The framework's border holds the title bar and the menu bar; the menu bar's height is what it
    // adds beyond the border and the title bar (the menu bar component may not be laid out yet).
    auto result = juce::DocumentWindow::getContentComponentBorder();
    const int border = getBorderThickness().getTop();
    // A native title bar lies outside the component, so it takes no height here.
    const int titleBar = isUsingNativeTitleBar() ? 0 : getTitleBarHeight();
    const int menuBar = getMenuBarComponent() != nullptr ? result.getTop() - border - titleBar : 0;
    // With border 4, title bar 26 and a framework top of 54, the menu bar is 24. A side height of
    // 30 makes the row 30 and the top border 60.
    const int row = juce::jmax(menuBar, sideComponent != nullptr ? sideHeight : 0);
    return { border + row + titleBar, border, border, border };
}

bool centreAroundMainWindow(juce::TopLevelWindow* window)
{
    auto* first = juce::TopLevelWindow::getTopLevelWindow(0);
    if (window == nullptr || first == nullptr || first == window)
        return false;
    window->centreAroundComponent(first, window->getWidth(), window->getHeight());
    return true;
}
} // namespace plinth
