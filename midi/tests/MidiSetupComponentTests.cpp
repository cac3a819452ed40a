// The MIDI set-up panel in a window of a display of this process's own: tabs per loopback device
// coloured by plug state (read back from screenshots), the activity blink, "-" removing an
// unplugged device's mapping on a real click, the hint without devices, and the tab a reopened
// panel starts on.
#include "midi/MidiSetup.h"
#include "midi/MidiSetupComponent.h"
#include "midi/tests/MidiSetupTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace midi::test
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

struct SetupPanelTest : SetupTest
{
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    SetupPanelTest()
    {
        setup().setAliasRegistry(&world.aliases());
        setup().setControlCenter(&world.centre());
    }
    ~SetupPanelTest() override
    {
        panel.reset();
        MidiSetup::deleteInstance();
        shot.deleteFile();
    }
    MidiSetup& setup() { return MidiSetup::getInstance(); }

    core::Ref<MidiControllerMapping> mappingOf(const juce::String& name)
    {
        for (int i = 0; i < setup().getNumMappings(); ++i)
            if (const auto m = setup().getControllerMapping(i); m->getMidiInputPin()->getValue() == name)
                return m;
        return nullptr;
    }
    /** Plugs the devices and waits until each has its plugged-in mapping. */
    void attach(const juce::StringArray& names)
    {
        for (const auto& name : names)
            plug(name, nextClient++);
        ASSERT_TRUE(pumpUntil([&] {
            for (const auto& name : names)
                if (const auto m = mappingOf(name); m == nullptr || !m->isInputPlugged())
                    return false;
            return true;
        }));
    }
    void detach(const juce::String& name)
    {
        backend.unplug(name);
        inputs().refreshInputs();
        ASSERT_TRUE(pumpUntil([&] { return !mappingOf(name)->isInputPlugged(); }));
    }

    /** A new panel in a window at (50, 50), shown and settled. */
    void open()
    {
        panel = std::make_unique<MidiSetupComponent>();
        panel->setLink("Compatible devices", juce::URL("https://example.invalid/devices"));
        panel->setBounds(50, 50, 600, 400);
        panel->addToDesktop(0);
        panel->setVisible(true);
        const auto window = tarvelion::test::xWindowOf(*panel);
        ASSERT_TRUE(pumpUntil([&] { return tarvelion::test::xMapStateOf(window) == "IsViewable"; }));
        pump(200);
    }
    juce::TabbedComponent& tabs() { return panel->getTabbedComponent(); }
    juce::Rectangle<int> tabOnScreen(int index)
    {
        return tabs().getTabbedButtonBar().getTabButton(index)->getScreenBounds();
    }

    /** The screen's colour at a point, from a screenshot read back as text. */
    juce::Colour screenColour(juce::Point<int> at)
    {
        tarvelion::test::runXTool({ "import", "-window", "root", shot.getFullPathName() });
        const auto text =
            tarvelion::test::runXTool({ "convert", shot.getFullPathName(), "-crop",
                                        "1x1+" + juce::String(at.x) + "+" + juce::String(at.y), "txt:-" });
        const auto values = juce::StringArray::fromTokens(
            text.fromFirstOccurrenceOf(": (", false, false).upToFirstOccurrenceOf(")", false, false), ",", {});
        if (values.size() < 3)
            return {};
        return juce::Colour::fromRGB(static_cast<juce::uint8>(values[0].getIntValue()),
                                     static_cast<juce::uint8>(values[1].getIntValue()),
                                     static_cast<juce::uint8>(values[2].getIntValue()));
    }
    /** A point of the tab's fill, clear of its outline and name. */
    juce::Colour tabColourOnScreen(int index)
    {
        return screenColour(tabOnScreen(index).getTopLeft() + juce::Point<int>(6, 4));
    }

    juce::File shot { juce::File("/tmp").getChildFile("tarvelion-setup-panel-" + juce::String(::getpid()) + ".png") };
    std::unique_ptr<MidiSetupComponent> panel;
    int nextClient = 20;
};
} // namespace

TEST_F(SetupPanelTest, WithoutADeviceThePanelSaysSoAndShowsTheLink)
{
    for (const bool remoteOnly : { false, true })
    {
        SCOPED_TRACE(remoteOnly ? "only the remote plug-in" : "no mapping");
        if (remoteOnly)
        {
            const auto remote = setup().createControllerMapping();
            remote->getMidiInputPin()->setValueFromString("YKM", false);
            setup().addControllerMapping(remote);
            ASSERT_EQ(setup().getNumMappings(), 1);
        }
        open();
        EXPECT_EQ(tabs().getNumTabs(), 0);
        ASSERT_NE(panel->getLink(), nullptr);
        EXPECT_TRUE(panel->getLink()->isVisible());
        EXPECT_EQ(panel->getLink()->getButtonText(), "Compatible devices");
        EXPECT_EQ(panel->getLink()->getY(), 200 + 45);
        EXPECT_NEAR(panel->getLink()->getBounds().getCentreX(), 300, 1);
        EXPECT_FALSE(panel->getAddButton().isVisible());
        EXPECT_FALSE(panel->getRemoveButton().isVisible());

        // The two lines are drawn in the band below the middle, nothing between the bar and it.
        const auto image = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
        const auto inkIn = [&](int top, int bottom) {
            int dark = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    dark += image.getPixelAt(x, y).getAlpha() > 0 && image.getPixelAt(x, y).getBrightness() < 0.5f;
            return dark;
        };
        EXPECT_GT(inkIn(200, 220), 20) << "No MIDI device available";
        EXPECT_GT(inkIn(220, 240), 20) << "Please connect your MIDI device";
        EXPECT_EQ(inkIn(40, 200), 0) << "between the empty tab bar and the middle";

        panel.reset();
    }
}

TEST_F(SetupPanelTest, TabsShowThePlugStateAndMinusRemovesAnUnpluggedDevicesMapping)
{
    attach({ "Gone", "Here" });
    detach("Gone");
    open();
    ASSERT_EQ(tabs().getNumTabs(), 2);
    EXPECT_EQ(tabs().getTabNames(), juce::StringArray({ "Gone", "Here" }));
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1) << "the first plugged-in device";
    EXPECT_EQ(tabColourOnScreen(0), juce::Colour(200, 200, 200));
    EXPECT_EQ(tabColourOnScreen(1), juce::Colour(237, 237, 237));
    EXPECT_FALSE(panel->getRemoveButton().isVisible());
    EXPECT_FALSE(panel->getAddButton().isVisible());
    EXPECT_FALSE(panel->getLink()->isVisible());
    EXPECT_EQ(panel->getRemoveButton().getTooltip(), "Remove this disconnected MIDI device.");
    // The tabs leave the bar's last 50 pixels to the buttons.
    EXPECT_LE(tabs().getTabbedButtonBar().getRight(), 600 - 50);

    tabs().setCurrentTabIndex(0);
    ASSERT_TRUE(pumpUntil([&] { return panel->getRemoveButton().isVisible(); }));
    EXPECT_TRUE(panel->getRemoveButton().isEnabled());
    tabs().setCurrentTabIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return !panel->getRemoveButton().isVisible(); }));
    EXPECT_FALSE(panel->getRemoveButton().isEnabled());
    tabs().setCurrentTabIndex(0);
    ASSERT_TRUE(pumpUntil([&] { return panel->getRemoveButton().isShowing(); }));
    pump(100);

    const auto gone = mappingOf("Gone");
    const auto centre = panel->getRemoveButton().getScreenBounds().getCentre();
    tarvelion::test::runXdotool({ "mousemove", juce::String(centre.x), juce::String(centre.y), "click", "1" });
    ASSERT_TRUE(pumpUntil([&] { return setup().getNumMappings() == 1; }));
    EXPECT_EQ(mappingOf("Gone"), nullptr);
    EXPECT_NE(mappingOf("Here"), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return tabs().getNumTabs() == 1; }));
    EXPECT_EQ(tabs().getTabNames(), juce::StringArray({ "Here" }));
    EXPECT_FALSE(panel->getLink()->isVisible());
    EXPECT_EQ(gone->getReferenceCount(), 1) << "the panel let go of the removed mapping";
}

TEST_F(SetupPanelTest, EventsKeepATabGreenUntilATenthOfASecondAfterTheLast)
{
    attach({ "Pads", "Keys" });
    detach("Keys");
    open();
    ASSERT_EQ(tabs().getNumTabs(), 2);
    const auto green = juce::Colour(0, 128, 0), rest = juce::Colour(237, 237, 237);
    const auto tabIsGreen = [&] { return tabs().getTabBackgroundColour(0) == green; };
    juce::uint32 lastEvent = 0;
    const auto sendEvent = [&] {
        backend.inject("Pads", juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100));
        lastEvent = juce::Time::getMillisecondCounter();
    };
    // A stream of events, one every 50 ms: each finds the tab green (or turns it so).
    for (int i = 0; i < 8; ++i)
    {
        sendEvent();
        EXPECT_TRUE(pumpUntil(tabIsGreen)) << i;
        pump(50);
    }
    // On screen too, read while events keep it green (a loaded machine may take longer than the
    // tenth of a second to read the screen: read again after another event).
    bool greenOnScreen = false;
    for (int attempt = 0; attempt < 10 && !greenOnScreen; ++attempt)
    {
        sendEvent();
        ASSERT_TRUE(pumpUntil(tabIsGreen));
        greenOnScreen = tabColourOnScreen(0) == green;
    }
    EXPECT_TRUE(greenOnScreen);
    EXPECT_EQ(tabs().getTabBackgroundColour(1), juce::Colour(200, 200, 200)) << "a quiet tab keeps its colour";
    // Back to rest, and never sooner than a tenth of a second after the last event was sent.
    EXPECT_TRUE(pumpUntil([&] { return tabs().getTabBackgroundColour(0) == rest; }));
    EXPECT_GE(juce::Time::getMillisecondCounter() - lastEvent, 100u);
    EXPECT_TRUE(pumpUntil([&] { return tabColourOnScreen(0) == rest; }));

    // A traversal on the message thread blinks at once; a pin of no tab is ignored.
    mappingOf("Keys")->getEventOutputPin()->traverse();
    EXPECT_EQ(tabs().getTabBackgroundColour(1), green);
    panel->pinTraversed(panel->getChangePin());
    pump(250);
    EXPECT_EQ(tabs().getTabBackgroundColour(1), rest) << "back to the rest colour, also from grey";
}

TEST_F(SetupPanelTest, AReopenedPanelStartsOnTheTabItClosedOnWhileThatDeviceIsThere)
{
    attach({ "First", "Second" });
    open();
    tabs().setCurrentTabIndex(1);
    pump(50);
    panel.reset();
    open();
    EXPECT_EQ(tabs().getCurrentTabName(), "Second");
    panel.reset();

    detach("Second");
    setup().unregisterControllerMapping(mappingOf("Second"));
    open();
    EXPECT_EQ(tabs().getCurrentTabName(), "First");
    EXPECT_EQ(tabs().getNumTabs(), 1);

    // The set-up's change rebuilds the tabs from its mappings.
    attach({ "Third" });
    ASSERT_TRUE(pumpUntil([&] { return tabs().getNumTabs() == 2; }));
    EXPECT_EQ(tabs().getTabNames(), juce::StringArray({ "First", "Third" }));

    // A mapping the set-up lets go of while others still hold it is not heard after the panel.
    const auto third = mappingOf("Third");
    detach("Third");
    setup().unregisterControllerMapping(third);
    EXPECT_EQ(tabs().getTabNames(), juce::StringArray({ "First" }));
    panel.reset();
    third->getEventOutputPin()->traverse();
}
} // namespace midi::test
