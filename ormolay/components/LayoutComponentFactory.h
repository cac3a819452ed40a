#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/LayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace ormolay
{
/** The body's layout component: also the container that item drags start from. */
class LayoutComponentThatIsDragAndDropContainer : public LayoutComponent, public juce::DragAndDropContainer
{
public:
    using LayoutComponent::LayoutComponent;
};

/** Makes the widgets of one skin tag. */
class ComponentPlugin
{
public:
    virtual ~ComponentPlugin() = default;
    /** A new widget, owned by the caller. */
    virtual std::unique_ptr<juce::Component> createComponent() const = 0;
    virtual juce::String getTypeName() const = 0;
};

/** The plug-in of a widget class that declares its tag as the static typeName; no widget is
    built before one is asked for. */
template <typename Widget>
class ComponentPluginImplementation : public ComponentPlugin
{
public:
    std::unique_ptr<juce::Component> createComponent() const override { return std::make_unique<Widget>(); }
    juce::String getTypeName() const override { return Widget::typeName; }
};

/** Turns a skin tag into a stylable widget: the 29 built-in kinds first, in their fixed order,
    then the application's plug-ins (the first plug-in of a tag wins); widgets the application
    built itself are placed under their id, once per loaded skin. The plug-in list is locked
    while searched or read; registration happens on the message thread before skins load. */
class LayoutComponentFactory
{
public:
    LayoutComponentFactory();
    ~LayoutComponentFactory();

    template <typename Widget>
    void registerComponentPlugin()
    {
        const juce::ScopedLock guard(lock);
        plugins.push_back(std::make_unique<ComponentPluginImplementation<Widget>>());
    }

    /** The first registration of an id stays. The widget remains the application's. */
    void registerPrebuiltComponent(juce::Component* widget, const juce::String& id);
    /** Lets the next skin place every registered widget again. */
    void resetPrebuiltComponents();

    /** The first plug-in serving exactly that tag makes it; none when no plug-in does. */
    std::unique_ptr<juce::Component> createStylableComponent(const juce::String& tag) const;
    int getNumPlugins() const;
    /** Empty for an index out of range. */
    juce::String getPluginTypeName(int index) const;

    /** What an element gets before it is wrapped in its layout component. */
    struct Widget
    {
        /** Set when a plug-in made the widget (the layout component then owns it). */
        std::unique_ptr<juce::Component> created;
        /** The application's widget, when one was placed (not owned). */
        juce::Component* prebuilt = nullptr;
        bool isBody = false;
        bool handlesMouseEvents = true;
        /** False when the element gets nothing at all. */
        bool exists = false;

        juce::Component* get() const { return created != nullptr ? created.get() : prebuilt; }
    };

    /** The widget for an element: the "debug-" form under a debug style, a registered widget of
        the id (a second element with that id gets an empty layout component), the tag's plug-in,
        or the "block" body; named by the id, initialised through the mixin, and with the mouse
        answer that "forceHandleMouseEvents" may override. */
    Widget createWidget(juce::String tag, const juce::String& id, const juce::String& text,
                        const LayoutComponentStyle& style, SkinSource* skinSource, const juce::XmlElement* element);

    /** The element's layout component around its widget (see createWidget), holding the text and
        the mouse answer; none when the element gets nothing. visible does not change the result. */
    std::unique_ptr<LayoutComponent> createLayoutComponent(const juce::String& tag, const juce::String& id,
                                                           const juce::String& text, const LayoutComponentStyle& style,
                                                           SkinSource* skinSource, const juce::XmlElement* element,
                                                           bool visible);

private:
    struct Prebuilt
    {
        juce::Component* widget = nullptr;
        bool used = false;
    };

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<ComponentPlugin>> plugins;
    std::map<juce::String, Prebuilt> prebuiltComponents;
};
} // namespace ormolay
