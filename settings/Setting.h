#pragma once

#include "settings/PropertyValue.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace settings
{
class PropertyEditor;

/** One setting: id, storage key, default and current value, texts and row height for the
    preference pages, and the editor that builds its editor component. A new record is persistent,
    visible and undefined. Copies are deep (values without listeners, the editor cloned). */
class Setting
{
public:
    /** Bits of the flags. */
    enum Flags
    {
        notPersisted = 1,
        hidden = 2,
        /** A value no page shows, not even the pages of hidden settings (tokens, passwords). */
        secret = 4
    };

    explicit Setting(int id);
    Setting(const Setting& other);
    Setting& operator=(const Setting&) = delete;
    ~Setting();

    /** Defines a visible setting; both values become the default; the record owns the editor. */
    void define(const juce::String& key, const PropertyValue& defaultValue, const juce::String& description,
                const juce::String& group, std::unique_ptr<PropertyEditor> editor, int height,
                const juce::String& section = {});
    /** Defines a setting left off the preference pages, with the default editor and no texts. */
    void defineHidden(const juce::String& key, const PropertyValue& defaultValue);

    void setHidden(bool shouldBeHidden) noexcept;
    void setPersistent(bool shouldBePersistent) noexcept;
    void setSecret(bool shouldBeSecret) noexcept;

    int getId() const noexcept { return id; }
    int getFlags() const noexcept { return flags; }
    const juce::String& getKey() const noexcept { return key; }
    const juce::String& getDescription() const noexcept { return description; }
    const juce::String& getGroup() const noexcept { return group; }
    const juce::String& getSection() const noexcept { return section; }
    int getHeight() const noexcept { return height; }
    const PropertyValue& getDefaultValue() const noexcept { return defaultValue; }
    /** The current value; editor components bind to it. */
    PropertyValue& getValue() noexcept { return value; }
    const PropertyValue& getValue() const noexcept { return value; }
    /** Null until the setting is defined. */
    PropertyEditor* getEditor() const noexcept { return editor.get(); }

    /** The default is defined and the key is not empty. */
    bool isDefined() const noexcept { return defaultValue.isDefined() && key.isNotEmpty(); }
    bool isPersistent() const noexcept { return (flags & notPersisted) == 0; }
    bool isHidden() const noexcept { return (flags & hidden) != 0; }
    bool isSecret() const noexcept { return (flags & secret) != 0; }
    bool isEditable() const noexcept { return value.isEditable(); }
    void setEditable(bool shouldBeEditable) { value.setEditable(shouldBeEditable); }

    void addListener(PropertyValueListener* listener) { value.addListener(listener); }
    void removeListener(PropertyValueListener* listener) { value.removeListener(listener); }
    bool holdsValue(const PropertyValue* candidate) const noexcept { return candidate == &value; }

    /** Assigns the value when it differs from the current one (which tells its listeners); true then. */
    bool setValue(const PropertyValue& newValue);
    bool resetToDefault() { return setValue(defaultValue); }

    void saveTo(juce::PropertySet& properties) const { value.saveTo(key, properties); }
    void saveDefaultTo(juce::PropertySet& properties) const { defaultValue.saveTo(key, properties); }
    /** Reads the current value, with the default as fallback. */
    void loadFrom(const juce::PropertySet& properties) { value.loadFrom(key, properties, defaultValue); }

    /** The editor's component for the current value, owned by the caller; null without an editor. */
    juce::Component* createEditorComponent();

private:
    juce::int32 id;
    juce::int32 flags = 0;
    juce::String key;
    juce::String description;
    juce::String group;
    juce::String section;
    juce::int32 height = 0;
    PropertyValue defaultValue;
    PropertyValue value;
    std::unique_ptr<PropertyEditor> editor;

    JUCE_LEAK_DETECTOR(Setting)
};
} // namespace settings
