/*
 * Checks layout components that leave the page and become windows of their own, on a private X
 * display with a single screen. One fixture works on a bare component next to a registered main
 * window; the other loads a skin with persistent elements and restarts the layout manager on the
 * same settings file. The desktop mode, the bounds from before full screen and the visibility are
 * followed from the style through saving and restoring to the real window. Sizes and mapping are
 * read from the X server as well, so the tests do not depend only on what the component believes.
 */
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "control/DataSourceRegistry.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/ProgramSettingsSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
namespace ids = tarvelion_engine::settingIds;

/** A component that may go onto the desktop, named "video", with the main window registered. */
class LayoutComponentDesktopTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The main window must be registered before the component changes its mode, since the
    // full-screen test checks that it keeps the focus and its place.
    void SetUp() override
    {
        mainWindow = std::make_unique<juce::DocumentWindow>("main", juce::Colours::grey, 0, true);
        mainWindow->setBounds(100, 100, 300, 200);
        mainWindow->setVisible(true);
        plinth::setMainWindow(mainWindow.get());
        LayoutComponentStyle style;
        // The style is a local that ends with this function, so the component has to take what it
        // needs from it while it is being constructed.
        component = std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
        // The name becomes the root element of the saved state, which is why valueOf looks below
        // "/video".
        component->setName("video");
        component->setBounds(20, 30, 160, 90);
    }

    void TearDown() override
    {
        component.reset();
        // The registration is a plain pointer, so it is cleared before the window it points to is
        // destroyed.
        plinth::setMainWindow(nullptr);
        mainWindow.reset();
    }

    static juce::Rectangle<int> onlyDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    }

    std::unique_ptr<juce::DocumentWindow> mainWindow;
    std::unique_ptr<LayoutComponent> component;
};

// Reads one value from a saved state with xmllint, through a temporary file that is deleted again.
// For a missing key the XPath string() gives an empty text and not an error, so a missing value
// shows up in the comparison.
juce::String valueOf(const juce::String& document, const juce::String& key)
{
    const auto file = juce::File::createTempFile(".xml");
    file.replaceWithText(document);
    const auto value = tarvelion::test::runXTool(
        { "xmllint", "--xpath", "string(/video/VALUE[@name='" + key + "']/@val)", file.getFullPathName() });
    file.deleteFile();
    return value.trim();
}

/** A skin with two persistent windows, "video" and "panel", and a persistent block in the body,
    "note", loaded into a layout manager that keeps
    its internal settings in the program's settings file. */
class DesktopSkinTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The skin is written once per test, before any manager exists, and every start within that
    // test loads the same files. Differences after a restart can thus come only from the saved
    // settings.
    DesktopSkinTest()
    {
        folder.write("manifest.xml", "<manifest><name>Desktop</name></manifest>");
        folder.write("application.xml", R"(<application><head><style>
          <desk isOnDesktop="1" persistantState="true" x="40px" y="50px" width="200px" height="120px"/>
          <side isOnDesktop="1" persistantState="true" x="60px" y="70px" width="100px" height="80px"/>
          <keep persistantState="true" x="10px" y="15px" width="90px" height="25px"/>
          </style></head>
          <body><block id="video" class="desk"/><block id="panel" class="side"/><block id="note" class="keep"/></body>
          </application>)");
    }
    // Runs even when a failed ASSERT has ended the test early, so the singletons never outlive the
    // settings file and the host they were given.
    ~DesktopSkinTest() override { endManager(); }

    /** The settings file (loaded), and a fresh layout manager that has loaded the skin. */
    void startManager()
    {
        // The settings are opened first because the manager receives a plain pointer to them and
        // reads the saved states through it.
        program = test::openProgramSettings(settingsFile, folder.get());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, program.get(), ids::ormolayInternalSettings, ids::ormolayDataSourcesSettings, false,
                            true);
    }
    int loadSkin()
    {
        return manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr);
    }
    void endManager()
    {
        // The users of the settings file go before the file itself. Every component pointer from
        // find is invalid afterwards, and startManager can then begin again on the same file.
        LayoutManager::deleteInstance();
        DataSourceRegistry::deleteInstance(); // it keeps the settings store
        program.reset();
        manager = nullptr;
    }

    LayoutComponent* find(const juce::String& id) const { return test::findLayoutComponent(*manager, id); }

    /** A pass over the whole skin, as any change of geometry runs one. */
    void runLayoutPass() { manager->updateLayout(nullptr, false, false, true, juce::Time::getMillisecondCounter()); }

    static bool waitForGeometry(juce::Component& window, const juce::String& geometry)
    {
        // Never xwininfo without an id: it would wait for a click on the window to describe.
        return tarvelion::test::pumpUntil([&] {
            // The window's id is looked up on every poll, because it is 0 as long as there is no
            // window. The geometry is text in the X form, such as "200x120+40+50" for a width of
            // 200 and a height of 120 at 40, 50.
            const auto id = tarvelion::test::xWindowOf(window);
            return id != 0 && tarvelion::test::xGeometryOf(id) == geometry;
        });
    }

    /** xmllint over the settings file: the text stored under the key in the internal settings. */
    juce::String storedState(const juce::String& key) const
    {
        // Goes through two documents: the settings file holds the internal settings as an element
        // inside a value, and the component's state is the text of an attribute in there. string()
        // undoes the escaping, so the result is a complete XML document again.
        const auto expression =
            "string(/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]/*/VALUE[@name=\"" + key + "\"]/@val)";
        return tarvelion::test::runXTool({ "xmllint", "--xpath", expression, settingsFile.getFullPathName() });
    }

    test::TemporaryFolder folder;
    juce::File settingsFile = folder.getChildFile("tarvelion.settings");
    std::unique_ptr<settings::SettingsFile> program;
    juce::Component host;
    LayoutManager* manager = nullptr;
};
} // namespace

// Takes one component through the modes 3, 4, 1 and 0. The bounds from before full screen have to
// survive mode 4, both for the saved state and for the way back to a window.
TEST_F(LayoutComponentDesktopTest, OnTheOnlyDisplayModeThreeChangesNothingAndModeFourCoversItBehindTheMainWindow)
{
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().displays.size(), 1);
    // Bringing the window to the front is repeated until the focus has really arrived. Without
    // this, the later check that the main window keeps the keys would mean nothing.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        mainWindow->toFront(true);
        return mainWindow->getPeer() != nullptr && mainWindow->getPeer()->isFocused();
    }));

    component->setOnDesktop(3, false); // no other display: back to the old mode
    EXPECT_FALSE(component->isOnDesktop());
    EXPECT_EQ(component->getStyle().isOnDesktop.getValue(), 0);
    EXPECT_EQ(component->getDisplayedStyle().isOnDesktop.getValue(), 0);
    EXPECT_TRUE(component->getSavedBounds().isEmpty());

    component->setOnDesktop(4, false);
    ASSERT_TRUE(component->isOnDesktop());
    EXPECT_EQ(component->getBounds(), onlyDisplay());
    EXPECT_EQ(component->getDisplayedStyle().width.getValue(), onlyDisplay().getWidth());
    // The saved bounds keep x, y, width and height as they were before the component covered the
    // display.
    EXPECT_EQ(component->getSavedBounds(), "20 30 160 90") << "the window's place before";
    const auto area = onlyDisplay();
    const auto expected = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()) + "+0+0";
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component)) == expected;
    })) << tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component));
    // Gives a late focus change time to arrive, so that the two checks below would notice if the
    // new window took the keys.
    tarvelion::test::pump(100);
    EXPECT_TRUE(mainWindow->getPeer()->isFocused()) << "the keys stay with the main window";
    EXPECT_FALSE(component->getPeer()->isFocused());

    // The saved state holds the window's bounds from before, and the mode.
    const auto state = component->saveState();
    EXPECT_TRUE(state.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << state;
    // The component is as large as the display at this moment, yet the state holds 20, 30, 160 and
    // 90. Saving the current size would bring the window back at full size after a restart.
    EXPECT_EQ(valueOf(state, "displayedStyle.xPosition"), "20");
    EXPECT_EQ(valueOf(state, "displayedStyle.yPosition"), "30");
    EXPECT_EQ(valueOf(state, "displayedStyle.width"), "160");
    EXPECT_EQ(valueOf(state, "displayedStyle.height"), "90");
    EXPECT_EQ(valueOf(state, "describedStyle.isOnDesktop"), "4");

    EXPECT_TRUE(component->isAlwaysOnTop()) << "a full-screen window stays above the others";

    component->setOnDesktop(4, false); // the same mode: nothing
    // Taking the bounds again on a repeated call would replace them with those of the full
    // display, and the window's old place would be lost.
    EXPECT_EQ(component->getSavedBounds(), "20 30 160 90");
    component->setOnDesktop(1, false); // a window again, where it was
    ASSERT_TRUE(component->isOnDesktop());
    // The window takes the saved bounds again, and as it no longer covers the display it also
    // stops being always on top.
    EXPECT_EQ(component->getPeer()->getBounds(), juce::Rectangle<int>(20, 30, 160, 90));
    EXPECT_FALSE(component->isAlwaysOnTop());
    component->setOnDesktop(0, false);
    EXPECT_FALSE(component->isOnDesktop());
    EXPECT_EQ(mainWindow->getBounds(), juce::Rectangle<int>(100, 100, 300, 200)) << "the main window keeps its place";
}

// Closing has to clear the visibility in both styles and not just hide the component, since a
// layout pass works from the styles and could show the window again.
TEST_F(LayoutComponentDesktopTest, ClosingADesktopWindowHidesItAndClearsItsVisibility)
{
    component->setOnDesktop(1, false);
    ASSERT_TRUE(component->isOnDesktop());
    component->setVisible(true);
    component->userTriedToCloseWindow();
    EXPECT_FALSE(component->isVisible());
    EXPECT_FALSE(component->getStyle().visible.getValue());
    EXPECT_FALSE(component->getDisplayedStyle().visible.getValue());
}

TEST_F(LayoutComponentDesktopTest, ARestoredStateTakesBackTheGeometryButNeverCoversTheOnlyDisplay)
{
    // Before the first layout there is no geometry worth saving, so the state is empty. Restoring
    // from a null element in the next line has to be accepted too, as there may be no stored
    // state.
    EXPECT_TRUE(component->saveState().isEmpty()) << "never laid out";
    component->restoreState(nullptr);

    struct Case
    {
        int mode, width;
        bool restored;
    };
    // Modes 1 and 2 are taken back. Mode 4 is refused because there is only one display, although
    // calling setOnDesktop(4) directly does cover it. A width of 0 is refused whatever the mode.
    const Case cases[] = { { 1, 160, true }, { 2, 160, true }, { 4, 160, false }, { 1, 0, false } };
    for (const auto& c : cases)
    {
        LayoutComponentStyle style;
        LayoutComponent target(new PlaceholderWidget("block", false), &style, nullptr, true);
        target.setName("video");
        juce::XmlElement element("video");
        // Builds the same form that saveState writes: VALUE elements with a name and a val under
        // an element named after the component.
        const auto add = [&element](const char* key, int value) {
            auto* child = element.createNewChildElement("VALUE");
            child->setAttribute("name", key);
            child->setAttribute("val", value);
        };
        add("displayedStyle.xPosition", 5);
        add("displayedStyle.yPosition", 6);
        add("displayedStyle.width", c.width);
        add("displayedStyle.height", 70);
        add("describedStyle.isOnDesktop", c.mode);
        target.restoreState(&element);
        // A state is taken over completely or not at all. Where it is refused, the saved bounds
        // stay empty, the mode stays 0, the width keeps its default and x remains unset.
        EXPECT_EQ(target.getSavedBounds(), c.restored ? "5 6 160 70" : "") << c.mode << " " << c.width;
        EXPECT_EQ(target.getStyle().isOnDesktop.getValue(), c.restored ? c.mode : 0) << c.mode;
        EXPECT_EQ(target.getStyle().width.getValue(), c.restored ? 160 : style.width.getValue()) << c.mode;
        EXPECT_EQ(target.getStyle().x.isSet(), c.restored) << c.mode;
        // The restored position is absolute, that is in pixels, because the saved numbers are
        // pixels and must not be read as a share of the parent.
        EXPECT_TRUE(!c.restored || target.getStyle().x.isAbsolute()) << c.mode;
        EXPECT_FALSE(target.isOnDesktop()) << "applied by the next layout pass";
    }
}

// The menu offers the screens the main window is not on. The item ids are the screens' positions
// counted from 1 and do not move up when one is left out, so an id still names the right screen.
TEST_F(LayoutComponentDesktopTest, TheScreenMenuListsTheDisplaysWithoutTheMainWindowsCentre)
{
    juce::Array<juce::Rectangle<int>> areas;
    areas.add({ 0, 0, 800, 600 });
    areas.add({ 800, 0, 800, 600 });
    areas.add({ 1600, 0, 640, 480 });
    const auto listed = [&](juce::Point<int> centre) {
        juce::StringArray items;
        auto menu = LayoutComponent::createScreenMenu(areas, centre);
        // Turns the menu into one line of text, with section headers in brackets and the id in
        // front of each item. The iterator stands on an item only after next() has returned true.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add(item.isSectionHeader ? "[" + item.text + "]" : juce::String(item.itemID) + " " + item.text);
        }
        return items.joinIntoString(", ");
    };
    EXPECT_EQ(listed({ 400, 300 }), "[Available Screens], 2 Screen 2, 3 Screen 3");
    // The point 800, 10 lies on the border of the first two screens. A rectangle does not contain
    // its right edge, so the point belongs to the second screen and that one is left out.
    EXPECT_EQ(listed({ 800, 10 }), "[Available Screens], 1 Screen 1, 3 Screen 3") << "a right edge is outside";
    // This centre is on none of the screens, so all three are listed.
    EXPECT_EQ(listed({ 5000, 10 }), "[Available Screens], 1 Screen 1, 2 Screen 2, 3 Screen 3");
}

// Follows a window through a move by script, a save, a look into the file and a restart. The saved
// place must win over the one in the skin: x is 300 afterwards and not 40.
TEST_F(DesktopSkinTest, AWindowsPlaceAndModeAreSavedInTheInternalSettingsAndComeBackWithTheSkin)
{
    startManager();
    ASSERT_EQ(loadSkin(), 0);
    auto* video = find("video");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->isOnDesktop());
    EXPECT_TRUE(waitForGeometry(*video, "200x120+40+50"));
    // Moved and sized by a script after loading.
    video->setX(LayoutPosition("300px"), false);
    video->setY(LayoutPosition("200px"), false);
    video->setWidth(LayoutPosition("220px"), false);
    video->setHeight(LayoutPosition("130px"), false);
    EXPECT_TRUE(waitForGeometry(*video, "220x130+300+200"));
    ASSERT_NE(find("note"), nullptr);
    EXPECT_EQ(find("note")->getBounds(), juce::Rectangle<int>(10, 15, 90, 25));

    // Two steps are needed: the manager first puts the components' states into the settings
    // object, and only then does saveNow write that object to disk.
    manager->saveState();
    program->saveNow();
    const auto state = storedState("video");
    EXPECT_TRUE(state.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << state;
    const auto stateFile = folder.write("video-state.xml", state);
    const auto stored = [&](const char* key) {
        return tarvelion::test::runXTool({ "xmllint", "--xpath",
                                           juce::String("string(/video/VALUE[@name='") + key + "']/@val)",
                                           stateFile.getFullPathName() })
            .trim();
    };
    EXPECT_EQ(stored("displayedStyle.xPosition"), "300");
    EXPECT_EQ(stored("displayedStyle.yPosition"), "200");
    EXPECT_EQ(stored("displayedStyle.width"), "220");
    EXPECT_EQ(stored("displayedStyle.height"), "130");
    EXPECT_EQ(stored("describedStyle.isOnDesktop"), "1");
    // Four numbers for the geometry and one for the mode; nothing else may get into the state.
    EXPECT_EQ(
        tarvelion::test::runXTool({ "xmllint", "--xpath", "count(/video/VALUE)", stateFile.getFullPathName() }).trim(),
        "5");

    // The next start builds the window where it was left.
    endManager();
    startManager();
    ASSERT_EQ(loadSkin(), 0);
    // The old pointer ended with the first manager, so the component has to be looked up again in
    // the newly loaded skin.
    video = find("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getSavedBounds(), "300 200 220 130");
    EXPECT_EQ(video->getStyle().x.getValue(), 300);
    EXPECT_EQ(video->getStyle().height.getValue(), 130);
    ASSERT_TRUE(video->isOnDesktop());
    EXPECT_TRUE(waitForGeometry(*video, "220x130+300+200"));
    // A block kept in its parent is laid out there as before.
    auto* note = find("note");
    ASSERT_NE(note, nullptr);
    // A persistent block that stays in its parent gets saved bounds as well, but without a desktop
    // mode they do not turn it into a window.
    EXPECT_EQ(note->getSavedBounds(), "10 15 90 25");
    EXPECT_EQ(note->getBounds(), juce::Rectangle<int>(10, 15, 90, 25));
    EXPECT_FALSE(note->isOnDesktop());
}

// The saved states ask for modes 2 and 4 on a machine with one screen. The first is carried out by
// the next layout pass, the second is dropped in favour of the skin's own settings. Closing the
// window must then hold through further passes.
TEST_F(DesktopSkinTest, TheNextPassAppliesARestoredModeUnlessItNeedsAnotherScreenAndKeepsAClosedWindowHidden)
{
    // Saved on a machine with more screens: "video" full screen where it stands, "panel" full screen
    // beside the main window, which this machine cannot give.
    {
        startManager();
        // Writes a state by hand in the form a component would save. The id is used twice, as the
        // key in the internal settings and as the name of the root element.
        const auto save = [this](const char* id, int x, int y, int width, int height, int mode) {
            juce::PropertySet saved(false);
            saved.setValue("displayedStyle.xPosition", x);
            saved.setValue("displayedStyle.yPosition", y);
            saved.setValue("displayedStyle.height", height);
            saved.setValue("displayedStyle.width", width);
            saved.setValue("describedStyle.isOnDesktop", mode);
            manager->getInternalSettings().setString(id, saved.createXml(id)->toString());
        };
        save("video", 30, 40, 150, 100, 2);
        save("panel", 5, 6, 300, 200, 4);
        manager->saveState();
        program->saveNow();
        endManager();
    }
    startManager();
    // The whole test rests on there being a single display: with a second one, mode 4 could be
    // restored and the expectations for "panel" would not hold.
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().displays.size(), 1);
    ASSERT_EQ(loadSkin(), 0);
    auto* panel = find("panel");
    ASSERT_NE(panel, nullptr);
    // The refused state leaves no trace: mode 1, the size and the position all come from the skin,
    // and the saved place 5, 6 with 300 x 200 is not used.
    EXPECT_EQ(panel->getStyle().isOnDesktop.getValue(), 1);
    EXPECT_TRUE(panel->getSavedBounds().isEmpty());
    EXPECT_TRUE(waitForGeometry(*panel, "100x80+60+70")) << "the skin's own window";

    auto* video = find("video");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->isOnDesktop());
    EXPECT_TRUE(waitForGeometry(*video, "800x600+0+0")) << "the whole display";
    // The saved bounds are those of the restored state and not of the display, so leaving full
    // screen later can still bring the window back to 30, 40.
    EXPECT_EQ(video->getSavedBounds(), "30 40 150 100") << "the window it was before";
    EXPECT_EQ(video->getDisplayedStyle().isOnDesktop.getValue(), 2);
    const auto window = tarvelion::test::xWindowOf(*video);
    ASSERT_NE(window, 0u);
    // The window has to be seen as mapped first. Otherwise the later wait for "IsUnMapped" could
    // be met by a window that had never been shown.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return tarvelion::test::xMapStateOf(window) == "IsViewable"; }));
    // What the window system's close request arrives as. (On a bare Xvfb the request itself cannot
    // be sent: without a window manager the server knows no WM_PROTOCOLS atom when the toolkit
    // connects, so the toolkit never matches one.)
    video->getPeer()->handleUserClosingWindow();
    EXPECT_FALSE(video->isVisible());
    EXPECT_FALSE(video->getStyle().visible.getValue());
    // A layout pass applies the style again. The window stays hidden because closing it has also
    // cleared the visibility in the style.
    runLayoutPass();
    EXPECT_FALSE(video->isVisible());
    EXPECT_FALSE(video->getDisplayedStyle().visible.getValue());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tarvelion::test::xMapStateOf(window) == "IsUnMapped"; }));
    tarvelion::test::pump(100);
    // A second pass after some time for late messages shows that the window is not mapped again
    // afterwards. The id taken earlier is used, so it is the same X window that is checked.
    runLayoutPass();
    EXPECT_EQ(tarvelion::test::xMapStateOf(window), "IsUnMapped");
    EXPECT_TRUE(panel->isVisible()) << "the other window stays";
}
} // namespace ormolay
