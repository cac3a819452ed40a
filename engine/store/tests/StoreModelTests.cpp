// The catalogue, the store model and its download jobs over a loopback resource server, with a
// library of the test's own.
#include "engine/store/DownloadJob.h"
#include "engine/store/tests/StoreTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
using namespace store_test;
using plinth::test::LoopbackHttpServer;
using tarvelion::test::pollUntil;

// The longest a test waits for work on other threads, in milliseconds. It is a limit for a failing
// test, not a delay that a passing one has to sit through.
constexpr int storeWaitMs = 60000;

class StoreCatalogueTest : public StoreFixture
{
};

// Runs one fetch against the fixture's server, checks how the entries were filed and completed,
// then adds a second listener to see the outcome replayed without another request.
TEST_F(StoreCatalogueTest, FetchFilesTheEntriesLabelsThemAndReplaysToLateListeners)
{
    Inapplist catalogue;
    RecordingInapplistListener first;
    // Added before the update is asked for, so that the count of exactly 1 below stands for the
    // fetch itself and not for a replay.
    catalogue.addListener(&first);
    catalogue.requestUpdate();
    ASSERT_TRUE(pollUntil([&] { return first.updated.load() == 1; }, storeWaitMs));
    EXPECT_EQ(first.failed.load(), 0);

    EXPECT_EQ(catalogue.getNumPacks(), 2);
    EXPECT_EQ(catalogue.getNumVideoPacks(), 0);
    EXPECT_EQ(catalogue.getNumEffects(), 1);
    EXPECT_EQ(catalogue.getNumFeatures(), 0);
    EXPECT_EQ(catalogue.getLastDateUpdated(), "2026-12-01");

    const auto deep = catalogue.getPack(0);
    EXPECT_EQ(deep.title, "Deep House");
    EXPECT_EQ(deep.productId, juce::String(productPrefix) + "deephouse") << "the older prefix is rewritten";
    EXPECT_FALSE(deep.isFree) << "only \"yes\" is free";
    EXPECT_TRUE(deep.isAvailable);
    EXPECT_EQ(deep.priceLabel, "DOWNLOAD");
    EXPECT_DOUBLE_EQ(deep.bpm, 124.0);
    EXPECT_EQ(deep.artwork272, server.url("/quendle/art/Deep%20House.png"));
    // The expected address uses the title both as folder and as archive name, with its space
    // escaped as %20.
    EXPECT_EQ(catalogue.getDownloadUrl(deep.productId).toString(true),
              server.url("/quendle/inapp/pack/Deep%20House/Deep%20House.zip"));

    const auto night = catalogue.getPack(1);
    EXPECT_TRUE(night.isFree);
    EXPECT_EQ(night.resourceLink, server.url("/quendle/inapp/pack/Night%20Drive/a%20b.zip"));
    // This pack has a resource link of its own, so the download address is that link and not one
    // made from the title.
    EXPECT_EQ(catalogue.getDownloadUrl(night.productId).toString(true), night.resourceLink);
    EXPECT_TRUE(catalogue.getDownloadUrl("com.brennock.tarvelion.none").isEmpty());
    EXPECT_EQ(catalogue.getEffect(0).title, "Crush");
    EXPECT_EQ(catalogue.getPack(5).title, "") << "out of range gives an empty item";

    // A late listener hears the last outcome at once, on its own thread, as do the others.
    RecordingInapplistListener late;
    catalogue.addListener(&late);
    // Read without polling, because addListener makes the calls before it returns. The replay goes
    // to each listener, which takes the first one's count from 1 to 2.
    EXPECT_EQ(late.updated.load(), 1);
    EXPECT_EQ(first.updated.load(), 2);
    // The listeners are declared after the catalogue and so are destroyed before it; they must be
    // off its list by then.
    catalogue.removeListener(&late);
    catalogue.removeListener(&first);
    // Still one request: the late listener was served from what the catalogue already held.
    EXPECT_EQ(requestsFor(Inapplist::cataloguePath), 1);
}

// Runs a table of hosts and bodies. A refused host has to report a failure just as a bad reply
// does, but with no request sent. An empty list counts as success, while a missing list or one of
// the wrong type does not.
TEST_F(StoreCatalogueTest, FailedAttemptsAndWhatCountsAsACatalogue)
{
    struct Case
    {
        const char* name;
        juce::String host; // "<server>" for the loopback server
        juce::String body;
        bool succeeds;
        int packs;
        // How many requests must reach the loopback server; 0 shows that the host was turned down
        // before any connection to it.
        int requests;
    };
    const Case cases[] = {
        { "no host: no request", "", catalogueText(), false, 0, 0 },
        { "plain http off this computer: no request", "http://store.example.com", catalogueText(), false, 0, 0 },
        { "an empty list is a catalogue", "<server>", R"({"last date updated":"d","inapp":[]})", true, 0, 1 },
        { "inapp an object", "<server>", R"({"inapp":{"type":"pack"}})", false, 0, 1 },
        { "no inapp", "<server>", R"({"Version":"1"})", false, 0, 1 },
        { "not JSON", "<server>", "<html>", false, 0, 1 },
        { "the whole catalogue", "<server>", catalogueText(), true, 2, 1 },
    };
    for (const auto& c : cases)
    {
        // Each case has its own server and catalogue, so the counts start from zero. The server is
        // declared first and therefore outlives the catalogue that fetches from it.
        LoopbackHttpServer local;
        local.setResource(Inapplist::cataloguePath, textResource(c.body));
        // The host is set before the catalogue is made and asked to update. Each case overwrites
        // the value left by the one before.
        tarvelion_program::getTestProgramServices().setDeploymentValue("STORE_HOST",
                                                                       c.host == "<server>" ? local.url("") : c.host);
        Inapplist catalogue;
        RecordingInapplistListener listener;
        catalogue.addListener(&listener);
        catalogue.requestUpdate();
        // The sum waits for either outcome, so a case that ends the wrong way fails at the next
        // check instead of running into the time limit.
        ASSERT_TRUE(pollUntil([&] { return listener.updated.load() + listener.failed.load() == 1; }, storeWaitMs))
            << c.name;
        EXPECT_EQ(listener.updated.load() == 1, c.succeeds) << c.name;
        EXPECT_EQ(catalogue.getNumPacks(), c.packs) << c.name;
        EXPECT_EQ(static_cast<int>(local.getRequests().size()), c.requests) << c.name;
        catalogue.removeListener(&listener);
    }
}

/** The store over the loopback server, its catalogue fetched. */
class StoreDownloadTest : public StoreFixture
{
protected:
    // Runs once, before the suite's first test. One of the tests below has the store open an alert
    // window, which needs a display.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(800, 600); }

    void SetUp() override
    {
        StoreFixture::SetUp();
        store = std::make_unique<Store>();
        store->getInapplist().addListener(&catalogue);
        // A fetch that ended before the listener was added counts too, since the catalogue replays
        // its last outcome to a new listener.
        ASSERT_TRUE(pollUntil([&] { return catalogue.updated.load() > 0; }, storeWaitMs));
        // Added last, so that the recorded reports start with those of the test itself.
        store->addItemListener(&items);
    }

    void TearDown() override
    {
        // The teardown also runs after a failed setup, when there may be no store. The store goes
        // before the fixture's own teardown, so its jobs are gone before what they use.
        if (store != nullptr)
        {
            store->removeItemListener(&items);
            store->getInapplist().removeListener(&catalogue);
            store.reset();
        }
        StoreFixture::TearDown();
    }

    juce::File downloads() const { return store->getDownloadsFolder(); }

    /** Until the last report is that state (installed: after the import, not the complete transfer). */
    bool waitForState(const juce::String& id, double state)
    {
        // The complete transfer reports 1.0, which must not pass for an install: 0.0, 0.5, 1.0
        // keeps waiting, while 1.0, importing, installed ends the wait. Only the last recorded
        // report counts, so a test that waits twice for one id has to expect another state the
        // second time, or the old report would satisfy it at once.
        return pollUntil(
            [&] {
                const auto values = items.of(id);
                return !values.empty() && values.back() == state
                       && (state != Store::installed
                           || (values.size() >= 2 && values[values.size() - 2] == Store::importing));
            },
            storeWaitMs);
    }

    // The two recorders are declared before the store and so outlive it, whatever it still reports
    // while it shuts down.
    RecordingInapplistListener catalogue;
    RecordingItemListener items;
    std::unique_ptr<Store> store;
    const juce::String deep = juce::String(productPrefix) + "deephouse";
    const juce::String night = juce::String(productPrefix) + "nightdrive";
    // Escaped, as the path arrives in the request; the server's resources and the request counts
    // are keyed by it.
    const juce::String deepPath = "/quendle/inapp/pack/Deep%20House/Deep%20House.zip";
};

TEST_F(StoreDownloadTest, ADownloadImportsThePackUnderTheCatalogueIdAndLeavesNoArchive)
{
    LoopbackHttpServer::Resource archive;
    // The id inside the archive differs from the catalogue's on purpose: finding the pack
    // installed under the catalogue's id shows which of the two the import used.
    archive.body = packArchive("Deep House", "com.inside.archive");
    archive.etag = "\"a1\"";
    server.setResource(deepPath, archive);
    EXPECT_EQ(store->getItemState(deep), Store::notDownloaded);

    store->requestItem(deep);
    ASSERT_TRUE(waitForState(deep, Store::installed));
    const auto values = items.of(deep);
    // At least queued, complete, importing and installed. How many progress reports come in
    // between depends on the transfer, so the later ones are counted from the end.
    ASSERT_GE(values.size(), 4u);
    EXPECT_EQ(values.front(), 0.0) << "queued";
    EXPECT_EQ(values[values.size() - 2], Store::importing);
    EXPECT_EQ(values[values.size() - 3], 1.0) << "the complete transfer";
    EXPECT_EQ(store->getItemState(deep), Store::installed);
    EXPECT_EQ(store->getItemState(deep), Store::installed);
    EXPECT_FALSE(downloads().getChildFile("Deep House.zip").exists());
    EXPECT_FALSE(downloads().getChildFile("Deep House.zip.validator").exists());

    // Installed: a request opens the pack and asks the server nothing.
    const auto before = server.getRequests().size();
    store->requestItem(deep);
    EXPECT_EQ(server.getRequests().size(), before);
    EXPECT_EQ(store->getItemState(deep), Store::installed);
}

TEST_F(StoreDownloadTest, APackHeldUnderTheOlderPrefixIsInstalledAndOpensWithoutADownload)
{
    ImportContext context;
    // The pack is imported straight into the library under the older prefix, without the store.
    // The store is then asked for the id with the current prefix and has to find the same pack.
    ASSERT_NE(samples::test::importDocument(context,
                                            samples::test::makeVersion2Pack(scratch.getChildFile("Old"), "Old",
                                                                            juce::String(legacyPrefix) + "deephouse")),
              -1);
    EXPECT_EQ(store->getItemState(deep), Store::installed);
    store->requestItem(deep);
    EXPECT_EQ(requestsFor(deepPath), 0);
    EXPECT_TRUE(items.of(deep).empty()) << "no job was queued";
}

// The first transfer breaks off half-way and leaves a partial file with its validator beside it.
// The second asks for the rest on condition that the validator still holds. As it doesn't, the
// reply is the whole new archive, which must replace the partial file: the old half with new bytes
// behind it would not import.
TEST_F(StoreDownloadTest, AStoppedTransferResumesWithItsValidatorAndAChangedArchiveStartsOver)
{
    const auto first = packArchive("Deep House", "x");
    LoopbackHttpServer::Resource archive;
    archive.body = first;
    archive.etag = "\"one\"";
    archive.cutAfterOnce = static_cast<juce::int64>(first.getSize() / 2);
    server.setResource(deepPath, archive);

    store->requestItem(deep);
    ASSERT_TRUE(waitForState(deep, Store::notDownloaded)) << "a broken transfer leaves the product not downloaded";
    const auto partial = downloads().getChildFile("Deep House.zip");
    ASSERT_TRUE(partial.existsAsFile());
    // Taken from the file and not from the cut, because the range must start at what was really
    // written to disk.
    const auto kept = partial.getSize();
    EXPECT_EQ(DownloadJob::validatorFileFor(partial).loadFileAsString(), "\"one\"");

    // Meanwhile the archive changed on the server: the range is refused, the whole new one comes.
    archive.body = packArchive("Deep House", "y");
    archive.etag = "\"two\"";
    // No cut this time, so the second reply is sent to its end.
    archive.cutAfterOnce = -1;
    server.setResource(deepPath, archive);
    store->requestItem(deep);
    ASSERT_TRUE(waitForState(deep, Store::installed));
    const auto requests = server.getRequests();
    const auto& resumed = requests.back();
    // With 500 bytes kept, the header would read "bytes=500-", the first missing byte onwards.
    EXPECT_EQ(resumed.headers["Range"], "bytes=" + juce::String(kept) + "-");
    EXPECT_EQ(resumed.headers["If-Range"], "\"one\"");
    EXPECT_FALSE(partial.exists());
}

TEST_F(StoreDownloadTest, TwoDownloadsRunTheThirdWaitsAndRequestsStopThemWithoutASecondJob)
{
    // Each archive's connection stalls half-way until the client gives up or stops it.
    const std::pair<const char*, juce::String> archives[] = {
        { "Deep House", deepPath }, { "Night Drive", "/quendle/inapp/pack/Night%20Drive/a%20b.zip" }
    };
    for (const auto& [title, path] : archives)
    {
        LoopbackHttpServer::Resource archive;
        archive.body = packArchive(title, "z");
        archive.cutAfterOnce = static_cast<juce::int64>(archive.body.getSize() / 2);
        // Both connections stay open for a minute after half the body, which keeps the two running
        // jobs busy while the third one is checked.
        archive.holdBeforeCloseMs = 60000;
        server.setResource(path, archive);
    }
    // A third pack: the catalogue's entries under another prefix of the same server.
    const juce::String third = juce::String(productPrefix) + "third";
    // The jobs are started by address and not through requestItem, since the third product is not
    // in the catalogue and has no address there.
    store->startDownload(deep, store->getInapplist().getDownloadUrl(deep));
    store->startDownload(night, juce::URL(server.url("/quendle/inapp/pack/Night%20Drive/a%20b.zip")));
    store->startDownload(third, juce::URL(server.url("/third.zip")));
    ASSERT_TRUE(
        pollUntil([&] { return store->getItemState(deep) >= 0.0 && store->getItemState(night) >= 0.0; }, storeWaitMs));
    EXPECT_EQ(store->getItemState(third), Store::waiting);
    // A second start of the same product queues nothing.
    store->startDownload(third, juce::URL(server.url("/third.zip")));
    // The one report is from the first start; a second job would have added another.
    EXPECT_EQ(items.of(third).size(), 1u);

    // The waiting job is cancelled first: once a running one ended, its place could go to the
    // third, and the check that it sent no request would fail. Its report is there when the call
    // returns, whereas the running jobs have to be waited for.
    store->cancelDownload(third);
    EXPECT_EQ(items.last(third), Store::notDownloaded);
    EXPECT_EQ(store->getItemState(third), Store::notDownloaded);
    store->cancelDownload(deep);
    store->cancelDownload(night);
    EXPECT_TRUE(waitForState(deep, Store::notDownloaded));
    EXPECT_TRUE(waitForState(night, Store::notDownloaded));
    for (const auto& id : { deep, night, third })
    {
        const auto values = items.of(id);
        EXPECT_EQ(std::count(values.begin(), values.end(), Store::installed), 0) << id;
    }
    EXPECT_EQ(requestsFor("/third.zip"), 0) << "the waiting job never ran";
}

// The transfer itself succeeds, so the job gets as far as the import and fails there. The archive
// is then deleted, unlike the partial file of a broken transfer, which is kept to be resumed.
TEST_F(StoreDownloadTest, AnArchiveThatDoesNotImportReportsImportingThenNotDownloaded)
{
    server.setResource(deepPath, textResource("not a zip at all"));
    store->requestItem(deep);
    ASSERT_TRUE(waitForState(deep, Store::notDownloaded));
    const auto values = items.of(deep);
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[values.size() - 2], Store::importing);
    EXPECT_EQ(store->getItemState(deep), Store::notDownloaded);
    EXPECT_FALSE(downloads().getChildFile("Deep House.zip").exists());
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
using namespace store_test;
using plinth::test::LoopbackHttpServer;

// Finds the store's alert among the open windows, as the tests have no handle to it, or gives null
// when none is open. It is recognised by the end of its text, so whatever stands before that may
// vary.
juce::AlertWindow* storeCancelledAlert()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (alert->getDescription().endsWith("Your download has been cancelled"))
                return alert;
    return nullptr;
}

TEST_F(StoreDownloadTest, StoppingEveryDownloadAtTheEndTellsTheUserAndEndsWithinSecondsWithoutAnInstall)
{
    // The archive's connection stalls half-way and stays open for a minute.
    LoopbackHttpServer::Resource archive;
    archive.body = packArchive("Deep House", "z");
    archive.cutAfterOnce = static_cast<juce::int64>(archive.body.getSize() / 2);
    archive.holdBeforeCloseMs = 60000;
    server.setResource(deepPath, archive);

    // No download: no word to the user.
    store->cancelAllDownloads();
    // With nothing to cancel the call must stay silent. This also makes sure that the alert found
    // later comes from the second call.
    EXPECT_EQ(storeCancelledAlert(), nullptr);

    store->requestItem(deep);
    // Above 0 means that part of the archive has arrived, so the cancel meets a transfer in
    // progress and not a queued job.
    ASSERT_TRUE(tarvelion::test::pollUntil([&] { return store->getItemState(deep) > 0.0; }, storeWaitMs));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    store->cancelAllDownloads();
    // The server holds the connection for 60 seconds, so ending within 10 shows that the cancel
    // breaks off a stalled read instead of waiting for it to finish.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 10000.0);
    auto* alert = storeCancelledAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isCurrentlyModal());
    // Dismissing the alert takes effect through the message loop, so the loop is pumped until the
    // window is gone; left open, it would still be modal for whatever runs next.
    alert->exitModalState(0);
    tarvelion::test::pumpUntil([] { return storeCancelledAlert() == nullptr; }, storeWaitMs);

    EXPECT_TRUE(waitForState(deep, Store::notDownloaded));
    const auto values = items.of(deep);
    // The transfer stopped half-way, so neither a complete transfer nor an install may appear
    // among the reports.
    EXPECT_EQ(std::count(values.begin(), values.end(), Store::installed), 0);
    EXPECT_EQ(store->getItemState(deep), Store::notDownloaded);
}
} // namespace
} // namespace tarvelion_engine
