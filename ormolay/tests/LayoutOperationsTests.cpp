#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ormolay
{
namespace
{
// A list of three cells flowing from the left, a second row, a loose cell, a prebuilt widget.
const char* const operationsApplication = R"(<?xml version="1.0"?>
<application>
  <head>
    <style>
      <page width="%BODYWIDTH%px" height="300px"/>
      <row yPositionning="top" width="300px" height="20px"/>
      <cell xPositionning="left" width="50px" height="10px"/>
      <mark width="70px"/>
      <unused height="5px"/>
    </style>
  </head>
  <body class="page">
    <block id="list" class="row"><block id="first" class="cell"/><block id="second" class="cell"/><block id="third" class="cell"/></block>
    <block id="other" class="row"/>
    <block id="loose" class="cell"/>
    <block id="prebuilt" class="cell"/>
  </body>
</application>)";

/** The fixture skin in a folder of its own; the body's width can be changed on disk. */
struct OperationsSkin
{
    OperationsSkin()
    {
        folder.write("manifest.xml", "<manifest><name>Operations</name></manifest>");
        setBodyWidth(400);
    }
    void setBodyWidth(int width) const
    {
        folder.write("application.xml",
                     juce::String(operationsApplication).replace("%BODYWIDTH%", juce::String(width)));
    }
    SkinSource* createSource() const { return new SkinSourceFile(folder.get().getFullPathName(), -1); }

    test::TemporaryFolder folder;
};

/** A widget with the mixin that records the methods invoked on it. */
class MethodWidget : public PlaceholderWidget
{
public:
    MethodWidget() : PlaceholderWidget("block", false) {}
    void invokeMethod(const juce::String& method, const juce::String& argument) override
    {
        calls.add(method + "(" + argument + ")");
    }
    juce::StringArray calls;
};

/** Counts the loads a manager completes. */
struct LoadCounter : LayoutManagerListener
{
    LoadCounter() : LayoutManagerListener(false) {}
    void layoutInitializationComplete(const LayoutManager*) override { ++loads; }
    int loads = 0;
};

/** Records the class list each time the component's style changes. */
struct ClassRecorder : LayoutComponent::Listener
{
    void styleChanged(LayoutComponent* component) override
    {
        juce::StringArray names;
        for (const auto& name : component->getStyle().classes)
            names.add(name.getText());
        seen.add(names.joinIntoString(" "));
    }
    juce::StringArray seen;
};

class LayoutOperationsTest : public test::ConsoleFixture
{
protected:
    ~LayoutOperationsTest() override { LayoutManager::deleteInstance(); }

    /** withHost false: no host component, so the manager registers its commands. */
    void start(bool withHost)
    {
        manager = &LayoutManager::getInstance();
        manager->initialise(withHost ? &host : nullptr, nullptr, -1, -1, false, true);
        manager->registerPrebuiltComponent(methodWidget, "prebuilt");
        ASSERT_EQ(manager->loadSkin(skin.createSource(), -1, true, true, true, nullptr), 0);
    }

    LayoutComponent* find(const juce::String& id) const { return test::findLayoutComponent(*manager, id); }

    static juce::StringArray childIds(const LayoutComponent& parent) { return test::layoutChildIds(parent); }

    OperationsSkin skin;
    juce::Component host;
    // Prebuilt widgets stay their owner's; they go after the manager.
    std::unique_ptr<MethodWidget> ownedMethodWidget = std::make_unique<MethodWidget>();
    MethodWidget* methodWidget = ownedMethodWidget.get();
    juce::Component plain;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(LayoutOperationsTest, ClassEditsFromAWorkerArriveAsOneStyleChange)
{
    start(true);
    auto* first = find("first");
    ClassRecorder recorder;
    first->addListener(&recorder);

    std::thread worker([&] { manager->modifyClasses("first", "cell", "cell mark", true, false); });
    worker.join();
    EXPECT_TRUE(recorder.seen.isEmpty()); // posted, not run
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !recorder.seen.isEmpty(); }));
    tarvelion::test::pump(20);
    EXPECT_EQ(recorder.seen, juce::StringArray("cell mark"));
    EXPECT_EQ(first->getWidth(), 70); // restyled and laid out again
    EXPECT_EQ(find("second")->getX(), 70);

    // A class named twice is added once; an unknown id changes nothing.
    manager->addClass("first", "unused unused", false, false);
    EXPECT_EQ(recorder.seen.strings.getLast(), "cell mark unused");
    manager->addClass("nobody", "mark", true, false);
    manager->removeClass("first", "mark", true, false);
    EXPECT_EQ(recorder.seen.strings.getLast(), "cell unused");
    EXPECT_EQ(first->getWidth(), 50);
    EXPECT_TRUE(manager->hasClass("first", "unused"));
    first->removeListener(&recorder);
}

TEST_F(LayoutOperationsTest, ChildrenAreAppendedLaidOutAndRemovedLastFirst)
{
    start(true);
    auto* list = find("list");
    manager->appendChild("list", R"(<button id="added" class="cell"/>)");
    manager->appendChild("list", "<block id=\"broken\"");
    EXPECT_EQ(childIds(*list), juce::StringArray("first", "second", "third", "added"));
    EXPECT_EQ(find("added")->getBounds(), juce::Rectangle<int>(150, 0, 50, 10));

    struct DeletionOrder : juce::ComponentListener
    {
        void componentBeingDeleted(juce::Component& component) override { ids.add(component.getComponentID()); }
        juce::StringArray ids;
    } order;
    for (auto* child : list->getLayoutChildren())
        dynamic_cast<juce::Component*>(child)->addComponentListener(&order);
    auto* ownWidget = list->getStylableComponent();
    manager->removeAllChildren("list", 0);
    EXPECT_EQ(order.ids, juce::StringArray("added", "third", "second", "first"));
    EXPECT_TRUE(list->getLayoutChildren().isEmpty());
    EXPECT_EQ(list->getStylableComponent(), ownWidget);
    EXPECT_EQ(find("second"), nullptr);
}

TEST_F(LayoutOperationsTest, ASynchronousMethodCallGivesUpAfterASecondAndRunsLater)
{
    start(true);
    ASSERT_EQ(find("prebuilt")->getStylableComponent(), methodWidget); // placed at its id
    manager->invokeMethod("prebuilt", "now", "1", false);
    EXPECT_EQ(methodWidget->calls, juce::StringArray("now(1)"));

    // The message thread is blocked in join() while the worker waits.
    std::chrono::steady_clock::duration waited {};
    std::thread worker([&] {
        const auto before = std::chrono::steady_clock::now();
        manager->invokeMethod("prebuilt", "later", "2", false);
        waited = std::chrono::steady_clock::now() - before;
    });
    worker.join();
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_EQ(methodWidget->calls.size(), 1);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return methodWidget->calls.size() == 2; }));
    EXPECT_EQ(methodWidget->calls[1], "later(2)");
}

TEST_F(LayoutOperationsTest, MessagesForADeletedComponentAreDropped)
{
    start(true);
    auto* second = find("second");
    std::thread worker([&] {
        manager->setComponentVisibility(second, false, false);
        manager->restyleComponent(second, true);
        manager->setComponentTemplateArgument(second, "name", "value");
        manager->updateLayout(second, false, false, false, 1);
        second->setMarginLeft(LayoutInt(4));
        manager->removeChild("third", 0);
    });
    worker.join();
    manager->dismissComponent(second, 0);
    // Only the message naming its target by id still finds one (ASan sees any use of the dead one).
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return find("third") == nullptr; }));
    EXPECT_EQ(childIds(*find("list")), juce::StringArray("first"));
}

TEST_F(LayoutOperationsTest, TheLayoutComponentsAskTheManagerToLayThemOut)
{
    start(true);
    struct Case
    {
        bool animate;
        int width; // after the call
    };
    // Animated: the component takes the raw number and lays its own children out; otherwise the
    // parent lays it out, 50 % of the list's 300 px.
    for (const auto& c : { Case { true, 50 }, Case { false, 150 } })
    {
        auto* first = find("first");
        first->setWidth(LayoutPosition("50%"), c.animate);
        EXPECT_EQ(first->getWidth(), c.width) << c.animate;
        first->setWidth(LayoutPosition("50px"), false);
        EXPECT_EQ(first->getWidth(), 50);
    }
    find("first")->setMarginLeft(LayoutInt(5));
    EXPECT_EQ(find("first")->getX(), 5);
}

TEST_F(LayoutOperationsTest, AnAnimatedPassAnimatesOnlyTheMovesOnTheScreen)
{
    start(true);
    auto* list = find("list");
    constexpr int added = 200;
    for (int row = 0; row < added; ++row)
        manager->appendChild("list", "<block id=\"row" + juce::String(row) + "\" class=\"cell\"/>");
    ASSERT_EQ(list->getLayoutChildren().size(), added + 3);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto animating = [&] {
        int count = 0;
        for (auto* child : list->getLayoutChildren())
            count += animator.isAnimating(dynamic_cast<juce::Component*>(child)) ? 1 : 0;
        return count;
    };
    struct Case
    {
        bool onScreen;
        int animated; // rows animating after the pass
    };
    // The last row widens by 10 px: on the screen it is the one row animated, the others stay
    // where they are; out of sight none is.
    for (const auto& c : { Case { false, 0 }, Case { true, 1 } })
    {
        std::unique_ptr<tarvelion::test::DesktopWindow> window;
        if (c.onScreen)
            window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 300);
        ASSERT_EQ(list->isShowing(), c.onScreen);
        manager->updateLayout(*list, false);
        auto* last = find("row" + juce::String(added - 1));
        const auto width = last->getWidth();
        last->getStyle().width = LayoutPosition(juce::String(width + 10) + "px");
        manager->updateLayout(*list, true);
        EXPECT_EQ(animating(), c.animated) << c.onScreen;
        // Out of sight, the row is at once where the pass put it.
        if (!c.onScreen)
            EXPECT_EQ(last->getWidth(), width + 10);
        animator.cancelAllAnimations(false);
        last->getStyle().width = LayoutPosition(juce::String(width) + "px");
        if (window != nullptr)
            window->removeChildComponent(&host);
    }
}

TEST_F(LayoutOperationsTest, TheCommandsReloadWhatTheyNameAndOpenLayoutIsNotHandled)
{
    start(false);
    auto* commands = manager->getCommandManager();
    ASSERT_NE(commands, nullptr);
    const juce::Array<juce::CommandID> ids { 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006 };
    const juce::StringArray names { "Reload layout and style", "Reload layout",       "Reload style", "Open layout",
                                    "enableDebugTracking",     "disableDebugTracking" };
    for (int index = 0; index < ids.size(); ++index)
    {
        const auto* info = commands->getCommandForID(ids[index]);
        ASSERT_NE(info, nullptr) << ids[index];
        EXPECT_EQ(info->shortName, names[index]);
        EXPECT_EQ(info->description, names[index]);
        EXPECT_EQ(info->categoryName, index < 4 ? "Layout" : "debug");
        EXPECT_TRUE(commands->getKeyMappings()->getKeyPressesAssignedToCommand(ids[index]).isEmpty());
    }

    LoadCounter counter;
    manager->addListener(&counter);
    auto* body = manager->getBodyComponent();
    // Styles only: the same body takes the changed class.
    skin.setBodyWidth(420);
    EXPECT_TRUE(commands->invokeDirectly(0x2003, false));
    EXPECT_EQ(manager->getBodyComponent(), body);
    EXPECT_EQ(body->getWidth(), 420);
    counter.loads = 0;
    EXPECT_TRUE(commands->invokeDirectly(0x2001, false));
    EXPECT_EQ(counter.loads, 1);
    EXPECT_NE(find("first"), nullptr);
    // A new tree: the old body is gone (a new one may take its address, so the pointer says nothing).
    juce::Component::SafePointer<LayoutComponent> oldBody(manager->getBodyComponent());
    EXPECT_TRUE(commands->invokeDirectly(0x2002, false));
    EXPECT_EQ(oldBody, nullptr);
    EXPECT_NE(manager->getBodyComponent(), nullptr);
    EXPECT_NE(find("first"), nullptr);
    // Listed, but not handled (the command manager would call that a fault of the target).
    EXPECT_FALSE(manager->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2004)));
    EXPECT_TRUE(commands->invokeDirectly(0x2005, false));
    manager->removeListener(&counter);
}

TEST_F(LayoutOperationsTest, DismissingFadesOrDeletesAtOnceAndPreventedMotionKeepsVisibility)
{
    start(true);
    juce::Component::SafePointer<LayoutComponent> first(find("first")), second(find("second"));
    manager->dismissComponent(first, 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(find("first"), nullptr);

    // A fade long enough to be seen under way on a slow build.
    manager->dismissComponent(second, 2000);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return second == nullptr || second->getAlpha() < 1.0f; }));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParentComponent(), find("list")); // still a child while it fades
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return second == nullptr; }, 20000));
    EXPECT_EQ(find("second"), nullptr);

    auto* third = find("third");
    manager->preventComponentMotion(true);
    manager->setComponentVisible(third, false, false);
    EXPECT_TRUE(third->isVisible());
    manager->preventComponentMotion(false);
    manager->setComponentVisible(third, false, false);
    EXPECT_FALSE(third->isVisible());
}

TEST_F(LayoutOperationsTest, MovingClassTestsAndClassEditsFollowTheirReferences)
{
    start(true);
    auto* list = find("list");
    // After the first child: index 1 (the list's own widget is not counted).
    manager->moveComponent("loose", "list", "first", "");
    EXPECT_EQ(childIds(*list).joinIntoString(" "), "first loose second third");
    // Only a second reference naming the first child: its index less one appends.
    manager->moveComponent("loose", "list", "", "first");
    EXPECT_EQ(childIds(*list).joinIntoString(" "), "first second third loose");
    EXPECT_EQ(find("loose")->getX(), 150); // laid out where it is now
    manager->moveComponent("loose", "nowhere", "", "");
    EXPECT_EQ(find("loose")->getParentComponent(), list);

    // Without the mixin the class is not seen.
    manager->registerPrebuiltComponent(&plain, "plainOne");
    manager->appendChild("other", R"(<block id="plainOne" class="cell"/>)");
    ASSERT_EQ(find("plainOne")->getStylableComponent(), &plain);
    EXPECT_TRUE(find("plainOne")->getStyle().classes.contains("cell"));
    EXPECT_FALSE(manager->hasClass("plainOne", "cell"));
    EXPECT_TRUE(manager->hasClass("first", "cell"));
    EXPECT_FALSE(manager->hasClass("nobody", "cell"));

    // An edit of a class no component carries reaches the components built later; one of a class
    // in use restyles its components now.
    manager->editStyleClass("unused", "height", "33px");
    manager->appendChild("other", R"(<block id="late" class="cell unused"/>)");
    EXPECT_EQ(find("late")->getHeight(), 33);
    manager->editStyleClass("cell", "width", "60px");
    EXPECT_EQ(find("second")->getBounds(), juce::Rectangle<int>(60, 0, 60, 10));
}

TEST_F(LayoutOperationsTest, DeletingTheBodyClearsTheLayoutUnlessASkinIsLoading)
{
    start(true);
    struct DeleteBodyWhileLoading : LayoutManagerListener
    {
        DeleteBodyWhileLoading() : LayoutManagerListener(false) {}
        void layoutInitializationComplete(const LayoutManager* manager) override { delete manager->getBodyComponent(); }
    } deleter;
    manager->addListener(&deleter);
    ASSERT_EQ(manager->loadSkin(skin.createSource(), -1, true, true, true, nullptr), 0);
    manager->removeListener(&deleter);
    EXPECT_EQ(manager->getBodyComponent(), nullptr);
    EXPECT_TRUE(manager->isSkinLoaded()); // the layout stays

    ASSERT_EQ(manager->loadSkin(skin.createSource(), -1, true, true, true, nullptr), 0);
    ASSERT_NE(SkinManager::getInstance().getSkinSource(), nullptr);
    delete manager->getBodyComponent();
    EXPECT_EQ(manager->getBodyComponent(), nullptr);
    EXPECT_FALSE(manager->isSkinLoaded());
    EXPECT_EQ(SkinManager::getInstance().getSkinSource(), nullptr); // a folder skin is released too
}

TEST_F(LayoutOperationsTest, RequestsAnswerByNameAndTheTouchBarIsForwarded)
{
    start(true);
    struct EvenLength : Request
    {
        explicit EvenLength(const juce::String& name) : Request(name) {}
        bool answer(const juce::String& parameter) override { return parameter.length() % 2 == 0; }
    } even("even");
    struct Never : Request
    {
        Never() : Request("even") {}
        bool answer(const juce::String&) override { return false; }
    } never;
    manager->registerRequest(&even);
    manager->registerRequest(&never); // the name is taken: the first request stays
    EXPECT_TRUE(manager->getAnswerFromRequest("even", "ab"));
    EXPECT_FALSE(manager->getAnswerFromRequest("even", "abc"));
    EXPECT_FALSE(manager->getAnswerFromRequest("odd", "ab"));
    manager->unregisterRequest("even");
    EXPECT_FALSE(manager->getAnswerFromRequest("even", "ab"));
    EXPECT_EQ(even.getName(), "even");

    manager->setActiveTouchbar("transport"); // no touch bar has that name
    EXPECT_EQ(manager->getActiveTouchbar(), "");
}
} // namespace ormolay
