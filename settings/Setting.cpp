/*
 * Implements the setting record: defining it gives both values the default, and later changes pass
 * through a comparison, so assigning an equal value leaves the record untouched.
 */
#include "settings/Setting.h"

#include "settings/PropertyEditor.h"

namespace settings
{
Setting::Setting(int settingId) : id(settingId) {}

// The editor has a single owner, so a copy needs its own clone; an undefined setting has none to
// clone.
Setting::Setting(const Setting& other)
    : id(other.id), flags(other.flags), key(other.key), description(other.description), group(other.group),
      section(other.section), height(other.height), defaultValue(other.defaultValue), value(other.value),
      editor(other.editor != nullptr ? other.editor->clone() : nullptr)
{
}

// Defined here, where PropertyEditor is a complete type, as deleting the owned editor requires.
Setting::~Setting() = default;

void Setting::define(const juce::String& newKey, const PropertyValue& newDefault, const juce::String& newDescription,
                     const juce::String& newGroup, std::unique_ptr<PropertyEditor> newEditor, int newHeight,
                     const juce::String& newSection)
{
    key = newKey;
    defaultValue = newDefault;
    value = defaultValue;
    description = newDescription;
    group = newGroup;
    height = newHeight;
    section = newSection;
    editor = std::move(newEditor);
}

void Setting::defineHidden(const juce::String& newKey, const PropertyValue& newDefault)
{
    key = newKey;
    defaultValue = newDefault;
    value = newDefault;
    editor = std::make_unique<DefaultPropertyEditor>();
    setHidden(true);
}

// Only this bit changes: flags 5 (notPersisted and secret) become 7 when hidden and 5 again when
// shown.
void Setting::setHidden(bool shouldBeHidden) noexcept { flags = shouldBeHidden ? (flags | hidden) : (flags & ~hidden); }

void Setting::setPersistent(bool shouldBePersistent) noexcept
{
    // The bit means the opposite of the argument, so the initial flags of 0 make a record
    // persistent.
    flags = shouldBePersistent ? (flags & ~notPersisted) : (flags | notPersisted);
}

void Setting::setSecret(bool shouldBeSecret) noexcept { flags = shouldBeSecret ? (flags | secret) : (flags & ~secret); }

bool Setting::setValue(const PropertyValue& newValue)
{
    // Resetting to the default also comes through here and returns false when the value already
    // equals it.
    if (!newValue.differs(value))
        return false;
    value = newValue;
    return true;
}

juce::Component* Setting::createEditorComponent()
{
    return editor != nullptr ? editor->createComponent(value) : nullptr;
}
} // namespace settings
