/*
 * Checks LayoutComponent and its helpers by calling them directly, with recorders standing where a
 * listener, a widget, the layout engine or a parent would be. The recorders write short strings
 * into arrays, so one comparison proves which calls came, in what order and how often.
 * RecordingHost is registered for all layout components at once and does no layout, so sizes and
 * styles stay as the setters left them. Ownership runs through many of the tests: components built
 * with true as last argument delete their widget, and safe pointers show when children go. Calls
 * made from another thread take effect only once the message loop is pumped.
 */
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/components/StylableImageButtonComponent.h"

#include "control/DataSourceRegistry.h"
#include "control/VirtualDataSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace ormolay
{
namespace
{
/** Records the callbacks it gets, and runs an action on the first. */
class RecordingListener : public LayoutComponent::Listener
{
public:
    // Keeps the pointer and the reference as they are, so both must outlive the listener.
    // Listeners given the same array record the order among themselves.
    RecordingListener(const char* name, juce::StringArray& calls) : name(name), calls(calls) {}
    void textChanged(LayoutComponent* component) override
    {
        // Recorded before the action runs, because the action may delete the component.
        calls.add(name);
        // The exchange empties the member before the call, so the action runs once even if it sets
        // off another text change. Nothing touches the component afterwards, as it may be gone.
        if (action)
            std::exchange(action, nullptr)(component);
    }
    void rightButtonDown(LayoutComponent*) override { calls.add(juce::String(name) + " right"); }
    void leftButtonDown(LayoutComponent*) override { calls.add(juce::String(name) + " left"); }
    void styleChanged(LayoutComponent*) override { calls.add(juce::String(name) + " style"); }

    const char* name;
    juce::StringArray& calls;
    std::function<void(LayoutComponent*)> action;
};

/** A widget counting the texts it is told. */
class TextWidget : public PlaceholderWidget
{
public:
    static constexpr const char* typeName = "block";
    TextWidget() : PlaceholderWidget(typeName, false) {}
    void setText(const juce::String& newText) override
    {
        // Counts the calls, not the changes: a component that passed on a text already shown would
        // raise it too.
        ++textsSet;
        PlaceholderWidget::setText(newText);
    }
    int textsSet = 0;
};

/** A widget recording the colours it is told, with the style its component held at that moment. */
class ColourWidget : public TextWidget
{
public:
    // Reads the style during the call, so the string shows whether the widget hears of a colour
    // before or after its component's style takes it.
    void setBorderColor(const LayoutColor& colour) override
    {
        told.add(colour.getColour().toDisplayString(true) + " while the style held "
                 + (component != nullptr ? component->getStyle().borderColor.toString() : juce::String()));
    }
    // Set by the test once the component exists, since the widget has to be built first; while it
    // is null the style part of a record stays empty.
    const LayoutComponent* component = nullptr;
    juce::StringArray told;
};

/** A widget that asks for a native proxy. */
class NativeViewWidget : public PlaceholderWidget
{
public:
    NativeViewWidget() : PlaceholderWidget("native", true) {}
    // Read while the component is being built: the native proxy is there as soon as its
    // constructor returns.
    bool needsNativeProxy() const override { return true; }
};

/** Records what the components ask of the layout engine, as "<call> <component name> <animate>". */
class RecordingHost : public LayoutComponentHost
{
public:
    // One host serves all layout components, so two recorders must not overlap: the destructor
    // sets null, not the host before it. The tests declare the recorder ahead of their components,
    // so that it is destroyed after them.
    RecordingHost() { LayoutComponent::setHost(this); }
    ~RecordingHost() override { LayoutComponent::setHost(nullptr); }
    void updateLayout(LayoutComponent& component, bool animate) override
    {
        calls.add("layout " + component.getComponentID() + (animate ? " animated" : ""));
    }
    void restyleComponent(LayoutComponent& component) override
    {
        // Logged by component ID, which is the bare name without brackets.
        calls.add("restyle " + component.getComponentID());
        // Written into the component's style during the call, so a test sees afterwards whether
        // the component restored its visibility or let this stand.
        component.getStyle().visible = false; // a sheet that would hide it
    }
    void keyPressedIn(LayoutComponent& component, const juce::KeyPress& key) override
    {
        calls.add("key " + juce::String(key.getKeyCode()) + " " + component.getComponentID()
                  + (key.getModifiers().isShiftDown() ? " shift" : ""));
    }
    juce::StringArray calls;
};

using LayoutComponentTest = test::ConsoleFixture;
} // namespace

TEST_F(LayoutComponentTest, NamesIdsAndTheWidget)
{
    LayoutComponentStyle style;
    auto* widget = new TextWidget();
    // With true as last argument the component owns the widget, so the raw pointer is good only as
    // long as the component lives.
    LayoutComponent component(widget, &style, nullptr, true);
    component.setName("x");
    // One name takes two forms: JUCE's component name gets brackets, while the component ID, the
    // widget's name and getId() keep it bare.
    EXPECT_EQ(component.getName(), "[x]");
    EXPECT_EQ(component.getComponentID(), "x");
    EXPECT_EQ(widget->getName(), "x");
    EXPECT_EQ(component.getId(), "x");
    EXPECT_EQ(component.getChildComponent(0), widget);

    // On the stack, so the component must not delete it: hence false below.
    juce::Component ignored;
    LayoutComponent bare(&ignored, nullptr, nullptr, false); // without a style: no widget
    EXPECT_EQ(bare.getStylableComponent(), nullptr);
    EXPECT_TRUE(bare.getId().isEmpty());
}

TEST_F(LayoutComponentTest, ListenersMayRemoveThemselvesOrDeleteTheComponentMidWalk)
{
    juce::StringArray calls;
    LayoutComponentStyle style;
    auto* widget = new TextWidget();
    LayoutComponent component(widget, &style, nullptr, true);
    RecordingListener first("first", calls), second("second", calls), third("third", calls);
    component.addListener(&first);
    component.addListener(&second);
    component.addListener(&third);
    // Adding a listener again does not move it either: were it put at the end, "second" would be
    // told before "third".
    component.addListener(&second); // no duplicates
    // Removes itself while the walk stands on it; the two still to come must neither be skipped
    // nor told twice.
    third.action = [&](LayoutComponent* c) { c->removeListener(&third); };
    component.setText("hello");
    EXPECT_EQ(calls, juce::StringArray("third", "second", "first")); // the last first; the others still told
    EXPECT_EQ(widget->textsSet, 1);
    calls.clear();
    component.setText("hello"); // the widget already shows it: not told, listeners are
    EXPECT_EQ(widget->textsSet, 1);
    EXPECT_EQ(calls, juce::StringArray("second", "first"));

    // Held by a pointer so that a listener can delete the component from inside its own callback.
    auto doomed = std::make_unique<LayoutComponent>(new TextWidget(), &style, nullptr, true);
    juce::StringArray doomedCalls;
    // The walk goes from the last added to the first, so "late" deletes the component while
    // "early" is still waiting. "early" must then hear nothing.
    RecordingListener early("early", doomedCalls), late("late", doomedCalls);
    doomed->addListener(&early);
    doomed->addListener(&late);
    late.action = [&](LayoutComponent*) { doomed.reset(); };
    doomed->sendTextChanged(); // ASan would see a walk that went on after the deletion
    EXPECT_EQ(doomedCalls, juce::StringArray("late"));
}

TEST_F(LayoutComponentTest, RightAndLeftTogetherReportTheRightButton)
{
    juce::StringArray calls;
    LayoutComponentStyle style;
    LayoutComponent component(new TextWidget(), &style, nullptr, true);
    RecordingListener listener("l", calls);
    component.addListener(&listener);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A mouse-down that carries both buttons counts as the right one alone; no left call follows
    // it.
    const juce::ModifierKeys both(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    const juce::MouseEvent event(source, {}, both, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    // Called directly with a hand-made event, so the component needs no window.
    component.mouseDown(event);
    EXPECT_EQ(calls, juce::StringArray("l right"));
}

TEST_F(LayoutComponentTest, TwoDataSourceNamesBuildOneVirtualSourceWithoutTrimming)
{
    LayoutComponentStyle style;
    // The scope ends the component, and with it the widget's binding, before the registry is
    // deleted below.
    auto* widget = new TextWidget();
    {
        LayoutComponent component(widget, &style, nullptr, true);
        component.setDataSourceUri("a, b");
        // Naming the sources is one step and binding another: the merged source is asked for only
        // after this call.
        component.bindDataSource();
        auto* merged = component.getVirtualDataSource();
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->getNumDataSources(), 2);
        EXPECT_EQ(merged->getDataSource(0)->getUri(), "a");
        // The text is split at the comma and nothing else, so "a, b" gives "a" and " b" with its
        // blank.
        EXPECT_EQ(merged->getDataSource(1)->getUri(), " b");
        EXPECT_EQ(widget->getDataSource(), merged);
    }
    DataSourceRegistry::deleteInstance();
}

TEST_F(LayoutComponentTest, TheSameTemplateArgumentsTwiceAnswerFalseAndAnIdReRegisters)
{
    // Declared before the component, so it is still there when the component goes.
    ComponentRegistry registry;
    LayoutComponentStyle style;
    LayoutComponent component(new TextWidget(), &style, nullptr, true);
    component.setName("pad-{{n}}");
    registry.registerComponent(component, false);
    juce::StringArray calls;
    RecordingListener listener("l", calls);
    component.addListener(&listener);

    juce::StringPairArray arguments;
    arguments.set("n", "3");
    // Fills the placeholder in the name, "pad-{{n}}" with n = 3 giving "pad-3", and has the
    // registry find the component under the new ID.
    component.setTemplateArguments(arguments);
    EXPECT_EQ(component.getId(), "pad-3");
    EXPECT_EQ(registry.getComponentById("pad-3", false), &component);
    // False means that nothing changed.
    EXPECT_FALSE(component.setTemplateArguments(arguments));

    // The ID is worked out from the name with its placeholder, not from "pad-3", which has none
    // left to fill. The old entry must go, or the registry would answer for an ID that no
    // component bears.
    arguments.set("n", "4");
    component.setTemplateArguments(arguments);
    EXPECT_EQ(registry.getComponentById("pad-4", false), &component);
    EXPECT_TRUE(registry.getComponentsById("pad-3").isEmpty());
}

TEST_F(LayoutComponentTest, AComponentThatDoesNotOwnItsChildrenLeavesThePrebuiltWidgetAlive)
{
    LayoutComponentStyle style;
    // On the stack: if the holder deleted it, the test would crash.
    juce::Component prebuilt;
    juce::Component::SafePointer<juce::Component> child;
    {
        LayoutComponent holder(&prebuilt, &style, nullptr, false);
        // Owns its own widget, though its parent owns nothing: the flag speaks for the one
        // component it is given to.
        auto* inner = new LayoutComponent(new TextWidget(), &style, nullptr, true);
        child = inner;
        holder.addAndMakeVisible(inner);
    }
    EXPECT_EQ(child.getComponent(), nullptr); // child layout components go with it
    EXPECT_EQ(prebuilt.getParentComponent(), nullptr);
}

TEST_F(LayoutComponentTest, TheEffectPropertyPutsOneEffectOnTheWidget)
{
    LayoutComponentStyle style;
    // The effect's name comes first and its parameters follow, separated by commas.
    style.setProperty("effect", "shadow,4,0.5,2,3");
    auto* widget = new TextWidget();
    LayoutComponent component(widget, &style, nullptr, true);
    // The constructor has already applied the property; only later changes to the style need
    // updateEffect().
    auto* shadow = dynamic_cast<juce::DropShadowEffect*>(widget->getComponentEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(component.getComponentEffect(), nullptr); // never on the component itself

    component.getStyle().setProperty("effect", "glow,8,ffff0000");
    component.updateEffect();
    auto* glow = dynamic_cast<LayoutGlowEffect*>(widget->getComponentEffect()); // the shadow replaced
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getRadius(), 8.0f);
    EXPECT_EQ(glow->getColour(), juce::Colour(0xffff0000));

    // Opacity goes to the widget's alpha and takes no effect slot, so the glow set above is still
    // there. 0.3 * 255 = 76.5 has no exact byte, hence the tolerance of one step, 1 / 255.
    component.getStyle().setProperty("effect", "opacity,0.3");
    component.updateEffect();
    EXPECT_NEAR(widget->getAlpha(), 0.3f, 1.0f / 255.0f);                              // kept as a byte
    EXPECT_NE(dynamic_cast<juce::GlowEffect*>(widget->getComponentEffect()), nullptr); // other effects stay

    // Takes the same slot as the glow and so replaces it.
    component.getStyle().setProperty("effect", "desaturate");
    component.updateEffect();
    EXPECT_NE(dynamic_cast<DesaturateEffect*>(widget->getComponentEffect()), nullptr);
    component.removeEffects();
    EXPECT_EQ(widget->getComponentEffect(), nullptr);
}

TEST_F(LayoutComponentTest, AFromParentChildFollowsItsParentsCursorAndAnOwnCursorStays)
{
    LayoutComponentStyle parentStyle, fromParent, own;
    fromParent.setProperty("cursor", "FromParent");
    own.setProperty("cursor", "CrosshairCursor");
    LayoutComponent parent(new TextWidget(), &parentStyle, nullptr, true);
    auto* follower = new LayoutComponent(new TextWidget(), &fromParent, nullptr, true);
    auto* grandchild = new LayoutComponent(new TextWidget(), &fromParent, nullptr, true);
    auto* keeper = new LayoutComponent(new TextWidget(), &own, nullptr, true);
    // Joined before the follower has a parent, so the cursor set below has to pass through the
    // follower to reach the grandchild.
    follower->addAndMakeVisible(grandchild);
    parent.addAndMakeVisible(follower);
    parent.addAndMakeVisible(keeper);

    parent.setCursor("PointingHandCursor");
    const juce::MouseCursor pointing(juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ(follower->getCursor(), pointing);
    // The widget covers the component and is what the pointer meets, so it has to carry the cursor
    // as well.
    EXPECT_EQ(follower->getStylableComponent()->getMouseCursor(), pointing);
    EXPECT_EQ(grandchild->getCursor(), pointing);
    EXPECT_EQ(keeper->getCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));

    // Added later under a parent with a cursor: it takes it at once.
    auto* late = new LayoutComponent(new TextWidget(), &fromParent, nullptr, true);
    parent.addAndMakeVisible(late);
    EXPECT_EQ(late->getCursor(), pointing);
}
} // namespace ormolay

namespace ormolay
{
TEST_F(LayoutComponentTest, CallsFromAnotherThreadTakeEffectOnlyWhenTheirMessagesArrive)
{
    // Records layout requests, to show that of the four setters below only the margin asks for
    // one.
    RecordingHost host;
    LayoutComponentStyle style;
    LayoutComponent parent(new TextWidget(), &style, nullptr, true);
    parent.setName("parent");
    auto* widget = new ColourWidget();
    auto* component = new LayoutComponent(widget, &style, nullptr, true);
    component->setName("child");
    parent.addAndMakeVisible(component);
    widget->component = component;
    // A start value different from the worker's red, so that the record tells the old style from
    // the new.
    component->getStyle().borderColor = juce::Colour(0xff000000);

    std::thread worker([&] {
        component->setText("from the worker");
        component->setBorderColor(LayoutColor(juce::Colour(0xffff0000)));
        component->setMarginTop(LayoutInt(7));
        // Sent last on purpose: the wait below looks for this value, and by the time it shows, the
        // three messages before it have been handled.
        component->setMinWidth(LayoutPosition("30"));
    });
    // The worker has finished but no message has been pumped yet, so the checks that follow cannot
    // race with it.
    worker.join();
    EXPECT_EQ(widget->getText(), "");
    EXPECT_EQ(component->getStyle().borderColor.getColour(), juce::Colour(0xff000000));
    EXPECT_EQ(component->getStyle().marginTop.getValue(), 0);

    // Pumping lets the queued calls run here, on the message thread.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return component->getStyle().minWidth.getValue() == 30; }));
    EXPECT_EQ(widget->getText(), "from the worker");
    // The widget is told before the style changes; the margin lays the parent out again.
    EXPECT_EQ(widget->told.joinIntoString("; "), "FFFF0000 while the style held FF000000");
    EXPECT_EQ(component->getStyle().borderColor.getColour(), juce::Colour(0xffff0000));
    EXPECT_EQ(component->getStyle().marginTop.getValue(), 7);
    EXPECT_EQ(host.calls, juce::StringArray("layout parent")); // a minimum width waits for the next pass

    // A component deleted with messages still queued never receives them (ASan would see it).
    auto doomed = std::make_unique<LayoutComponent>(new TextWidget(), &style, nullptr, true);
    std::thread late([&] {
        for (int index = 0; index < 20; ++index)
            doomed->setPaddingLeft(LayoutInt(index));
    });
    // Joined before the reset: the worker reads the pointer itself, so the component may go only
    // when all 20 calls are queued.
    late.join();
    doomed.reset();
    tarvelion::test::pump(50);
}

TEST_F(LayoutComponentTest, SizeAndPositionSettersLayOutTheRightComponent)
{
    // One setter call written as "<name> <value>", with the one request expected of it and the
    // child's width afterwards. An empty request means the host is not called.
    struct Case
    {
        const char* call;
        bool animate;
        const char* expectedCall;
        int expectedWidth;
    };
    // The parent is given no size, so the 50 expected for "50%" is the plain number, not half of a
    // width. Animated, the child takes it at once and lays itself out; otherwise it stays at 10
    // and the parent is asked.
    const Case cases[] = {
        { "width 50%", true, "layout child animated", 50 }, // bounds first, then itself
        { "width 50%", false, "layout parent", 10 },        // the parent, bounds untouched
        { "x 5", true, "layout parent animated", 10 },      { "x 5", false, "layout parent", 10 },
        { "max-x 5", false, "layout parent", 10 },          { "min-width 5", false, "", 10 },
    };
    for (const auto& c : cases)
    {
        // New for each case, so the list of calls starts empty.
        RecordingHost host;
        LayoutComponentStyle style;
        LayoutComponent parent(new TextWidget(), &style, nullptr, true);
        parent.setName("parent");
        auto* child = new LayoutComponent(new TextWidget(), &style, nullptr, true);
        child->setName("child");
        parent.addAndMakeVisible(child);
        // Set before the call under test; the width of 10 is what an untouched child still has.
        child->setBounds(0, 0, 10, 10);
        const juce::String call(c.call);
        // What follows the first blank: "width 50%" gives "50%".
        const LayoutPosition value(call.fromFirstOccurrenceOf(" ", false, false));
        // Only the front of the text is compared, so "max-x 5" does not pass for "x" and
        // "min-width 5" not for "width"; the last falls through to the final branch.
        if (call.startsWith("width"))
            child->setWidth(value, c.animate);
        else if (call.startsWith("x"))
            child->setX(value, c.animate);
        else if (call.startsWith("max-x"))
            child->setMaxX(value);
        else
            child->setMinWidth(value);
        EXPECT_EQ(host.calls.joinIntoString("; "), c.expectedCall) << c.call << " " << c.animate;
        EXPECT_EQ(child->getWidth(), c.expectedWidth) << c.call << " " << c.animate;
        EXPECT_EQ(child->getStylableComponent()->getWidth(), c.expectedWidth) << "the widget fills it";
    }
}

TEST_F(LayoutComponentTest, OverflowMovesLaterChildrenIntoTheProxyAndTheIndexWalksThrough)
{
    LayoutComponentStyle style, fromParent;
    style.setProperty("overflow", "true");
    style.setProperty("cursor", "PointingHandCursor");
    fromParent.setProperty("cursor", "FromParent");
    // These turn null when their component is deleted, which is how the end of the test sees who
    // owned the children.
    juce::Component::SafePointer<juce::Component> first, second;
    {
        LayoutComponent scrolling(new TextWidget(), &style, nullptr, true);
        // The overflow property alone makes the constructor build the viewport and the proxy
        // inside it.
        ASSERT_NE(scrolling.getViewport(), nullptr);
        auto* proxy = scrolling.getProxy();
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->getId(), "proxy");
        first = new LayoutComponent(new TextWidget(), &fromParent, nullptr, true);
        second = new LayoutComponent(new TextWidget(), &style, nullptr, true); // a scrolling child of its own
        scrolling.addAndMakeVisible(first);
        scrolling.addAndMakeVisible(second);

        ASSERT_EQ(scrolling.getNumChildComponents(), 2); // the widget and the viewport only
        EXPECT_EQ(scrolling.getChildComponent(0), scrolling.getStylableComponent());
        EXPECT_EQ(scrolling.getChildComponent(1), scrolling.getViewport());
        EXPECT_EQ(first->getParentComponent(), proxy);
        EXPECT_TRUE(first->isVisible());
        // The index counts the widget (0) and the viewport (1), then goes on with the proxy's
        // children (2 and 3). The proxy gets no place of its own, and the second child's own
        // viewport and proxy are not walked into. One past the end answers null.
        EXPECT_EQ(scrolling.getNumLayoutChildComponents(), 4);
        EXPECT_EQ(scrolling.getLayoutChildComponent(2), first.getComponent());
        EXPECT_EQ(scrolling.getLayoutChildComponent(3), second.getComponent());
        EXPECT_EQ(scrolling.getLayoutChildComponent(4), nullptr);
        // Leaves out the widget and the viewport that the index counts.
        EXPECT_EQ(scrolling.getLayoutChildren().size(), 2);
        EXPECT_TRUE(proxy->getStyle().cursor.isSet()); // the proxy took the style

        // Cursors reach the scrolled children through the index.
        scrolling.setCursor("CrosshairCursor");
        EXPECT_EQ(dynamic_cast<LayoutComponent*>(first.getComponent())->getCursor(),
                  juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    }
    EXPECT_EQ(first.getComponent(), nullptr); // deleted with the viewport's proxy
    EXPECT_EQ(second.getComponent(), nullptr);
}

TEST_F(LayoutComponentTest, TheProxyCoversItsChildrenAndNeverLessThanTheVisibleArea)
{
    // The child's rectangle inside a visible area of 100 by 100, the bounds expected of the
    // children and the size the proxy should take from them.
    struct Case
    {
        juce::Rectangle<int> child;
        const char* childWidth;
        const char* overflowVisible;
        juce::Rectangle<int> expectedChildren;
        int expectedWidth, expectedHeight;
    };
    // Each side of the proxy is the larger of the child's and the area's: 300 by 50 gives 300 by
    // 100, and 40 by 30 gives 100 by 100. In the last case the child is cut to 100 - 12 = 88, but
    // the proxy keeps its full 100.
    const Case cases[] = {
        { { 0, 0, 300, 50 }, "300", "false", { 0, 0, 300, 50 }, 300, 100 },
        { { 0, 0, 40, 30 }, "40", "false", { 0, 0, 40, 30 }, 100, 100 },
        { { 0, 0, 100, 250 }, "100%", "false", { 0, 0, 100, 250 }, 100, 250 },
        // Taller than the area, full width, bars allowed: the bar does not cover the child.
        { { 0, 0, 100, 250 }, "100%", "true", { 0, 0, 100 - 12, 250 }, 100, 250 },
    };
    for (const auto& c : cases)
    {
        LayoutComponentStyle style, childStyle;
        style.setProperty("overflow", "true");
        style.setProperty("overflow-visible", c.overflowVisible);
        childStyle.setProperty("width", c.childWidth);
        LayoutComponent scrolling(new TextWidget(), &style, nullptr, true);
        // The 12 taken off in the last case.
        scrolling.getViewport()->setScrollBarThickness(12);
        scrolling.setBounds(0, 0, 100, 100);
        auto* child = new LayoutComponent(new TextWidget(), &childStyle, nullptr, true);
        auto& shown = child->getDisplayedStyle();
        // The displayed style and the bounds get the same rectangle, as a layout pass would leave
        // them.
        shown.x = c.child.getX(), shown.y = c.child.getY();
        shown.width = c.child.getWidth(), shown.height = c.child.getHeight();
        scrolling.addAndMakeVisible(child);
        // Has to come after the child is added, as the proxy can follow only a child it already
        // holds.
        child->setBounds(c.child); // the proxy resizes to its children
        auto* proxy = scrolling.getProxy();
        // True when the child outgrows the area either way, so the first case, which is wide and
        // low, passes true as well.
        const bool tall = c.child.getHeight() > 100 || c.child.getWidth() > 100;
        EXPECT_EQ(proxy->computeChildrenBounds(tall), c.expectedChildren) << c.childWidth << " " << c.overflowVisible;
        EXPECT_EQ(proxy->getWidth(), c.expectedWidth) << c.childWidth;
        EXPECT_EQ(proxy->getHeight(), c.expectedHeight) << c.childWidth;
    }
}

TEST_F(LayoutComponentTest, AWidgetWithANativeViewGetsANativeProxyThatTakesTheChildren)
{
    LayoutComponentStyle style;
    auto* widget = new NativeViewWidget();
    // Named before the component is built, because the native proxy takes its name from the widget
    // at that point.
    widget->setName("video");
    juce::Component::SafePointer<juce::Component> child;
    {
        LayoutComponent component(widget, &style, nullptr, true);
        auto* nativeProxy = component.getNativeProxy();
        ASSERT_NE(nativeProxy, nullptr);
        EXPECT_EQ(nativeProxy->getName(), "video-NativeProxyComponent");
        EXPECT_EQ(nativeProxy->getComponentID(), "video-NativeProxyComponent");
        // Exists from the start but waits for a child before it is activated.
        EXPECT_FALSE(nativeProxy->isActivated());
        child = new LayoutComponent(new TextWidget(), &style, nullptr, true);
        component.addAndMakeVisible(child);
        EXPECT_TRUE(nativeProxy->isActivated()); // before the first child moved in
        EXPECT_EQ(child->getParentComponent(), nativeProxy);
        EXPECT_FALSE(nativeProxy->isOnDesktop()); // no window to attach to
        // The widget and the child: the native proxy gets no index, unlike the viewport of a
        // scrolling component, which does.
        EXPECT_EQ(component.getNumLayoutChildComponents(), 2);
        EXPECT_EQ(component.getLayoutChildComponent(1), child.getComponent());
    }
    EXPECT_EQ(child.getComponent(), nullptr);

    LayoutComponent plain(new TextWidget(), &style, nullptr, true);
    EXPECT_EQ(plain.getNativeProxy(), nullptr);
}

TEST_F(LayoutComponentTest, HandlerNamesTakeTemplateArgumentsAndARestyleKeepsTheVisibility)
{
    RecordingHost host;
    LayoutComponentStyle style;
    LayoutComponent component(new TextWidget(), &style, nullptr, true);
    component.setName("pad");
    component.setHandlerName("onClick", "play{{n}}");
    component.setHandlerName("dragDescription", "pad:{{n}}:{{bank}}");
    component.setHandlerName("onDblClick", "edit{{n}}"); // a plain name: taken as it stands
    juce::StringArray names;
    component.getTemplateArgumentNames(names);
    names.sort(false);
    // One "n" comes from onClick, and "n" with "bank" from dragDescription. Duplicates are kept,
    // and onDblClick adds none, or there would be a third "n". Sorting makes the order of the
    // handlers irrelevant.
    EXPECT_EQ(names.joinIntoString(","), "bank,n,n");

    juce::StringPairArray arguments;
    arguments.set("n", "3");
    arguments.set("bank", "B");
    // The component's name has no placeholder, so the change comes from the handlers.
    EXPECT_TRUE(component.setTemplateArguments(arguments)); // handler names alone make it a change
    EXPECT_EQ(component.getHandlerName("onClick"), "play3");
    EXPECT_EQ(component.getHandlerName("dragDescription"), "pad:3:B");
    EXPECT_EQ(component.getHandlerName("onDblClick"), "edit{{n}}");
    EXPECT_EQ(host.calls, juce::StringArray("restyle pad"));
    // The host set visible to false during the restyle; the component put back the value it had
    // before.
    EXPECT_TRUE(component.getStyle().visible.getValue());

    LayoutComponent plain(new TextWidget(), &style, nullptr, true);
    plain.setHandlerName("onClick", "play");
    EXPECT_FALSE(plain.setTemplateArguments(arguments)); // nothing holds placeholders: no restyle
    // Still the one restyle from above.
    EXPECT_EQ(host.calls.size(), 1);

    // Classes named by the arguments: kept visible, unless the component lets them decide (a
    // list row's parts), when the visibility is the one their sheet gives.
    LayoutComponentStyle typed;
    // Only the second class holds a placeholder, and that is enough to make new arguments a change
    // that restyles.
    typed.classes.addTokens("typeIcon visible_if_{{n}}_equal_1", false);
    for (const bool classesDecide : { false, true })
    {
        LayoutComponent row(new TextWidget(), &style, nullptr, true);
        auto* icon = new LayoutComponent(new TextWidget(), &typed, nullptr, true);
        icon->setName("icon");
        row.addAndMakeVisible(icon);
        // Told to the row but felt by the icon: the permission reaches a component from its
        // parent.
        if (classesDecide)
            row.letTemplatedClassesGiveVisibility();
        // The host lives through both rounds, so the first one's call must not count in the
        // second.
        host.calls.clear();
        EXPECT_TRUE(icon->setTemplateArguments(arguments));
        EXPECT_EQ(host.calls, juce::StringArray("restyle icon"));
        // First round: the visibility from before the restyle is put back, true. Second round: the
        // false written by the host stands.
        EXPECT_EQ(icon->getStyle().visible.getValue(), !classesDecide) << classesDecide;
    }
}

TEST_F(LayoutComponentTest, ATextSizedComponentAndModifierKeysReachTheLayoutEngine)
{
    RecordingHost host;
    LayoutComponentStyle style, textSized;
    // A width that depends on the text shown, so a new text can move the neighbours and the parent
    // has to be laid out again.
    textSized.setProperty("width", "text");
    LayoutComponent parent(new TextWidget(), &style, nullptr, true);
    parent.setName("row");
    auto* label = new LayoutComponent(new TextWidget(), &textSized, nullptr, true);
    label->setName("label");
    auto* fixed = new LayoutComponent(new TextWidget(), &style, nullptr, true);
    parent.addAndMakeVisible(label);
    parent.addAndMakeVisible(fixed);
    const control::ControlAddress address;
    label->setComponentValue(address, control::ControlValue::integer(3)); // not a text
    fixed->setComponentValue(address, control::ControlValue::string("longer"));
    // Covers both calls above: a number for the text-sized label, and a text for a component whose
    // width does not depend on it.
    EXPECT_TRUE(host.calls.isEmpty());
    label->setComponentValue(address, control::ControlValue::string("longer"));
    EXPECT_EQ(host.calls, juce::StringArray("layout row animated"));

    host.calls.clear();
    // A change of modifier keys alone reaches the host as a key press whose modifiers hold shift.
    label->modifierKeysChanged(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(host.calls, juce::StringArray("key 43 label shift"));
}

TEST_F(LayoutComponentTest, AFakeLayoutComponentWrapsTheWidgetItHolds)
{
    // Needs no widget, style or parent from the caller: the wrapper holds the widget itself and
    // lends it out by reference.
    FakeLayoutComponent<StylableImageButtonComponent> fake;
    EXPECT_EQ(fake.getStylableComponent(), &fake.getWidget());
    EXPECT_EQ(fake.getChildComponent(0), &fake.getWidget());
    ASSERT_NE(fake.getBehaviour(), nullptr);
    EXPECT_EQ(fake.getBehaviour()->getTypeName(), "button");
    fake.setName("play");
    EXPECT_EQ(fake.getWidget().getName(), "play");
    fake.setBounds(0, 0, 30, 20);
    EXPECT_EQ(fake.getWidget().getBounds(), juce::Rectangle<int>(0, 0, 30, 20)); // it fills the component
}

TEST_F(LayoutComponentTest, TheDropHighlightIsPaintedOverTheChildrenOnlyWhileShown)
{
    // The highlight has a style of its own, apart from the component's: opaque green with a blue
    // border 2 high at the top.
    LayoutComponentStyle style, highlight;
    highlight.setProperty("background-color", "ff00ff00");
    highlight.setProperty("border-type", "solid");
    highlight.setProperty("border-top", "2");
    highlight.setProperty("border-color", "ff0000ff");
    LayoutComponent component(new TextWidget(), &style, nullptr, true);
    component.setBounds(0, 0, 20, 20);
    EXPECT_FALSE(component.hasDropHighlight());
    EXPECT_FALSE(component.hasDragHighlight());
    component.createDropHighlight();
    component.createDragHighlight();
    // Creating a highlight and styling it are separate steps, and the first does not count as the
    // second.
    EXPECT_FALSE(component.isDragHighlightStyled());
    component.setDropHighlightStyle(highlight, nullptr);
    component.setDragHighlightStyle(highlight, nullptr);
    EXPECT_TRUE(component.hasDropHighlight() && component.hasDragHighlight() && component.isDragHighlightStyled());

    // Each call paints a new snapshot, so the same lambda serves before, during and after the
    // highlight. The pixel at (10, 10) lies inside the border, and (10, 0) in the 2 rows it covers
    // at the top.
    const auto centre = [&] { return component.createComponentSnapshot({ 0, 0, 20, 20 }).getPixelAt(10, 10); };
    const auto top = [&] { return component.createComponentSnapshot({ 0, 0, 20, 20 }).getPixelAt(10, 0); };
    EXPECT_NE(centre().getARGB(), 0xff00ff00u);
    component.setDropHighlightShown(true);
    EXPECT_EQ(centre().getARGB(), 0xff00ff00u);
    EXPECT_EQ(top().getARGB(), 0xff0000ffu); // the border over the fill
    component.setBounds(0, 0, 40, 40);       // the highlight follows the size
    // The pixel at (35, 35) lies outside the former 20 by 20, so only a highlight that has grown
    // can colour it.
    EXPECT_EQ(component.createComponentSnapshot({ 0, 0, 40, 40 }).getPixelAt(35, 35).getARGB(), 0xff00ff00u);
    component.setDropHighlightShown(false);
    EXPECT_NE(centre().getARGB(), 0xff00ff00u);
}
} // namespace ormolay

namespace ormolay
{
namespace
{
/** Records the vertical wheel amounts handed up to it. */
class WheelRecorder : public juce::Component
{
public:
    // Stands in the place of the proxy's parent, to which the proxy hands a wheel move after
    // adjusting it.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        amounts.push_back(wheel.deltaY);
    }
    std::vector<float> amounts;
};
} // namespace

TEST_F(LayoutComponentTest, AWheelNotchOverTheProxyScrollsByTheFirstChildsHeight)
{
    LayoutComponentStyle style;
    WheelRecorder parent;
    // A plain JUCE component does not delete its children, so this pointer has to be deleted by
    // hand at the end.
    auto* proxy = new LayoutComponentProxy();
    parent.addAndMakeVisible(proxy);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Sends one wheel move and returns the amount that arrived above. Reading the last entry
    // relies on the proxy handing each move up, one of 0 included.
    const auto wheelBy = [&](float deltaY) {
        const juce::MouseEvent event(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, proxy, proxy,
                                     juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = 0.25f;
        wheel.deltaY = deltaY;
        proxy->mouseWheelMove(event, wheel);
        return parent.amounts.back();
    };
    EXPECT_EQ(wheelBy(0.3f), 0.3f); // no layout child yet: unchanged

    auto* row = new LayoutComponent(new TextWidget(), &style, nullptr, true);
    // The height of 40 is the step the proxy should now use.
    row->setBounds(0, 0, 100, 40);
    proxy->addAndMakeVisible(row);
    // Only the direction of the wheel counts, not how far it turned: 0.3 becomes 40 and -0.1
    // becomes -40. An amount of 0 has no direction and stays 0.
    EXPECT_EQ(wheelBy(0.3f), 40.0f);
    EXPECT_EQ(wheelBy(-0.1f), -40.0f);
    EXPECT_EQ(wheelBy(0.0f), 0.0f);
    delete proxy; // it owns the row
}
} // namespace ormolay
