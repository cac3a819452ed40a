// The debug window's inspector: rows filled from a layout component, edits written back into it.
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tools/LayoutComponentPropertyPanel.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
// The frame is 400 px wide, so the 50% of class half comes to 200 px. Both blocks use that class
// and differ in id, text and event handlers, so a style edit that reached the wrong one would show
// as a change from the same starting values.
const char* const propertyPanelSkin = R"xml(<application><head><style>
    <frame width="400px" height="300px"/>
    <half width="50%" height="40px" xPositionning="left" yPositionning="top" background-color="ff336699"
          margin-top="3" font-height="14" text-align="center" background-image-map="1,2,3"/>
    </style></head><body class="frame">
    <block id="half" class="half" onClick="clicked()" onMouseEnter="entered()">hello</block>
    <block id="other" class="half"/>
    </body></application>)xml";

// Loads the skin from a temporary folder through the LayoutManager singleton and keeps a panel to
// inspect its components. The destructor body runs before the members are destroyed, so the
// manager is deleted while the host, the folder and the panel still exist.
class PropertyPanelTest : public test::ConsoleFixture
{
protected:
    PropertyPanelTest()
    {
        folder.write("manifest.xml", "<manifest><name>Inspector</name></manifest>");
        folder.write("application.xml", propertyPanelSkin);
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, false);
        // loadSkin returns 0 on success. The result is kept because a constructor cannot use
        // gtest's ASSERT macros; each test asserts it before it looks up a component.
        loaded =
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, false, true, nullptr)
            == 0;
    }
    ~PropertyPanelTest() override { LayoutManager::deleteInstance(); }

    // The result is dereferenced without a check, so the id must be one that the loaded skin
    // declares.
    LayoutComponent& find(const juce::String& id) const { return *test::findLayoutComponent(*manager, id); }

    // A missing row gives "<no row>" rather than an empty string, so it cannot pass for a row that
    // exists and is blank, such as onValueChanges.
    juce::String shown(const char* section, const char* title) const
    {
        const auto* row = panel.findRow(section, title);
        return row != nullptr ? panel.getRowText(*row) : "<no row>";
    }

    // The cast checks two things at once: that the row exists and that it is of the property type
    // the test wants to edit through.
    template <typename Row>
    Row& row(const char* section, const char* title)
    {
        auto* found = dynamic_cast<Row*>(panel.findRow(section, title));
        EXPECT_NE(found, nullptr) << section << " / " << title;
        return *found;
    }

    test::TemporaryFolder folder;
    juce::Component host;
    LayoutManager* manager = nullptr;
    bool loaded = false;
    LayoutComponentPropertyPanel panel;
};
} // namespace

TEST_F(PropertyPanelTest, SelectingFillsEveryRowAndWritesNothingBack)
{
    ASSERT_TRUE(loaded);
    auto& half = find("half");
    ASSERT_EQ(half.getWidth(), 200);
    // Counted before any component is selected: the rows exist from the start, and selecting only
    // fills them.
    EXPECT_EQ(panel.getNumRows(), 62);
    panel.setComponent(&half);

    EXPECT_EQ(shown("general", "ID"), half.getId());
    EXPECT_EQ(shown("general", "ID"), "half");
    EXPECT_EQ(shown("general", "text"), "hello");
    EXPECT_EQ(shown("action", "onClick"), "clicked()");
    EXPECT_EQ(shown("action", "onMouseEnter"), "entered()");
    EXPECT_EQ(shown("action", "onValueChanges"), "");
    EXPECT_EQ(shown("described style", "Width"), "50") << "the number, the unit dropped";
    EXPECT_EQ(shown("described style", "Height"), "40");
    // Compared with the style's own text, so the test does not depend on how the value is spelled.
    EXPECT_EQ(shown("described style", "X positioning"), half.getStyle().xPositionning.toString());
    EXPECT_EQ(shown("described style", "font height"), "14");
    EXPECT_EQ(shown("described style", "text align"), half.getStyle().textAlign.toString());
    EXPECT_EQ(shown("described style", "background color"), "FF336699");
    EXPECT_EQ(shown("described style", "background image map"), half.getStyle().backgroundImageMap.toString());
    EXPECT_EQ(shown("described style", "margin top"), "3");
    EXPECT_EQ(shown("described style", "stretch button image"), "0");
    // The described style holds what the skin says (50, a percentage), the displayed style what
    // the layout made of it: 50% of 400 is 200.
    EXPECT_EQ(shown("displayed style", "Width"), "200");

    // Filling is not an edit: the relative width stays relative, and the layout keeps it.
    tarvelion::test::pump(200);
    // Looked at only after the pump, because edits travel as messages and a write-back would
    // arrive late. The row shows a bare 50, so writing that text back could cost the width its
    // percent unit.
    EXPECT_EQ(half.getStyle().width.getUnit(), LayoutPosition::percent);
    EXPECT_EQ(half.getStyle().backgroundColor.getColour(), juce::Colour(0xff336699));
    EXPECT_EQ(half.getWidth(), 200);
}

TEST_F(PropertyPanelTest, EditsAreWrittenThroughEachRowsPropertyType)
{
    ASSERT_TRUE(loaded);
    auto& half = find("half");
    panel.setComponent(&half);

    // The unit is typed along with the number: 25% of the 400 px frame is the 100 px awaited
    // below.
    row<ComponentTextProperty>("described style", "Width").setText("25%");
    row<ComponentTextProperty>("described style", "margin top").setText("7");
    row<ComponentTextProperty>("action", "onClick").setText("other()");
    row<ComponentTextProperty>("general", "text").setText("changed");
    row<ComponentFontSizeProperty>("described style", "font height").setValue(12.7);
    row<ColourPropertyComponent>("described style", "background color").setColour(juce::Colour(0x80ff0000));
    // The new width appears once the message loop has delivered the edit and laid the component
    // out again, hence the wait instead of a direct check.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return half.getWidth() == 100; })) << half.getWidth();
    EXPECT_EQ(half.getStyle().width.getUnit(), LayoutPosition::percent);
    EXPECT_EQ(half.getStyle().width.getValue(), 25);
    EXPECT_EQ(half.getStyle().marginTop.getValue(), 7);
    EXPECT_EQ(half.getEventBindings().onClick.toString(), "other()");
    // The text has a wait of its own, so the test does not assume that it arrives together with
    // the width.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return half.getText() == "changed"; }));
    EXPECT_EQ(half.getStyle().fontHeight.getValue(), 12) << "cut to an integer";
    // The colour is half transparent, which shows that the alpha survives the row as well.
    EXPECT_EQ(half.getStyle().backgroundColor.getColour(), juce::Colour(0x80ff0000));

    // Selected again, the row shows the number of the width the edit left.
    panel.setComponent(&half);
    EXPECT_EQ(shown("described style", "Width"), "25");
    // Selecting again refills the row with a bare 25; the pump gives a mistaken write-back time to
    // arrive before the unit is checked.
    tarvelion::test::pump(100);
    EXPECT_EQ(half.getStyle().width.getUnit(), LayoutPosition::percent);

    // "auto" and a renaming.
    row<ComponentTextProperty>("described style", "Height").setText("auto");
    row<ComponentTextProperty>("general", "ID").setText("renamed");
    // Both results are read through the reference taken at the start, since the id it was found by
    // is the one being changed.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return half.getStyle().height.isAuto(); }));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return half.getId() == "renamed"; }));
}

TEST_F(PropertyPanelTest, EditsWithoutAComponentOrForThePreviousOneChangeOnlyTheRows)
{
    ASSERT_TRUE(loaded);
    auto& half = find("half");
    auto& other = find("other");

    // Nothing shown yet, then shown and forgotten: only the rows change.
    row<ComponentTextProperty>("described style", "margin top").setText("9");
    panel.setComponent(&half);
    panel.clearComponent();
    row<ComponentTextProperty>("described style", "margin top").setText("11");
    tarvelion::test::pump(100);
    // 3 is the skin's margin-top: neither the 9 typed before the selection nor the 11 typed after
    // clearing reached the style.
    EXPECT_EQ(half.getStyle().marginTop.getValue(), 3);
    EXPECT_EQ(shown("described style", "margin top"), "11");

    // An edit whose message is still on its way when another component is selected lands nowhere:
    // the newly shown values are not the user's.
    panel.setComponent(&half);
    row<ComponentTextProperty>("described style", "Width").setText("10");
    row<ColourPropertyComponent>("described style", "border color").setColour(juce::Colours::red);
    // There must be no pump between the edits and this selection; otherwise they would be
    // delivered to half and the case would not be tested.
    panel.setComponent(&other);
    tarvelion::test::pump(200);
    // The other block has the same class, so its untouched width is 50 percent too; a stray edit
    // would leave 10, or a 50 with another unit.
    EXPECT_EQ(other.getStyle().width.getUnit(), LayoutPosition::percent);
    EXPECT_EQ(other.getStyle().width.getValue(), 50);
    EXPECT_NE(other.getStyle().borderColor.getColour(), juce::Colours::red);
    // The pending edit is dropped for the component it was typed for as well, not just kept away
    // from the new one.
    EXPECT_EQ(half.getStyle().width.getUnit(), LayoutPosition::percent);
}
} // namespace ormolay
