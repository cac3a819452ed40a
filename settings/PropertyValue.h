#pragma once

#include "foundation/core/Notifier.h"
#include "settings/CustomPropertyValue.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <type_traits>

namespace settings
{
class PropertyValue;

/** Follows a property value. Change notifications arrive on the message thread; a pending one is
    withdrawn when the listener is destroyed or removed from the value, or the value is destroyed. */
class PropertyValueListener
{
public:
    PropertyValueListener() = default;
    PropertyValueListener(const PropertyValueListener&) = default;
    PropertyValueListener& operator=(const PropertyValueListener&) = default;
    virtual ~PropertyValueListener();

    /** The value changed (message thread); code is 0 for the value's own changes. */
    virtual void propertyValueChangedAsync(const PropertyValue* value, int code) = 0;
    /** The value's editable flag changed; called on the thread that changed it. */
    virtual void propertyEditionPermissionChanged(const PropertyValue* value);

private:
    JUCE_LEAK_DETECTOR(PropertyValueListener)
};

/** The typed value of a setting or of any property an editor component edits: nothing, a bool, an
    int, a double, a text or a custom value. Every change tells the listeners, also when the new
    value equals the old one (compare with differs first to avoid that). No lock of its own: one
    thread changes a value at a time. */
class PropertyValue : public core::Notifier<PropertyValue, PropertyValueListener,
                                            core::Notification<PropertyValue, PropertyValueListener>>
{
public:
    enum Type
    {
        typeNone = 0,
        typeBool = 1,
        typeInt = 2,
        typeDouble = 3,
        typeString = 4,
        typeCustom = 5
    };

    /** An undefined value (type none). */
    PropertyValue() noexcept;
    // Exactly a bool: a pointer must not turn into a bool value by accident.
    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    PropertyValue(B b) noexcept : type(typeBool)
    {
        payload.b = b;
    }
    PropertyValue(int i) noexcept;
    PropertyValue(double d) noexcept;
    PropertyValue(const juce::String& text);
    PropertyValue(const char* text);
    /** Holds a clone of the custom value. */
    PropertyValue(const CustomPropertyValue& custom);
    /** A deep copy of type and payload; editable and without listeners whatever the source. */
    PropertyValue(const PropertyValue& other);
    ~PropertyValue() override;

    /** Every assignment tells the listeners (code 0). */
    PropertyValue& operator=(const PropertyValue& other);
    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    PropertyValue& operator=(B b)
    {
        freePayload();
        type = typeBool;
        payload.b = b;
        notifyValueChanged(0);
        return *this;
    }
    PropertyValue& operator=(int i);
    PropertyValue& operator=(double d);
    PropertyValue& operator=(const juce::String& text);
    PropertyValue& operator=(const char* text);
    PropertyValue& operator=(const CustomPropertyValue& custom);

    /** Back to type none; tells the listeners. */
    void clear();
    /** Exchanges type and payload (never listeners); tells this value's listeners, then the other's. */
    void swapWith(PropertyValue& other);

    Type getType() const noexcept { return type; }
    bool isDefined() const noexcept { return type != typeNone; }
    bool isBool() const noexcept { return type == typeBool; }
    bool isInt() const noexcept { return type == typeInt; }
    bool isDouble() const noexcept { return type == typeDouble; }
    bool isString() const noexcept { return type == typeString; }
    bool isCustom() const noexcept { return type == typeCustom; }

    // Getters read the payload as their type; of another type they give false, 0, 0.0, the
    // empty text or an empty custom value. Callers test the type first.
    bool getBoolValue() const noexcept;
    int getIntValue() const noexcept;
    double getDoubleValue() const noexcept;
    juce::String getStringValue() const;
    const CustomPropertyValue& getCustomValue() const noexcept;

    /** True when type or payload differ; doubles exactly, custom values by their texts. */
    bool differs(const PropertyValue& other) const;

    /** bool "1"/"0", int in decimal, double as the framework writes it, string as it is, custom as
        its text form, none as the empty text. */
    juce::String toString() const;
    /** Parses the text as the current type (the type never changes) and tells the listeners only
        on a change. A bool reads "true"/"false" (any case) or a number (non-zero is true). */
    void fromString(const juce::String& text);

    /** Writes the value under the key (nothing for type none). */
    void saveTo(const juce::String& key, juce::PropertySet& properties) const;
    /** Reads the value under the key as the current type, falling back on the default (or the
        type's zero, or for a custom value the prototype); always tells the listeners. */
    void loadFrom(const juce::String& key, const juce::PropertySet& properties, const PropertyValue& defaultValue);
    /** The stored text parsed as XML, or null when it is no XML document. */
    std::unique_ptr<juce::XmlElement> createXmlValue(const juce::String& key) const;

    /** "", "bool", "int", "double", "string", or the custom value's own type name. */
    const juce::String& getTypeName() const;
    bool isOfType(const juce::String& name) const;
    bool hasSameTypeAs(const PropertyValue& other) const;

    bool isEditable() const noexcept { return editable; }
    /** On a change of the flag, every listener's propertyEditionPermissionChanged, synchronously. */
    void setEditable(bool shouldBeEditable);

    /** Also withdraws change messages still pending for that listener from this value. */
    void removeListener(PropertyValueListener* listener);
    using Notifier::addListener;

    /** Tells every listener of a change with the code: at once on the message thread, otherwise
        through one posted message per listener. */
    virtual void notifyValueChanged(int code);
    /** Tells one listener of a change (code 0), with the same thread rule. */
    virtual void notifyListener(PropertyValueListener* listener);

private:
    union Payload
    {
        bool b;
        juce::int32 i;
        double d;
        juce::String* s;
        CustomPropertyValue* c;
    };

    void freePayload() noexcept;
    void copyPayloadFrom(const PropertyValue& other);
    void tell(PropertyValueListener* listener, int code) const;

    bool editable = true;
    Type type = typeNone;
    Payload payload {};

    JUCE_LEAK_DETECTOR(PropertyValue)
};
} // namespace settings
