/*
 * Shows text in the current language by keeping the source text and passing it through
 * juce::translate, at construction and again in localisationChanged, which runs once the new
 * mappings are installed. The plain label and the buttons use their component name as that source,
 * so renaming one alters what the next switch shows. The size label rebuilds its text from a
 * number and a prefix, while the combo box takes no part in language changes.
 */
#include "settings/lexarium/LocalisedWidgets.h"

#include "plinth/text/FileUtilities.h"
#include "settings/lexarium/Localisation.h"

namespace lexarium
{
LocalisedLabel::LocalisedLabel(const juce::String& text) : juce::Label(text, juce::translate(text)) {}

LocalisedLabel::~LocalisedLabel() = default;

void LocalisedLabel::localisationChanged(const Localisation*)
{
    // Translates from the name, not from the shown text, which is already in the previous language
    // and would match no key. Label listeners are not told, as the user edited nothing.
    setText(juce::translate(getName()), juce::dontSendNotification);
}

//==============================================================================
LocalisedTextButton::LocalisedTextButton(const juce::String& text) : juce::TextButton(text)
{
    // The base constructor has used the untranslated text as both name and caption, so only the
    // caption is replaced here.
    setButtonText(juce::translate(getName()));
}

LocalisedTextButton::~LocalisedTextButton() = default;

void LocalisedTextButton::localisationChanged(const Localisation*) { setButtonText(juce::translate(getName())); }

//==============================================================================
LocalisedToggleButton::LocalisedToggleButton(const juce::String& text) : juce::ToggleButton(text)
{
    setButtonText(juce::translate(getName()));
}

LocalisedToggleButton::~LocalisedToggleButton() = default;

void LocalisedToggleButton::localisationChanged(const Localisation*) { setButtonText(juce::translate(getName())); }

//==============================================================================
LocalisedDescriptionOfSizeInBytesLabel::LocalisedDescriptionOfSizeInBytesLabel(const juce::String& name,
                                                                               juce::int64 size,
                                                                               const juce::String& prefix)
    : juce::Label(name, juce::String()), sizeInBytes(size), prefixText(prefix)
{
    // The argument is unused, so null will do. Called from a constructor, this runs this class's
    // own version even for a derived object.
    localisationChanged(nullptr);
}

LocalisedDescriptionOfSizeInBytesLabel::~LocalisedDescriptionOfSizeInBytesLabel() = default;

void LocalisedDescriptionOfSizeInBytesLabel::setSizeInBytes(juce::int64 newSize)
{
    if (newSize == sizeInBytes)
        return;
    sizeInBytes = newSize;
    localisationChanged(nullptr);
}

void LocalisedDescriptionOfSizeInBytesLabel::setPrefixText(const juce::String& newPrefix)
{
    if (newPrefix == prefixText)
        return;
    prefixText = newPrefix;
    localisationChanged(nullptr);
}

void LocalisedDescriptionOfSizeInBytesLabel::localisationChanged(const Localisation*)
{
    // Only the prefix is looked up, and no separator is added, so a blank before the size has to
    // be part of the prefix.
    setText(juce::translate(prefixText) + plinth::getDescriptionOfSizeInBytes(sizeInBytes), juce::dontSendNotification);
}

//==============================================================================
LocalisedComboBox::LocalisedComboBox(const juce::String& name) : juce::ComboBox(name) {}

LocalisedComboBox::~LocalisedComboBox() = default;

void LocalisedComboBox::setItems(const juce::StringArray& items)
{
    // Read first because clear drops the selection. An index past the end of a shorter new list
    // selects nothing.
    const int selected = getSelectedItemIndex();
    clear(juce::sendNotificationAsync);
    // Ids start at 1 because the framework reserves 0 for no selection.
    for (int i = 0; i < items.size(); ++i)
        addItem(items[i], i + 1);
    setSelectedItemIndex(selected >= 0 ? selected : 0, juce::sendNotificationAsync);
}

//==============================================================================
int getCurrentLanguageIndex()
{
    const Localisation* localisation = Localisation::getInstanceWithoutCreating();
    const int value = localisation != nullptr ? localisation->getLanguage().getValue() : Language::none.getValue();
    // Keeps the result a valid array index, as PerLanguageValue::get uses it without a check of
    // its own.
    return juce::isPositiveAndBelow(value, Language::numLanguages) ? value : Language::english.getValue();
}
} // namespace lexarium
