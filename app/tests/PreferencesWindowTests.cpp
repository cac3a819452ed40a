// The preferences window in the test process, beside a main window of the test's own: its title,
// size limits and colours, where it opens and what it stores when moved, the page it remembers for
// the next window, and a close while a modal box is open.
#include "app/PreferencesWindow.h"
#include "app/preferences/tests/PreferencesTestSupport.h"
#include "app/program/Program.h"
#include "settings/lexarium/Localisation.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using tarvelion::test::PageGroup;
using tarvelion::test::ProgramSettings;
using tarvelion_program::PreferencesWindow;

} // namespace

// These tests drive a real preferences window on a private 1280 x 800 display and check its look,
// its stored place and its closing. The fixture fills a settings manager with three plain pages
// and shows a main window, whose bounds decide whether a stored place may be used. Each open()
// builds a new window from that manager, so whatever carries over comes from the stored bounds or
// from state kept outside the window. That outside state is forgotten before and after each test.
// The owner listens to the window, because a close can delete it behind the test's back.
class PreferencesWindowTestProgram final : public program::Program
{
public:
    PreferencesWindowTestProgram()
        : Program("Tarvelion", "Brennock", "com.brennock.test", "", program::Version("2.0.4.3"), juce::URL(),
                  juce::URL())
    {
    }
    int runProgram(const slyde::Properties&, const slyde::Values&) override { return 0; }
};

/** Forgets the window when it deletes itself, as the editor does. */
struct PreferencesWindowOwner : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster* source) override
    {
        // The pointer is released, not reset: the window is already deleting itself, and a reset
        // would delete it a second time.
        if (source == window.get())
            (void) window.release();
    }
    std::unique_ptr<PreferencesWindow> window;
};

/** A main window of the test's own and the program's settings (outside the anonymous namespace: the
    test classes derive from it). */
class PreferencesWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    void SetUp() override
    {
        // The remembered state outlives a window and a fixture, so without this a test could open
        // on the page an earlier one left.
        PreferencesWindow::forgetRememberedState();
        const auto plain = [] { return new juce::Component(); };
        for (const char* page : { "General", "Audio", "Recording" })
            settings.manager.addGroup(std::make_unique<PageGroup>(page, plain));
        // Spans 100 to 800 across and 100 to 600 down, with its centre at (450, 350); the places
        // used in the tests are chosen against these edges.
        mainWindow.setBounds(100, 100, 700, 500);
        mainWindow.setVisible(true);
    }

    void TearDown() override
    {
        owner.window.reset();
        PreferencesWindow::forgetRememberedState();
    }

    void open()
    {
        owner.window = std::make_unique<PreferencesWindow>(settings.manager);
        // Registered before the window is shown, so that the owner hears of a deletion however
        // early the close comes.
        owner.window->addChangeListener(&owner);
        owner.window->setVisible(true);
    }

    juce::String storedBounds() const
    {
        return settings.manager.getValue(tarvelion_engine::settingIds::preferencesWindowLastBounds).toString();
    }
    void storeBounds(const juce::String& text)
    {
        settings.manager.setValue(tarvelion_engine::settingIds::preferencesWindowLastBounds,
                                  settings::PropertyValue(text), false);
    }

    ProgramSettings settings { ProgramSettings::audioEdition() };
    PreferencesWindowTestProgram program;
    juce::DocumentWindow mainWindow { "main", juce::Colours::black, 0 };
    PreferencesWindowOwner owner;
};

TEST_F(PreferencesWindowTest, IsTitledLimitedToItsGrowthAndLightInColour)
{
    open();
    auto& window = *owner.window;
    EXPECT_EQ(window.getName(), "Tarvelion Preferences");
    EXPECT_EQ(window.getContentComponent()->getWidth(), PreferencesWindow::panelWidth);
    const int width = window.getWidth(), height = window.getHeight();
    // Both limits are asked for far beyond their reach. The products are divided last, in
    // integers: a width of 682 may grow to 682 * 5 / 3 = 1136 and a height of 640 to 853.
    window.setSize(width * 3, height * 3);
    EXPECT_EQ(window.getWidth(), width * 5 / 3);
    EXPECT_EQ(window.getHeight(), height * 4 / 3);
    window.setSize(width / 2, height / 2);
    EXPECT_EQ(window.getWidth(), width);
    EXPECT_EQ(window.getHeight(), height);
    EXPECT_TRUE(window.isResizable());

    auto& look = window.getLookAndFeel();
    EXPECT_EQ(look.findColour(juce::ComboBox::buttonColourId), juce::Colour::fromRGB(57, 57, 57));
    EXPECT_EQ(look.findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0x4cd3d3d3));
    EXPECT_EQ(look.findColour(juce::AlertWindow::backgroundColourId), juce::Colour::fromRGB(237, 237, 237));

    // A change of language retitles it.
    static const char translation[] = "language: German\n\"%s Preferences\" = \"%s Einstellungen\"\n";
    auto* localisation = lexarium::Localisation::getInstance();
    // The size leaves out the literal's terminating null, which is not part of the translation
    // text.
    localisation->addLanguage(lexarium::Language::german, translation, static_cast<int>(sizeof translation - 1));
    localisation->setLanguage(lexarium::Language::german);
    EXPECT_EQ(window.getName(), "Tarvelion Einstellungen");
    // The localisation is a shared instance, so English is also put back for the tests that
    // follow.
    localisation->setLanguage(lexarium::Language::english);
    EXPECT_EQ(window.getName(), "Tarvelion Preferences");
}

TEST_F(PreferencesWindowTest, OpensWhereItWasMovedToUnlessThatIsOverTheMainWindowOrUnreadable)
{
    const auto centredOnMain = [this] {
        return owner.window->getBounds().getCentre() == mainWindow.getBounds().getCentre();
    };
    open();
    EXPECT_TRUE(centredOnMain()) << owner.window->getBounds().toString();

    // Left edge 840 lies past the main window's right edge at 800, so the two do not overlap and
    // the place can be used again.
    owner.window->setTopLeftPosition(840, 20);
    const auto moved = owner.window->getBounds();
    EXPECT_EQ(storedBounds(), moved.toString());
    EXPECT_EQ(storedBounds(), "840 20 " + juce::String(moved.getWidth()) + " " + juce::String(moved.getHeight()));
    owner.window.reset();

    open();
    EXPECT_EQ(owner.window->getBounds(), moved);
    owner.window.reset();

    // In turn: over the main window, a width that is no number, three numbers only, a zero width,
    // and a place outside the display. Each falls back to the centre of the main window.
    for (const auto& text :
         { juce::String("150 150 682 640"), juce::String("840 20 wide 640"), juce::String("840 20 682"),
           juce::String("840 20 0 640"), juce::String("5000 5000 682 640") })
    {
        SCOPED_TRACE(text);
        storeBounds(text);
        open();
        EXPECT_TRUE(centredOnMain()) << owner.window->getBounds().toString();
        owner.window.reset();
    }

    juce::Array<juce::Rectangle<int>> displays, mainOnly;
    displays.add({ 0, 0, 1280, 800 });
    mainOnly.add({ 100, 100, 700, 500 });
    // The first spans 900 to 1200, clear of the main window and on the display. The second lies
    // inside the main window. The third has only 80 x 100 of its 300 x 300 pixels on the display.
    EXPECT_TRUE(PreferencesWindow::areUsableBounds({ 900, 0, 300, 300 }, displays, mainOnly));
    EXPECT_FALSE(PreferencesWindow::areUsableBounds({ 300, 300, 300, 300 }, displays, mainOnly));
    EXPECT_FALSE(PreferencesWindow::areUsableBounds({ 1200, 700, 300, 300 }, displays, mainOnly));
    // Outer blanks and a negative coordinate are accepted, but a fifth number makes the whole text
    // unreadable, which shows as an empty rectangle.
    EXPECT_EQ(PreferencesWindow::parseBounds(" -5 7 30 40 "), juce::Rectangle<int>(-5, 7, 30, 40));
    EXPECT_TRUE(PreferencesWindow::parseBounds("1 2 3 4 5").isEmpty());
}

TEST_F(PreferencesWindowTest, TheNextWindowOpensOnThePageTheLastWasClosedOnAndAModalBoxKeepsItOpen)
{
    open();
    // Not the first page added, so a window that merely opened on its first page would not pass.
    owner.window->showPage("Audio");
    owner.window->closeButtonPressed();
    EXPECT_EQ(owner.window, nullptr) << "closed: it deleted itself";

    open();
    EXPECT_EQ(owner.window->getCurrentPageName(), "Audio");

    // With a modal box open the close only hides it.
    auto* alert = new juce::AlertWindow("Question", "", juce::MessageBoxIconType::QuestionIcon);
    alert->addButton("OK", 1);
    // The last argument has the alert deleted when it is dismissed, so the test never deletes it
    // and must not use the pointer after exitModalState.
    alert->enterModalState(true, nullptr, true);
    ASSERT_TRUE(owner.window->isCurrentlyBlockedByAnotherModalComponent());
    owner.window->closeButtonPressed();
    // Stops the test here if the window has gone, since the next line dereferences it.
    ASSERT_NE(owner.window, nullptr);
    EXPECT_FALSE(owner.window->isVisible());
    alert->exitModalState(0);
    tarvelion::test::pumpUntil(
        [&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
}
