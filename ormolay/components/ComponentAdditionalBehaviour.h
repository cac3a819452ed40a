#pragma once

#include "control/ControlAddress.h"
#include "control/ControlValue.h"
#include "control/DataSource.h"
#include "ormolay/style/LayoutComponentStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class SkinSource;

/** Told the native view a host widget attaches, each time it attaches one. */
class NativeViewListener
{
public:
    virtual ~NativeViewListener() = default;
    virtual void nativeViewAttached(void* nativeView) = 0;
};

/** The one way the layout engine reaches a skin widget beyond juce::Component: the widget class
    derives from juce::Component (directly or through a framework class) and from this mixin, and
    overrides what it supports. Everything but getTypeName has a default. Message thread, except
    TimedRepainter::requestRepaint. */
class ComponentAdditionalBehaviour : public DataSourceListener
{
public:
    ComponentAdditionalBehaviour() = default;
    ComponentAdditionalBehaviour(const ComponentAdditionalBehaviour&) = delete;
    ComponentAdditionalBehaviour& operator=(const ComponentAdditionalBehaviour&) = delete;
    /** Leaves the repaint queue, so that a queued widget deleted before its batch is never touched. */
    ~ComponentAdditionalBehaviour() override;

    /** The widget's skin tag ("block", "slider-vertical" ...). */
    virtual juce::String getTypeName() const = 0;

    /** Hands the style to the widget's painters; asks for a repaint when told to. */
    virtual void applyStyle(const LayoutComponentStyle&, SkinSource*, bool /*repaint*/) {}
    /** Once, right after the factory made the widget: reads its child elements, applies the style
        without repainting and takes the text. */
    virtual void initialise(const LayoutComponentStyle&, const juce::String& /*text*/, SkinSource*,
                            const juce::XmlElement* /*element*/)
    {
    }
    /** Whether the widget and its layout component intercept mouse clicks. */
    virtual bool handlesMouseEvents() const { return false; }
    virtual bool needsNativeProxy() const { return false; }
    virtual void* getNativeView() const { return nullptr; }
    virtual void addNativeViewListener(NativeViewListener*) {}
    virtual void removeNativeViewListener(NativeViewListener*) {}

    virtual juce::String getText() const { return {}; }
    virtual void setText(const juce::String&) {}

    virtual void setBackgroundColor(const LayoutColor&) {}
    virtual void setBackgroundColorActive(const LayoutColor&) {}
    virtual void setBackgroundOverlayColor(const LayoutColor&) {}
    virtual void setBackgroundOverlayColorActive(const LayoutColor&) {}
    virtual void setBorderColor(const LayoutColor&) {}
    virtual void setBorderColorOver(const LayoutColor&) {}

    /** True when a text of the widget changed. */
    virtual bool setTemplateArguments(const juce::StringPairArray&) { return false; }
    virtual bool usesTemplateArguments() const { return false; }
    /** Appends the placeholder names of the widget's texts. */
    virtual void getTemplateArgumentNames(juce::StringArray&) const {}
    /** One pair, keys compared without regard to case. */
    bool setTemplateArgument(const juce::String& name, const juce::String& value);

    /** After the tree builder set up and placed the layout component, before its children. */
    virtual void componentPlaced() {}
    /** After the layout pass set the component's bounds, before its children are laid out. */
    virtual void componentLaidOut() {}

    /** The address tells a widget bound to several controls (the X/Y pad) which one; others ignore it. */
    virtual void setControlValue(const control::ControlAddress&, const control::ControlValue&) {}
    virtual control::ControlValue getControlValue(const control::ControlAddress&) const { return {}; }

    virtual void invokeMethod(const juce::String& /*method*/, const juce::String& /*argument*/) {}
};
} // namespace ormolay
