#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace plinth
{
/** Shows one of several panels at a time, side by side on a strip inside a clipping viewport, and
    slides the strip when the current panel changes. Navigation comes in the style chosen at
    construction. Message thread only. */
class SlidingPanelComponent : public juce::Component, public juce::Button::Listener
{
public:
    enum Style
    {
        plainStyle = 0, // no controls
        dotsStyle,      // a dot per panel near the bottom
        arrowsStyle,    // "<" and ">" down the sides, 30 wide
        titleBarStyle,  // a 30-high header: optional header component, "<", the title
        backButtonStyle // a 30-high header: "BACK" (to the first panel) and an optional extra button
    };

    class Listener
    {
    public:
        virtual void currentPanelChanged(int index) = 0;

    protected:
        ~Listener() = default;
    };

    /** A panel's dot: filled while its panel is current; a click shows its panel. */
    class DotButton : public juce::Button
    {
    public:
        DotButton(SlidingPanelComponent& owner, int panelIndex);
        void setPanelIndex(int index) { panelIndex = index; }
        int getPanelIndex() const { return panelIndex; }
        void clicked() override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        SlidingPanelComponent& panel;
        int panelIndex;
    };

    explicit SlidingPanelComponent(int style);
    ~SlidingPanelComponent() override;

    /** Adds a panel named name (also its first title) at insertIndex (-1: at the end); a name that
        exists already (case-sensitive) returns that panel's index and adds nothing. */
    int addPanel(const juce::String& name, juce::Component* component, bool ownsComponent, int insertIndex = -1);
    int indexOfPanel(const juce::String& name) const;
    /** Removes the panel without telling listeners or showing another; the current index is clamped. */
    void removePanel(int index);
    void removePanel(const juce::String& name);
    void clearPanels();
    int getNumPanels() const { return static_cast<int>(panels.size()); }
    int getCurrentPanelIndex() const { return currentIndex; }

    void showPanel(int index);
    void showNextPanel();
    void showPreviousPanel();

    void setPanelTitle(int index, const juce::String& title);
    juce::String getPanelTitle(int index) const;

    /** Adds the listener (once) and tells it the current index at once. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void setAnimationDuration(int milliseconds) { animationDuration = milliseconds; }
    /** Replace the navigation buttons (owned). */
    void setPreviousButton(juce::Button* button);
    void setNextButton(juce::Button* button);
    juce::Button* getPreviousButton() const { return previousButton.get(); }
    juce::Button* getNextButton() const { return nextButton.get(); }
    /** A text button named "extraButton" (owned), placed at the right of the header in backButtonStyle. */
    juce::Button* addExtraButton(const juce::String& text, juce::Button::Listener* listener);
    /** Shown at the left of the header in titleBarStyle (owned); the previous one is handed back to
        its caller: removed, not deleted. */
    void setHeaderComponent(juce::Component* component);
    void setAlwaysShowHeader(bool always);
    /** Inactive navigation buttons are hidden (true) or disabled (false, the default). */
    void setUseVisibility(bool use) { useVisibility = use; }
    void setTitleFont(juce::Font font) { title.setFont(font); }
    void setTitleJustification(juce::Justification justification) { title.setJustificationType(justification); }
    juce::Component& getStrip() { return strip; }

    /** Enables (or shows) the navigation buttons for the current panel and shows its title. */
    void updateControls();

    /** Ends the modal state of the nearest enclosing dialog with result 1 and hides the component. */
    static void closeEnclosingDialog(juce::Component* component);

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    struct Panel
    {
        juce::WeakReference<juce::Component> component;
        std::unique_ptr<DotButton> dot;
        juce::String name;
        juce::String title;
        bool ownsComponent = false;
        ~Panel();
    };

    void renumberDots();
    void setActive(juce::Button* button, bool active);

    juce::Array<Listener*> listeners;
    std::vector<std::unique_ptr<Panel>> panels;
    int panelWidth = 0, panelHeight = 0;
    juce::Component strip;
    juce::Component viewport;
    std::unique_ptr<juce::Button> nextButton;
    std::unique_ptr<juce::Button> previousButton;
    std::unique_ptr<juce::Button> extraButton;
    int currentIndex = -1;
    int dotSize = 20;
    int style;
    juce::Label title;
    int animationDuration = 300;
    bool alwaysShowHeader = false;
    bool useVisibility = false;
    std::unique_ptr<juce::Component> headerComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SlidingPanelComponent)
};
} // namespace plinth
