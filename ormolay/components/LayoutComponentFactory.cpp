/*
 * Turns skin elements into layout components in two stages. First a widget is chosen, either one
 * the application registered under the element's id or one made by the first plug-in whose type
 * name equals the tag. Then that widget is wrapped in a layout component, which owns it only if a
 * plug-in made it. Registered widgets carry a used mark that createWidget sets and
 * resetPrebuiltComponents clears, so the reset has to come before another skin can place them
 * again.
 */
#include "ormolay/components/LayoutComponentFactory.h"

#include "ormolay/components/StylableAudioTimelineComponent.h"
#include "ormolay/components/StylableCollapsibleComponent.h"
#include "ormolay/components/StylableConcentricCirclesComponent.h"
#include "ormolay/components/StylableDebugComponents.h"
#include "ormolay/components/StylableEditComponent.h"
#include "ormolay/components/StylableFileIconComponent.h"
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableHeavyWeightWindowComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageColorPickerComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/components/StylablePadXY.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/components/StylableRotarySliderComponents.h"
#include "ormolay/components/StylableSimpleComponents.h"
#include "ormolay/components/StylableSplitterComponent.h"
#include "ormolay/components/StylableTableComponent.h"
#include "ormolay/components/StylableWebBrowserComponent.h"

namespace ormolay
{
// Lookup walks the list from the front, so a plug-in registered later under one of these type
// names is never reached by createStylableComponent. Adding an entry also shifts the index of
// those behind it, which getPluginTypeName exposes.
LayoutComponentFactory::LayoutComponentFactory()
{
    registerComponentPlugin<StylableEmptyComponent>();
    registerComponentPlugin<StylableDebugComponent>();
    registerComponentPlugin<StylableGenericComponent>();
    registerComponentPlugin<StylableDebugEditComponent>();
    registerComponentPlugin<StylableEditComponent>();
    registerComponentPlugin<StylableDebugButtonComponent>();
    registerComponentPlugin<StylableImageButtonComponent>();
    registerComponentPlugin<StylableDrawableRotarySliderComponent>();
    registerComponentPlugin<StylableImageRotarySliderComponent>();
    registerComponentPlugin<StylableImageLinearSliderComponentVertical>();
    registerComponentPlugin<StylableImageLinearSliderComponentHorizontal>();
    registerComponentPlugin<StylableDebugSliderComponentVertical>();
    registerComponentPlugin<StylableDebugSliderComponentHorizontal>();
    registerComponentPlugin<StylableDebugSliderComponentRotary>();
    registerComponentPlugin<StylableConcentricCirclesComponent>();
    registerComponentPlugin<StylablePadXY>();
    registerComponentPlugin<StylableHeavyWeightWindowComponent>();
    registerComponentPlugin<StylableHeavyWeightWindowComponentWithDraggablePeer>();
    registerComponentPlugin<StylableProgressComponent>();
    registerComponentPlugin<StylableSplitterComponent>();
    registerComponentPlugin<StylableShadowComponent>();
    registerComponentPlugin<StylableColorPickerComponent>();
    registerComponentPlugin<StylableImageColorPickerComponent>();
    registerComponentPlugin<StylableFileIconComponent>();
    registerComponentPlugin<StylableCollapsibleComponent>();
    registerComponentPlugin<StylableAudioTimelineComponent>();
    registerComponentPlugin<StylableWebBrowserComponent>();
    registerComponentPlugin<StylableCanvasComponent>();
    registerComponentPlugin<StylableTableComponent>();
}

LayoutComponentFactory::~LayoutComponentFactory()
{
    const juce::ScopedLock guard(lock);
    plugins.clear();
}

void LayoutComponentFactory::registerPrebuiltComponent(juce::Component* widget, const juce::String& id)
{
    // try_emplace leaves an existing entry untouched, including its used mark, so registering an
    // id again neither swaps the widget nor makes it available a second time.
    prebuiltComponents.try_emplace(id, Prebuilt { widget, false });
}

void LayoutComponentFactory::resetPrebuiltComponents()
{
    for (auto& [id, entry] : prebuiltComponents)
        entry.used = false;
}

std::unique_ptr<juce::Component> LayoutComponentFactory::createStylableComponent(const juce::String& tag) const
{
    // The widget is built while the lock is held. juce::CriticalSection is re-entrant, so a
    // constructor that calls back into the factory on the same thread does not block itself.
    const juce::ScopedLock guard(lock);
    for (const auto& plugin : plugins)
        if (plugin->getTypeName() == tag)
            return plugin->createComponent();
    return nullptr;
}

int LayoutComponentFactory::getNumPlugins() const
{
    const juce::ScopedLock guard(lock);
    return static_cast<int>(plugins.size());
}

juce::String LayoutComponentFactory::getPluginTypeName(int index) const
{
    const juce::ScopedLock guard(lock);
    // The range is checked before the cast to size_t, since a negative index would turn into a
    // huge one.
    return index >= 0 && index < static_cast<int>(plugins.size()) ? plugins[static_cast<size_t>(index)]->getTypeName()
                                                                  : juce::String();
}

LayoutComponentFactory::Widget LayoutComponentFactory::createWidget(juce::String tag, const juce::String& id,
                                                                    const juce::String& text,
                                                                    const LayoutComponentStyle& style,
                                                                    SkinSource* skinSource,
                                                                    const juce::XmlElement* element)
{
    Widget result;
    // The prefix is added before any lookup, so "button" is searched for as "debug-button" and has
    // no fallback to the plain tag. This is also why the body test below knows two spellings.
    if (style.debug.getValue())
        tag = "debug-" + tag;

    bool usedTwice = false;
    bool lookForPlugin = true;
    // The id is looked up before the tag: a registered widget is placed whatever the element's tag
    // is, and its plug-in is not consulted.
    const auto entry = prebuiltComponents.find(id);
    if (entry != prebuiltComponents.end())
    {
        lookForPlugin = false;
        if (!entry->second.used)
        {
            entry->second.used = true;
            result.prebuilt = entry->second.widget;
        }
        else
            usedTwice = true;
    }
    if (lookForPlugin && tag.isNotEmpty())
        result.created = createStylableComponent(tag);
    // Reached when neither a registered widget nor a plug-in supplied anything for the body. Both
    // spellings use the plain "block" plug-in. Only this path sets isBody, which later selects the
    // layout component that is also a drag container.
    if (result.get() == nullptr && (tag == "body" || tag == "debug-body"))
    {
        result.created = createStylableComponent("block");
        result.isBody = true;
    }
    auto* widget = result.get();
    // Two cases arrive here without a widget. An unknown tag gets nothing, and exists stays false;
    // a repeated id goes on with a null widget and exists set, so the element still takes part in
    // the layout.
    if (widget == nullptr && !usedTwice)
        return result;
    result.exists = true;

    if (widget != nullptr)
    {
        widget->setName(id);
        // Widgets without the mixin, such as a plain component registered by the application, are
        // only named and keep the default of handling mouse events.
        if (auto* behaviour = dynamic_cast<ComponentAdditionalBehaviour*>(widget))
        {
            behaviour->initialise(style, text, skinSource, element);
            result.handlesMouseEvents = behaviour->handlesMouseEvents();
        }
    }
    // Applied last so that the style wins over the widget's own answer, and also when there is no
    // widget at all.
    if (style.forceHandleMouseEvents.isSet())
        result.handlesMouseEvents = style.forceHandleMouseEvents.getValue();
    return result;
}

std::unique_ptr<LayoutComponent>
LayoutComponentFactory::createLayoutComponent(const juce::String& tag, const juce::String& id, const juce::String& text,
                                              const LayoutComponentStyle& style, SkinSource* skinSource,
                                              const juce::XmlElement* element, bool /*visible*/)
{
    auto widget = createWidget(tag, id, text, style, skinSource, element);
    if (!widget.exists)
        return nullptr;
    // Recorded before release(), which empties the pointer this test relies on.
    const bool ownsChildren = widget.created != nullptr;
    // From here the raw pointer and the ownsChildren flag travel together: true hands the widget
    // to the layout component, false leaves it with the application. The pointer is null for a
    // repeated id.
    juce::Component* inner = ownsChildren ? widget.created.release() : widget.prebuilt;
    std::unique_ptr<LayoutComponent> component;
    if (widget.isBody)
        component =
            std::make_unique<LayoutComponentThatIsDragAndDropContainer>(inner, &style, skinSource, ownsChildren);
    else
        component = std::make_unique<LayoutComponent>(inner, &style, skinSource, ownsChildren);
    component->setText(text);
    component->setHandlesMouseEvents(widget.handlesMouseEvents);
    return component;
}
} // namespace ormolay
