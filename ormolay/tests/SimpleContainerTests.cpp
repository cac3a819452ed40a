/*
 * Tests three simple components by what they paint or hold: a canvas that draws the items of a
 * data source, a shadow with and without a border, and an empty component that takes its tooltip
 * from XML. The painting test gathers snapshots, each with a file name and a rule string, and
 * hands them to one check at its end.
 */
#include "ormolay/components/StylableSimpleComponents.h"

#include "control/DataSource.h"
#include "ormolay/tests/WidgetSnapshotSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
// The command goes under "default" and the coordinates stay text, so a test can vary their
// separators.
juce::PropertySet canvasItem(const char* command, const char* bounds, const char* colour)
{
    juce::PropertySet item;
    item.setValue("default", command);
    item.setValue("bounds", bounds);
    item.setValue("colour", colour);
    return item;
}

using SimpleContainerTest = test::ConsoleFixture;
} // namespace

TEST_F(SimpleContainerTest, CanvasItemsAndShadowsMatchThePixelsTheirRulesGive)
{
    test::WidgetSnapshots snapshots;
    {
        StylableCanvasComponent canvas;
        canvas.initialise({}, {}, nullptr, nullptr);
        canvas.setBounds(0, 0, 40, 30);
        // Nothing at all without a source: not even the black.
        juce::Image bare(juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g(bare);
            canvas.paintEntireComponent(g, false);
        }
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(bare.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;

        DataSource source("data://test/canvas", 0, 0);
        source.addItem(canvasItem("fillRect", "0 0 10 10", "ffff0000"), false);
        source.addItem(canvasItem("drawLine", "0,0,20,20", "ff00ff00"), false);
        source.addItem(canvasItem("drawCircle", "30,5,5,5", "ff0000ff"), false); // not a command
        // The items are already in the source when the canvas starts to listen, so it has to take
        // over existing content too.
        source.addListener(&canvas, true);
        snapshots.add("canvas", "canvas.png", test::WidgetSnapshots::snapshotOf(canvas),
                      "fillRect|0,0,10,10|ffff0000;drawLine|0,0,20,20|ff00ff00");
        // Unregistered while both exist, because source is declared after canvas and is therefore
        // destroyed first.
        source.removeListener(&canvas);
    }
    for (const bool bordered : { true, false })
    {
        StylableShadowComponent shadow;
        LayoutComponentStyle style;
        style.setProperty("background-color", "ff00ff00");
        if (bordered)
        {
            style.setProperty("border-type", "solid");
            style.setProperty("border", "1");
            style.setProperty("border-radius", "8");
            style.setProperty("border-color", "ffff0000");
        }
        shadow.initialise(style, {}, nullptr, nullptr);
        shadow.setBounds(0, 0, 100, 80);
        EXPECT_EQ(shadow.getDropShadow().radius, 10);
        // The second number of the rule follows border-radius: 8 with the border, 0 without. The
        // colour stays ff00ff00, and the radius of the drop shadow itself is 10 in both cases.
        snapshots.add("shadow", bordered ? "shadow-border.png" : "shadow-plain.png",
                      test::WidgetSnapshots::snapshotOf(shadow), bordered ? "5 8 ff00ff00" : "10 0 ff00ff00");
    }
    snapshots.check();
}

TEST_F(SimpleContainerTest, AnEmptyComponentOnlyTakesItsTooltip)
{
    juce::XmlElement element("empty");
    auto* param = element.createNewChildElement("param");
    param->setAttribute("name", "tooltipText");
    param->setAttribute("value", "Drop files here");
    StylableEmptyComponent empty;
    empty.initialise({}, "text", nullptr, &element);
    EXPECT_EQ(empty.getTooltip(), "Drop files here");
    EXPECT_FALSE(empty.handlesMouseEvents());
}
} // namespace ormolay
