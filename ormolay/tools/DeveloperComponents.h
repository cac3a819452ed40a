#pragma once

#include "ormolay/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class DeveloperComponents;

/** One component of the inspector's tree. What it shows is read when the item is built (its
    label, type, flags and children), but for the bounds, read at painting time from a weak
    reference: a deleted component shows "Component Deleted". */
class ComponentTreeViewItem : public juce::TreeViewItem
{
public:
    ComponentTreeViewItem(DeveloperComponents& inspector, juce::Component& component);

    juce::Component* getComponent() const noexcept { return component.getComponent(); }
    const juce::String& getLabel() const noexcept { return label; }
    bool isComponentVisible() const noexcept { return visible; }
    bool hasEmptyBounds() const noexcept { return emptyBounds; }
    bool isOutsideParent() const noexcept { return outsideParent; }
    /** The row's text as painted. */
    juce::String getRowText() const;

    bool mightContainSubItems() override { return childCount > 0; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemSelectionChanged(bool isNowSelected) override;

private:
    DeveloperComponents& inspector;
    juce::Component::SafePointer<juce::Component> component;
    juce::String label;
    juce::String typeName;
    int childCount = 0;
    bool visible = false;
    bool emptyBounds = false;
    bool outsideParent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentTreeViewItem)
};

/** The x, y, w and h of the selected component, editable: a change sets the component's bounds. */
class ComponentBoundsEditor : public juce::Value::Listener, public juce::Component
{
public:
    explicit ComponentBoundsEditor(DeveloperComponents& inspector);
    ~ComponentBoundsEditor() override;

    /** Takes the component's position in its parent and its size. */
    void loadComponent(juce::Component* component);
    juce::Component* getComponent() const noexcept { return edited.getComponent(); }
    /** "x, y, w, h". */
    juce::String getBoundsText() const;
    juce::PropertyPanel& getPanel() noexcept { return panel; }

    void valueChanged(juce::Value& value) override;
    void resized() override;

private:
    DeveloperComponents& inspector;
    juce::Component::SafePointer<juce::Component> edited;
    juce::Value x, y, height, width;
    juce::PropertyPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentBoundsEditor)
};

/** The component inspector: the tree of the skin's components (a snapshot taken at "Refresh"),
    a red frame over the selected one, its bounds editable and copied as text by "Copy Bounds".
    Message thread. */
class DeveloperComponents : public juce::Component, public juce::Button::Listener, public LayoutManagerListener
{
public:
    /** The red frame over the highlighted component, in the root's coordinates. */
    class Highlighter : public juce::Component
    {
    public:
        Highlighter();
        void paint(juce::Graphics& g) override;
    };

    DeveloperComponents();
    ~DeveloperComponents() override;

    /** Frames the component (replacing an earlier frame). */
    void highlight(juce::Component& component);
    /** The bounds editor takes the component. */
    void select(juce::Component& component);

    juce::Component* getRoot() const noexcept { return root.getComponent(); }
    ComponentTreeViewItem* getRootItem() const noexcept { return rootItem.get(); }
    Highlighter* getHighlighter() const noexcept { return highlighter.get(); }
    ComponentBoundsEditor& getBoundsEditor() noexcept { return *boundsEditor; }
    juce::TreeView& getTree() noexcept { return tree; }
    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }
    juce::TextButton& getCopyBoundsButton() noexcept { return copyBoundsButton; }
    juce::TextButton& getHideHighlightButton() noexcept { return hideHighlightButton; }

    void layoutInitializationComplete(const LayoutManager* manager) override;
    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildTree();

    std::unique_ptr<Highlighter> highlighter;
    std::unique_ptr<ComponentBoundsEditor> boundsEditor;
    juce::LookAndFeel_V3 lookAndFeel;
    juce::Component::SafePointer<juce::Component> root;
    std::unique_ptr<ComponentTreeViewItem> rootItem;
    juce::TextButton refreshButton { "Refresh" };
    juce::TextButton copyBoundsButton { "Copy Bounds" };
    juce::TextButton hideHighlightButton { "Hide Highlight" };
    juce::TreeView tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeveloperComponents)
};
} // namespace ormolay
