// The settings panel over the groups of each edition: its page buttons and their places, the page
// made once per panel, the screen views of the page changes, and the buttons' texts after a
// change of language.
#include "app/preferences/SettingsPanel.h"
#include "app/preferences/pages/GeneralSettingsComponent.h"
#include "app/preferences/pages/RecSettingsComponent.h"
#include "app/preferences/tests/PreferencesTestSupport.h"
#include "settings/lexarium/Localisation.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using tarvelion::test::PageGroup;
using tarvelion::test::ProgramSettings;

/** The product's groups for the edition, as pages of plain components; the landed sound-card
    group beside them. */
void addGroups(settings::SettingsManager& manager, const tarvelion_engine::ProductFeatures& features,
               bool withVideoGroup = true)
{
    // PageGroup wraps what this returns in a unique_ptr, so each call has to hand over a new
    // component.
    const auto plain = [] { return new juce::Component(); };
    manager.addGroup(std::make_unique<PageGroup>("General", plain));
    // The groups go in following the button order the tests expect. The plug-in build has no Audio
    // group, and only sorrelcast adds Autopilot and Video.
    if (!features.audioPluginSpec)
        manager.addGroup(std::make_unique<PageGroup>("Audio", plain));
    if (features.sorrelcast)
        manager.addGroup(std::make_unique<PageGroup>("Autopilot", plain));
    manager.addGroup(std::make_unique<PageGroup>("Recording", plain));
    manager.addGroup(std::make_unique<PageGroup>("Keyboard", plain));
    manager.addGroup(std::make_unique<PageGroup>("Midi", plain));
    // Added for each edition although no test expects a button for it, which shows that a
    // registered group alone does not put a page in the panel.
    manager.addGroup(std::make_unique<PageGroup>("Soundcard", plain));
    if (features.sorrelcast && withVideoGroup)
        manager.addGroup(std::make_unique<PageGroup>("Video", plain));
}

// Reads the component names, not the button texts. The names stay the same when the language
// changes, so the tests can use them to check which pages there are and in what order.
juce::StringArray buttonNames(const tarvelion_engine::SettingsPanel& panel)
{
    juce::StringArray names;
    for (int i = 0; i < panel.getNumButtons(); ++i)
        names.add(panel.getButton(i)->getName());
    return names;
}
} // namespace

// Builds a fresh panel for each edition, because the features are process-wide and the groups
// depend on them. Most of the checks are on geometry: a row of square buttons 62 wide, then the
// page below.
TEST(SettingsPanel, ListsThePagesOfTheEditionsGroupsAsButtonsInARowAboveThePage)
{
    struct Edition
    {
        const char* name;
        tarvelion_engine::ProductFeatures features;
        // Matters only together with sorrelcast: addGroups adds no Video group to the other
        // editions whatever this says.
        bool videoGroup;
        juce::StringArray buttons;
    };
    const juce::StringArray audio { "General", "Audio", "Recording", "Keyboard", "Midi" };
    const juce::StringArray video { "General", "Audio", "Autopilot", "Recording", "Keyboard", "Midi", "Video" };
    for (const auto& edition :
         { Edition { "audio edition", ProgramSettings::audioEdition(), true, audio },
           Edition { "video edition", ProgramSettings::videoEdition(), true, video },
           // The video edition's Video page shows even before its group exists.
           Edition { "video edition without a Video group", ProgramSettings::videoEdition(), false, video },
           Edition { "plug-in build",
                     ProgramSettings::pluginBuild(),
                     true,
                     { "General", "Recording", "Keyboard", "Midi" } } })
    {
        SCOPED_TRACE(edition.name);
        // Declared before the panel so that it is destroyed after it. The panel is built on this
        // object's manager, and the destructor puts the previous features back before the next
        // edition starts.
        ProgramSettings program(edition.features);
        addGroups(program.manager, edition.features, edition.videoGroup);
        tarvelion_engine::SettingsPanel panel(program.manager);
        // The bounds below follow from this size: the page starts at 67, five below the 62 high
        // buttons, and gets the remaining 597 - 67 = 530.
        panel.setSize(600, 597);
        EXPECT_EQ(buttonNames(panel), edition.buttons);
        for (int i = 0; i < panel.getNumButtons(); ++i)
        {
            // Button 2, for example, starts at x 124. The seven buttons of the video edition end
            // at 434, still inside the width of 600.
            EXPECT_EQ(panel.getButton(i)->getBounds(), juce::Rectangle<int>(62 * i, 0, 62, 62)) << i;
            EXPECT_EQ(panel.getButton(i)->getButtonText(), edition.buttons[i]);
            EXPECT_FALSE(panel.getButton(i)->getWantsKeyboardFocus());
        }
        // Nothing has chosen a page yet, so this is the one the panel opens with by itself.
        EXPECT_EQ(panel.getCurrentPageName(), "General");
        ASSERT_NE(panel.getCurrentPage(), nullptr);
        EXPECT_EQ(panel.getCurrentPage()->getBounds(), juce::Rectangle<int>(0, 67, 600, 530));
        EXPECT_TRUE(panel.getButton("General")->getToggleState());
        // Names outside the table make no page, whatever groups there are.
        for (const char* outside : { "Display", "Privacy", "Soundcard" })
            EXPECT_EQ(panel.createComponentForPage(outside), nullptr) << outside;
    }
}

// Checks the drawing by reading single pixels of a snapshot. The icons are set through a static
// function, so they are not tied to one panel and have to be unset at the end.
TEST(SettingsPanel, TheSelectedButtonIsDrawnOnItsColourWithThePagesIcon)
{
    ProgramSettings program(ProgramSettings::audioEdition());
    addGroups(program.manager, ProgramSettings::audioEdition());
    // The program's drawings, as the shell registers them.
    juce::OwnedArray<juce::MemoryBlock> icons;
    for (const auto& page : tarvelion_engine::SettingsPanel::getPageNames())
    {
        // The array keeps each block alive until the test ends, longer than the panel and past the
        // loop that unsets the icons.
        auto* icon = icons.add(new juce::MemoryBlock());
        ASSERT_TRUE(
            juce::File(juce::String(TARVELION_SOURCE_DIR) + "/app/resources/preferences/Preferences" + page + ".svg")
                .loadFileAsData(*icon));
        tarvelion_engine::SettingsPanel::setPageIcon(page, icon->getData(), static_cast<int>(icon->getSize()));
    }
    {
        // The panel lives only in this block, so it is gone before its icons are unset.
        tarvelion_engine::SettingsPanel panel(program.manager);
        panel.setSize(600, 597);
        // triggerClick only posts a message, so the page changes later. Without running the
        // message loop in the next step the old page would still be current.
        panel.getButton("Audio")->triggerClick();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return panel.getCurrentPageName() == "Audio"; }));
        EXPECT_FALSE(panel.getButton("General")->getToggleState());
        // Takes just the button row. Audio is the second button and covers x 62 to 123 and y 0 to
        // 61.
        const auto image = panel.createComponentSnapshot({ 0, 0, 600, 62 });
        // The corners of the selected button (Audio, from x 62) are its colour; General's are not.
        EXPECT_EQ(image.getPixelAt(62 + 1, 1).getARGB(), juce::Colour::fromRGB(81, 81, 81).getARGB());
        // One pixel in from the bottom right corner, as the check before is from the top left,
        // which keeps both clear of the icon in the middle and of the very edge.
        EXPECT_EQ(image.getPixelAt(62 + 60, 60).getARGB(), juce::Colour::fromRGB(81, 81, 81).getARGB());
        EXPECT_NE(image.getPixelAt(1, 1).getARGB(), juce::Colour::fromRGB(81, 81, 81).getARGB());
        // Each button draws its page's icon.
        for (int i = 0; i < panel.getNumButtons(); ++i)
        {
            const auto* drawable = panel.getButton(i)->getNormalImage();
            ASSERT_NE(drawable, nullptr);
            // A drawable could exist and still hold nothing; bounds that are not empty show that
            // the SVG gave something to draw.
            EXPECT_FALSE(drawable->getDrawableBounds().isEmpty()) << i;
        }
    }
    for (const auto& page : tarvelion_engine::SettingsPanel::getPageNames())
        tarvelion_engine::SettingsPanel::setPageIcon(page, nullptr, 0);
}

// Uses the real General and Recording components and counts how often their groups make them,
// while going back and forth between the two pages.
TEST(SettingsPanel, APageIsMadeOnceAndEveryPageChangeIsAScreenView)
{
    ProgramSettings program(ProgramSettings::audioEdition());
    int generalPages = 0, recordPages = 0;
    program.manager.addGroup(std::make_unique<PageGroup>(
        "General", [] { return new tarvelion_engine::GeneralSettingsComponent(); }, &generalPages));
    program.manager.addGroup(std::make_unique<PageGroup>(
        "Recording", [] { return new tarvelion_engine::RecSettingsComponent(); }, &recordPages));
    tarvelion_engine::SettingsPanel panel(program.manager);
    panel.setSize(600, 597);
    // Kept as a plain pointer to compare with later; the checks after the page change still read
    // it, so the panel must not delete a page it leaves.
    auto* general = panel.getCurrentPage();
    ASSERT_NE(dynamic_cast<tarvelion_engine::GeneralSettingsComponent*>(general), nullptr);

    panel.setCurrentPage("Recording");
    auto* record = panel.getCurrentPage();
    ASSERT_NE(dynamic_cast<tarvelion_engine::RecSettingsComponent*>(record), nullptr);
    EXPECT_FALSE(general->isVisible());
    // A page that is left is taken out of the panel as well as hidden.
    EXPECT_EQ(general->getParentComponent(), nullptr);
    panel.setCurrentPage("General");
    EXPECT_EQ(panel.getCurrentPage(), general);
    panel.setCurrentPage("Recording");
    EXPECT_EQ(panel.getCurrentPage(), record);
    EXPECT_TRUE(record->isVisible());
    // The page was out of the panel in between, so it has to have its place again when it comes
    // back.
    EXPECT_EQ(record->getBounds(), juce::Rectangle<int>(0, 67, 600, 530));
    // The current page again changes nothing.
    panel.setCurrentPage("Recording");

    // The equal pointers above could also come from a new page at a reused address; the counts
    // rule that out.
    EXPECT_EQ(generalPages, 1);
    EXPECT_EQ(recordPages, 1);
    // Four views: the opening General page, then Recording, General and Recording. The last call
    // asked for the page already shown and adds none. The list is the program services' own, which
    // ProgramSettings resets when it is made.
    EXPECT_EQ(tarvelion_program::getTestProgramServices().getScreenViews(),
              juce::StringArray({ "Preferences://General", "Preferences://Recording", "Preferences://General",
                                  "Preferences://Recording" }));
}

// The panel exists before the language changes, so this covers the update of buttons already made,
// not just their first texts.
TEST(SettingsPanel, AfterALanguageChangeEachButtonReadsItsPagesTranslation)
{
    ProgramSettings program(ProgramSettings::videoEdition());
    addGroups(program.manager, ProgramSettings::videoEdition());
    tarvelion_engine::SettingsPanel panel(program.manager);
    // Audio, Autopilot and Midi are left out on purpose to show that a text without a translation
    // stays as it is. Soundcard has one but no button, so it must not turn up.
    static const char translation[] = "language: German\n"
                                      "\"General\" = \"Allgemein\"\n"
                                      "\"Recording\" = \"Aufnahme\"\n"
                                      "\"Keyboard\" = \"Tastatur\"\n"
                                      "\"Video\" = \"Bild\"\n"
                                      "\"Soundcard\" = \"Soundkarte\"\n";
    auto* localisation = lexarium::Localisation::getInstance();
    // The size leaves out the terminating null that sizeof counts.
    localisation->addLanguage(lexarium::Language::german, translation, static_cast<int>(sizeof translation - 1));
    localisation->setLanguage(lexarium::Language::german);
    // The names are the keys of the pages and must not follow the language.
    EXPECT_EQ(buttonNames(panel),
              juce::StringArray({ "General", "Audio", "Autopilot", "Recording", "Keyboard", "Midi", "Video" }));
    juce::StringArray texts;
    for (int i = 0; i < panel.getNumButtons(); ++i)
        texts.add(panel.getButton(i)->getButtonText());
    EXPECT_EQ(texts, juce::StringArray({ "Allgemein", "Audio", "Autopilot", "Aufnahme", "Tastatur", "Midi", "Bild" }));
    // The localisation is one shared object, so going back to English also keeps German texts out
    // of later tests.
    localisation->setLanguage(lexarium::Language::english);
    EXPECT_EQ(panel.getButton("Recording")->getButtonText(), "Recording");
}
