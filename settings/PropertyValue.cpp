/*
 * Keeps one typed value in a union whose type tag says which member is live, and turns it into
 * text, property set entries and back. Strings and custom values are heap objects owned by the
 * value, so replacing or destroying it goes through freePayload or an equivalent exchange. Changes
 * are stored first and announced afterwards through notifyValueChanged, which calls listeners
 * directly on the message thread and posts messages from elsewhere. fromString and loadFrom parse
 * according to the current type, so a value must have been given its type before they can read
 * anything.
 */
#include "settings/PropertyValue.h"

#include "foundation/core/DocumentReader.h"
#include "settings/AsyncPropertyValueMessage.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>
#include <utility>

namespace settings
{
namespace
{
/** Stands in for the custom payload of a value that holds none. */
class NoCustomValue final : public MonomorphicPropertyValue<NoCustomValue>
{
public:
    static constexpr const char* typeName = "";

    CustomPropertyValue* clone() const override { return new NoCustomValue(); }
    void fromString(const juce::String&) override {}
    juce::String toString() const override { return {}; }
    const CustomPropertyValue& getPrototype() const override { return get(); }

    // One shared instance, built on first use, so that getCustomValue can return a reference that
    // outlives the call.
    static const NoCustomValue& get()
    {
        static const NoCustomValue instance;
        return instance;
    }
};

// The table is indexed by PropertyValue::Type from typeNone (0) to typeString (4). Any other
// number, typeCustom included, gives the empty name, so callers ask a custom payload for its own
// name first. A new fixed type needs both an entry here and a higher bound.
const juce::String& getFixedTypeName(int type)
{
    // Built once, on first use; lives until the process ends.
    static const juce::String names[] = { "", "bool", "int", "double", "string" };
    static const juce::String none;
    return type >= 0 && type < 5 ? names[type] : none;
}

/** "true" and "false" in any case, else the leading number (the C library's atoi) as non-zero. */
bool parseBool(const juce::String& text)
{
    const auto word = text.trim();
    if (word.equalsIgnoreCase("true"))
        return true;
    if (word.equalsIgnoreCase("false"))
        return false;
    // "2" and "-1" give true; "0.5" and "yes" give false, because their leading whole number is 0.
    return text.getIntValue() != 0;
}

// The thread is tested once, when the notification is built, so all listeners told of one change
// are reached the same way.
class ValueChangedNotification final : public core::Notification<PropertyValue, PropertyValueListener>
{
public:
    ValueChangedNotification(int changeCode, bool onMessageThread) : code(changeCode), direct(onMessageThread) {}

    void call(const PropertyValue* value, PropertyValueListener* listener) const override
    {
        if (direct)
            listener->propertyValueChangedAsync(value, code);
        else
            (new AsyncPropertyValueMessage(listener, value, code))->post();
    }

private:
    int code;
    bool direct;
};

using EditionPermissionNotification =
    core::NullaryNotification<PropertyValue, PropertyValueListener,
                              &PropertyValueListener::propertyEditionPermissionChanged>;
} // namespace

//==============================================================================
PropertyValueListener::~PropertyValueListener() { AsyncPropertyValueMessage::withdraw(nullptr, this); }

void PropertyValueListener::propertyEditionPermissionChanged(const PropertyValue*) {}

//==============================================================================
PropertyValue::PropertyValue() noexcept = default;

PropertyValue::PropertyValue(int i) noexcept : type(typeInt) { payload.i = i; }

PropertyValue::PropertyValue(double d) noexcept : type(typeDouble) { payload.d = d; }

PropertyValue::PropertyValue(const juce::String& text) : type(typeString) { payload.s = new juce::String(text); }

PropertyValue::PropertyValue(const char* text) : PropertyValue(juce::String(text)) {}

PropertyValue::PropertyValue(const CustomPropertyValue& custom) : type(typeCustom) { payload.c = custom.clone(); }

// The default member initialisers leave type none and an empty payload, as copyPayloadFrom
// requires.
PropertyValue::PropertyValue(const PropertyValue& other) : Notifier() { copyPayloadFrom(other); }

PropertyValue::~PropertyValue()
{
    // Withdrawn before the payload goes, so no message still waiting can deliver a destroyed
    // value. The null listener stands for all listeners.
    AsyncPropertyValueMessage::withdraw(this, nullptr);
    freePayload();
}

// Frees what the tag says is owned and leaves a valid undefined value. It tells nobody: callers
// set the new content and then notify.
void PropertyValue::freePayload() noexcept
{
    if (type == typeString)
        delete payload.s;
    else if (type == typeCustom)
        delete payload.c;
    type = typeNone;
    payload = {};
}

void PropertyValue::copyPayloadFrom(const PropertyValue& other)
{
    // Only called on an empty payload.
    switch (other.type)
    {
        // Strings and custom values are duplicated, since two values sharing one pointer would
        // both delete it. The other types hold no pointer and are copied as they are.
        case typeString: payload.s = new juce::String(*other.payload.s); break;
        case typeCustom: payload.c = other.payload.c->clone(); break;
        default: payload = other.payload; break;
    }
    type = other.type;
}

//==============================================================================
PropertyValue& PropertyValue::operator=(const PropertyValue& other)
{
    // Copying first makes assignment from itself work and leaves this value unchanged if the copy
    // throws. The old payload is deleted with the local copy on return. Listeners and the editable
    // flag are not exchanged, so they stay with this value.
    PropertyValue copy(other);
    std::swap(type, copy.type);
    std::swap(payload, copy.payload);
    notifyValueChanged(0);
    return *this;
}

PropertyValue& PropertyValue::operator=(int i)
{
    // The old payload must go before the tag changes; afterwards nothing would know that a string
    // or custom object was there to delete.
    freePayload();
    type = typeInt;
    payload.i = i;
    notifyValueChanged(0);
    return *this;
}

PropertyValue& PropertyValue::operator=(double d)
{
    freePayload();
    type = typeDouble;
    payload.d = d;
    notifyValueChanged(0);
    return *this;
}

PropertyValue& PropertyValue::operator=(const juce::String& text)
{
    // An existing string object is reused, which also copes with text being this value's own
    // string.
    if (type == typeString)
        *payload.s = text;
    else
    {
        // Copied before freeing, because text may refer to a string inside the custom payload that
        // is about to be deleted.
        auto* copy = new juce::String(text);
        freePayload();
        type = typeString;
        payload.s = copy;
    }
    notifyValueChanged(0);
    return *this;
}

PropertyValue& PropertyValue::operator=(const char* text) { return operator=(juce::String(text)); }

PropertyValue& PropertyValue::operator=(const CustomPropertyValue& custom)
{
    auto* copy = custom.clone(); // before freeing: the argument may be this value's own payload
    freePayload();
    type = typeCustom;
    payload.c = copy;
    notifyValueChanged(0);
    return *this;
}

void PropertyValue::clear()
{
    // Listeners are told even if the value was already undefined.
    freePayload();
    notifyValueChanged(0);
}

void PropertyValue::swapWith(PropertyValue& other)
{
    // Ownership moves with the pointers, so nothing is cloned. Both values are complete before
    // either set of listeners is told, so a listener that reads the two sees the finished
    // exchange.
    std::swap(type, other.type);
    std::swap(payload, other.payload);
    notifyValueChanged(0);
    other.notifyValueChanged(0);
}

//==============================================================================
bool PropertyValue::getBoolValue() const noexcept { return type == typeBool && payload.b; }

// No conversion takes place: a value holding the double 2.5 gives 0 here, not 2.
int PropertyValue::getIntValue() const noexcept { return type == typeInt ? payload.i : 0; }

double PropertyValue::getDoubleValue() const noexcept { return type == typeDouble ? payload.d : 0.0; }

juce::String PropertyValue::getStringValue() const { return type == typeString ? *payload.s : juce::String(); }

const CustomPropertyValue& PropertyValue::getCustomValue() const noexcept
{
    jassert(type == typeCustom);
    // The reference to a real payload is good only until this value is assigned, cleared, swapped,
    // reloaded or destroyed.
    return type == typeCustom ? *payload.c : static_cast<const CustomPropertyValue&>(NoCustomValue::get());
}

bool PropertyValue::differs(const PropertyValue& other) const
{
    // The type counts before the content, so the int 1 differs from the double 1.0.
    if (type != other.type)
        return true;
    switch (type)
    {
        case typeNone: return false;
        case typeBool: return payload.b != other.payload.b;
        case typeInt: return payload.i != other.payload.i;
        case typeDouble: return !(payload.d == other.payload.d); // exact: 0.0 equals -0.0, NaN differs from NaN
        case typeString: return *payload.s != *other.payload.s;
        case typeCustom: return payload.c->toString() != other.payload.c->toString();
    }
    return true;
}

//==============================================================================
juce::String PropertyValue::toString() const
{
    switch (type)
    {
        case typeBool: return payload.b ? "1" : "0";
        case typeInt: return juce::String(payload.i);
        case typeDouble: return juce::String(payload.d);
        case typeString: return *payload.s;
        case typeCustom: return payload.c->toString();
        case typeNone: break;
    }
    return {};
}

void PropertyValue::fromString(const juce::String& text)
{
    // Cases that find the parsed content equal to the present one return at once; those that break
    // reach the notification at the end.
    switch (type)
    {
        case typeBool:
        {
            const bool b = parseBool(text);
            if (b == payload.b)
                return;
            payload.b = b;
            break;
        }
        case typeInt:
        {
            // Text without a leading number reads as 0, so "abc" sets an int of 7 to 0, while
            // "12px" gives 12.
            const int i = text.getIntValue();
            if (i == payload.i)
                return;
            payload.i = i;
            break;
        }
        case typeDouble:
        {
            const double d = text.getDoubleValue();
            // An absolute tolerance: a text that writes the same double back is no change.
            if (std::abs(d - payload.d) <= std::numeric_limits<double>::epsilon())
                return;
            // A held NaN also gets here, since its comparison above is false whatever the text
            // says.
            payload.d = d;
            break;
        }
        case typeString:
            if (text == *payload.s)
                return;
            *payload.s = text;
            break;
        // The payload parses the text itself and no comparison is made, so listeners are told each
        // time, even for the same text.
        case typeCustom: payload.c->fromString(text); break;
        case typeNone: return;
    }
    notifyValueChanged(0);
}

//==============================================================================
void PropertyValue::saveTo(const juce::String& key, juce::PropertySet& properties) const
{
    // For type none the set is not touched, so an entry already stored under the key stays there.
    switch (type)
    {
        case typeBool: properties.setValue(key, juce::var(payload.b)); break;
        case typeInt: properties.setValue(key, juce::var(payload.i)); break;
        case typeDouble: properties.setValue(key, juce::var(payload.d)); break;
        case typeString: properties.setValue(key, juce::var(*payload.s)); break;
        case typeCustom: properties.setValue(key, juce::var(payload.c->toString())); break;
        case typeNone: break;
    }
}

void PropertyValue::loadFrom(const juce::String& key, const juce::PropertySet& properties,
                             const PropertyValue& defaultValue)
{
    // The default is read with the getter of this value's type. A default of another type
    // therefore counts as zero or empty: an int value with the double default 2.5 falls back to 0.
    const bool hasDefault = defaultValue.isDefined();
    switch (type)
    {
        // containsKey looks at the set's own entries. For a missing key, getBoolValue still
        // consults the set's fallback properties, if it has some, before using the default.
        case typeBool:
            // Read through parseBool rather than the set's getBoolValue, so a stored "true" is true.
            payload.b = properties.containsKey(key)
                            ? parseBool(properties.getValue(key))
                            : properties.getBoolValue(key, hasDefault && defaultValue.getBoolValue());
            break;
        case typeInt: payload.i = properties.getIntValue(key, hasDefault ? defaultValue.getIntValue() : 0); break;
        case typeDouble:
            payload.d = properties.getDoubleValue(key, hasDefault ? defaultValue.getDoubleValue() : 0.0);
            break;
        case typeString:
            *payload.s = properties.getValue(key, hasDefault ? defaultValue.getStringValue() : juce::String());
            break;
        case typeCustom:
        {
            // An empty stored text is treated like a missing key, so the custom value is then
            // replaced by the default or the prototype, not asked to parse nothing.
            const auto text = properties.getValue(key, {});
            if (text.isNotEmpty())
                payload.c->fromString(text);
            else
            {
                const auto& source =
                    defaultValue.isCustom() ? defaultValue.getCustomValue() : payload.c->getPrototype();
                // Cloned before the delete, because source may belong to the payload being
                // replaced, for instance when the default is this same value.
                auto* copy = source.clone();
                delete payload.c;
                payload.c = copy;
            }
            break;
        }
        case typeNone: break;
    }
    notifyValueChanged(0);
}

std::unique_ptr<juce::XmlElement> PropertyValue::createXmlValue(const juce::String& key) const
{
    // Going through a temporary set gives the XML reader the same text that saveTo would store. An
    // undefined value writes nothing, so the reader gets an empty text.
    juce::PropertySet properties;
    saveTo(key, properties);
    return core::readXml(properties.getValue(key));
}

//==============================================================================
const juce::String& PropertyValue::getTypeName() const
{
    return type == typeCustom ? payload.c->getTypeName() : getFixedTypeName(type);
}

bool PropertyValue::isOfType(const juce::String& name) const
{
    // An undefined value is of type "", the name the table gives it.
    return type == typeCustom ? payload.c->isOfType(name) : name == getFixedTypeName(type);
}

bool PropertyValue::hasSameTypeAs(const PropertyValue& other) const
{
    if (type != typeCustom)
        return type == other.type;
    // Two custom values are compared by their payloads; a custom value never matches a fixed type.
    return other.type == typeCustom && other.payload.c->hasSameTypeAs(*payload.c);
}

void PropertyValue::setEditable(bool shouldBeEditable)
{
    if (shouldBeEditable == editable)
        return;
    // Set before the notification, so a listener that calls isEditable already sees the new state.
    editable = shouldBeEditable;
    notify(this, EditionPermissionNotification());
}

void PropertyValue::removeListener(PropertyValueListener* listener)
{
    // The listener leaves the list before its messages are withdrawn; in the reverse order, a
    // change announced between the two steps could leave a new message waiting for it.
    Notifier::removeListener(listener);
    AsyncPropertyValueMessage::withdraw(this, listener);
}

//==============================================================================
void PropertyValue::notifyValueChanged(int code)
{
    // The test is also false when no message manager exists, and the change then takes the posting
    // path.
    notify(this, ValueChangedNotification(code, juce::MessageManager::existsAndIsCurrentThread()));
}

void PropertyValue::notifyListener(PropertyValueListener* listener) { tell(listener, 0); }

void PropertyValue::tell(PropertyValueListener* listener, int code) const
{
    // Calls the notification directly instead of going through the listener list, so the listener
    // need not be registered with this value.
    ValueChangedNotification(code, juce::MessageManager::existsAndIsCurrentThread()).call(this, listener);
}
} // namespace settings
