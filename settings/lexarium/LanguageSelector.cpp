#include "settings/lexarium/LanguageSelector.h"

#include "settings/lexarium/Localisation.h"

namespace lexarium
{
LanguageSelector::LanguageSelector(Localisation& languages)
    : juce::ComboBox("LanguageSelector"), localisation(&languages)
{
    addListener(this);
    // The listener base subscribed already; a second subscription adds nothing but keeps the
    // selector following this localisation even when it is not the process-wide one.
    localisation->addListener(this);
    for (int i = 0; i < localisation->getNumLanguages(); ++i)
    {
        const Language language = localisation->getLanguageAt(i);
        addItem(language.getNativeName(), language.getValue() + 1);
    }
    localisationChanged(localisation);
}

LanguageSelector::~LanguageSelector()
{
    removeListener(this);
    localisation->removeListener(this);
}

void LanguageSelector::localisationChanged(const Localisation*)
{
    setSelectedId(localisation->getLanguage().getValue() + 1, juce::dontSendNotification);
}

void LanguageSelector::comboBoxChanged(juce::ComboBox*) { localisation->setLanguage(Language(getSelectedId() - 1)); }
} // namespace lexarium
