#pragma once

#include "foundation/core/OwnedPtr.h"
#include "settings/PropertyValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
/** How one setting is edited: which values it suits and which editor component it builds for a
    value. A recipe only: immutable after construction, it keeps no value and no component. */
class PropertyEditor : public core::Clonable<PropertyEditor>
{
public:
    PropertyEditor() = default;
    ~PropertyEditor() override = default;

    /** A new editor of the same class with the same parameters; the caller owns it. */
    PropertyEditor* clone() const override = 0;
    /** Whether the value is of a kind this editor suits; createComponent does not check it. */
    virtual bool acceptsValue(const PropertyValue& value) const = 0;
    /** A new, independent editor component bound to the value, owned by the caller. The component
        listens to the value, so the value must outlive it. Message thread. */
    virtual juce::Component* createComponent(PropertyValue& value) const = 0;
    virtual bool hasFixedHeight() const { return false; }
    /** In pixels; 0 unless hasFixedHeight. */
    virtual int getFixedHeight() const { return 0; }

protected:
    PropertyEditor(const PropertyEditor&) = default;
    PropertyEditor& operator=(const PropertyEditor&) = default;

private:
    JUCE_LEAK_DETECTOR(PropertyEditor)
};

/** A text field that shows the value's text form and parses edits back into its own type; suits
    any defined value. The editor of settings that have no visible one. */
class DefaultPropertyEditor final : public PropertyEditor
{
public:
    DefaultPropertyEditor() = default;

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

private:
    JUCE_LEAK_DETECTOR(DefaultPropertyEditor)
};

/** A text field that shows and sets a string value. */
class StringPropertyEditor final : public PropertyEditor
{
public:
    StringPropertyEditor() = default;

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

private:
    JUCE_LEAK_DETECTOR(StringPropertyEditor)
};
} // namespace settings
