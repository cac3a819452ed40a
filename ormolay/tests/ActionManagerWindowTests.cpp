/*
 * Clicks a skin button with the real X pointer and checks that exactly one command reaches the
 * control bound to it. SetUp builds the chain the click travels: desktop window, skin button,
 * alias table, control centre, recorder. The test empties the recorder, clicks and compares what
 * arrives; TearDown takes the chain apart before the members it refers to are destroyed.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/RecordingControllable.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** A skin with one button bound to the Logic control, in a window on a display of the suite's own. */
class ActionManagerWindowTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        // Registration ends through the message loop, so the loop has to run before the fixture
        // can rely on the recorder's controls.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.addAlias("logic", recorder.addressOf("logic"));
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Click</name></manifest>");
        // The pad covers x 40 to 140 and y 40 to 100 of the body, so its centre (90, 70) lies well
        // inside the 300 x 200 window.
        folder.write("application.xml", R"(<application><head><style>
            <pad xPosition="40px" yPosition="40px" width="100px" height="60px"/>
          </style></head><body><button id="pad" class="pad" controlAddress="logic"/></body></application>)");
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
    }
    void TearDown() override
    {
        LayoutManager::deleteInstance();
        window.reset();
        // The recorder is declared after the centre and so is destroyed before it; detaching it
        // leaves the centre no dangling pointer.
        centre.setMainControllable(nullptr);
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(ActionManagerWindowTest, ARealClickOnTheButtonTogglesItsLogicControlOnceFromTheInterface)
{
    auto* pad = test::findLayoutComponent(*manager, "pad");
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return pad->isShowing() && pad->getWidth() > 0; }));
    recorder.takeReceived();
    const auto centreOfPad = pad->getScreenBounds().getCentre();
    // The detour to (1, 1) makes the pointer enter the button by a real move, wherever it was
    // before.
    tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centreOfPad.x), juce::String(centreOfPad.y) });
    tarvelion::test::runXdotool({ "click", "1" });
    std::string received;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        // takeReceived empties the recorder, so each batch is appended; a second command would
        // lengthen the string and fail the comparison.
        received += recorder.takeReceived();
        return !received.empty();
    })) << pad->getScreenBounds().toString();
    tarvelion::test::pump(100); // a second command would have come by now
    received += recorder.takeReceived();
    EXPECT_EQ(received, "logic ToggleLogic 1");
}
} // namespace ormolay
