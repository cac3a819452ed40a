/*
 * Exercises surfaces, which add a name, an inherited style and an orientation to a component, and
 * the anchor that draws an image for a state. A surface is either attached to a plain component on
 * request or is the component itself. Style changes run down the tree of surfaces to styleChanged
 * and out to listeners, and the helper types record both paths. The fixture keeps JUCE running for
 * the components.
 */
#include "foundation/slyde/Surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace slyde;

namespace
{
// Counts its destructor calls in the caller's variable, which must outlive it. A double deletion
// would show as a count that is too high.
struct CountedComponent : juce::Component
{
    explicit CountedComponent(int& deletions) : deletions(deletions) {}
    ~CountedComponent() override { ++deletions; }
    int& deletions;
};

/** A component class that is its own surface, logging its styleChanged calls. */
struct LoggingSurface : juce::Component, Surface
{
    LoggingSurface(const juce::String& name, std::vector<std::string>& log) : juce::Component(name), log(log) {}
    juce::String getName() const override { return juce::Component::getName(); }
    // The method is const but hands out a mutable component, hence the cast.
    juce::Component* getComponent() const override { return const_cast<LoggingSurface*>(this); }
    void styleChanged() override { log.push_back(getName().toStdString()); }
    int getWidth() const override { return juce::Component::getWidth(); }
    int getHeight() const override { return juce::Component::getHeight(); }
    // Shared by several surfaces, so that the order of calls between them can be checked.
    std::vector<std::string>& log;
};

// Keeps colours and kinds by value, so nothing refers to a style after the call.
struct SurfaceRecorder : SurfaceListener
{
    void surfaceStyleChanged(const Surface*, const Style& style) override { styles.push_back(style.getColour()); }
    void surfaceOrientationChanged(const Surface*, Orientation o) override { orientations.push_back(o.getKind()); }
    std::vector<juce::Colour> styles;
    std::vector<int> orientations;
};

class SurfaceTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(SurfaceTest, AComponentsSurfaceIsMadeOnceAndGoesWithTheComponent)
{
    int deletions = 0;
    auto* component = new CountedComponent(deletions);
    Surface* surface = Surface::of(component);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Surface::of(component), surface);
    EXPECT_EQ(surface->getComponent(), component);
    EXPECT_EQ(Surface::of(nullptr), nullptr);

    delete component; // frees the surface (the leak checker and AddressSanitizer watch)
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(ComponentSurface::find(component), nullptr);

    // Deleted directly, the surface takes its component with it.
    auto* second = new CountedComponent(deletions);
    // Ownership works from both ends: deleting either the component or its attached surface
    // removes the pair. The counter goes from 1 to 2 here.
    delete Surface::of(second);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(ComponentSurface::find(second), nullptr);

    // A component class that is a surface is its own.
    std::vector<std::string> log;
    LoggingSurface own("own", log);
    EXPECT_EQ(Surface::of(&own), &own);
    // No attached surface was created for a component that already is one.
    EXPECT_EQ(ComponentSurface::find(&own), nullptr);
}

TEST_F(SurfaceTest, NamesAndDescription)
{
    juce::Component a, b;
    const juce::String first = Surface::of(&a)->getName();
    const juce::String second = Surface::of(&b)->getName();
    ASSERT_TRUE(first.startsWith("surface"));
    // The number is compared with its predecessor because other surfaces may have used up earlier
    // ones. "surface" has 7 letters, so "surface4" gives 4 and the next name must be "surface5".
    EXPECT_EQ(second, "surface" + juce::String(first.substring(7).getIntValue() + 1));

    juce::Component named("volume");
    EXPECT_EQ(Surface::of(&named)->getName(), "volume");
    EXPECT_EQ(Surface::of(&named)->getDescription(), "volume's description");
}

TEST_F(SurfaceTest, StyleIsInheritedAndChangesAreToldOnce)
{
    std::vector<std::string> log;
    LoggingSurface parent("parent", log), child("child", log), grandchild("grandchild", log), sibling("sibling", log);
    parent.addSurface(child);
    parent.addSurface(sibling);
    child.addSurface(grandchild);
    SurfaceRecorder recorder;
    parent.addSurfaceListener(&recorder);

    EXPECT_EQ(&grandchild.getStyle(), &Style::getDefault());

    // The inherited values again: the surface keeps a copy of its own and tells nobody.
    parent.setStyle(Style::getDefault());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(recorder.styles.empty());
    // The values are equal but the address is not: the grandchild now resolves to the copy held by
    // parent, two levels up.
    EXPECT_NE(&grandchild.getStyle(), &Style::getDefault());

    Style red;
    red.setColour(juce::Colours::red);
    parent.setStyle(red);
    // Descendants are told before the surface whose style was set, and siblings in the order they
    // were added.
    EXPECT_EQ(log, (std::vector<std::string> { "grandchild", "child", "sibling", "parent" }));
    EXPECT_EQ(grandchild.getStyle().getColour(), juce::Colours::red);
    parent.setStyle(red);
    // Still one entry, because setting an equal style again is no change.
    EXPECT_EQ(recorder.styles.size(), 1u);

    parent.resetStyle();
    // A reset does reach the listeners, unlike styleChanged.
    EXPECT_EQ(recorder.styles.size(), 2u);
    EXPECT_EQ(&grandchild.getStyle(), &Style::getDefault());
    EXPECT_EQ(log.size(), 4u); // no styleChanged for a reset

    parent.setOrientation(Orientation::bottomToTop); // the current one
    EXPECT_TRUE(recorder.orientations.empty());
    parent.setOrientation(Orientation::rightToLeft);
    parent.cycleOrientation();
    EXPECT_EQ(recorder.orientations, (std::vector<int> { Orientation::rightToLeft, Orientation::topToBottom }));
    // The recorder is declared after parent and so destroyed first; parent must not keep a pointer
    // to it.
    parent.removeSurfaceListener(&recorder);
}

TEST_F(SurfaceTest, OrientationSteps)
{
    struct Row
    {
        Orientation::Kind kind;
        bool vertical, forward;
        int x, y;
        Orientation::Kind next;
    };
    // A step of 3 across and 5 down moves along one axis, negative for bottomToTop and
    // rightToLeft. The last column forms a cycle through the four kinds.
    const Row rows[] = {
        { Orientation::topToBottom, true, false, 0, 5, Orientation::bottomToTop },
        { Orientation::bottomToTop, true, true, 0, -5, Orientation::leftToRight },
        { Orientation::leftToRight, false, true, 3, 0, Orientation::rightToLeft },
        { Orientation::rightToLeft, false, false, -3, 0, Orientation::topToBottom },
    };
    for (const auto& row : rows)
    {
        const Orientation o(row.kind);
        EXPECT_EQ(o.isVertical(), row.vertical);
        EXPECT_EQ(o.isHorizontal(), !row.vertical);
        EXPECT_EQ(o.isForward(), row.forward);
        int x = 0, y = 0;
        o.step(x, y, 3, 5);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
        EXPECT_EQ(o.next(), row.next);
    }
}

TEST_F(SurfaceTest, ImageAnchorDrawsTheImageOfItsState)
{
    struct Anchor : ImageAnchorable
    {
        juce::String getAnchorName() const override { return "anchor"; }
        juce::String getDescription() const override { return {}; }
    } anchor;
    juce::Image red(juce::Image::ARGB, 4, 2, true), blue(juce::Image::ARGB, 4, 2, true);
    red.clear(red.getBounds(), juce::Colours::red);
    blue.clear(blue.getBounds(), juce::Colours::blue);
    anchor.setImages(new ImageList(red, blue));

    juce::Image target(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(target);
        // State 2 lies past the two images, so the target must stay transparent. That also leaves
        // it clean for the second drawing.
        anchor.drawAnchor(g, { 0, 0, 20, 20 }, 2); // no third image
    }
    EXPECT_EQ(target.getPixelAt(10, 10).getAlpha(), 0);
    {
        juce::Graphics g(target);
        anchor.drawAnchor(g, { 0, 0, 20, 20 }, 1); // 20 x 10, centred
    }
    // The 4 x 2 image is scaled by 5 to 20 x 10 and fills rows 5 to 14. Row 10 is therefore blue
    // and row 2 untouched.
    EXPECT_EQ(target.getPixelAt(10, 10), juce::Colour(juce::Colours::blue));
    EXPECT_EQ(target.getPixelAt(10, 2).getAlpha(), 0);
}
