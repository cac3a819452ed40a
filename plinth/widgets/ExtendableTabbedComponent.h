#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** A tabbed component with an add ("+") and a remove ("-") button at the free end of its tab bar,
    and hooks a subclass overrides to fill, name and follow its tabs. The tabs are drawn flat in
    their own colours; the last 50 pixels of the bar stay free of tabs for the buttons. The
    tabbed component never deletes a content itself: a tab added with deleteAtTabRemoval has its
    content deleted when the tab is removed. Message thread. */
template <typename Content>
class ExtendableTabbedComponent : public juce::Component, public juce::Button::Listener, public juce::ChangeListener
{
public:
    /** The length at the end of the tab bar kept free of tabs. */
    static constexpr int freeBarEnd = 50;

    /** A tab to add. */
    struct TabInfo
    {
        juce::Colour colour { juce::Colours::white };
        Content* content = nullptr;
        bool deleteAtTabRemoval = false;
        int32_t insertIndex = -1;
        bool fillContentBackground = true;
    };

    explicit ExtendableTabbedComponent(juce::TabbedButtonBar::Orientation orientation)
        : addButton("+", "+"), removeButton("-", "-"), tabs(orientation)
    {
        addChildComponent(addButton);
        addChildComponent(removeButton);
        addButton.addListener(this);
        removeButton.addListener(this);
        addAndMakeVisible(tabs);
        // Only the tabs themselves take clicks: the buttons beneath the bar's free end get theirs.
        tabs.setInterceptsMouseClicks(false, true);
        tabs.getTabbedButtonBar().setInterceptsMouseClicks(false, true);
        tabs.getTabbedButtonBar().addChangeListener(this);
    }

    ~ExtendableTabbedComponent() override
    {
        while (tabs.getNumTabs() > 0)
            removeCurrentTab(false);
        tabs.getTabbedButtonBar().removeChangeListener(this);
        addButton.removeListener(this);
        removeButton.removeListener(this);
    }

    void addNewTab()
    {
        TabInfo info;
        prepareNewTab(info);
        addTab(info, true);
    }

    void addTab(const TabInfo& info, bool notify)
    {
        tabs.addTab(juce::String(tabs.getNumTabs()), info.colour, info.content, false, info.insertIndex);
        const int last = tabs.getNumTabs() - 1;
        juce::String name;
        getTabName(last, name);
        tabs.setTabName(last, name);
        const int added = info.insertIndex >= 0 && info.insertIndex < last ? info.insertIndex : last;
        if (auto* button = tabs.getTabbedButtonBar().getTabButton(added))
            button->getProperties().set(fillProperty, info.fillContentBackground);
        if (info.content != nullptr)
            info.content->getProperties().set(deleteProperty, info.deleteAtTabRemoval);
        tabs.repaint();
        if (notify)
            tabAdded(info.content);
    }

    /** Removes the current tab, or the last one when none is current; nothing without tabs. */
    void removeCurrentTab(bool notify)
    {
        int index = tabs.getCurrentTabIndex();
        if (index < 0)
            index = tabs.getNumTabs() - 1;
        Content* content = index >= 0 ? dynamic_cast<Content*>(tabs.getTabContentComponent(index)) : nullptr;
        tabs.removeTab(index);
        if (notify)
            tabRemoved(content);
        if (content != nullptr && (bool) content->getProperties().getWithDefault(deleteProperty, false))
            delete content;
        renameTabs();
    }

    void renameTabs()
    {
        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            juce::String name = tabs.getTabNames()[i];
            getTabName(i, name);
            tabs.setTabName(i, name);
        }
    }

    void buttonClicked(juce::Button* button) override
    {
        if (button == &addButton)
        {
            addNewTab();
            tabs.setCurrentTabIndex(tabs.getNumTabs() - 1, true);
        }
        else if (button == &removeButton)
            removeCurrentTab(true);
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        currentTabChanged(tabs.getCurrentTabIndex(), tabs.getCurrentTabName());
    }

    virtual void prepareNewTab(TabInfo&) {}
    virtual void tabAdded(Content*) {}
    /** After the tab went, before its content is deleted. */
    virtual void tabRemoved(Content*) {}
    virtual void getTabName(int index, juce::String& name) { name = "Tab " + juce::String(index + 1); }
    /** The tab bar's current tab changed (index -1 for none). */
    virtual void currentTabChanged(int, const juce::String&) {}

    void resized() override
    {
        tabs.setBounds(getLocalBounds());
        const int w = getWidth(), h = getHeight();
        switch (tabs.getOrientation())
        {
            case juce::TabbedButtonBar::TabsAtTop:
                addButton.setBounds(w - 50, 5, 20, 20);
                removeButton.setBounds(w - 25, 5, 20, 20);
                break;
            case juce::TabbedButtonBar::TabsAtBottom:
                addButton.setBounds(w - 50, h - 25, 20, 20);
                removeButton.setBounds(w - 25, h - 25, 20, 20);
                break;
            case juce::TabbedButtonBar::TabsAtLeft:
                addButton.setBounds(5, h - 50, 20, 20);
                removeButton.setBounds(5, h - 25, 20, 20);
                break;
            case juce::TabbedButtonBar::TabsAtRight:
            default:
                addButton.setBounds(w - 25, h - 50, 20, 20);
                removeButton.setBounds(w - 25, h - 25, 20, 20);
                break;
        }
    }

    /** The tabbed component's outline thickness (its colour is its outlineColourId). */
    void setOutline(int thickness)
    {
        tabs.outlineThickness = thickness;
        tabs.setOutline(thickness);
    }

    juce::TabbedComponent& getTabbedComponent() noexcept { return tabs; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

private:
    static constexpr const char* deleteProperty = "deleteAtTabRemoval";
    static constexpr const char* fillProperty = "fillContentBackground";

    /** A tab drawn flat in its background colour, with a thin outline and its name centred. */
    class FlatTabButton : public juce::TabBarButton
    {
    public:
        using juce::TabBarButton::TabBarButton;

        void paintButton(juce::Graphics& g, bool, bool) override
        {
            const auto area = getActiveArea();
            g.setColour(getTabBackgroundColour());
            g.fillRect(area);
            g.setColour(juce::Colours::black.withAlpha(isFrontTab() ? 0.5f : 0.25f));
            g.drawRect(area);
            g.setColour(juce::Colours::black);
            g.setFont(juce::Font(13.0f, isFrontTab() ? juce::Font::bold : juce::Font::plain));
            g.drawFittedText(getButtonText(), area.reduced(4, 0), juce::Justification::centred, 1);
        }
    };

    /** Keeps the bar's free end and fills the content area only for the tabs that ask for it. */
    class Tabs : public juce::TabbedComponent
    {
    public:
        using juce::TabbedComponent::TabbedComponent;

        void resized() override
        {
            juce::TabbedComponent::resized();
            auto bar = tabs->getBounds();
            if (tabs->isVertical())
                bar.removeFromBottom(juce::jmin(freeBarEnd, bar.getHeight()));
            else
                bar.removeFromRight(juce::jmin(freeBarEnd, bar.getWidth()));
            tabs->setBounds(bar);
        }

        void paint(juce::Graphics& g) override
        {
            const int current = getCurrentTabIndex();
            auto* button = tabs->getTabButton(current);
            if (button == nullptr || (bool) button->getProperties().getWithDefault(fillProperty, true))
            {
                juce::TabbedComponent::paint(g);
                return;
            }
            // The content paints its own background: only the outline is drawn.
            const int thickness = outlineThickness;
            if (thickness <= 0)
                return;
            auto content = getLocalBounds();
            switch (getOrientation())
            {
                case juce::TabbedButtonBar::TabsAtTop: content.removeFromTop(getTabBarDepth()); break;
                case juce::TabbedButtonBar::TabsAtBottom: content.removeFromBottom(getTabBarDepth()); break;
                case juce::TabbedButtonBar::TabsAtLeft: content.removeFromLeft(getTabBarDepth()); break;
                case juce::TabbedButtonBar::TabsAtRight:
                default: content.removeFromRight(getTabBarDepth()); break;
            }
            juce::RectangleList<int> outline(content);
            outline.subtract(content.reduced(thickness));
            g.setColour(findColour(outlineColourId));
            g.fillRectList(outline);
        }

        int outlineThickness = 1;

    protected:
        juce::TabBarButton* createTabButton(const juce::String& name, int) override
        {
            return new FlatTabButton(name, *tabs);
        }
    };

    juce::TextButton addButton;
    juce::TextButton removeButton;
    Tabs tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtendableTabbedComponent)
};
} // namespace plinth
