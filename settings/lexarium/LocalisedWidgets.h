#pragma once

#include "settings/lexarium/Language.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Framework widgets that keep their text in the source language (as their component name, or a
// field of their own) and show its translation again after every change of language.

namespace lexarium
{
class LocalisedLabel : public LocalisationListener, public juce::Label
{
public:
    explicit LocalisedLabel(const juce::String& text);
    ~LocalisedLabel() override;

    void localisationChanged(const Localisation* localisation) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisedLabel)
};

class LocalisedTextButton : public LocalisationListener, public juce::TextButton
{
public:
    explicit LocalisedTextButton(const juce::String& text);
    ~LocalisedTextButton() override;

    void localisationChanged(const Localisation* localisation) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisedTextButton)
};

class LocalisedToggleButton : public LocalisationListener, public juce::ToggleButton
{
public:
    explicit LocalisedToggleButton(const juce::String& text);
    ~LocalisedToggleButton() override;

    void localisationChanged(const Localisation* localisation) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisedToggleButton)
};

/** The translated prefix followed directly by the description of a size in bytes. */
class LocalisedDescriptionOfSizeInBytesLabel : public LocalisationListener, public juce::Label
{
public:
    LocalisedDescriptionOfSizeInBytesLabel(const juce::String& name, juce::int64 sizeInBytes,
                                           const juce::String& prefixText);
    ~LocalisedDescriptionOfSizeInBytesLabel() override;

    /** Shows the text again only on a change. */
    void setSizeInBytes(juce::int64 newSize);
    void setPrefixText(const juce::String& newPrefix);

    void localisationChanged(const Localisation* localisation) override;

private:
    juce::int64 sizeInBytes;
    juce::String prefixText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisedDescriptionOfSizeInBytesLabel)
};

/** A combo box whose items callers add already translated. */
class LocalisedComboBox : public juce::ComboBox
{
public:
    explicit LocalisedComboBox(const juce::String& name);
    ~LocalisedComboBox() override;

    /** Replaces the items (ids 1, 2, 3, ...) and selects the item at the index that was selected,
        or the first when none was; both changes are announced asynchronously. */
    void setItems(const juce::StringArray& items);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisedComboBox)
};

/** One value per language, read in the current language. */
template <typename Value>
class PerLanguageValue
{
public:
    explicit PerLanguageValue(const Value& initial) { entries.fill(initial); }

    /** A language outside the table is ignored. */
    void set(Language language, const Value& value)
    {
        if (juce::isPositiveAndBelow(language.getValue(), Language::numLanguages))
            entries[static_cast<size_t>(language.getValue())] = value;
    }

    /** While the current language is none (or unknown), the English entry. */
    const Value& get() const;

private:
    std::array<Value, Language::numLanguages> entries;
};

/** The current language's index into the tables: English while there is none. */
int getCurrentLanguageIndex();

template <typename Value>
const Value& PerLanguageValue<Value>::get() const
{
    return entries[static_cast<size_t>(getCurrentLanguageIndex())];
}

class PerLanguageString : public PerLanguageValue<juce::String>
{
public:
    explicit PerLanguageString(const juce::String& initial) : PerLanguageValue(initial) {}
    /** A copy of the current language's text. */
    juce::String get() const { return PerLanguageValue::get(); }
};

class PerLanguageURL : public PerLanguageValue<juce::URL>
{
public:
    explicit PerLanguageURL(const juce::URL& initial) : PerLanguageValue(initial) {}
};
} // namespace lexarium
