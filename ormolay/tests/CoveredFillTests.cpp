// A page's plain fill leaves out what the widgets over it cover opaquely: every pixel of a frame is
// still painted, whatever the frame held before, while widgets change state, fade, hide or move.
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/style/PaintCache.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace ormolay
{
namespace
{
constexpr int frameWidth = 400, frameHeight = 300;

/** Four rows of eight rounded cells, blocks and buttons in turn, over a page of one colour; a
    pressed button's background is transparent. */
juce::String coveredFillSkin()
{
    const juce::String sheet = R"(<page background-color="ff101418"/>
<row yPositionning="top" width="100%" height="43px"/>
<cell xPositionning="left" width="48px" height="43px" border-type="solid" border="1" border-radius="6"
      color="ffe0e0e0" font-height="13px" text-align="center"/>
<blockCell inherit-from="cell" background-color="ff303848" border-color="ff8090a0"/>
<buttonCell inherit-from="cell" background-color="ff404040" border-color="ffa09080" background-color-active="00000000"/>
)";
    juce::String body;
    for (int row = 0; row < 4; ++row)
    {
        body << "<block id=\"row" << row << "\" class=\"row\">";
        for (int column = 0; column < 8; ++column)
        {
            const int index = row * 8 + column;
            const auto tag = index % 2 == 0 ? "block" : "button";
            body << "<" << tag << " id=\"c" << index << "\" class=\"" << tag << "Cell\">" << index << "</" << tag
                 << ">";
        }
        body << "</block>";
    }
    return "<application><head><style>" + sheet + "</style></head><body class=\"page\">" + body
           + "</body></application>";
}

class CoveredFillTest : public test::ConsoleFixture
{
protected:
    void SetUp() override
    {
        host.setSize(frameWidth, frameHeight);
        manager.initialise(&host, nullptr, -1, -1, false, true);
        folder.write("manifest.xml", "<manifest><name>Covered</name></manifest>");
        folder.write("application.xml", coveredFillSkin());
        ASSERT_EQ(
            manager.loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr), 0);
        body = manager.getBodyComponent();
        ASSERT_NE(body, nullptr);
        body->setSize(frameWidth, frameHeight);
        manager.updateLayout(body, false, false, true, juce::Time::getMillisecondCounter());
    }
    void TearDown() override { LayoutManager::deleteInstance(); }

    juce::Component& find(const juce::String& id) const
    {
        std::function<juce::Component*(juce::Component&)> search = [&](juce::Component& parent) -> juce::Component* {
            for (auto* child : parent.getChildren())
                if (auto* layout = LayoutComponent::asLayoutComponent(child))
                {
                    if (layout->getId() == id)
                        return layout;
                    if (auto* found = search(*layout))
                        return found;
                }
            return nullptr;
        };
        auto* found = search(*body);
        EXPECT_NE(found, nullptr) << id;
        return found != nullptr ? *found : *body;
    }
    juce::Component& widget(const juce::String& id) const
    {
        auto* layout = LayoutComponent::asLayoutComponent(&find(id));
        return *layout->getStylableComponent();
    }

    /** The body painted whole into a frame that held the colour everywhere before. */
    juce::Image paintOver(juce::Colour before) const
    {
        juce::Image frame(juce::Image::ARGB, frameWidth, frameHeight, false);
        frame.clear(frame.getBounds(), before);
        juce::Graphics g(frame);
        body->paintEntireComponent(g, false);
        return frame;
    }

    /** Paints enough for every face to be kept and drawn from its picture. */
    void settle() const
    {
        for (int i = 0; i < 3; ++i)
            paintOver(juce::Colours::black);
    }

    /** The pixels more than the tolerance apart in a channel. */
    static int apart(const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int differing = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
            {
                const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                const int largest =
                    juce::jmax(std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                               std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha()));
                differing += largest > tolerance ? 1 : 0;
            }
        return differing;
    }

    test::TemporaryFolder folder;
    juce::Component host;
    LayoutManager& manager = LayoutManager::getInstance();
    LayoutComponent* body = nullptr;
};
} // namespace

TEST_F(CoveredFillTest, EveryPixelIsPaintedWhateverCoversThePage)
{
    // Over frames of other colours, whatever was left unpainted would differ.
    settle();
    EXPECT_EQ(apart(paintOver(juce::Colour(0xffff00ff)), paintOver(juce::Colour(0xff00ff00)), 0), 0);
    // The page's fill does leave out the kept faces' middles.
    auto& cell = dynamic_cast<StylableGenericComponent&>(widget("c0"));
    const auto onDevice = cell.getScreenPosition() - body->getScreenPosition();
    EXPECT_FALSE(cell.faceCover(onDevice, { 0, 0, frameWidth, frameHeight }).opaque.isEmpty());

    // The first paint after a change fills by what covered the page before it. A kept face and a
    // face painted afresh may differ by a level at their rounded edges.
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "a button pressed (its face clear in the middle)",
          [&] { dynamic_cast<juce::Button&>(widget("c1")).setToggleState(true, juce::dontSendNotification); } },
        { "a row faded", [&] { find("row1").setAlpha(0.5f); } },
        { "a cell hidden", [&] { find("c18").setVisible(false); } },
        { "a row turned", [&] { find("row3").setTransform(juce::AffineTransform::rotation(0.1f)); } },
    };
    for (const auto& [what, change] : changes)
    {
        settle();
        change();
        const auto first = paintOver(juce::Colour(0xffff00ff));
        settle();
        EXPECT_EQ(apart(first, paintOver(juce::Colour(0xff00ff00)), 1), 0) << what;
    }
}

TEST_F(CoveredFillTest, AFaceLaidOverWhatIsPaintedBeforeItShowsThatThroughItsCorners)
{
    // A face left out of the fill whole fills beneath itself with the page's colour, which is
    // right only where nothing was painted there before it.
    const auto straight = [&] {
        PaintCache::setEnabled(false);
        const auto frame = paintOver(juce::Colours::black);
        PaintCache::setEnabled(true);
        return frame;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> overlaps {
        { "a cell laid over the next one",
          [&] { find("c2").setTopLeftPosition(find("c3").getPosition() - juce::Point<int>(20, 4)); } },
        { "a cell laid over the one before",
          [&] { find("c5").setTopLeftPosition(find("c4").getPosition() + juce::Point<int>(20, 4)); } },
        { "a row laid over the next one",
          [&] { find("row1").setTopLeftPosition(find("row2").getPosition() - juce::Point<int>(10, 20)); } },
    };
    for (const auto& [what, overlap] : overlaps)
    {
        overlap();
        settle();
        auto& cell = dynamic_cast<StylableGenericComponent&>(widget("c0"));
        const auto onDevice = cell.getScreenPosition() - body->getScreenPosition();
        EXPECT_FALSE(cell.faceCover(onDevice, { 0, 0, frameWidth, frameHeight }).whole.isEmpty()) << what;
        EXPECT_EQ(apart(paintOver(juce::Colours::black), straight(), 1), 0) << what;
    }
}

TEST_F(CoveredFillTest, APagePaintedAloneIsFilledUnderTheWidgetsItsParentWouldPaint)
{
    paintOver(juce::Colours::black);
    paintOver(juce::Colours::black);
    auto& page = *LayoutComponent::asLayoutComponent(body)->getStylableComponent();
    const auto alone = page.createComponentSnapshot(page.getLocalBounds(), false);
    for (int y = 0; y < frameHeight; y += 3)
        for (int x = 0; x < frameWidth; x += 3)
            ASSERT_EQ(alone.getPixelAt(x, y), juce::Colour(0xff101418)) << x << ", " << y;
}
} // namespace ormolay
