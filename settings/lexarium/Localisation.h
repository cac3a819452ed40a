#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"
#include "settings/lexarium/Language.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <map>

namespace lexarium
{
class LanguageSelector;

/** The process-wide interface language and the translation texts registered for the languages.
    Switching the language installs the framework's translation mappings (juce::translate) and tells
    every LocalisationListener. Registration, switching and listeners: message thread only. */
class Localisation : public juce::DeletedAtShutdown, public core::Notifier<Localisation, LocalisationListener>
{
public:
    /** One registered translation text: UTF-8 in the framework's localised-strings format, possibly
        with a byte-order mark. The bytes are not owned and must outlive the localisation. */
    class LanguageResource : public core::RefCounted
    {
    public:
        LanguageResource(const void* textData, int textSize) noexcept;

        /** Null for a language registered without text. */
        const char* getData() const noexcept { return data; }
        /** In bytes; 0 without text. */
        int getSize() const noexcept { return size; }

    private:
        const char* data;
        int size;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LanguageResource)
    };

    /** The localisation, created on first use; null only for a call made while it is being created. */
    static Localisation* getInstance();
    /** The localisation when one exists; never creates one. */
    static Localisation* getInstanceWithoutCreating() noexcept;

    /** Deleted by the framework at shut-down (or by its owner); clears the instance. */
    ~Localisation() override;

    /** Registers the language without a translation text: switching to it removes all translation. */
    void addLanguage(Language language);
    /** Registers the language with a translation text, which is not copied. A later registration
        of the same language replaces the text that switching uses. */
    void addLanguage(Language language, const void* data, int size);

    /** Makes the language current with the mappings built from its last registered text (mappings
        without entries for an empty text, none for a language never registered) and tells the
        listeners; nothing when it is current. */
    void setLanguage(Language language);
    /** Makes the language current with the given mappings (null: no translation) and tells the
        listeners. Returns true when it did and the framework took the mappings; false when the
        language was already current, and the caller keeps them. */
    bool setLanguage(Language language, juce::LocalisedStrings* mappings);

    const Language& getLanguage() const noexcept { return currentLanguage; }

    /** The number of registrations (a language registered twice counts twice). */
    int getNumLanguages() const noexcept { return static_cast<int>(resources.size()); }
    /** The language of the registration at that position, in registration order; none outside. */
    Language getLanguageAt(int index) const;

    /** A new language selector for this localisation; the caller owns it. */
    LanguageSelector* createLanguageSelector();

private:
    Localisation();

    std::deque<core::Ref<LanguageResource>> resources;
    std::map<Language, core::Ref<LanguageResource>> resourceOfLanguage;
    std::map<const LanguageResource*, Language> languageOfResource;
    Language currentLanguage = Language::none;

    // Written under the creation lock; read without it by listeners and callers.

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Localisation)
};
} // namespace lexarium
