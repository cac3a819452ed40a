#include "ormolay/style/LookAndFeelCatalog.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** Names two toolkit colour ids, as the program's providers do. */
class TestColourIds : public ColorIdProvider
{
public:
    const std::map<int, int>& getColourIds() override
    {
        colourIds[juce::String("Label::textColourId").hashCode()] = juce::Label::textColourId;
        colourIds[juce::String("PopupMenu::backgroundColourId").hashCode()] = juce::PopupMenu::backgroundColourId;
        return colourIds;
    }
};

class LookAndFeelCatalogTest : public test::ConsoleFixture
{
protected:
    LookAndFeelCatalogTest()
    {
        ColorIdRegistry::getInstance().registerProvider(provider);
        LookAndFeelCatalog::getInstance().clear();
    }
    ~LookAndFeelCatalogTest() override
    {
        LookAndFeelCatalog::getInstance().unregister(lookAndFeel);
        LookAndFeelCatalog::getInstance().clear();
    }

    TestColourIds provider;
    juce::LookAndFeel_V4 lookAndFeel;
};

const char* const lookAndFeelDocument = R"xml(<lookAndFeels>
  <lookAndFeel id="base" name="baseLook">
    <colorDefinitions>
      <c name="red" value="ffff0000"/>
      <c name="blue" value="ff0000ff"/>
      <c name="panel" value="32363B"/>
      <c name="shade" value="brighter(ff222529, 0.2)"/>
      <c name="chained" value="colorDefinitions:red"/>
    </colorDefinitions>
    <colors>
      <Label::textColourId color="colorDefinitions:red"/>
      <PopupMenu::backgroundColourId color="colorDefinitions:panel"/>
      <Unknown::colourId color="red"/>
    </colors>
    <fonts>
      <font platform="windows">Segoe</font>
      <font platform="linux">DejaVu Sans</font>
      <font platform="macos">Helvetica</font>
    </fonts>
    <icons active="true">
      <play icon="icons/play.svg?#A=colorDefinitions:red&amp;#B=colorDefinitions:blue"/>
      <stop icon="icons/stop.svg?#A=colorDefinitions:missing"/>
    </icons>
    <icons><hidden icon="hidden.svg"/></icons>
  </lookAndFeel>
  <lookAndFeel id="dark" name="lookAndFeel" derives="base">
    <colorDefinitions><c name="red" value="ff800000"/></colorDefinitions>
    <colors><Label::textColourId color="colorDefinitions:blue"/></colors>
  </lookAndFeel>
</lookAndFeels>)xml";
} // namespace

TEST_F(LookAndFeelCatalogTest, ColoursReachTheBoundLookAndFeelByName)
{
    auto& catalog = LookAndFeelCatalog::getInstance();
    catalog.applyColours(lookAndFeel, "lookAndFeel", true); // nothing loaded yet: bound only
    const auto before = lookAndFeel.findColour(juce::Label::textColourId);
    EXPECT_EQ(before, juce::LookAndFeel_V4().findColour(juce::Label::textColourId));

    catalog.load(lookAndFeelDocument);
    // The derived record's own colour for the id wins (applied in order); the inherited one stays.
    EXPECT_EQ(lookAndFeel.findColour(juce::Label::textColourId), juce::Colour(0xff0000ff));
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xff32363b));
    // A definition given again by the derived record: the base's entry comes first.
    EXPECT_EQ(catalog.getColour("lookAndFeel", "colorDefinitions:red"), juce::Colour(0xffff0000));
    EXPECT_EQ(catalog.getColour("baseLook", "colorDefinitions:shade"), juce::Colour(0xff222529).brighter(0.2f));
    // A definition cannot name another: the colour parser reads it as an unknown name.
    EXPECT_EQ(catalog.getColour("baseLook", "colorDefinitions:chained"), juce::Colours::white);
    EXPECT_EQ(catalog.getColour("nosuch", "colorDefinitions:red"), juce::Colour(0xff000000));
    ASSERT_NE(catalog.getColours("baseLook"), nullptr);
    EXPECT_EQ(catalog.getColours("baseLook")->size(), 2u);
    EXPECT_EQ(catalog.findRecordByName("lookAndFeel")->fonts, ""); // the derived record names no font

    catalog.applyColours(lookAndFeel, "baseLook", false);
    EXPECT_EQ(lookAndFeel.findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(catalog.findRecordByName("baseLook")->fonts, "DejaVu Sans");
    EXPECT_TRUE(catalog.reapplyColours("baseLook", true));
    EXPECT_FALSE(catalog.reapplyColours("lookAndFeel", false));
}

TEST_F(LookAndFeelCatalogTest, IconPathsCarryTheirReferencedColours)
{
    auto& catalog = LookAndFeelCatalog::getInstance();
    catalog.load(lookAndFeelDocument);
    EXPECT_EQ(catalog.getIcon("play"), "icons/play.svg?#A=FF0000&#B=0000FF");
    EXPECT_EQ(catalog.getIcon("stop"), "icons/stop.svg?#A=000000");
    EXPECT_EQ(catalog.getIcon("hidden"), "");
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "4 Unknown color definition: colorDefinitions:missing" });

    catalog.getColour("baseLook", "colorDefinitions:nothing");
    EXPECT_EQ(consoleLines().back(), "4 Unknown color definition: colorDefinitions:nothing");
    catalog.clear();
    EXPECT_EQ(catalog.getIcon("play"), "");
}

TEST_F(LookAndFeelCatalogTest, TheFontOfTheMacOsPolicyIsTakenUnderIt)
{
    platform::setOsPolicy(platform::OsPolicy::macOs(9));
    auto& catalog = LookAndFeelCatalog::getInstance();
    catalog.load(lookAndFeelDocument);
    EXPECT_EQ(catalog.findRecordByName("baseLook")->fonts, "Helvetica");
    catalog.load("not xml");
    catalog.load("<root><other/></root>");
    EXPECT_EQ(consoleLines().size(), 1u); // the icon's missing definition only
}
} // namespace ormolay
