/*
 * Checks that a rectangle written as four text tokens (x, y, width, height) parses, resolves
 * against a parent rectangle and writes back to text. Parsing fixes a mode and a number per token;
 * resolve turns them into whole-number bounds, and toString gives the text again. The reverse
 * path, setFromBounds, setModes and setFromComponent, computes the numbers from a known rectangle.
 * The tests join both paths, so a change to one direction needs the matching change in the other.
 */
#include "plinth/layout/RelativeBounds.h"

#include <gtest/gtest.h>

using plinth::RelativeBounds;
using BoundsRect = juce::Rectangle<double>;

TEST(RelativeBounds, TextFormsParseResolveAndWriteBack)
{
    struct Case
    {
        const char* text;
        BoundsRect parent;
        BoundsRect resolved;
        const char* written; // toString of the parsed value
    };
    // In a position, the capital letter picks the parent's edge or centre to measure from and the
    // small letter picks which part of the child lands there. For 10Rr with height 50% of 50, y is
    // 50 - 10 - 25 = 15. For 0Cc the centre of 101 counts as 50, and 50 - 5.5 = 44.5 goes to the
    // even 44. A parent 91.9 wide acts as 91: its centre is 45, so 10C from x 10 gives 65, and
    // 33.333% gives 30.
    const Case cases[] = {
        { "0Cc 10Rr 11 50%", { 0, 0, 101, 50 }, { 44, 15, 11, 25 }, "0Cc 10Rr 11 50%" },
        { "10 20 30 40", { 0, 0, 200, 100 }, { 10, 20, 30, 40 }, "10 20 30 40" },
        { "50%c 0 50% 10M", { 0, 0, 200, 100 }, { 50, 0, 100, 90 }, "50%c 0 50% 10M" },
        { "10 20  30 40", { 0, 0, 200, 100 }, { 10, 20, 0, 30 }, "10 20 0 30" }, // empty third token
        { "5Rr 0 20 10", { 0, 0, 100, 50 }, { 75, 0, 20, 10 }, "5Rr 0 20 10" },
        { "0 0 150M 10", { 0, 0, 100, 50 }, { 0, 0, 0, 10 }, "0 0 150M 10" }, // never below 0
        { "", { 3, 4, 100, 50 }, { 3, 4, 0, 0 }, "0 0 0 0" },
        { "2.5 3.5 10 10", { 0, 0, 100, 100 }, { 2, 4, 10, 10 }, "2.5 3.5 10 10" }, // halves to even
        { "M10 x 10M %", { 0, 0, 100, 100 }, { 0, 0, 90, 0 }, "0 0 10M 0%" },
        { "10C 25%r 33.333% 2.5", { 10, 10, 91.9, 40 }, { 65, 18, 30, 2 }, "10C 25%r 33.333% 2.5" },
        { "-5R 12.5% 100% 100%", { 0.7, 0, 80, 40 }, { 85, 5, 80, 40 }, "-5R 12.5% 100% 100%" },
        { "1.234 0.333%c 12.346M 7", { 0, 0, 1000, 300 }, { 1, -3, 988, 7 }, "1.23 0.333%c 12.35M 7" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RelativeBounds bounds { juce::String(c.text) };
        EXPECT_EQ(bounds.resolve(c.parent), c.resolved);
        EXPECT_EQ(bounds.toString(), c.written);
        // Writing rounds, so 12.346M becomes 12.35M; with a parent 1000 wide both still resolve to
        // 988.
        EXPECT_EQ(RelativeBounds(bounds.toString()).resolve(c.parent), c.resolved) << "the written form means the same";
    }
}

TEST(RelativeBounds, ParsedModesAndDefaultValue)
{
    const RelativeBounds plain { juce::String("10 20 30 40") };
    EXPECT_EQ(plain.getXAlignment(), RelativeBounds::alignStart);
    EXPECT_EQ(plain.getXAnchor(), RelativeBounds::fromStart);
    EXPECT_EQ(plain.xMode, 9);
    EXPECT_EQ(plain.widthType, RelativeBounds::absoluteSize);
    EXPECT_FALSE(plain.isPlainAbsolute()) << "parsed positions are aligned, mode 9, never plain 8";

    const RelativeBounds mixed { juce::String("50%c 10Rr 50% 10M") };
    EXPECT_DOUBLE_EQ(mixed.x, 0.5);
    EXPECT_EQ(mixed.getXAlignment(), RelativeBounds::alignCentre);
    EXPECT_EQ(mixed.getXAnchor(), RelativeBounds::proportional);
    EXPECT_EQ(mixed.getYAlignment(), RelativeBounds::alignEnd);
    EXPECT_EQ(mixed.getYAnchor(), RelativeBounds::fromEnd);
    EXPECT_DOUBLE_EQ(mixed.width, 0.5);
    EXPECT_EQ(mixed.getWidthType(), RelativeBounds::proportionalSize);
    EXPECT_EQ(mixed.getHeightType(), RelativeBounds::parentMinus);

    RelativeBounds value;
    EXPECT_EQ(value.resolve({ 7, 8, 100, 100 }), BoundsRect(7, 8, 0, 0));
    // Assigning the bare anchor drops the alignment part of the mode, which parsing sets even for
    // a plain number.
    value.xMode = value.yMode = RelativeBounds::fromStart;
    EXPECT_TRUE(value.isPlainAbsolute());

    EXPECT_TRUE(RelativeBounds(juce::String("1 2 3 4")) == RelativeBounds(juce::String("1 2 3 4 ignored")));
    EXPECT_TRUE(RelativeBounds(juce::String("1 2 3 4")) != RelativeBounds(juce::String("1 2 3 4M")));
    RelativeBounds nan;
    nan.x = std::numeric_limits<double>::quiet_NaN();
    // Equality follows floating-point rules, so a value holding NaN differs even from itself.
    EXPECT_FALSE(nan == nan);
}

TEST(RelativeBounds, SetFromBoundsInvertsResolveForEveryMode)
{
    const char* texts[] = { "0 0 0 0", "0Cc 10Rr 11 50%", "50%c 0 50% 10M", "5Rr 3C 20 10M", "10%r 20%c 30% 40%" };
    const BoundsRect parent { 10, 20, 300, 200 };
    const BoundsRect target { 40, 50, 60, 70 };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        RelativeBounds bounds { juce::String(text) };
        // The modes are inputs to setFromBounds: it may change the four numbers but must leave
        // these as parsed.
        const auto modes = std::make_tuple(bounds.xMode, bounds.yMode, bounds.widthType, bounds.heightType);
        // With 5Rr, the target's right edge is 100 and the parent's is 310, so x becomes 210. With
        // 10%r, the same edge lies 90 into a width of 300, so x becomes 0.3.
        bounds.setFromBounds(target, parent);
        EXPECT_EQ(bounds.resolve(parent), target);
        EXPECT_EQ(std::make_tuple(bounds.xMode, bounds.yMode, bounds.widthType, bounds.heightType), modes);
    }

    // A proportional value has nothing to be a fraction of in an empty parent: left as it was.
    RelativeBounds proportional { juce::String("25% 25% 50% 50%") };
    proportional.setFromBounds({ 1, 2, 3, 4 }, { 0, 0, 0, 0 });
    EXPECT_DOUBLE_EQ(proportional.x, 0.25);
    EXPECT_DOUBLE_EQ(proportional.width, 0.5);
}

TEST(RelativeBounds, SetModesKeepsTheResolvedRectangle)
{
    RelativeBounds bounds { juce::String("10 10 50 50") };
    const BoundsRect parent { 0, 0, 200, 100 };
    // The three x arguments come first, then the three for y. The left edge at 10 is 190 from the
    // right edge at 200, and the width of 50 is the parent's 200 minus 150.
    bounds.setModes(RelativeBounds::alignStart, RelativeBounds::fromEnd, RelativeBounds::parentMinus,
                    RelativeBounds::alignStart, RelativeBounds::fromStart, RelativeBounds::absoluteSize, parent);
    EXPECT_DOUBLE_EQ(bounds.x, 190);
    EXPECT_DOUBLE_EQ(bounds.width, 150);
    EXPECT_DOUBLE_EQ(bounds.y, 10);
    EXPECT_EQ(bounds.resolve(parent), BoundsRect(10, 10, 50, 50));
    EXPECT_EQ(bounds.toString(), "190R 10 150M 50");

    // The centre at 35 is 17.5% of 200, and the bottom edge at 60 lies 10 below the parent's
    // centre at 50.
    bounds.setModes(RelativeBounds::alignCentre, RelativeBounds::proportional, RelativeBounds::proportionalSize,
                    RelativeBounds::alignEnd, RelativeBounds::fromCentre, RelativeBounds::proportionalSize, parent);
    EXPECT_EQ(bounds.resolve(parent), BoundsRect(10, 10, 50, 50));
    EXPECT_EQ(bounds.toString(), "17.5%c 10Cr 25% 50%");
}

TEST(RelativeBounds, AppliesToAndReadsFromComponents)
{
    // Declared first so that it is destroyed last, after the components that need the framework
    // running.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent, child;
    parent.setSize(101, 50);
    parent.addAndMakeVisible(child);
    RelativeBounds(juce::String("0Cc 10Rr 11 50%")).applyTo(child);
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(44, 15, 11, 25));

    // Just the modes of this text matter, because setFromComponent replaces its numbers.
    RelativeBounds read { juce::String("5Rr 0 10M 50%") };
    child.setBounds(20, 10, 30, 20);
    read.setFromComponent(child);
    EXPECT_DOUBLE_EQ(read.x, 51);       // right edge at 50, 51 from the parent's right
    EXPECT_DOUBLE_EQ(read.width, 71);   // 101 - 30
    EXPECT_DOUBLE_EQ(read.height, 0.4); // 20 of 50
    EXPECT_EQ(read.resolve({ 0, 0, 101, 50 }), BoundsRect(20, 10, 30, 20));

    juce::Component orphan; // no parent and not on the desktop: an all-zero parent
    orphan.setBounds(3, 4, 5, 6);
    RelativeBounds absolute;
    absolute.setFromComponent(orphan);
    EXPECT_EQ(absolute.toString(), "3 4 5 6");
}
