#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace plinth
{
/** The program's document window: a drag-and-drop container that dragging inside never moves (a
    native title bar still does), with an optional side component at the right-hand end of the
    menu-bar row; the content starts below the taller of the menu bar and the side component. */
class Window : public juce::DocumentWindow, public juce::DragAndDropContainer
{
public:
    Window(const juce::String& title, juce::Colour background, int requiredButtons, bool addToDesktop = true);
    ~Window() override;

    /** Shows the component (owned) at the right of the menu-bar row, deleting the previous one; a
        width below 1 means 100, a height below 1 the look and feel's menu-bar height. Null removes it. */
    void setMenuBarSideComponent(juce::Component* component, int width, int height);
    juce::Component* getMenuBarSideComponent() const { return sideComponent.get(); }

    void mouseDrag(const juce::MouseEvent&) override {}
    void resized() override;
    void activeWindowStatusChanged() override;
    juce::BorderSize<int> getContentComponentBorder() override;

private:
    std::unique_ptr<juce::Component> sideComponent;
    int sideWidth = 0;
    int sideHeight = 24;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Window)
};

/** The defaults from which the program builds its main window. */
struct WindowOptions
{
    bool resizable = true; // resizable without a corner resizer
    bool secondFlag = false;
    bool thirdFlag = true;
    bool titleCentred = true;
    juce::Colour backgroundColour { 0xff000000 };
    int width = 1280, height = 720; // initial and minimum size
    int maximumWidth = 2048, maximumHeight = 2048;
    int thirdWidth = 100, thirdHeight = 100;
    int fourthWidth = 1280, fourthHeight = 720;
};

/** Centres the window over the first top-level window of the process (the main window), keeping its
    size; false, leaving it where it is, when there is none or the window is that first one. */
bool centreAroundMainWindow(juce::TopLevelWindow* window);
} // namespace plinth
