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
    juce::String getTypeName() const override { return "impostor"; }
};

LayoutComponentStyle factoryStyle(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

juce::String typeOf(const juce::Component* widget)
{
    const auto* behaviour = dynamic_cast<const ComponentAdditionalBehaviour*>(widget);
    return behaviour != nullptr ? behaviour->getTypeName() : juce::String("(none)");
}

using LayoutComponentFactoryTest = test::ConsoleFixture;
} // namespace

TEST_F(LayoutComponentFactoryTest, TheBuiltInTagsComeInTheirOrder)
{
    LayoutComponentFactory factory;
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
    ASSERT_EQ(factory.getNumPlugins(), 29);
    for (int index = 0; index < tags.size(); ++index)
    {
        EXPECT_EQ(factory.getPluginTypeName(index), tags[index]) << index;
        EXPECT_EQ(typeOf(factory.createStylableComponent(tags[index]).get()), tags[index]);
    }
    EXPECT_TRUE(factory.getPluginTypeName(29).isEmpty());
    EXPECT_TRUE(factory.getPluginTypeName(-1).isEmpty());
}

TEST_F(LayoutComponentFactoryTest, TagsDebugFormsAndTheBody)
{
    LayoutComponentFactory factory;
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
        if (c.widget == nullptr)
            continue;
        EXPECT_EQ(typeOf(widget.get()), c.widget) << c.tag;
        EXPECT_EQ(widget.isBody, c.body) << c.tag;
        EXPECT_EQ(widget.get()->getName(), "id1");
        EXPECT_EQ(dynamic_cast<ComponentAdditionalBehaviour*>(widget.get())->getText(), "text"); // initialised
    }
}

TEST_F(LayoutComponentFactoryTest, APrebuiltWidgetIsPlacedOncePerSkin)
{
    LayoutComponentFactory factory;
    juce::Component menu, other;
    factory.registerPrebuiltComponent(&menu, "x");
    factory.registerPrebuiltComponent(&other, "x"); // the first stays
    const auto style = factoryStyle({});

    auto first = factory.createWidget("button", "x", {}, style, nullptr, nullptr);
    EXPECT_EQ(first.get(), &menu);
    EXPECT_EQ(first.created, nullptr);     // not the layout component's to delete
    EXPECT_TRUE(first.handlesMouseEvents); // no mixin: it handles the mouse
    EXPECT_EQ(menu.getName(), "x");

    auto second = factory.createWidget("button", "x", {}, style, nullptr, nullptr);
    EXPECT_TRUE(second.exists); // an empty layout component
    EXPECT_EQ(second.get(), nullptr);

    factory.resetPrebuiltComponents();
    EXPECT_EQ(factory.createWidget("block", "x", {}, style, nullptr, nullptr).get(), &menu);
}

TEST_F(LayoutComponentFactoryTest, ApplicationPluginsComeAfterTheBuiltInOnes)
{
    LayoutComponentFactory factory;
    factory.registerComponentPlugin<ApplicationColumnWidget>();
    factory.registerComponentPlugin<ImpostorButton>();
    EXPECT_EQ(factory.getNumPlugins(), 31);
    EXPECT_EQ(factory.getPluginTypeName(29), "databaseColumnNavigation");
    EXPECT_EQ(typeOf(factory.createStylableComponent("databaseColumnNavigation").get()), "databaseColumnNavigation");
    EXPECT_EQ(typeOf(factory.createStylableComponent("button").get()), "button"); // the built-in one
}

TEST_F(LayoutComponentFactoryTest, ForceHandleMouseEventsOverridesTheWidgetsAnswer)
{
    LayoutComponentFactory factory;
    const struct
    {
        const char* tag;
        const char* force; // nullptr: not set
        bool handles;
    } cases[] = { { "button", nullptr, false },
                  { "button", "false", false },
                  { "block", "true", true },
                  { "slider-vertical", nullptr, true },
                  { "slider-vertical", "false", false } };
    for (const auto& c : cases)
    {
        const auto style =
            c.force != nullptr ? factoryStyle({ { "forceHandleMouseEvents", c.force } }) : factoryStyle({});
        EXPECT_EQ(factory.createWidget(c.tag, "m", {}, style, nullptr, nullptr).handlesMouseEvents, c.handles)
            << c.tag << " " << (c.force != nullptr ? c.force : "-");
    }
}
} // namespace ormolay
