/*
 * Exercises the lexarium::Localisation singleton together with JUCE's current string mappings,
 * both of which are shared by the whole process. Texts are registered per Language; setLanguage
 * then picks one, installs its strings and calls the listeners. A listener subscribes simply by
 * being constructed, which also creates the singleton if there is none. Since this state outlives
 * a test, the fixture deletes the singleton and clears the mappings before and after each one.
 */
#include "settings/lexarium/Localisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using lexarium::Language;
using lexarium::Localisation;

namespace
{
constexpr const char* frenchText = "\xef\xbb\xbf" // byte-order mark
                                   "language: French\n"
                                   "countries: fr be\n"
                                   "\n"
                                   "\"Hello\" = \"Bonjour\"\n"
                                   "\"Save\" = \"Enregistrer\"\n";
// Same language as frenchText with another "Hello", so that a lookup shows which of two
// registrations is in use.
constexpr const char* frenchText2 = "language: French\ncountries: fr\n\n\"Hello\" = \"Salut\"\n";
constexpr const char* germanText = "language: German\ncountries: de\n\n\"Hello\" = \"Hallo\"\n";

// Length in bytes without the terminating zero. For frenchText it includes the three bytes of the
// mark, so the localisation receives the mark as part of the text.
int sizeOf(const char* text) { return static_cast<int>(std::strlen(text)); }

class RecordingListener : public lexarium::LocalisationListener
{
public:
    // The lookup is made inside the notification on purpose: done after setLanguage has returned,
    // it could not tell whether the strings were installed before or after the listeners ran.
    void localisationChanged(const Localisation* localisation) override
    {
        subjects.push_back(localisation);
        seenLanguages.push_back(localisation->getLanguage());
        seenTranslation.add(juce::translate("Hello"));
    }

    std::vector<const Localisation*> subjects;
    std::vector<Language> seenLanguages;
    juce::StringArray seenTranslation;
};

// Every test starts on a fresh localisation and leaves no mappings installed.
class LocalisationTest : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Deleting null does nothing, so this also works when no localisation exists; getInstance
        // would create one just to destroy it.
        delete Localisation::getInstanceWithoutCreating();
        // JUCE owns the installed mappings and deletes them when they are replaced, so passing
        // null also frees the last set.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }
};
} // namespace

TEST_F(LocalisationTest, SetLanguageInstallsItsStringsAndTellsListenersOnce)
{
    RecordingListener first, second;
    Localisation* localisation = Localisation::getInstance();
    ASSERT_NE(localisation, nullptr);
    EXPECT_EQ(Localisation::getInstance(), localisation);
    EXPECT_EQ(localisation->getLanguage(), Language::none);

    localisation->addLanguage(Language::french, frenchText, sizeOf(frenchText));
    localisation->addLanguage(Language::german, germanText, sizeOf(germanText));

    localisation->setLanguage(Language::french);
    EXPECT_EQ(localisation->getLanguage(), Language::french);
    // The mark before the header does not hide it, and keys are compared case-sensitively.
    EXPECT_EQ(juce::translate("Hello"), "Bonjour");
    EXPECT_EQ(juce::translate("Save"), "Enregistrer");
    // juce::translate returns a key without an entry unchanged, so getting "hello" back means that
    // it did not match "Hello".
    EXPECT_EQ(juce::translate("hello"), "hello");
    ASSERT_NE(juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "French");

    // The current language again: nobody is told and the mappings stay.
    const juce::LocalisedStrings* installed = juce::LocalisedStrings::getCurrentMappings();
    localisation->setLanguage(Language::french);
    // The pointer is compared rather than the language name, because installing an equal set again
    // would go unnoticed by name.
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings(), installed);

    localisation->setLanguage(Language::german);

    for (const auto* listener : { &first, &second })
    {
        // Three calls of setLanguage made two changes, so the repeated French one must have left
        // no record. The assertion also guards the indexing below.
        ASSERT_EQ(listener->subjects.size(), 2u);
        EXPECT_EQ(listener->subjects[0], localisation);
        // Listeners run after the language and its strings are in place.
        EXPECT_EQ(listener->seenLanguages, (std::vector<Language> { Language::french, Language::german }));
        EXPECT_EQ(listener->seenTranslation, juce::StringArray({ "Bonjour", "Hallo" }));
    }
}

TEST_F(LocalisationTest, LanguageWithoutResourceRemovesTranslationAndStillNotifies)
{
    RecordingListener listener;
    Localisation* localisation = Localisation::getInstance();
    EXPECT_EQ(localisation->getNumLanguages(), 0);
    // An index without an entry yields Language::none; with an empty list that already holds for
    // 0.
    EXPECT_EQ(localisation->getLanguageAt(0), Language::none);

    localisation->addLanguage(Language::german, germanText, sizeOf(germanText));
    localisation->setLanguage(Language::german);
    ASSERT_EQ(juce::translate("Hello"), "Hallo");

    // The change counts even without a text. The German strings have to go, or "Hello" would still
    // read "Hallo" under a language that is now French.
    localisation->setLanguage(Language::french); // never registered
    EXPECT_EQ(localisation->getLanguage(), Language::french);
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ(juce::translate("Hello"), "Hello");

    // Registered without text: mappings that translate nothing.
    localisation->addLanguage(Language::italian);
    localisation->setLanguage(Language::italian);
    EXPECT_EQ(juce::translate("Hello"), "Hello");

    EXPECT_EQ(listener.seenLanguages,
              (std::vector<Language> { Language::german, Language::french, Language::italian }));
}

TEST_F(LocalisationTest, RegistrationsAreListedInOrderAndTheLaterTextWins)
{
    Localisation* localisation = Localisation::getInstance();
    localisation->addLanguage(Language::french, frenchText, sizeOf(frenchText));
    localisation->addLanguage(Language::english);
    // A second registration of French adds an entry instead of replacing the first, so the count
    // is 3 and French stands at both 0 and 2, while a lookup gives "Salut" and not "Bonjour".
    localisation->addLanguage(Language::french, frenchText2, sizeOf(frenchText2));

    ASSERT_EQ(localisation->getNumLanguages(), 3);
    EXPECT_EQ(localisation->getLanguageAt(0), Language::french);
    EXPECT_EQ(localisation->getLanguageAt(1), Language::english);
    EXPECT_EQ(localisation->getLanguageAt(2), Language::french);
    EXPECT_EQ(localisation->getLanguageAt(3), Language::none);
    EXPECT_EQ(localisation->getLanguageAt(-1), Language::none);

    localisation->setLanguage(Language::french);
    EXPECT_EQ(juce::translate("Hello"), "Salut");
}

TEST_F(LocalisationTest, GivenMappingsAreTakenOnlyOnAChange)
{
    RecordingListener listener;
    Localisation* localisation = Localisation::getInstance();

    // The result tells whether the language changed and, with it, who owns the mappings: on true
    // the localisation has taken them, on false they stay with the caller.
    EXPECT_TRUE(localisation->setLanguage(Language::german, new juce::LocalisedStrings(germanText, false)));
    EXPECT_EQ(juce::translate("Hello"), "Hallo");

    auto kept = std::make_unique<juce::LocalisedStrings>(frenchText2, false);
    // German is already current, so the call declines. It is passed get() and not release()
    // because kept still owns the strings and frees them at the end of the test.
    EXPECT_FALSE(localisation->setLanguage(Language::german, kept.get()));
    EXPECT_EQ(juce::translate("Hello"), "Hallo");

    // Null is accepted as mappings: the language changes and nothing is translated. Of the three
    // calls two were changes, hence two notifications.
    EXPECT_TRUE(localisation->setLanguage(Language::english, nullptr));
    EXPECT_EQ(juce::translate("Hello"), "Hello");
    EXPECT_EQ(listener.seenLanguages.size(), 2u);
}

TEST_F(LocalisationTest, ListenerChangesDuringANotificationTakeEffectAfterIt)
{
    // Alters the set of listeners from inside a notification in both directions: it removes itself
    // and constructs a new listener.
    struct SelfRemovingListener : lexarium::LocalisationListener
    {
        void localisationChanged(const Localisation*) override
        {
            ++calls;
            Localisation::getInstance()->removeListener(this);
            if (added == nullptr)
                added = std::make_unique<RecordingListener>(); // subscribes from inside the walk
        }
        int calls = 0;
        std::unique_ptr<RecordingListener> added;
    };

    // Order matters here: remover subscribes directly before after. With remover at 0 and after at
    // 1, the removal would move after to 0 while a plain walk by index goes on to 1 and misses it.
    SelfRemovingListener remover;
    RecordingListener after;
    Localisation* localisation = Localisation::getInstance();

    localisation->setLanguage(Language::dutch);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(after.seenLanguages.size(), 1u); // the removal does not make the walk skip the next listener
    ASSERT_NE(remover.added, nullptr);
    // Constructed during the Dutch notification, it must not hear of Dutch; Danish is the first
    // change it is told about.
    EXPECT_TRUE(remover.added->seenLanguages.empty());

    localisation->setLanguage(Language::danish);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(remover.added->seenLanguages, std::vector<Language> { Language::danish });
}

TEST_F(LocalisationTest, ListenerOutlivingTheLocalisationLeavesItAlone)
{
    // Held by pointer so that the test can destroy it after the localisation, the reverse of the
    // usual order.
    auto listener = std::make_unique<RecordingListener>();
    Localisation* localisation = Localisation::getInstanceWithoutCreating();
    ASSERT_NE(localisation, nullptr); // the listener created it
    EXPECT_TRUE(localisation->isListening(listener.get()));

    delete localisation; // as at shut-down
    EXPECT_EQ(Localisation::getInstanceWithoutCreating(), nullptr);

    // Destroying the listener must not bring the singleton back, as would happen if its clean-up
    // asked for the instance through getInstance.
    listener.reset();
    EXPECT_EQ(Localisation::getInstanceWithoutCreating(), nullptr);

    // A later request makes a new, empty localisation.
    Localisation* fresh = Localisation::getInstance();
    EXPECT_EQ(fresh->getNumListeners(), 0);
    EXPECT_EQ(fresh->getNumLanguages(), 0);
    EXPECT_EQ(fresh->getLanguage(), Language::none);
}
