// The store's views on a display of the suite's own: the pack rows' texts and buttons, the list's
// header, rows and footer, its retries, and a download followed by the row's button.
#include "engine/store/StoreComponent.h"
#include "engine/store/StorePackList.h"
#include "engine/store/StorePackListCell.h"
#include "engine/store/tests/StoreTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
using namespace store_test;
using tarvelion::test::pumpUntil;

// Upper bound in milliseconds for the waits of this suite, apart from the retry test, which spells
// out its own limit.
constexpr int storeViewWaitMs = 60000;

class StoreViewTest : public StoreFixture
{
protected:
    // Runs once, before the first test's SetUp, so the display is in place before a component is
    // made.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(800, 600); }

    void TearDown() override
    {
        // The store singleton outlives a single test, so it is shut down here, while the fixture's
        // loopback server still exists: that member is destroyed after TearDown. Without this step
        // the next test would meet this test's catalogue.
        Store::shutdown();
        StoreFixture::TearDown();
    }

    /** The catalogue of the store singleton fetched (or failed). */
    bool catalogueSettled()
    {
        // The first getInstance may happen here or in a component made earlier; both reach the
        // same catalogue. A true result covers a failed fetch as well, so the callers go on to
        // wait for rows before they use any.
        auto& catalogue = Store::getInstance().getInapplist();
        return pumpUntil([&] { return catalogue.hasFinishedAttempt(); }, storeViewWaitMs);
    }
};

TEST_F(StoreViewTest, RowsShowThePriceTextsAndThePreviewAddress)
{
    // One pack's prices and what its row should show. The field secondText is compared just where
    // secondVisible is set.
    struct Case
    {
        const char* name;
        juce::String priceLabel;
        double price, discount;
        juce::String mainText;
        bool struck, secondVisible;
        juce::String secondText;
    };
    // A space and the three UTF-8 bytes of the euro sign. They go through fromUTF8 because
    // juce::String's plain char constructor expects ASCII.
    const juce::String euro = juce::String::fromUTF8(" \xe2\x82\xac");
    // The label wins over both price and discount. A discount strikes the main price and opens the
    // second button when it lies between 0 and 100: 4.99 at 50 gives 2.495, shown unrounded. At
    // 100 the row keeps the plain price and no second button.
    const Case cases[] = {
        { "a label, discount 50", "DOWNLOAD", 4.99, 50, "DOWNLOAD", false, false, {} },
        { "price, no discount", {}, 4.99, 0, "4.99" + euro, false, false, {} },
        { "price, discount 50", {}, 4.99, 50, "4.99" + euro, true, true, "2.495" + euro },
        { "free", {}, 0, 0, "FREE", false, false, {} },
        { "discount 100", {}, 4.99, 100, "4.99" + euro, false, false, {} },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        StorePackListCell cell;
        cell.setSize(600, 80);
        Inapplist::Item item;
        // The increment happens here, so the parity tests below see n already raised: the first
        // case has id "p0" and n equal to 1.
        item.productId = "p" + juce::String(n++);
        item.title = c.name;
        item.priceLabel = c.priceLabel;
        item.normalPrice = c.price;
        item.discount = c.discount;
        // Odd n gives an address without a query, even n one that already has a query, so both
        // ways of joining the product id are covered.
        item.preview = n % 2 == 0 ? "http://127.0.0.1/a.mp3?x=1" : "http://127.0.0.1/a.mp3";
        cell.setItem(item);
        EXPECT_EQ(cell.getMainPriceButton().getDisplayText(), c.mainText) << c.name;
        EXPECT_EQ(cell.getMainPriceButton().isStruckThrough(), c.struck) << c.name;
        // A struck price can't be clicked; the button below it carries the price that counts.
        EXPECT_EQ(cell.getMainPriceButton().isEnabled(), !c.struck) << c.name;
        EXPECT_EQ(cell.getSecondPriceButton().isVisible(), c.secondVisible) << c.name;
        if (c.secondVisible)
        {
            EXPECT_EQ(cell.getSecondPriceButton().getDisplayText(), c.secondText) << c.name;
            EXPECT_LT(cell.getMainPriceButton().getBottom(), cell.getSecondPriceButton().getY()) << c.name;
        }
        EXPECT_EQ(cell.getPreviewAddress(), item.preview + (n % 2 == 0 ? "&" : "?") + "productID=" + item.productId);

        // The same pack again changes nothing.
        cell.getTitleLabel().setText("changed", juce::dontSendNotification);
        // A setItem that filled the row again would put the title back over the marker text.
        cell.setItem(item);
        EXPECT_EQ(cell.getTitleLabel().getText(), "changed") << c.name;
    }
    EXPECT_EQ(PriceButon::formatNumber(5.0), "5");
}

TEST_F(StoreViewTest, TheListShowsItsHeaderRowsAndFooterAndARowFollowsItsDownload)
{
    // The pack is built with the id "inside", which differs from the catalogue's id. The row must
    // still reach the installed state under the catalogue's id.
    const auto archive = packArchive("Deep House", "inside");
    plinth::test::LoopbackHttpServer::Resource resource;
    resource.body = archive;
    // The Deep House entry has no resource link, so the archive is served at the path made from
    // its title, used as folder and as file name, with the space written as %20.
    server.setResource("/quendle/inapp/pack/Deep%20House/Deep%20House.zip", resource);

    StoreComponent component;
    auto* list = dynamic_cast<StorePackList*>(component.getContent());
    ASSERT_NE(list, nullptr);
    component.setSize(1136, 640);
    ASSERT_TRUE(catalogueSettled());
    // Of the six catalogue entries, the two of type "pack" become rows; the bundle, the test
    // entry, the effect and the capitalised "Pack" do not.
    ASSERT_TRUE(pumpUntil([&] { return list->getListBox().isVisible() && list->getNumRows() == 2; }, storeViewWaitMs));
    ASSERT_NE(list->getHeaderDrawable(), nullptr);
    EXPECT_EQ(list->getListBox().getY(), 176) << "the header band at 1136 pixels wide";
    auto* footer = dynamic_cast<ListFooter*>(list->getFooter());
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return footer->getLabel().isVisible(); }, storeViewWaitMs));
    EXPECT_EQ(footer->getLabel().getText(), "Last store update: 2026-12-01");
    // Rows 0 and 1 exist, so row 2 is the first index past the end.
    EXPECT_EQ(list->refreshComponentForRow(2, false, nullptr), nullptr);
    juce::Label other;
    EXPECT_EQ(list->refreshComponentForRow(0, false, &other), nullptr) << "a row of another kind is not reused";

    auto* row = dynamic_cast<StorePackListCell*>(list->getListBox().getComponentForRowNumber(0));
    ASSERT_NE(row, nullptr);
    // The catalogue names this pack under the older prefix, but the row reports it under the
    // current one. Lookups in the store have to use this form.
    EXPECT_EQ(row->getProductId(), juce::String(productPrefix) + "deephouse");
    EXPECT_EQ(row->getMainPriceButton().getDisplayText(), "DOWNLOAD");
    // triggerClick posts the click, so the download starts once the message loop is pumped below.
    row->getMainPriceButton().triggerClick();
    // Waits for the store and the button together, since the button's state is a copy that follows
    // the store's.
    EXPECT_TRUE(pumpUntil(
        [&] {
            return Store::getInstance().getItemState(row->getProductId()) == Store::installed
                   && row->getMainPriceButton().getState() == Store::installed;
        },
        storeViewWaitMs));
    EXPECT_EQ(row->getMainPriceButton().getDisplayText(), "OPEN");
    EXPECT_EQ(Store::getInstance().getItemState(row->getProductId()), Store::installed);
}

TEST_F(StoreViewTest, AStoreMadeAgainShowsTheDownloadStillRunning)
{
    // The archive stalls half-way, its connection open: the download runs on.
    plinth::test::LoopbackHttpServer::Resource resource;
    resource.body = packArchive("Deep House", "inside");
    // The cut is taken from the body's size, so the body has to be set first. Half the archive
    // keeps the progress strictly between 0 and 1.
    resource.cutAfterOnce = static_cast<juce::int64>(resource.body.getSize() / 2);
    resource.holdBeforeCloseMs = 60000;
    server.setResource("/quendle/inapp/pack/Deep%20House/Deep%20House.zip", resource);
    const juce::String id = juce::String(productPrefix) + "deephouse";
    // Returns null until the list is visible and has made its first row, which lets the waits
    // below use it as their condition.
    const auto firstRow = [](StoreComponent& component) -> StorePackListCell* {
        auto* list = dynamic_cast<StorePackList*>(component.getContent());
        if (list == nullptr || !list->getListBox().isVisible())
            return nullptr;
        return dynamic_cast<StorePackListCell*>(list->getListBox().getComponentForRowNumber(0));
    };
    {
        // This component dies at the end of the block, while the store singleton and its transfer
        // live on.
        StoreComponent component;
        component.setSize(600, 640);
        ASSERT_TRUE(catalogueSettled());
        StorePackListCell* row = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (row = firstRow(component)) != nullptr; }, storeViewWaitMs));
        row->getMainPriceButton().triggerClick();
        // The state doubles as the progress, so a value above 0 shows that part of the archive has
        // arrived before the view is closed.
        ASSERT_TRUE(pumpUntil([&] { return Store::getInstance().getItemState(id) > 0.0; }, storeViewWaitMs));
    }
    // Closed and opened again: the new row shows the ring at the transfer's share.
    StoreComponent again;
    again.setSize(600, 640);
    // A new pointer, because the earlier row went with its component.
    StorePackListCell* row = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (row = firstRow(again)) != nullptr; }, storeViewWaitMs));
    EXPECT_GT(row->getMainPriceButton().getState(), 0.0);
    EXPECT_LT(row->getMainPriceButton().getState(), 1.0);
    // Ends the stalled transfer, which the server would otherwise hold open, and must bring the
    // row back to its first state.
    Store::getInstance().cancelDownload(id);
    EXPECT_TRUE(
        pumpUntil([&] { return row->getMainPriceButton().getState() == Store::notDownloaded; }, storeViewWaitMs));
    EXPECT_EQ(row->getMainPriceButton().getDisplayText(), "DOWNLOAD");
}

TEST_F(StoreViewTest, FailedFetchesCountDownThenShowTheErrorAndRetryListsTheRows)
{
    // Replaces the catalogue before the component is made, so that the first fetch already gets
    // text that is no JSON.
    server.setResource(Inapplist::cataloguePath, textResource("<html>down</html>"));
    StoreComponent component;
    auto* list = dynamic_cast<StorePackList*>(component.getContent());
    ASSERT_NE(list, nullptr);
    component.setSize(600, 640);

    // A set, because the condition below is polled and sees the same number many times.
    std::set<int> countdowns;
    // Allows 12000 ms for each of the five retries, 60000 in all. The retry button appears when
    // they are used up.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (list->isCountingDown())
                countdowns.insert(list->getCountdown());
            return list->getRetryButton().isVisible();
        },
        5 * 12000));
    EXPECT_EQ(list->getRetryCount(), 5);
    // Each number from 5 down to 1 has to be seen at least once, and 0 is never reported while the
    // countdown runs.
    EXPECT_EQ(countdowns, (std::set<int> { 1, 2, 3, 4, 5 }));
    EXPECT_TRUE(list->getErrorLabel().isVisible());
    EXPECT_EQ(list->getErrorLabel().getText(), "Oops, something went wrong");
    EXPECT_FALSE(list->getListBox().isVisible());
    // Centred in the 600 by 640 component: (600 - 100) / 2 is 250 and (640 - 100) / 2 is 270.
    EXPECT_EQ(list->getRetryButton().getBounds(), juce::Rectangle<int>(250, 270, 100, 100));
    EXPECT_FALSE(list->isCountingDown());

    // The good catalogue has to be served before the click, or the new fetch would fail like the
    // earlier ones.
    server.setResource(Inapplist::cataloguePath, textResource(catalogueText()));
    list->getRetryButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return list->getListBox().isVisible(); }, storeViewWaitMs));
    // A successful fetch clears the count, so a later failure starts with its full number of
    // retries.
    EXPECT_EQ(list->getRetryCount(), 0);
    EXPECT_FALSE(list->getRetryButton().isVisible());
    EXPECT_EQ(list->getNumRows(), 2);
}
} // namespace
} // namespace tarvelion_engine
