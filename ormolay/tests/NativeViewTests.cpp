#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableHeavyWeightWindowComponent.h"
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
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;
using tarvelion::test::xChildrenOf;
using tarvelion::test::xGeometryOf;
using tarvelion::test::xId;
using tarvelion::test::xWindowOf;

platform::NativeChildWindow* viewOf(StylableHeavyWeightWindowComponent& component)
{
    return static_cast<platform::NativeChildWindow*>(component.getNativeView());
}

void movePointer(juce::Point<int> point)
{
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
}

/** A press at from, a drag in steps to to, a release. */
void dragPointer(juce::Point<int> from, juce::Point<int> to)
{
    movePointer({ 1, 1 });
    movePointer(from);
    pump(50);
    tarvelion::test::runXdotool({ "mousedown", "1" });
    pump(50);
    for (int step = 1; step <= 4; ++step)
    {
        movePointer(from + (to - from) * step / 4);
        pump(30);
    }
    tarvelion::test::runXdotool({ "mouseup", "1" });
    pump(50);
}

/** "WxH+X+Y" of the component's window as the X server has it. */
juce::String windowGeometry(const juce::Component& top) { return xGeometryOf(xWindowOf(top)); }

juce::String geometry(juce::Rectangle<int> r)
{
    return juce::String(r.getWidth()) + "x" + juce::String(r.getHeight()) + "+" + juce::String(r.getX()) + "+"
           + juce::String(r.getY());
}

/** Logs "name view-id" for every view it is told of. */
class AttachLog : public plinth::HeavyWeightListener
{
public:
    AttachLog(juce::StringArray& l, juce::String n) : log(l), name(std::move(n)) {}
    void nativeViewBoundsChanged(platform::NativeChildWindow*, int, int, int, int) override {}
    void nativeViewVisibilityChanged(platform::NativeChildWindow*, bool) override {}
    void nativeViewAttached(platform::NativeChildWindow& view) override
    {
        log.add(name + " " + xId(view.getWindowId()));
    }

private:
    juce::StringArray& log;
    juce::String name;
};

class NativeViewTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
};

/** A skin whose body holds a "native" element with a double-click control, in a window. */
class NativeSkinTest : public NativeViewTest
{
protected:
    void SetUp() override
    {
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.addAlias("logic", recorder.addressOf("logic"));
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 30, 20, 400, 300);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Native</name></manifest>");
        folder.write("application.xml", R"(<application><head><style>
            <preview x="40px" y="50px" width="160px" height="90px"/>
          </style></head><body>
            <native id="videoMasterPreview" class="preview" onDblClickControlAddressOut="logic"/>
          </body></application>)");
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        holder = test::findLayoutComponent(*manager, "videoMasterPreview");
        ASSERT_NE(holder, nullptr);
        native = dynamic_cast<StylableHeavyWeightWindowComponent*>(holder->getStylableComponent());
        ASSERT_NE(native, nullptr);
    }
    void TearDown() override
    {
        LayoutManager::deleteInstance();
        window.reset();
        centre.setMainControllable(nullptr);
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
    LayoutComponent* holder = nullptr;
    StylableHeavyWeightWindowComponent* native = nullptr;
};
} // namespace

TEST_F(NativeSkinTest, TheHostedViewIsAChildWindowAtTheElementsBoundsAndADoubleClickSendsTheHoldersControl)
{
    EXPECT_EQ(native->getTypeName(), "native");
    EXPECT_TRUE(native->handlesMouseEvents());
    EXPECT_TRUE(native->needsNativeProxy());
    ASSERT_TRUE(pumpUntil([&] { return native->getNativeView() != nullptr; })) << "made once in the window";
    const auto expected = xId(viewOf(*native)->getWindowId()) + " 160x90+40+50";
    EXPECT_TRUE(pumpUntil([&] { return xChildrenOf(xWindowOf(*window)).contains(expected); }))
        << expected << " in " << xChildrenOf(xWindowOf(*window)).joinIntoString(", ");

    recorder.takeReceived();
    const auto centreOfView = native->getScreenBounds().getCentre();
    movePointer({ 1, 1 });
    movePointer(centreOfView);
    tarvelion::test::runXdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
    std::string received;
    ASSERT_TRUE(pumpUntil([&] {
        received += recorder.takeReceived();
        return !received.empty();
    })) << "the double click over the native view reaches the holder";
    pump(150);
    received += recorder.takeReceived();
    EXPECT_EQ(juce::StringArray::fromLines(juce::String(received).trim()).size(), 1) << received;
    EXPECT_EQ(received.rfind("logic ", 0), 0u) << received;
}

TEST_F(NativeViewTest, SetAcceptFileDragTakesTrueOrEmptyAndIsDroppedBeforeTheViewExists)
{
    StylableHeavyWeightWindowComponent native;
    native.invokeMethod("setAcceptFileDrag", "true");
    EXPECT_EQ(native.getNativeView(), nullptr);
    EXPECT_FALSE(native.getAcceptsFileDrags()) << "no view: not taken";

    tarvelion::test::DesktopWindow window(native, 20, 20, 200, 120);
    ASSERT_TRUE(pumpUntil([&] { return native.getNativeView() != nullptr; }));
    EXPECT_FALSE(native.getAcceptsFileDrags()) << "not remembered for the view that came later";

    const struct
    {
        const char* method;
        const char* argument;
        bool before, after;
    } cases[] = {
        { "setAcceptFileDrag", "true", false, true },  { "setAcceptFileDrag", "", false, true },
        { "setAcceptFileDrag", "false", true, false }, { "setAcceptFileDrag", "TRUE", true, false },
        { "setAcceptFileDrag", "1", true, false },     { "setacceptfiledrag", "true", false, false },
        { "setacceptfiledrag", "false", true, true },  { "acceptFileDrag", "", false, false },
    };
    for (const auto& c : cases)
    {
        native.setAcceptsFileDrags(c.before);
        native.invokeMethod(c.method, c.argument);
        EXPECT_EQ(native.getAcceptsFileDrags(), c.after) << c.method << "(\"" << c.argument << "\")";
    }
}

TEST_F(NativeViewTest, ListenersHearEachAttachedViewOncePerEntryFirstAddedFirst)
{
    StylableHeavyWeightWindowComponent native;
    juce::StringArray log;
    AttachLog twice(log, "twice"), once(log, "once");
    native.addHeavyWeightListener(&twice);
    native.addHeavyWeightListener(&once);
    native.addHeavyWeightListener(&twice);
    native.removeHeavyWeightListener(&once);
    native.addHeavyWeightListener(&once);
    native.removeHeavyWeightListener(nullptr); // not there: nothing

    tarvelion::test::DesktopWindow window(native, 20, 20, 200, 120);
    ASSERT_TRUE(pumpUntil([&] { return native.getNativeView() != nullptr; }));
    auto id = xId(viewOf(native)->getWindowId());
    EXPECT_EQ(log.joinIntoString(", "), "twice " + id + ", twice " + id + ", once " + id);

    // Removed once, it still stands once; a new window makes the view anew.
    log.clear();
    native.removeHeavyWeightListener(&twice);
    EXPECT_EQ(native.getNumHeavyWeightListeners(), 2);
    window.removeFromDesktop();
    window.addToDesktop(0);
    ASSERT_TRUE(window.waitUntilMapped());
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 2; })) << log.joinIntoString(", ");
    id = xId(viewOf(native)->getWindowId());
    EXPECT_EQ(log.joinIntoString(", "), "twice " + id + ", once " + id);
    EXPECT_TRUE(pumpUntil([&] { return xChildrenOf(xWindowOf(window)).contains(id + " 200x120+0+0"); }))
        << xChildrenOf(xWindowOf(window)).joinIntoString(", ");
}

TEST_F(NativeViewTest, ADragOnTheDraggableMovesItsWindowUnlessTheWindowCoversTheDisplay)
{
    // A layout window in modes 1 and 2, and a plain window of the program's (not a layout
    // component), which takes its grab point at the press as well.
    const struct
    {
        int mode; // -1: the plain window
        bool moves;
    } cases[] = { { 1, true }, { 2, false }, { -1, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto* draggable = new StylableHeavyWeightWindowComponentWithDraggablePeer();
        EXPECT_EQ(draggable->getTypeName(), "nativeDraggable");
        std::unique_ptr<juce::Component> top;
        std::unique_ptr<juce::Component> plainContent;
        if (c.mode >= 0)
        {
            LayoutComponentStyle style;
            auto layout = std::make_unique<LayoutComponent>(draggable, &style, nullptr, true);
            layout->setHandlesMouseEvents(draggable->handlesMouseEvents()); // as the factory does
            layout->setBounds(100, 80, 240, 160);
            layout->setOnDesktop(c.mode, false);
            layout->setVisible(true);
            ASSERT_TRUE(layout->isOnDesktop());
            top = std::move(layout);
        }
        else
        {
            plainContent.reset(draggable);
            top = std::make_unique<tarvelion::test::DesktopWindow>(*draggable, 100, 80, 240, 160);
        }
        ASSERT_TRUE(pumpUntil([&] { return draggable->getNativeView() != nullptr && draggable->isShowing(); }));
        const auto start = top->getScreenBounds();
        ASSERT_TRUE(pumpUntil([&] { return windowGeometry(*top) == geometry(start); })) << windowGeometry(*top);
        // The press off the window's corner: a grab point left at (0, 0) would jump the window.
        const auto from = start.getPosition() + juce::Point<int>(70, 50);
        dragPointer(from, from + juce::Point<int>(60, 40));
        const auto expected = c.moves ? start.translated(60, 40) : start;
        EXPECT_TRUE(pumpUntil([&] { return windowGeometry(*top) == geometry(expected); }, 2000))
            << windowGeometry(*top) << " for " << geometry(expected);
        EXPECT_EQ(top->getScreenBounds(), expected);
        top.reset();
        plainContent.reset();
    }
}
} // namespace ormolay
