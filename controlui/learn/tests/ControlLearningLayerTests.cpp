// Learn mode's overlay over a skin in a window of the suite's own display: the sheet and its
// cut-outs read back from the screen, the pointer moved with xdotool, what the overlay reports.
#include "controlui/learn/tests/LearnTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

bool learnLayerNear(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String learnLayerRgb(juce::Colour c)
{
    return juce::String(c.getRed()) + "," + juce::String(c.getGreen()) + "," + juce::String(c.getBlue());
}

/** The overlay alone, put into the body and shown as learn mode does, reporting to a list. */
class ControlLearningLayerTest : public learn_test::LearnSkinFixture, private ControlLearningSkin::Listener
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    void SetUp() override
    {
        LearnSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Made before the skin loads, as learn mode makes it: it hears the layout being built.
        auto made = skin->createLayer(
            [this](const juce::String& address, const juce::String& hint) { reports.emplace_back(address, hint); });
        layer.reset(dynamic_cast<ControlLearningLayer*>(made.release()));
        ASSERT_NE(layer, nullptr);
        skin->addListener(this);
        ASSERT_TRUE(loadSkin());
        EXPECT_EQ(layer->getParentComponent(), manager->getBodyComponent());
    }
    void TearDown() override
    {
        skin->removeListener(this);
        if (layer != nullptr)
            skin->removeFromBody(*layer);
        layer.reset();
        LearnSkinFixture::TearDown();
    }
    // What learn mode does with the skin's notices.
    void layoutInitializationComplete() override { skin->addToBody(*layer); }
    void layoutWillBeReInitialized() override { skin->removeFromBody(*layer); }

    void show(bool on)
    {
        skin->setLayerShown(*layer, on);
        ASSERT_TRUE(pumpUntil([&] { return layer->isShowing() == on; }));
        if (on)
        {
            ASSERT_TRUE(pumpUntil([&] { return layer->getBounds() == manager->getBodyComponent()->getLocalBounds(); }));
        }
    }
    /** Waits for the next report, which must be the one expected. */
    ::testing::AssertionResult nextReport(const juce::String& address, const juce::String& hint = {})
    {
        const auto before = seen;
        if (!pumpUntil([&] { return reports.size() > before; }, 6000))
            return ::testing::AssertionFailure() << "no report; waiting for " << address;
        const auto& r = reports[seen++];
        if (r.first != address || r.second != hint)
            return ::testing::AssertionFailure() << "reported " << r.first << " / " << r.second;
        return ::testing::AssertionSuccess();
    }
    /** No report comes for a while (the selection needs more than a second of rest). */
    ::testing::AssertionResult noReportFor(int ms)
    {
        pump(ms);
        if (reports.size() == seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "reported " << reports[seen].first;
    }
    /** The screen once the pixel shows the colour (the last screenshot when it never did). */
    static juce::Image screenWhen(juce::Point<int> pixel, juce::Colour expected)
    {
        juce::Image shot;
        pumpUntil([&] {
            shot = screenshot();
            return learnLayerNear(shot.getPixelAt(pixel.x, pixel.y), expected);
        });
        return shot;
    }
    juce::Point<int> onScreen(const juce::String& id, juce::Point<int> local) const
    {
        return find(id)->getScreenPosition() + local;
    }

    std::unique_ptr<ControlLearningLayer> layer;
    std::vector<std::pair<juce::String, juce::String>> reports;
    size_t seen = 0;
};
} // namespace

TEST_F(ControlLearningLayerTest, TheSheetCoversTheBodyAndEachAddressedControlIsACleanFramedWindow)
{
    EXPECT_EQ(layer->getComponentID(), "ControlLearningLayer");
    EXPECT_EQ(layer->getParentComponent(), manager->getBodyComponent());
    const auto lampInside = onScreen("lamp", { 60, 5 }), bellEdge = onScreen("bell", { 0, 25 });
    const auto sheet = juce::Point<int>(200, 130); // off the grid lines (every 21 px)
    const auto panel = onScreen("commandLearning", { 50, 30 });
    const auto before = screenWhen(panel, juce::Colour(0xff808080)); // the skin painted
    ASSERT_EQ(before.getPixelAt(sheet.x, sheet.y), juce::Colours::black);
    show(true);
    const auto grid = juce::Colour(0xff0275ea).withAlpha(0.5f);
    const auto after = screenWhen(sheet, juce::Colours::black.overlaidWith(grid));

    const auto line = juce::Colour(0xff68acf5).withAlpha(0.8f);
    EXPECT_TRUE(learnLayerNear(after.getPixelAt(sheet.x, sheet.y), juce::Colours::black.overlaidWith(grid)))
        << learnLayerRgb(after.getPixelAt(sheet.x, sheet.y));
    EXPECT_EQ(after.getPixelAt(lampInside.x, lampInside.y), before.getPixelAt(lampInside.x, lampInside.y))
        << "the control shows unchanged";
    // The frame is the control's outermost ring; the bell is cut out although not learnable="true".
    const auto frameBefore = before.getPixelAt(bellEdge.x, bellEdge.y);
    EXPECT_TRUE(
        learnLayerNear(after.getPixelAt(bellEdge.x, bellEdge.y), frameBefore.overlaidWith(grid).overlaidWith(line)))
        << learnLayerRgb(after.getPixelAt(bellEdge.x, bellEdge.y));
    const auto bellInside = onScreen("bell", { 1, 25 });
    EXPECT_EQ(after.getPixelAt(bellInside.x, bellInside.y), before.getPixelAt(bellInside.x, bellInside.y));
    // The learn panel is never cut out.
    EXPECT_TRUE(
        learnLayerNear(after.getPixelAt(panel.x, panel.y), before.getPixelAt(panel.x, panel.y).overlaidWith(grid)));
    // A grid line of every fifth (105 px) is stronger than the others.
    const auto fine = after.getPixelAt(sheet.x, 126), coarse = after.getPixelAt(sheet.x, 105);
    EXPECT_GT(coarse.getGreen(), fine.getGreen());
    EXPECT_GT(fine.getGreen(), after.getPixelAt(sheet.x, sheet.y).getGreen());
}

TEST_F(ControlLearningLayerTest, RestingOnALearnableControlOffersItOnceAndTheNameIsWrittenBesideIt)
{
    show(true);
    movePointerOnto("lamp");
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));
    EXPECT_TRUE(noReportFor(1300)) << "offered once while the pointer rests";
    ASSERT_EQ(layer->getShownNames(), juce::StringArray({ learn_test::LearnTarget::lampText() }));
    ASSERT_EQ(layer->getShownRectangles().size(), 2u) << "the control and the learn panel";

    const auto lamp = find("lamp")->getScreenBounds();
    const auto sheet = juce::Point<int>(200, 130);
    const auto darkSheet = juce::Colours::black.overlaidWith(juce::Colour(0xff0275ea).withAlpha(0.5f))
                               .overlaidWith(juce::Colours::black.withAlpha(0.5f));
    const auto shot = screenWhen(sheet, darkSheet);
    EXPECT_TRUE(learnLayerNear(shot.getPixelAt(sheet.x, sheet.y), darkSheet))
        << learnLayerRgb(shot.getPixelAt(sheet.x, sheet.y));
    const auto panel = onScreen("commandLearning", { 50, 30 });
    const auto lightPanel = juce::Colour(0xff808080).overlaidWith(juce::Colour(0xff0275ea).withAlpha(0.5f));
    EXPECT_TRUE(learnLayerNear(shot.getPixelAt(panel.x, panel.y), lightPanel))
        << "the learn panel stays clear of the dark layer: " << learnLayerRgb(shot.getPixelAt(panel.x, panel.y));
    // The name in white right of the control (it is left of the body's middle), nothing left of it.
    const auto whiteIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += shot.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
        return n;
    };
    EXPECT_GT(whiteIn(lamp.getRight() + 1, lamp.getRight() + 60, lamp.getY(), lamp.getY() + 18), 10);
    EXPECT_EQ(whiteIn(0, lamp.getX() - 1, lamp.getY(), lamp.getY() + 18), 0);

    // The gong, right of the middle, has its name on its left, right-aligned against it.
    movePointerOnto("gong");
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::gongText(), "Toggler Button"));
    const auto gong = find("gong")->getScreenBounds();
    // The gong's name has been drawn once the lamp is under the dark layer again.
    const auto lampInside = onScreen("lamp", { 60, 5 });
    juce::Image shot2;
    pumpUntil([&] {
        shot2 = screenshot();
        return shot2.getPixelAt(lampInside.x, lampInside.y) != shot.getPixelAt(lampInside.x, lampInside.y);
    });
    const auto whiteIn2 = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += shot2.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
        return n;
    };
    EXPECT_GT(whiteIn2(gong.getX() - 60, gong.getX() - 1, gong.getY(), gong.getY() + 18), 10);
    EXPECT_EQ(whiteIn2(gong.getRight() + 1, 400, gong.getY(), gong.getY() + 18), 0);
}

TEST_F(ControlLearningLayerTest, WhatThePointerRestsOnDecidesTheSelection)
{
    show(true);
    movePointerOnto("lamp");
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));

    // A control with an address but without learnable="true" clears the selection.
    movePointerOnto("bell");
    ASSERT_TRUE(nextReport({}));
    EXPECT_TRUE(layer->getShownNames().isEmpty());
    EXPECT_TRUE(layer->getShownRectangles().empty());
    EXPECT_TRUE(noReportFor(1200)) << "said once while the pointer rests on it";

    // The child without an address selects its learnable button, a grandchild nothing.
    movePointerOnto("lampInner", { 2, 2 });
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));
    movePointerOnto("lampDeep", { 5, 5 });
    ASSERT_TRUE(nextReport({}));
    movePointerOnto("lampInner", { 2, 2 });
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));

    // The learn panel is never offered, though it has an address and learnable="true".
    movePointerOnto("commandLearning");
    ASSERT_TRUE(nextReport({}));
    EXPECT_TRUE(noReportFor(1500));
}

TEST_F(ControlLearningLayerTest, AfterADismissTheStillPointerOffersNothingUntilItMoves)
{
    show(true);
    movePointerOnto("lamp");
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));
    skin->learningFinished(*layer);
    ASSERT_TRUE(nextReport({}));
    EXPECT_TRUE(noReportFor(1800)) << "not offered again while the pointer is still";

    movePointerOnto("lamp", { 50, 30 });
    EXPECT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));
}

TEST_F(ControlLearningLayerTest, AHiddenLayerDoesNotLook)
{
    movePointerOnto("lamp");
    const int before = layer->getEvaluationCount();
    pump(1300);
    EXPECT_EQ(layer->getEvaluationCount(), before);
    EXPECT_TRUE(reports.empty());

    show(true);
    EXPECT_TRUE(pumpUntil([&] { return layer->getEvaluationCount() > before; }));
    ASSERT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader"));
    show(false);
    const int hidden = layer->getEvaluationCount();
    pump(1300);
    EXPECT_EQ(layer->getEvaluationCount(), hidden);
}

TEST_F(ControlLearningLayerTest, ASkinReloadPutsTheShownLayerIntoTheNewBody)
{
    show(true);
    auto* oldBody = manager->getBodyComponent();
    const juce::Component::SafePointer<juce::Component> watched(oldBody);
    ASSERT_FALSE(manager->reloadSkin(true, false, true, -1, false));
    ASSERT_TRUE(pumpUntil([&] { return find("lamp") != nullptr && find("lamp")->isShowing(); }));
    EXPECT_EQ(watched, nullptr) << "a new body";
    EXPECT_EQ(layer->getParentComponent(), manager->getBodyComponent());
    EXPECT_TRUE(pumpUntil([&] { return layer->isShowing(); }));
    movePointerOnto("lamp");
    EXPECT_TRUE(nextReport(learn_test::LearnTarget::lampText(), "Fader")) << "it looks at the new body";
}
} // namespace tarvelion_engine
