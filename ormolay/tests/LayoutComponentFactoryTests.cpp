/*
 * Checks how LayoutComponentFactory turns a tag, an id and a style into a widget, and how it wraps
 * that widget in a LayoutComponent. The tests go from the plug-in list through createWidget, which
 * also reports whether the element exists, is the body and handles the mouse, to
 * createLayoutComponent. Prebuilt components are found by id and take precedence over the tag. The
 * factory remembers which of them are placed, so the order of calls matters within a test.
 */
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** An application widget kind registered after the built-in ones. */
class ApplicationColumnWidget : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "databaseColumnNavigation";
    juce::String getTypeName() const override { return typeName; }
};

/** An application plug-in that claims a built-in tag. */
class ImpostorButton : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "button";
    // Differs from the tag on purpose: typeOf() can then tell this widget from the built-in
    // button.
    juce::String getTypeName() const override { return "impostor"; }
};

LayoutComponentStyle factoryStyle(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    // A property that the style refuses fails the test here, under its name, instead of showing up
    // later as an odd widget.
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

juce::String typeOf(const juce::Component* widget)
{
    // Casts across from juce::Component to the mixin. A null widget and one without the mixin both
    // give "(none)".
    const auto* behaviour = dynamic_cast<const ComponentAdditionalBehaviour*>(widget);
    return behaviour != nullptr ? behaviour->getTypeName() : juce::String("(none)");
}

using LayoutComponentFactoryTest = test::ConsoleFixture;
} // namespace

TEST_F(LayoutComponentFactoryTest, TheBuiltInTagsComeInTheirOrder)
{
    LayoutComponentFactory factory;
    // The position in this list is the plug-in index, so a new built-in tag moves those after it
    // and the application plug-ins too.
    const juce::StringArray tags { "empty",
                                   "debug-block",
                                   "block",
                                   "debug-edit",
                                   "edit",
                                   "debug-button",
                                   "button",
                                   "slider-rotary-drawable",
                                   "slider-rotary",
                                   "slider-vertical",
                                   "slider-horizontal",
                                   "debug-slider-vertical",
                                   "debug-slider-horizontal",
                                   "debug-slider-rotary",
                                   "concentricCircles",
                                   "pad",
                                   "native",
                                   "nativeDraggable",
                                   "progress",
                                   "splitter",
                                   "shadow",
                                   "colorpicker",
                                   "imageColorPicker",
                                   "fileIcon",
                                   "collapsibleBlock",
                                   "audioTimeline",
                                   "webbrowser",
                                   "canvas",
                                   "table" };
    // Stops before the loop when the count differs, as each index below is looked up in both
    // lists.
    ASSERT_EQ(factory.getNumPlugins(), 29);
    for (int index = 0; index < tags.size(); ++index)
    {
        EXPECT_EQ(factory.getPluginTypeName(index), tags[index]) << index;
        // Each widget reports the tag it was made from; the temporary owner lives until the
        // comparison is done.
        EXPECT_EQ(typeOf(factory.createStylableComponent(tags[index]).get()), tags[index]);
    }
    // Valid indices run from 0 to 28; outside them the name is empty.
    EXPECT_TRUE(factory.getPluginTypeName(29).isEmpty());
    EXPECT_TRUE(factory.getPluginTypeName(-1).isEmpty());
}

TEST_F(LayoutComponentFactoryTest, TagsDebugFormsAndTheBody)
{
    LayoutComponentFactory factory;
    // Tags match whole and by case, so "slider" and "Button" give nothing. With debug set,
    // "button" becomes "debug-button", while "progress" gives nothing because the list has no
    // "debug-progress". The body is a plain "block" with or without debug.
    const struct
    {
        const char* tag;
        bool debug;
        const char* widget; // nullptr: the element gets nothing
        bool body;
    } cases[] = {
        { "slider-vertical", false, "slider-vertical", false },
        { "slider", false, nullptr, false },
        { "Button", false, nullptr, false },
        { "", false, nullptr, false },
        { "button", true, "debug-button", false },
        { "body", true, "block", true },
        { "body", false, "block", true },
        { "progress", true, nullptr, false },
    };
    for (const auto& c : cases)
    {
        const auto style = c.debug ? factoryStyle({ { "debug", "true" } }) : factoryStyle({});
        auto widget = factory.createWidget(c.tag, "id1", "text", style, nullptr, nullptr);
        EXPECT_EQ(widget.exists, c.widget != nullptr) << c.tag;
        // Without a widget there is nothing to dereference below.
        if (c.widget == nullptr)
            continue;
        EXPECT_EQ(typeOf(widget.get()), c.widget) << c.tag;
        EXPECT_EQ(widget.isBody, c.body) << c.tag;
        EXPECT_EQ(widget.get()->getName(), "id1");
        // Initialised: the sliders show no text.
        const bool slider = juce::String(c.widget).startsWith("slider");
        EXPECT_EQ(dynamic_cast<ComponentAdditionalBehaviour*>(widget.get())->getText(), slider ? "" : "text");
    }
}

TEST_F(LayoutComponentFactoryTest, APrebuiltWidgetIsPlacedOncePerSkin)
{
    LayoutComponentFactory factory;
    juce::Component menu, other;
    factory.registerPrebuiltComponent(&menu, "x");
    factory.registerPrebuiltComponent(&other, "x"); // the first stays
    const auto style = factoryStyle({});

    // The id decides, not the tag: "x" is registered, so no button is made.
    auto first = factory.createWidget("button", "x", {}, style, nullptr, nullptr);
    EXPECT_EQ(first.get(), &menu);
    EXPECT_EQ(first.created, nullptr);     // not the layout component's to delete
    EXPECT_TRUE(first.handlesMouseEvents); // no mixin: it handles the mouse
    EXPECT_EQ(menu.getName(), "x");

    // The one instance is already placed, and a component can have only one parent. The element
    // still exists but without a widget, unlike an unknown tag, where exists is false.
    auto second = factory.createWidget("button", "x", {}, style, nullptr, nullptr);
    EXPECT_TRUE(second.exists); // an empty layout component
    EXPECT_EQ(second.get(), nullptr);

    // Clears the placed marks but keeps the registrations: "x" gives the menu again, and still not
    // the second component registered under that id.
    factory.resetPrebuiltComponents();
    EXPECT_EQ(factory.createWidget("block", "x", {}, style, nullptr, nullptr).get(), &menu);
}

TEST_F(LayoutComponentFactoryTest, ApplicationPluginsComeAfterTheBuiltInOnes)
{
    LayoutComponentFactory factory;
    factory.registerComponentPlugin<ApplicationColumnWidget>();
    factory.registerComponentPlugin<ImpostorButton>();
    // 29 built-in plug-ins plus two. The impostor is counted although its tag is taken; a lookup
    // by tag finds the built-in button first.
    EXPECT_EQ(factory.getNumPlugins(), 31);
    EXPECT_EQ(factory.getPluginTypeName(29), "databaseColumnNavigation");
    EXPECT_EQ(typeOf(factory.createStylableComponent("databaseColumnNavigation").get()), "databaseColumnNavigation");
    EXPECT_EQ(typeOf(factory.createStylableComponent("button").get()), "button"); // the built-in one
}

TEST_F(LayoutComponentFactoryTest, ForceHandleMouseEventsOverridesTheWidgetsAnswer)
{
    LayoutComponentFactory factory;
    // An unset property leaves the decision to the widget: button and slider say yes by
    // themselves, and "false" overrules both.
    const struct
    {
        const char* tag;
        const char* force; // nullptr: not set
        bool handles;
    } cases[] = { { "button", nullptr, true },
                  { "button", "false", false },
                  { "block", "true", true },
                  { "slider-vertical", nullptr, true },
                  { "slider-vertical", "false", false } };
    for (const auto& c : cases)
    {
        // Leaves the property out altogether for null, since "false" would be an answer of its
        // own.
        const auto style =
            c.force != nullptr ? factoryStyle({ { "forceHandleMouseEvents", c.force } }) : factoryStyle({});
        EXPECT_EQ(factory.createWidget(c.tag, "m", {}, style, nullptr, nullptr).handlesMouseEvents, c.handles)
            << c.tag << " " << (c.force != nullptr ? c.force : "-");
    }
}

TEST_F(LayoutComponentFactoryTest, LayoutComponentsWrapTheWidgetAndLeaveAPrebuiltOneAlive)
{
    LayoutComponentFactory factory;
    const auto plain = factoryStyle({});
    auto body = factory.createLayoutComponent("body", "body", {}, plain, nullptr, nullptr, true);
    ASSERT_NE(body, nullptr);
    // The body's layout component is also the drag container for what lies inside it.
    EXPECT_NE(dynamic_cast<juce::DragAndDropContainer*>(body.get()), nullptr);
    EXPECT_EQ(typeOf(body->getStylableComponent()), "block");
    // An unknown tag gives no layout component at all, not an empty one.
    EXPECT_EQ(factory.createLayoutComponent("slider", "s", {}, plain, nullptr, nullptr, true), nullptr);

    auto button = factory.createLayoutComponent(
        "button", "b", "Play", factoryStyle({ { "forceHandleMouseEvents", "false" } }), nullptr, nullptr, true);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getText(), "Play");
    // Both start at the opposite of the expected value, so the checks pass only if the call writes
    // them.
    bool self = true, children = false;
    button->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    // Only the component itself lets clicks through; its children can still receive them.
    EXPECT_TRUE(children);
    // The setting has to reach the inner widget as well, or it would catch the clicks that its
    // wrapper refuses.
    button->getStylableComponent()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);

    auto block = factory.createLayoutComponent("block", "k", {}, factoryStyle({ { "forceHandleMouseEvents", "true" } }),
                                               nullptr, nullptr, true);
    // The opposite case: the forced value makes the layout component itself take clicks.
    block->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);

    // Lives on the stack and is declared before its holders, so it outlives them; a holder that
    // deleted it would corrupt memory.
    juce::Component menu;
    factory.registerPrebuiltComponent(&menu, "nonNativeMenu");
    auto holder = factory.createLayoutComponent("block", "nonNativeMenu", {}, plain, nullptr, nullptr, true);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getStylableComponent(), &menu);
    // The id is already placed, so this one stays empty while the first holder keeps the menu.
    auto second = factory.createLayoutComponent("block", "nonNativeMenu", {}, plain, nullptr, nullptr, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getStylableComponent(), nullptr); // an empty holder
    // Destroying the holder must only detach the menu. The name it was given when placed remains.
    holder.reset();
    EXPECT_EQ(menu.getParentComponent(), nullptr); // alive, and the application's again
    EXPECT_EQ(menu.getName(), "nonNativeMenu");
}
} // namespace ormolay
