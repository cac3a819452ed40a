/*
 * Sets up concentric circles from skin parameters, draws them for a series of modes and values,
 * and checks the pictures against a text description of the same input. Snapshots are collected
 * first and settled by one check() at the end, so picture and description must be built from the
 * same numbers. A second test looks at the values the component keeps, without drawing.
 */
#include "ormolay/components/StylableConcentricCirclesComponent.h"

#include "ormolay/tests/WidgetSnapshotSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** Circles from their "param" children, sized and given values. */
struct Circles
{
    // Passes its arguments on as param elements, the way a skin would, with numbers and colours as
    // text.
    Circles(const juce::String& mode, const juce::String& hole, const juce::String& start, int size)
    {
        juce::XmlElement element("concentricCircles");
        const std::pair<juce::String, juce::String> params[] = {
            { "drawMode", mode },           { "innerCircleProportionalSize", hole }, { "startAngle", start },
            { "trackColor", "ff404040" },   { "mergedColor", "ffffffff" },           { "circleColor1", "ffff0000" },
            { "circleColor2", "ff00ff00" }, { "circleColor3", "ff0000ff" },
        };
        for (const auto& [name, value] : params)
        {
            auto* param = element.createNewChildElement("param");
            param->setAttribute("name", name);
            param->setAttribute("value", value);
        }
        circles.initialise({}, {}, nullptr, &element);
        circles.setBounds(0, 0, size, size);
        // The start of the snapshot's description: mode, hole and start angle, in the order the
        // test continues from.
        line = mode + " " + hole + " " + start;
    }

    StylableConcentricCirclesComponent circles;
    juce::String line;
};

using ConcentricCirclesTest = test::ConsoleFixture;
} // namespace

TEST_F(ConcentricCirclesTest, StackAndOverlapModesAndMergedValuesMatchThePixelsTheirRulesGive)
{
    struct Case
    {
        const char* mode;
        const char* hole;
        const char* start;
        juce::Array<double> values;
        // Values closer together than this are merged: 0.5 and 0.55 are 0.05 apart, so they merge
        // at 0.1 and stay separate at 0.0.
        double tolerance;
    };
    const Case cases[] = {
        { "overlap", "0.8", "0", {}, 0.0 },                  // the track ring alone, 10 px thick
        { "stack", "0", "0", { 0.25, 0.5, 0.75 }, 0.0 },     // rings 40 px apart, the first outside
        { "overlap", "0.5", "0", { 0.2, 0.7 }, 0.0 },        // 0.2 over 0.7
        { "overlap", "0.5", "0", { 0.5, 0.55 }, 0.1 },       // merged: one arc at 0.55
        { "stack", "0.2", "0", { 0.5, 0.55 }, 0.1 },         // merged: both rings in the merged colour
        { "overlap", "0", "0", { 0.5 }, 1.0 },               // one value never merges
        { "stack", "0", "1.5708", { 0.5, -1.0, 0.3 }, 0.0 }, // from three o'clock; -1 takes no ring
    };
    test::WidgetSnapshots snapshots;
    int index = 0;
    for (const auto& c : cases)
    {
        // Three stacked rings at 120 px are 120 / 2 / 3 = 20 px thick, a whole number; at 100 px
        // they would be 16.67 px. The overlap case with hole 0.8 uses 100 px: radius 50 less 40
        // leaves its 10 px ring.
        Circles circles(c.mode, c.hole, c.start, c.values.size() == 3 ? 120 : 100);
        circles.circles.setValues(c.values);
        circles.circles.setMergeTolerance(c.tolerance);
        juce::StringArray values;
        for (const auto v : c.values)
            values.add(juce::String(v));
        // The description's fields are separated by spaces, so an empty value list is written as
        // "," to keep the fields after it in place. The colours repeat those the Circles
        // constructor sets and have to be changed together with them.
        snapshots.add("circles", "circles-" + juce::String(index++) + ".png",
                      test::WidgetSnapshots::snapshotOf(circles.circles),
                      circles.line + " " + juce::String(c.tolerance) + " ff404040 ffffffff "
                          + (values.isEmpty() ? juce::String(",") : values.joinIntoString(","))
                          + " 1:ffff0000,2:ff00ff00,3:ff0000ff");
    }
    snapshots.check();
}

// Values are matched to colours by position. There is no circleColor2, so 0.2 is dropped, while
// 0.3 stays as the third value and does not move up to fill the gap.
TEST_F(ConcentricCirclesTest, ValuesWithoutAColourAreLeftOut)
{
    juce::XmlElement element("concentricCircles");
    for (const auto* name : { "circleColor1", "circleColor3" })
    {
        auto* param = element.createNewChildElement("param");
        param->setAttribute("name", name);
        param->setAttribute("value", "ff00ff00");
    }
    auto* mode = element.createNewChildElement("param");
    mode->setAttribute("name", "drawMode");
    // Not a mode the component knows, so it falls back to overlap.
    mode->setAttribute("value", "spiral");
    StylableConcentricCirclesComponent circles;
    circles.initialise({}, {}, nullptr, &element);
    EXPECT_EQ(circles.getDrawMode(), StylableConcentricCirclesComponent::overlap);
    circles.setValues({ 0.1, 0.2, 0.3 });
    // Stops the test on a wrong count, before the elements are read by index.
    ASSERT_EQ(circles.getValues().size(), 2);
    EXPECT_EQ(circles.getValues()[0].value, 0.1);
    EXPECT_EQ(circles.getValues()[1].value, 0.3);
}
} // namespace ormolay
