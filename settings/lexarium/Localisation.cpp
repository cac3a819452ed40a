/*
 * Holds the registered translation texts and the current language, and turns a switch of language
 * into new framework mappings followed by a call to each listener. Registering stores one
 * reference-counted resource under its position and its language, and records its address for the
 * way back to the language. Switching finds the text by language, parses it and passes the result
 * to the two-argument setLanguage, where the state changes. Listeners subscribe in their base
 * constructor, so building the first one can create the instance.
 */
#include "settings/lexarium/Localisation.h"

#include "foundation/realtime/SharedInstance.h"
#include "plinth/text/StreamUtilities.h"
#include "settings/lexarium/LanguageSelector.h"

namespace lexarium
{
namespace
{
// Created on first use under the holder's lock; a constructor asking for the instance gets null.
using LocalisationHolder = realtime::SharedInstance<Localisation>;

using LocalisationChanged =
    core::NullaryNotification<Localisation, LocalisationListener, &LocalisationListener::localisationChanged>;
} // namespace

// A null pointer forces the size to 0 and a negative size becomes 0, so the later cast to size_t
// cannot wrap.
Localisation::LanguageResource::LanguageResource(const void* textData, int textSize) noexcept
    : data(static_cast<const char*>(textData)), size(textData != nullptr ? juce::jmax(0, textSize) : 0)
{
}

Localisation* Localisation::getInstance()
{
    return LocalisationHolder::get([] { return new Localisation(); });
}

Localisation* Localisation::getInstanceWithoutCreating() noexcept { return LocalisationHolder::getWithoutCreating(); }

Localisation::Localisation() = default;

Localisation::~Localisation()
{
    // Only the live instance clears the holder, so deleting a stale object cannot hide a new one.
    LocalisationHolder::forget(this);
}

void Localisation::addLanguage(Language language) { addLanguage(language, nullptr, 0); }

void Localisation::addLanguage(Language language, const void* data, int size)
{
    core::Ref<LanguageResource> resource(new LanguageResource(data, size));
    resources.push_back(resource);
    // A second registration of a language redirects this entry to the newer text. The older
    // resource stays in the deque, which keeps its raw address valid as a key of
    // languageOfResource.
    resourceOfLanguage.insert_or_assign(language, resource);
    languageOfResource.insert_or_assign(resource.get(), language);
}

void Localisation::setLanguage(Language language)
{
    // Tested before any parsing, because the overload would refuse mappings built for the current
    // language and leave them without an owner.
    if (language == currentLanguage)
        return;

    juce::LocalisedStrings* mappings = nullptr;
    if (const auto found = resourceOfLanguage.find(language); found != resourceOfLanguage.end())
    {
        const LanguageResource& resource = *found->second;
        const juce::String text =
            plinth::stringFromUTF8Data(resource.getData(), static_cast<size_t>(resource.getSize()));
        // The false makes the look-up of source texts case-sensitive.
        mappings = new juce::LocalisedStrings(text, false);
    }
    setLanguage(language, mappings);
}

bool Localisation::setLanguage(Language language, juce::LocalisedStrings* mappings)
{
    if (language == currentLanguage)
        return false;

    // Language and mappings both change before the notification, since listeners call
    // juce::translate from their callback and would otherwise fetch the old texts again.
    currentLanguage = language;
    juce::LocalisedStrings::setCurrentMappings(mappings); // takes ownership, deletes the previous ones
    notify(this, LocalisationChanged());
    return true;
}

Language Localisation::getLanguageAt(int index) const
{
    if (!juce::isPositiveAndBelow(index, getNumLanguages()))
        return Language::none;
    const auto found = languageOfResource.find(resources[static_cast<size_t>(index)].get());
    return found != languageOfResource.end() ? found->second : Language::none;
}

LanguageSelector* Localisation::createLanguageSelector() { return new LanguageSelector(*this); }

//==============================================================================
LocalisationListener::LocalisationListener()
{
    if (Localisation* localisation = Localisation::getInstance())
        localisation->addListener(this);
}

LocalisationListener::~LocalisationListener()
{
    // Asking without creating keeps a listener destroyed after shut-down from bringing a new
    // localisation to life.
    if (Localisation* localisation = Localisation::getInstanceWithoutCreating())
        localisation->removeListener(this);
}
} // namespace lexarium
