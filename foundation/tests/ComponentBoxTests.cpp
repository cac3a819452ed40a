#include "foundation/slyde/ComponentBoxes.h"
#include "foundation/slyde/Layers.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace slyde;
using Rect = juce::Rectangle<int>;

namespace
{
class ComponentBoxTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

std::vector<Rect> childBounds(juce::Component& box)
{
    std::vector<Rect> bounds;
    for (auto* child : box.getChildren())
        bounds.push_back(child->getBounds());
    return bounds;
}

// A child that tells when it is deleted.
struct Content : juce::Component
{
    explicit Content(bool& deletedFlag) : deleted(deletedFlag) { deleted = false; }
    ~Content() override { deleted = true; }
    bool& deleted;
};
} // namespace

TEST_F(ComponentBoxTest, BoxesPlaceTheirChildren)
{
    struct Case
    {
        const char* what;
        int kind;
        float ratio;
        int width, height, children;
        int state; // -1: leave it
        bool inverted;
        std::vector<Rect> expected;
    };
    // clang-format off
    const Case cases[] = {
        { "flat, margin 10", LayoutBuilder::flat, 0.2f, 100, 50, 3, -1, false, { { 10, 10, 20, 30 }, { 40, 10, 20, 30 }, { 70, 10, 20, 30 } } },
        { "flat, vertical", LayoutBuilder::flat, 0.2f, 50, 100, 3, 1, false, { { 10, 10, 30, 20 }, { 10, 40, 30, 20 }, { 10, 70, 30, 20 } } },
        { "flat, leftover pixels at the end", LayoutBuilder::flat, 0.0f, 101, 10, 3, -1, false, { { 0, 0, 33, 10 }, { 33, 0, 33, 10 }, { 66, 0, 33, 10 } } },
        { "dual, -62 pixels", LayoutBuilder::dual, -62.0f, 200, 30, 2, -1, false, { { 0, 0, 62, 30 }, { 62, 0, 138, 30 } } },
        { "dual, 0.45 of 101", LayoutBuilder::dual, 0.45f, 101, 30, 2, -1, false, { { 0, 0, 45, 30 }, { 45, 0, 56, 30 } } },
        { "dual, inverted", LayoutBuilder::dual, 0.9f, 100, 538, 2, -1, true, { { 0, 0, 100, 484 }, { 0, 484, 100, 54 } } },
        { "dual, three children as flat", LayoutBuilder::dual, 0.45f, 90, 30, 3, -1, false, { { 0, 0, 30, 30 }, { 30, 0, 30, 30 }, { 60, 0, 30, 30 } } },
        { "butterfly", LayoutBuilder::butterfly, 0.5f, 100, 20, 3, -1, false, { { 0, 0, 25, 20 }, { 25, 0, 50, 20 }, { 75, 0, 25, 20 } } },
        { "butterfly, mirrored", LayoutBuilder::butterfly, 0.5f, 20, 100, 3, 1, false, { { 0, 75, 20, 25 }, { 0, 25, 20, 50 }, { 0, 0, 20, 25 } } },
        { "butterfly, inverted", LayoutBuilder::butterfly, 0.5f, 20, 100, 3, 1, true, { { 0, 0, 5, 100 }, { 5, 0, 10, 100 }, { 15, 0, 5, 100 } } },
        { "butterfly, mirrored, two", LayoutBuilder::butterfly, -10.0f, 20, 100, 2, 1, false, { { 0, 55, 20, 45 }, { 0, 45, 20, 10 } } },
        { "stack", LayoutBuilder::stack, 0.0f, 40, 30, 2, -1, false, { { 0, 0, 40, 30 }, { 0, 0, 40, 30 } } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ComponentBox> box(LayoutBuilder::createBox(c.kind, c.ratio));
        ASSERT_NE(box, nullptr);
        if (c.inverted)
            box->setInverted();
        if (c.state >= 0)
            box->setState(c.state);
        for (int i = 0; i < c.children; ++i)
            box->addAndMakeVisible(new juce::Component());
        box->setSize(c.width, c.height);
        EXPECT_EQ(childBounds(*box), c.expected);
    }

    std::unique_ptr<ComponentBox> flat(LayoutBuilder::createBox(LayoutBuilder::flat, 0.2f));
    flat->setSize(100, 0);
    EXPECT_EQ(flat->getMargin(), 0) << "an empty box has no margin";
    EXPECT_EQ(LayoutBuilder::createBox(6, 0.0f), nullptr);

    DualBox dual(0.5f);
    dual.setSize(100, 10);
    Rect first, second;
    dual.setSecondShare(0.3f);
    dual.getChildBounds(first, second);
    EXPECT_EQ(first, Rect(0, 0, 70, 10)) << "no children needed to compute the split";
    EXPECT_EQ(second, Rect(70, 0, 30, 10));
}

TEST_F(ComponentBoxTest, AnEnabledRockingBoxFollowsItsShapeAndHandsItsStateDown)
{
    FlatBox outer(0.0f);
    auto* inner = new FlatBox(0.0f);
    outer.addAndMakeVisible(inner);
    inner->addAndMakeVisible(new juce::Component());
    inner->addAndMakeVisible(new juce::Component());
    outer.setSize(100, 50);
    outer.setRockingEnabled(true);
    EXPECT_EQ(outer.getState(), 0);
    EXPECT_EQ(childBounds(*inner), (std::vector<Rect> { { 0, 0, 50, 50 }, { 50, 0, 50, 50 } }));

    outer.setSize(60, 60);
    EXPECT_EQ(outer.getState(), 1) << "as wide as high counts as portrait";
    EXPECT_EQ(inner->getState(), 1);
    EXPECT_EQ(childBounds(*inner), (std::vector<Rect> { { 0, 0, 60, 30 }, { 0, 30, 60, 30 } }));

    inner->setInverted();
    outer.setSize(60, 61);
    EXPECT_EQ(inner->getAxis(), 0) << "a nested inverted box turns the state it is given";
    EXPECT_EQ(childBounds(*inner), (std::vector<Rect> { { 0, 0, 30, 61 }, { 30, 0, 30, 61 } }));

    outer.setRockingEnabled(false);
    outer.setSize(200, 50);
    EXPECT_EQ(outer.getState(), 1) << "disabled, it no longer follows";
}

TEST_F(ComponentBoxTest, OrientableTakesItsSideFromTheTargetAndForgetsADeletedOne)
{
    juce::Component parent;
    parent.setSize(300, 50);
    auto box = std::make_unique<StackBox>();
    auto target = std::make_unique<juce::Component>();
    parent.addAndMakeVisible(*box);
    parent.addAndMakeVisible(*target);
    box->setBounds(200, 0, 50, 50);
    target->setBounds(100, 0, 50, 50);
    box->setTarget(target.get());
    EXPECT_TRUE(box->isOnRight());
    box->setTarget(nullptr);
    box->setBounds(0, 0, 50, 50);
    box->setTarget(target.get());
    EXPECT_TRUE(box->isOnLeft());
    target.reset(); // the box must not reach it when it goes
    box.reset();
}

TEST_F(ComponentBoxTest, SlotsAreFoundFilledSwappedAndNamed)
{
    FlatBox root(0.0f);
    auto* nested = new FlatBox(0.0f);
    root.addAndMakeVisible(nested);
    auto* deep = new ComponentSlot("x");
    nested->addAndMakeVisible(deep);
    nested->addAndMakeVisible(new ComponentSlot("y"));
    auto* direct = new ComponentSlot("x");
    root.addAndMakeVisible(direct);
    root.setSize(100, 20);

    EXPECT_EQ(ComponentSlot::find(root, "x"), direct) << "a direct child wins over a deeper one from an earlier child";
    EXPECT_NE(ComponentSlot::find(root, "y"), nullptr);
    EXPECT_EQ(ComponentSlot::find(root, "X"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(ComponentSlot::getNames(root), juce::StringArray({ "x", "y", "x" }));

    bool firstDeleted = false, secondDeleted = false, strayDeleted = false;
    auto* first = new Content(firstDeleted);
    auto* second = new Content(secondDeleted);
    EXPECT_TRUE(ComponentSlot::fill(root, first, "x"));
    EXPECT_EQ(first->getBounds(), direct->getLocalBounds()) << "the content fills its slot";
    EXPECT_TRUE(ComponentSlot::fill(root, first, "x"));
    EXPECT_FALSE(firstDeleted) << "filling with the current content deletes nothing";
    EXPECT_FALSE(ComponentSlot::fill(root, new Content(strayDeleted), "missing"));
    EXPECT_TRUE(strayDeleted) << "content for a missing slot is deleted";

    ComponentSlot::fill(root, second, "y");
    ComponentSlot::swap(root, "x", "y");
    EXPECT_EQ(ComponentSlot::getContent(root, "x"), second);
    EXPECT_EQ(ComponentSlot::getContent(root, "y"), first);
    EXPECT_FALSE(firstDeleted || secondDeleted);

    ComponentSlot::swap(root, "y", "missing");
    EXPECT_TRUE(firstDeleted) << "y's content had no slot to go to";
    EXPECT_EQ(ComponentSlot::getContent(root, "y"), nullptr);

    EXPECT_EQ(ComponentSlot::release(root, "x"), second);
    EXPECT_FALSE(secondDeleted);
    EXPECT_TRUE(ComponentSlot::fill(root, second, "x"));

    root.removeChildComponent(direct);
    EXPECT_FALSE(secondDeleted) << "removing a box deletes nothing";
    delete direct;
    EXPECT_TRUE(secondDeleted) << "deleting a box deletes its slots' contents";

    FlatBox unnamed(0.0f);
    auto* box = new FlatBox(0.0f);
    unnamed.addAndMakeVisible(box);
    box->addAndMakeVisible(new ComponentSlot({}));
    EXPECT_TRUE(ComponentSlot::getNames(unnamed).isEmpty());
}

TEST_F(ComponentBoxTest, BuilderNestsBoxesAndRefusesWrongTops)
{
    LayoutBuilder builder;
    builder.beginRoot(LayoutBuilder::positioning, "root", 0.0f);
    builder.addPositionedSlot("10 10 20M 20M", "a");
    builder.beginPositioned("0 0 50% 10", 9, "bad", 0.0f);
    EXPECT_EQ(dynamic_cast<PositioningBox*>(builder.top())->getNumBounds(), 1) << "an unknown kind adds nothing";
    builder.beginPositioned("0 0 50% 10", LayoutBuilder::constraining, "limits", 0.0f);
    builder.setLimits(10, 10, 30, 30, true, true);
    builder.addColour(juce::Colours::red);
    builder.addSlot("ignored");                        // a constraining box places its first child only
    builder.addPositionedSlot("0 0 10 10", "refused"); // the top is no positioning box
    builder.pop();
    builder.addCheckerBoard(juce::Colours::white, juce::Colours::black);
    std::unique_ptr<ComponentBox> root(builder.end());
    EXPECT_EQ(builder.top(), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");

    root->setSize(200, 100);
    EXPECT_EQ(ComponentSlot::find(*root, "a")->getBounds(), Rect(10, 10, 180, 80));
    auto* limits = root->getChildComponent(1);
    EXPECT_EQ(limits->getName(), "limits");
    EXPECT_EQ(limits->getBounds(), Rect(0, 0, 100, 10));
    EXPECT_EQ(limits->getChildComponent(0)->getBounds(), Rect(50 - 15, 5 - 5, 30, 10)) << "limited and centred";
    EXPECT_EQ(ComponentSlot::find(*root, "refused"), nullptr);
    EXPECT_NE(dynamic_cast<CheckerBoardLayer*>(root->getChildComponent(2)), nullptr) << "added, left unplaced";
}
