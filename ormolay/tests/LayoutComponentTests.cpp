#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "control/DataSourceRegistry.h"
#include "control/VirtualDataSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace ormolay
{
namespace
{
/** Records the callbacks it gets, and runs an action on the first. */
class RecordingListener : public LayoutComponent::Listener
{
public:
    RecordingListener(const char* name, juce::StringArray& calls) : name(name), calls(calls) {}
    void textChanged(LayoutComponent* component) override
    {
        calls.add(name);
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
        ++textsSet;
        PlaceholderWidget::setText(newText);
    }
    int textsSet = 0;
};

using LayoutComponentTest = test::ConsoleFixture;
} // namespace

TEST_F(LayoutComponentTest, NamesIdsAndTheWidget)
{
    LayoutComponentStyle style;
    auto* widget = new TextWidget();
    LayoutComponent component(widget, &style, nullptr, true);
    component.setName("x");
    EXPECT_EQ(component.getName(), "[x]");
    EXPECT_EQ(component.getComponentID(), "x");
    EXPECT_EQ(widget->getName(), "x");
    EXPECT_EQ(component.getId(), "x");
    EXPECT_EQ(component.getChildComponent(0), widget);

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
    component.addListener(&second); // no duplicates
    third.action = [&](LayoutComponent* c) { c->removeListener(&third); };
    component.setText("hello");
    EXPECT_EQ(calls, juce::StringArray("third", "second", "first")); // the last first; the others still told
    EXPECT_EQ(widget->textsSet, 1);
    calls.clear();
    component.setText("hello"); // the widget already shows it: not told, listeners are
    EXPECT_EQ(widget->textsSet, 1);
    EXPECT_EQ(calls, juce::StringArray("second", "first"));

    auto doomed = std::make_unique<LayoutComponent>(new TextWidget(), &style, nullptr, true);
    juce::StringArray doomedCalls;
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
    const juce::ModifierKeys both(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    const juce::MouseEvent event(source, {}, both, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    component.mouseDown(event);
    EXPECT_EQ(calls, juce::StringArray("l right"));
}

TEST_F(LayoutComponentTest, TwoDataSourceNamesBuildOneVirtualSourceWithoutTrimming)
{
    LayoutComponentStyle style;
    auto* widget = new TextWidget();
    {
        LayoutComponent component(widget, &style, nullptr, true);
        component.setDataSourceUri("a, b");
        component.bindDataSource();
        auto* merged = component.getVirtualDataSource();
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->getNumDataSources(), 2);
        EXPECT_EQ(merged->getDataSource(0)->getUri(), "a");
        EXPECT_EQ(merged->getDataSource(1)->getUri(), " b");
        EXPECT_EQ(widget->getDataSource(), merged);
    }
    DataSourceRegistry::deleteInstance();
}

TEST_F(LayoutComponentTest, TheSameTemplateArgumentsTwiceAnswerFalseAndAnIdReRegisters)
{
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
    component.setTemplateArguments(arguments);
    EXPECT_EQ(component.getId(), "pad-3");
    EXPECT_EQ(registry.getComponentById("pad-3", false), &component);
    EXPECT_FALSE(component.setTemplateArguments(arguments));

    arguments.set("n", "4");
    component.setTemplateArguments(arguments);
    EXPECT_EQ(registry.getComponentById("pad-4", false), &component);
    EXPECT_TRUE(registry.getComponentsById("pad-3").isEmpty());
}

TEST_F(LayoutComponentTest, AComponentThatDoesNotOwnItsChildrenLeavesThePrebuiltWidgetAlive)
{
    LayoutComponentStyle style;
    juce::Component prebuilt;
    juce::Component::SafePointer<juce::Component> child;
    {
        LayoutComponent holder(&prebuilt, &style, nullptr, false);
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
    style.setProperty("effect", "shadow,4,0.5,2,3");
    auto* widget = new TextWidget();
    LayoutComponent component(widget, &style, nullptr, true);
    auto* shadow = dynamic_cast<juce::DropShadowEffect*>(widget->getComponentEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(component.getComponentEffect(), nullptr); // never on the component itself

    component.getStyle().setProperty("effect", "glow,8,ffff0000");
    component.updateEffect();
    EXPECT_NE(dynamic_cast<juce::GlowEffect*>(widget->getComponentEffect()), nullptr); // the shadow replaced

    component.getStyle().setProperty("effect", "opacity,0.3");
    component.updateEffect();
    EXPECT_NEAR(widget->getAlpha(), 0.3f, 1.0f / 255.0f);                              // kept as a byte
    EXPECT_NE(dynamic_cast<juce::GlowEffect*>(widget->getComponentEffect()), nullptr); // other effects stay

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
    follower->addAndMakeVisible(grandchild);
    parent.addAndMakeVisible(follower);
    parent.addAndMakeVisible(keeper);

    parent.setCursor("PointingHandCursor");
    const juce::MouseCursor pointing(juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ(follower->getCursor(), pointing);
    EXPECT_EQ(follower->getStylableComponent()->getMouseCursor(), pointing);
    EXPECT_EQ(grandchild->getCursor(), pointing);
    EXPECT_EQ(keeper->getCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));

    // Added later under a parent with a cursor: it takes it at once.
    auto* late = new LayoutComponent(new TextWidget(), &fromParent, nullptr, true);
    parent.addAndMakeVisible(late);
    EXPECT_EQ(late->getCursor(), pointing);
}
} // namespace ormolay
