#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/ComponentEventBindings.h"
#include "ormolay/layout/ComponentRegistry.h"
#include "ormolay/style/SharedDrawables.h"
#include "ormolay/style/TemplatedString.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class SkinSource;
class VirtualDataSource;

/** The node of an interface built from a skin: a component carrying the element's style, its
    texts and bindings and an optional inner widget (child 0), which it reaches through the
    stylable-component mixin. Message thread. */
class LayoutComponent : public juce::Component, public RegisteredComponent, private juce::ComponentListener
{
public:
    /** Told of a layout component's events; every callback defaults to nothing. Listeners may
        remove themselves, or delete the component, from inside a callback. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void leftButtonUp(LayoutComponent*) {}
        virtual void leftButtonDown(LayoutComponent*) {}
        virtual void rightButtonUp(LayoutComponent*) {}
        virtual void rightButtonDown(LayoutComponent*) {}
        virtual void middleButtonUp(LayoutComponent*) {}
        virtual void middleButtonDown(LayoutComponent*) {}
        virtual void mouseEntered(LayoutComponent*) {}
        virtual void mouseExited(LayoutComponent*) {}
        virtual void mouseDoubleClicked(LayoutComponent*) {}
        virtual void mouseDragged(LayoutComponent*) {}
        virtual void itemDragEntered(LayoutComponent*) {}
        virtual void itemDragExited(LayoutComponent*) {}
        virtual void styleChanged(LayoutComponent*) {}
        virtual void textChanged(LayoutComponent*) {}
    };

    /** Without a style the widget is not attached. ownsAllChildren: the destructor deletes every
        child, the widget included; otherwise only the child layout components. */
    LayoutComponent(juce::Component* widget, const LayoutComponentStyle* style, SkinSource* skinSource,
                    bool ownsAllChildren);
    ~LayoutComponent() override;

    void setStylableComponent(juce::Component* widget);
    juce::Component* getStylableComponent() const noexcept { return stylableComponent; }
    ComponentAdditionalBehaviour* getBehaviour() const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    int getNumLayoutChildComponents() const { return getNumChildComponents(); }
    juce::Component* getLayoutChildComponent(int index) const { return getChildComponent(index); }

    /** The widget's name when there is a widget, else the component id. */
    juce::String getId() const;
    /** Component id and widget name become the id; the component's own name is "[id]". */
    void setName(const juce::String& id) override;

    juce::String getText() const;
    void setText(const juce::String& newText);
    void sendTextChanged();
    void setTooltip(const juce::String& newTooltip);
    void setHandlesMouseEvents(bool handles);

    void setDataSourceUri(const juce::String& uri) { dataSourceUri = uri; }
    void bindDataSource();
    void releaseDataSource();
    VirtualDataSource* getVirtualDataSource() const noexcept { return virtualDataSource.get(); }

    void setComponentValue(const control::ControlAddress& address, const control::ControlValue& value);
    control::ControlValue getComponentValue(const control::ControlAddress& address) const;
    bool setTemplateArgument(const juce::String& name, const juce::String& value);
    /** False when the arguments equal the last ones or nothing holds placeholders. */
    bool setTemplateArguments(const juce::StringPairArray& arguments);
    void getTemplateArgumentNames(juce::StringArray& names) const;

    /** Hands the style to the widget (repainting), settles opacity, tells the listeners. */
    void applyStyle(SkinSource* source);
    void reapplyStyle() { applyStyle(skinSource); }
    /** The widget's effect from "effect": opacity, glow, shadow or desaturate; at most one. */
    void updateEffect();
    void resetEffect();
    void removeEffects();
    /** The widget's cursor from "cursor" (the normal cursor kept here when it is not set). */
    void applyCursor();
    /** Replaces "cursor" and hands it on to the children whose cursor comes from the parent. */
    void setCursor(const juce::String& cursorText);
    juce::MouseCursor getCursor() const { return cursor; }

    const LayoutComponentStyle& getStyle() const noexcept { return style; }
    LayoutComponentStyle& getStyle() noexcept { return style; }
    SkinSource* getSkinSource() const noexcept { return skinSource; }
    void setSwitchIds(const juce::String& switchId, const juce::String& caseId);
    /** What the layout pass last gave the component (pixels, stamped with the pass). */
    LayoutComponentDisplayedStyle& getDisplayedStyle() noexcept { return displayedStyle; }
    const LayoutComponentDisplayedStyle& getDisplayedStyle() const noexcept { return displayedStyle; }
    /** The element's hover, drag and handler bindings (see elementAttributes). */
    ComponentEventBindings& getEventBindings() noexcept { return eventBindings; }
    const ComponentEventBindings& getEventBindings() const noexcept { return eventBindings; }

    // RegisteredComponent
    juce::String getRegistryId() const override { return getId(); }
    juce::String getRegistryComponentId() const override { return getComponentID(); }
    juce::Component* getRegistryStylable() const override;
    juce::String getRegistryTypeName() const override;
    bool isRegistryPersistent() const override
    {
        return style.persistantState.isSet() && style.persistantState.getValue();
    }
    juce::String getSwitchId() const override { return switchId; }
    juce::String getSwitchCaseId() const override { return switchCaseId; }
    juce::Array<RegisteredComponent*> getLayoutChildren() const override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    void enablementChanged() override;
    void childrenChanged() override;
    void paint(juce::Graphics&) override {}
    /** The widget covers the component. */
    void resized() override;

private:
    void componentBeingDeleted(juce::Component& component) override;
    void notify(void (Listener::*callback)(LayoutComponent*));

    juce::Component* stylableComponent = nullptr;
    LayoutComponentStyle style;
    LayoutComponentDisplayedStyle displayedStyle;
    ComponentEventBindings eventBindings;
    SkinSource* skinSource = nullptr;
    TemplatedString templatedId;
    juce::StringPairArray templateArguments { true };
    bool hasTemplateArguments = false;
    juce::String text, tooltip, dataSourceUri, switchId, switchCaseId;
    juce::Array<Listener*> listeners;
    bool ownsAllChildren = false;
    std::unique_ptr<VirtualDataSource> virtualDataSource;
    juce::MouseCursor cursor;
    std::unique_ptr<juce::GlowEffect> glowEffect;
    std::unique_ptr<juce::DropShadowEffect> shadowEffect;
    std::unique_ptr<DesaturateEffect> desaturateEffect;
};
} // namespace ormolay
