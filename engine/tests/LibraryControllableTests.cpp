/*
 * Runs the library's controllable, Collection, against a real library folder and database, and
 * checks its import, delete, export and duplicate actions. Work is started by a call on the
 * Collection or by importPath(), runs as jobs, and shows itself in three places: states posted
 * through the control centre, calls noted by the SessionLibraryEngine, and rows in the database.
 * Jobs and state delivery run on other threads, so the tests keep the message loop going until a
 * condition holds before they check it. Modal boxes are answered by real mouse clicks on a private
 * display. The unqualified Collection runs the jobs, while samples::Collection::getInstance()
 * holds the database.
 */
#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/SessionLibraryEngine.h"
#include "samples/Collection.h"
#include "samples/import/ImportJobs.h"
#include "samples/import/LibraryControllable.h"
#include "samples/tests/ImportFixtures.h"
#include "samples/tests/PackFixtures.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvelion_engine
{
namespace
{
using samples::test::runSqlite;

/** The library's states as the control centre delivers them (on its own thread). */
class LibraryStateRecorder final : public control::StateChangeListener
{
public:
    // Logic values are kept as "1" or "0" and the others as their string, so tests can compare one
    // kind of text.
    struct Seen
    {
        int control;
        juce::String value;
    };

    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        // The centre delivers the states of other controllables too; those are dropped here.
        const auto& address = state.address;
        if (address.getFamily() != Collection::familyCode || address.getDevice() != Collection::deviceCode)
            return;
        const auto value =
            state.value.isLogic() ? juce::String(state.value.getLogic() ? "1" : "0") : state.value.getString();
        // Taken after the filtering and the conversion, so it is held just for the append.
        const std::lock_guard<std::mutex> guard(lock);
        seen.push_back({ static_cast<int>(address.getControl()), value });
    }

    // Returns a copy, so callers can walk it while the centre's thread goes on adding.
    std::vector<Seen> get() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return seen;
    }

private:
    mutable std::mutex lock;
    std::vector<Seen> seen;
};

/** Answers the modal boxes that come up, in order, by clicking the named button with xdotool, and
    notes each box's title and message. Runs from a timer, which the modal loops keep serving. */
class BoxAnswerer final : private juce::Timer
{
public:
    /** An empty answer dismisses a file chooser with its Cancel button. */
    explicit BoxAnswerer(juce::StringArray buttonsToClick) : answers(std::move(buttonsToClick)) { startTimer(200); }
    ~BoxAnswerer() override { stopTimer(); }

    // titles and messages grow together, one entry for each box answered, so the same index
    // belongs to the same box. A box that is not an AlertWindow gets an empty message.
    juce::StringArray titles;
    juce::StringArray messages;
    // Runs once, after the first box is noted and before its button is clicked.
    std::function<void()> afterFirstBox;

    /** Every answer given and its box gone. */
    bool done() const { return answered >= answers.size() && lastAnswered == nullptr; }

private:
    void timerCallback() override
    {
        // One box is handled per tick. Anything modal that is not a top-level window, or is not
        // showing yet, is left for a later tick.
        auto* window = dynamic_cast<juce::TopLevelWindow*>(juce::Component::getCurrentlyModalComponent());
        if (window == nullptr || !window->isShowing())
            return;
        // A box that is still up after its click is clicked again: the first click can come before
        // the server shows the window.
        const bool isNew = lastAnswered == nullptr || lastAnswered.getComponent() != window;
        // A box beyond the given answers is neither noted nor clicked, so a used-up answerer
        // leaves it to another one.
        if (isNew && answered >= answers.size())
            return;
        // answered already counts the box being retried, so its answer is one back: after the
        // first box answered is 1, and a second click on it uses answers[0] again.
        const int answer = isNew ? answered : answered - 1;
        auto* button = findButton(*window, answers[answer].isEmpty() ? "Cancel" : answers[answer]);
        // Without the button nothing is noted, so the box still counts as new on the next tick.
        if (button == nullptr)
            return;
        if (isNew)
        {
            titles.add(window->getName());
            auto* alert = dynamic_cast<juce::AlertWindow*>(window);
            // An alert's description is "<title>. <message>".
            messages.add(alert != nullptr ? alert->getDescription().substring(alert->getName().length() + 2)
                                          : juce::String());
            // Held as a SafePointer, which turns null when the box is deleted. done() waits for
            // that, and a later box at the same memory address still counts as new.
            lastAnswered = window;
            ++answered;
            if (answered == 1 && afterFirstBox)
                afterFirstBox();
        }
        const auto centre = button->getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", juce::String(centre.x), juce::String(centre.y), "click", "1" });
    }

    // Searches depth first and needs the exact text; a child is tested before its own children.
    static juce::Button* findButton(juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* found = findButton(*child, text))
                return found;
        }
        return nullptr;
    }

    juce::StringArray answers;
    int answered = 0;
    juce::Component::SafePointer<juce::Component> lastAnswered;
};

// Each test gets a new library, a control centre of its own and an engine that notes the calls
// made to it. The centre and the engine are given plain pointers to collection, which this fixture
// owns.
class LibraryControllableTest : public samples::test::LibraryFolderTest
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    // The centre, its listener and the engine are in place before the Collection is made, so
    // whatever it posts or calls from its constructor on is recorded.
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        openNewLibrary();
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.addStateChangeListener(states);
        LibraryEngine::set(&engine);
        collection = std::make_unique<Collection>();
        engine.setCollection(collection.get());
        // The session's device mapper routes family 29 to it; here it heads the centre's chain.
        centre.setMainControllable(collection.get());
        centre.finishStartUpRegistration();
        // Registration ends asynchronously; without this wait a test could begin while the centre
        // is still registering.
        ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return !centre.isRegistering(); }));
    }

    // The engine lets go of the Collection before it is destroyed, and the listener and the
    // program-wide centre are taken out while the members they point to still exist.
    void TearDown() override
    {
        engine.setCollection(nullptr);
        collection.reset();
        LibraryEngine::set(nullptr);
        // The engine's reader factory, made by the first analysis, goes with the test.
        AsyncReaderFactory::deleteInstance();
        centre.removeStateChangeListener(states);
        control::ControlCenter::setProgramControlCenter(nullptr);
        LibraryFolderTest::TearDown();
    }

    /** The sqlite3 program's answer; the library is closed for it and opened again. */
    juce::String sql(const juce::String& statement)
    {
        // The tool works on the file from another process, so the program's own connection is
        // closed around it. Columns come back separated by "|" and rows by line breaks.
        samples::Collection::getInstance().closeDatabase();
        const auto answer = runSqlite(libraryFile(), statement);
        samples::Collection::getInstance().open();
        return answer;
    }

    // True once no job is pending, which does not mean that messages and states posted by the jobs
    // have arrived; tests that need those pump or wait again afterwards.
    bool waitForJobs(int timeoutMs = 120000)
    {
        return tarvelion::test::pumpUntil([this] { return !collection->hasPendingJobs(); }, timeoutMs);
    }

    // Returns copies, in the order the engine noted the calls.
    std::vector<SessionLibraryEngine::Call> callsNamed(const juce::String& name) const
    {
        std::vector<SessionLibraryEngine::Call> found;
        for (const auto& call : engine.getCalls())
            if (call.name == name)
                found.push_back(call);
        return found;
    }

    /** A v2 pack folder imported on this thread; the pack's id. */
    juce::int64 importPackNow(const juce::String& folderName = "pack")
    {
        const auto folder = scratch.getChildFile(folderName);
        samples::test::makeVersion2Pack(folder);
        // No job is queued here: the import is done when importFolder() returns, so the pack's id
        // can be read from the context at once. Callers check it against -1.
        ImportContext context;
        importFolder(folder, context);
        return context.importedPackId;
    }

    control::ControlCenter centre;
    LibraryStateRecorder states;
    SessionLibraryEngine engine;
    std::unique_ptr<Collection> collection;
};

TEST_F(LibraryControllableTest, MakesTheLibraryFoldersAndListsItselfWithTheSession)
{
    const auto documents = scratch.get();
    // SetUp has already made the Collection, so the folders and pictures must exist without any
    // further call.
    for (const auto* thumb : { "Samples/_artworks/_thumb.png", "Recordings/_artworks/_thumb.png" })
    {
        juce::String size;
        samples::test::runTool({ "identify", "-format", "%wx%h", documents.getChildFile(thumb).getFullPathName() },
                               &size);
        EXPECT_EQ(size.trim(), "652x652") << thumb;
    }
    EXPECT_TRUE(documents.getChildFile("Samples/_downloads").isDirectory());

    const auto listed = callsNamed("addControllable");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].family, 29);
    EXPECT_EQ(listed[0].device, 1);
    EXPECT_TRUE(listed[0].onMessageThread);
    EXPECT_EQ(collection->getNumControls(), 14);

    // An artwork already there is kept.
    const auto thumb = documents.getChildFile("Samples/_artworks/_thumb.png");
    // Plain text in place of the picture: if the artwork were written again, the text would be
    // gone.
    ASSERT_TRUE(thumb.replaceWithText("mine"));
    engine.setCollection(nullptr);
    // The new Collection is constructed before the assignment deletes the old one, so both exist
    // for a moment. The engine was told to let go of the old one first.
    collection = std::make_unique<Collection>();
    engine.setCollection(collection.get());
    EXPECT_EQ(thumb.loadFileAsString(), "mine");
}

TEST_F(LibraryControllableTest, AThousandFileFolderReportsEachFileAndLandsWhole)
{
    const auto wavs = scratch.getChildFile("wavs");
    samples::test::makeWavFolder(wavs, 1000);
    // Idle to begin with, so the busy state checked after the call comes from this import.
    EXPECT_FALSE(collection->isBusy());
    EXPECT_EQ(collection->getNumJobs(), 0);
    collection->importFile(wavs.getFullPathName());
    // Busy, with its jobs counted, for as long as the import runs; idle and none after.
    EXPECT_TRUE(collection->isBusy());
    EXPECT_GT(collection->getNumJobs(), 0);
    // Sampled on each turn of the wait below: the highest job count seen, and whether a running
    // import ever reported no jobs or not being busy.
    int mostJobs = 0;
    bool countedWhileRunning = true;
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            const bool running = collection->isImportRunning();
            const int jobs = collection->getNumJobs();
            mostJobs = std::max(mostJobs, jobs);
            if (running && (jobs == 0 || !collection->isBusy()))
                countedWhileRunning = false;
            return !collection->hasPendingJobs();
        },
        120000));
    EXPECT_TRUE(countedWhileRunning);
    EXPECT_GT(mostJobs, 0);
    EXPECT_FALSE(collection->isBusy());
    EXPECT_EQ(collection->getNumJobs(), 0);
    // The last state (running false) reaches the listener on the centre's thread.
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] {
        // The end of an import is two states in a fixed order: running goes to "0", then the
        // progress text is emptied. Both have to be the last ones recorded.
        const auto seen = states.get();
        return !seen.empty() && seen.back().control == Collection::importStateId && seen.back().value.isEmpty()
               && seen.size() > 2 && seen[seen.size() - 2].control == Collection::importRunningId
               && seen[seen.size() - 2].value == "0";
    })) <<
        [this] {
            // Shown on failure: the last six states as control=value, with the total, which tells
            // a late state from one in the wrong order.
            juce::String last;
            const auto seen = states.get();
            for (size_t i = seen.size() > 6 ? seen.size() - 6 : 0; i < seen.size(); ++i)
                last << seen[i].control << "=" << seen[i].value << " ";
            return last + " of " + juce::String(static_cast<int>(seen.size()));
        }();

    const auto seen = states.get();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().control, Collection::importRunningId);
    EXPECT_EQ(seen.front().value, "1");
    juce::StringArray texts;
    // The emptied text is left out and repeats are merged, leaving the distinct progress lines.
    for (const auto& state : seen)
        if (state.control == Collection::importStateId && state.value.isNotEmpty())
            texts.addIfNotAlreadyThere(state.value);
    // Names are padded to four digits, from loop-0000 to loop-0999, and each needs a progress line
    // of its own.
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE(texts.contains("Importing loop-" + juce::String(n).paddedLeft('0', 4))) << n;
    EXPECT_FALSE(collection->isImportRunning());
    // Equal counts mean that no file was entered twice.
    EXPECT_EQ(sql("SELECT count(*), count(DISTINCT filePath) FROM sampleTracks;"), "1000|1000");
}

TEST_F(LibraryControllableTest, TheFilesOfOneChoiceAreOneImportWhoseRunningStateGoesOffOnceAfterTheLast)
{
    const auto a = samples::test::makeSineWav(scratch.getChildFile("a.wav"), 0.2);
    const auto b = samples::test::makeSineWav(scratch.getChildFile("b.wav"), 0.2);
    // The history of the running state alone, in order of delivery.
    const auto runningStates = [this] {
        juce::StringArray values;
        for (const auto& state : states.get())
            if (state.control == Collection::importRunningId)
                values.add(state.value);
        return values;
    };
    {
        // While this object lives the import counts as running, even when no job is pending;
        // leaving the block ends it.
        const ImportChoice choice;
        ImportContext context;
        ASSERT_TRUE(importPath(a.getFullPathName(), context));
        // The first file's job ends before the second is queued: the import runs on.
        ASSERT_TRUE(waitForJobs());
        EXPECT_TRUE(collection->isImportRunning());
        ASSERT_TRUE(importPath(b.getFullPathName(), context));
        ASSERT_TRUE(waitForJobs());
        EXPECT_TRUE(collection->isImportRunning());
    }
    EXPECT_FALSE(collection->isImportRunning());
    // isImportRunning() changes at once, but the state is delivered on the centre's thread and has
    // to be waited for.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return runningStates().strings.getLast() == "0"; }))
        << runningStates().joinIntoString(" ");
    const auto seen = runningStates();
    EXPECT_EQ(seen[0], "1");
    // indexOf() finds the first "0"; if that is also the last entry, the state went off once and
    // did not come on again.
    EXPECT_EQ(seen.indexOf("0"), seen.size() - 1) << seen.joinIntoString(" ");
    // Both files' rows lie after the line the browser shows the import's rows from.
    const auto lines = samples::Collection::getInstance().takeImportLines();
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE id > " + juce::String(lines.tracks) + ";"), "2");
}

TEST_F(LibraryControllableTest, CountsItsQueuedJobsWithItsRunningOnes)
{
    // More jobs than the pool has threads: the running ones wait to be let go, the others queue.
    struct HeldJob final : public juce::ThreadPoolJob
    {
        HeldJob(juce::WaitableEvent& e, std::atomic<int>& s) : juce::ThreadPoolJob("HeldJob"), release(e), started(s) {}
        JobStatus runJob() override
        {
            ++started;
            // Wakes every 20 ms to look at shouldExit(), so the pool can stop the job even if the
            // event is never signalled.
            while (!release.wait(20) && !shouldExit()) {}
            return jobHasFinished;
        }
        juce::WaitableEvent& release;
        std::atomic<int>& started;
    };
    // Manual reset: one signal stays set and lets go the waiting jobs as well as those that start
    // later.
    juce::WaitableEvent release(true);
    std::atomic<int> started { 0 };
    // Signals on every way out of the test. A failed ASSERT_* returns early, and the jobs would
    // otherwise go on waiting.
    struct Releaser
    {
        juce::WaitableEvent& event;
        ~Releaser() { event.signal(); }
    } releaser { release };

    for (int i = 0; i < 7; ++i)
        collection->addJob(new HeldJob(release, started));
    // Four of the seven start and the rest queue, so the 7 below is 4 running plus 3 waiting.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return started.load() == 4; }));
    EXPECT_EQ(collection->getNumJobs(), 7);
    EXPECT_TRUE(collection->isBusy());
    release.signal();
    ASSERT_TRUE(waitForJobs());
    EXPECT_EQ(started.load(), 7);
    EXPECT_EQ(collection->getNumJobs(), 0);
    EXPECT_FALSE(collection->isBusy());
}

TEST_F(LibraryControllableTest, ImportAndLoadTakesTheOtherPathsPastAMissingOneAndLoadsOnceOnTheMessageThread)
{
    const auto folder = scratch.getChildFile("v2");
    const auto document = samples::test::makeVersion2Pack(folder);
    const auto missing = scratch.getChildFile("missing.wav").getFullPathName();
    // join() blocks the message thread, so the call has to return without waiting for that thread;
    // the loading itself happens once the loop runs again.
    std::thread([&] { collection->importAndLoadFile(missing + "|" + folder.getFullPathName()); }).join();
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return !callsNamed("loadSamplePack").empty(); }, 60000));
    ASSERT_TRUE(waitForJobs());
    // Gives a second load, if one were posted, time to show before the calls are counted.
    tarvelion::test::pump(100);

    const auto loads = callsNamed("loadSamplePack");
    ASSERT_EQ(loads.size(), 1u) << "the pack is loaded once";
    EXPECT_TRUE(loads[0].onMessageThread);
    // The engine was given the id of the stored row, and that row's resetFile is the pack's
    // document.
    EXPECT_EQ(sql("SELECT id, resetFile FROM samplePacks;"),
              juce::String(loads[0].packId) + "|" + document.getFullPathName());

    // The missing path is told in a box that does not block.
    juce::AlertWindow* report = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && report == nullptr; ++i)
            report = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
        return report != nullptr;
    }));
    EXPECT_TRUE(report->getDescription().contains(missing)) << report->getDescription();
    // The report lists the path that failed and must not list the folder that was imported.
    EXPECT_FALSE(report->getDescription().contains(folder.getFullPathName() + "\n")) << report->getDescription();
    // The test closes the box itself, and the short pump lets the window go before the fixture is
    // torn down.
    report->exitModalState(0);
    tarvelion::test::pump(50);
}

TEST_F(LibraryControllableTest, FilesForACellArePlacedOnceOnTheMessageThread)
{
    const auto a = samples::test::makeSineWav(scratch.getChildFile("a.wav"), 0.5);
    const auto b = samples::test::makeSineWav(scratch.getChildFile("b.wav"), 0.5);
    ImportContext context;
    context.targetGrid = 1;
    // The column is in the upper 16 bits and the row in the lower, so this is column 2, row 3, as
    // checked below.
    context.targetCell = (2 << 16) | 3;
    // Several paths travel in one string, separated by "|".
    ASSERT_TRUE(importPath(a.getFullPathName() + "|" + b.getFullPathName(), context));
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return !callsNamed("placeFilesOnPads").empty(); }, 60000));
    ASSERT_TRUE(waitForJobs());
    tarvelion::test::pump(50);

    const auto placed = callsNamed("placeFilesOnPads");
    // Two files, but one call that carries both in the order given.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(placed[0].onMessageThread);
    EXPECT_EQ(placed[0].files.joinIntoString("|"), a.getFullPathName() + "|" + b.getFullPathName());
    EXPECT_EQ(placed[0].grid, 1);
    EXPECT_EQ(placed[0].column, 2);
    EXPECT_EQ(placed[0].row, 3);
    EXPECT_TRUE(callsNamed("loadSamplePack").empty());

    // Without a controllable nothing can run the job, and the caller is told.
    engine.setCollection(nullptr);
    EXPECT_FALSE(importPath(a.getFullPathName(), context));
}

TEST_F(LibraryControllableTest, DeletePackAsksThenAsksAboutTheTracks)
{
    const auto packId = importPackNow();
    ASSERT_NE(packId, -1);
    const auto kick = scratch.getChildFile("pack/samples/Kick.wav");

    // Made before the action, because the boxes run modal loops and its timer has to be ticking
    // when the first comes up.
    BoxAnswerer answerer({ "OK", "Keep tracks" });
    // Called off the message thread, the action returns at once and runs on the message thread.
    std::thread([&] { collection->deletePack(static_cast<int>(packId)); }).join();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return answerer.done(); }, 30000));
    tarvelion::test::pump(200);

    EXPECT_EQ(answerer.titles.joinIntoString("|"), "Delete pack|Delete tracks");
    EXPECT_EQ(answerer.messages[0], "Are you sure you want to delete this sample pack? (Beats)");
    EXPECT_EQ(answerer.messages[1], "Remove track files ?");
    // The pack's row is gone while its two tracks stay, as "Keep tracks" asked; the file on disk
    // is checked next.
    EXPECT_EQ(sql("SELECT count(*) FROM samplePacks; SELECT count(*) FROM sampleTracks;"), "0\n2");
    EXPECT_TRUE(kick.existsAsFile());
}

TEST_F(LibraryControllableTest, ExportWithShiftHeldAsksThreeQuestionsThenForTheFile)
{
    const auto packId = importPackNow();
    ASSERT_NE(packId, -1);
    // The save dialog starts in the home folder: an empty one of the test's own lists at once.
    const auto home = scratch.getChildFile("home");
    home.createDirectory();
    // Copied into a String before setenv() replaces the value, so that it can be put back.
    const juce::String previousHome = ::getenv("HOME");
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    // A unique_ptr used as a scope guard. The value 1 merely makes the pointer non-null, since the
    // deleter is not run for a null one; it is not dereferenced.
    const auto restoreHome = std::unique_ptr<void, std::function<void(void*)>>(
        reinterpret_cast<void*>(1), [previousHome](void*) { ::setenv("HOME", previousHome.toRawUTF8(), 1); });
    juce::Component window;
    ASSERT_TRUE(tarvelion::test::holdShiftInFocusedWindow(window));
    // Three questions, then the file chooser, which the empty answer dismisses with Cancel.
    BoxAnswerer answerer({ "Encode to OGG", "OK", "Cancel", "" });
    // Shift is let go before the first click, so the clicks are plain ones. The later questions
    // are still expected, though the key is up by then.
    answerer.afterFirstBox = [] { tarvelion::test::runXdotool({ "keyup", "shift" }); };
    collection->exportPack(static_cast<int>(packId));
    // Checked with no pumping in between: exportPack() returns after its modal boxes have been
    // dealt with.
    EXPECT_TRUE(answerer.done());
    // The next export must see Shift released, or it would ask the questions again.
    tarvelion::test::pumpUntil([] { return !juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); });
    EXPECT_EQ(answerer.titles.joinIntoString("|"), "Convert|Cleanup ?|Pack Version ?|Please choose save path");
    // The list ends in an empty entry, because the file chooser is not an AlertWindow.
    EXPECT_EQ(answerer.messages.joinIntoString("|"), "Convert AUDIO samples ?|Cleanup filenames ?|"
                                                     "Export Pack to version 1 ?|");

    // Without a modifier only the file is asked for, and the pack is written there as an archive.
    BoxAnswerer plain({ "Save" });
    // The first answerer still exists but has no answers left, so it ignores this dialog and
    // leaves it to the new one.
    collection->exportPack(static_cast<int>(packId));
    EXPECT_EQ(plain.titles.joinIntoString("|"), "Please choose save path");
    ASSERT_TRUE(waitForJobs());
    juce::String listing;
    samples::test::runTool({ "zipinfo", home.getChildFile("Beats.zvxl").getFullPathName() }, &listing);
    juce::StringArray entries;
    entries.addLines(listing);
    bool stored = false;
    // zipinfo prints "stor" for an entry kept without compression, which is what the sound must
    // be.
    for (const auto& entry : entries)
        stored = stored || (entry.endsWith(" samples/Kick.wav") && entry.contains(" stor "));
    EXPECT_TRUE(stored) << listing;
}

TEST_F(LibraryControllableTest, DuplicatesAreNumberedUserPacksWithIdsOfTheirOwn)
{
    const auto packId = importPackNow();
    // Duplicated twice from the same original, so the second copy meets a name already taken and
    // gets a number.
    collection->duplicatePack(static_cast<int>(packId));
    collection->duplicatePack(static_cast<int>(packId));
    juce::StringArray rows;
    rows.addLines(sql("SELECT name, isUser, resetFile = '', productId FROM samplePacks ORDER BY id;"));
    // The original and its two copies, in order of id. A copy's columns read: name, user pack (1),
    // empty resetFile (1), product id.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].startsWith("Beats copy|1|1|user.Beats%20copy.")) << rows[1];
    EXPECT_TRUE(rows[2].startsWith("Beats copy (1)|1|1|user.Beats%20copy%20(1).")) << rows[2];
    EXPECT_NE(rows[1].fromLastOccurrenceOf(".", false, false), rows[2].fromLastOccurrenceOf(".", false, false));

    // The id is the prefix, the escaped name and a UUID: nothing of the account it was made on.
    juce::String account;
    samples::test::runTool({ "getent", "passwd", juce::String(::getuid()) }, &account);
    juce::StringArray words;
    words.addTokens(account.trim().fromFirstOccurrenceOf(":", false, false), ":, /", "");
    words.removeEmptyStrings();
    // The name holds a space, an ampersand, a slash and a two-byte UTF-8 letter. Each byte is
    // escaped by itself, so the letter becomes %C3%A9.
    const auto made = makeProductId(juce::String::fromUTF8("Dub & Bass/\xc3\xa9"), "user.");
    EXPECT_TRUE(made.startsWith("user.Dub%20%26%20Bass%2F%C3%A9.")) << made;
    const auto uuid = made.fromLastOccurrenceOf(".", false, false);
    EXPECT_TRUE(uuid.length() == 36 && uuid.containsOnly("0123456789abcdef-")) << made;
    for (const auto& word : words)
        if (word.length() >= 3 && !word.containsOnly("0123456789x"))
            for (const auto& id : { made, rows[1], rows[2] })
                EXPECT_FALSE(id.containsIgnoreCase(word)) << word << " in " << id;
}

/** The import reports shown and not yet closed, in the order the desktop lists them. */
std::vector<juce::AlertWindow*> shownImportReports()
{
    // Each AlertWindow on the desktop counts, whatever its title, so a second window of any such
    // kind would fail the single-report check.
    std::vector<juce::AlertWindow*> reports;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            reports.push_back(alert);
    return reports;
}

/** The text of the report's list box. */
juce::String reportListOf(juce::AlertWindow& report)
{
    // The first text editor among the direct children is taken; a report without one gives an
    // empty string.
    for (auto* child : report.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*>(child))
            return box->getText();
    return {};
}

TEST_F(LibraryControllableTest, PathsChosenTogetherAreReportedInOneWindowEachWithItsReason)
{
    // Chosen together, as the import chooser hands them over: a job each, one import.
    const auto folder = scratch.getChildFile("chosen");
    const auto text = samples::test::writeText(folder.getChildFile("notes.txt"), "x");
    const auto broken = samples::test::writeText(folder.getChildFile("broken.json"), "{");
    const auto empty = samples::test::writeText(folder.getChildFile("empty.wav"), "");
    const auto words = samples::test::writeText(folder.getChildFile("words.flac"), "words, not a sound");
    const auto sound = samples::test::makeSineWav(folder.getChildFile("sound.wav"), 0.5);
    {
        ImportContext context;
        // One importable sound sits among four files that fail, so a failure must not stop the
        // paths after it.
        for (const auto& file : { text, broken, sound, empty, words })
            ASSERT_TRUE(importPath(file.getFullPathName(), context));
        // Called while jobs may still be running, and the context goes out of scope right after;
        // the report has to come once the last job has ended.
        showImportReport(context);
    }
    ASSERT_TRUE(waitForJobs());
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return !shownImportReports().empty(); }, 30000));
    // Whatever the jobs posted before has been shown once a message posted now has run.
    bool drained = false;
    // Messages are handled in the order posted, so when this one has run, a second report posted
    // by a job would already be up.
    juce::MessageManager::callAsync([&drained] { drained = true; });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&drained] { return drained; }));

    const auto reports = shownImportReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->getName(), "Import error:");
    juce::StringArray lines;
    lines.addLines(reportListOf(*reports[0]));
    // Sorted, so that the comparison does not depend on the order in which the jobs ended.
    lines.sort(false);
    EXPECT_EQ(lines.joinIntoString("\n"),
              broken.getFullPathName()
                  + ": Not a readable JSON document: 1:2: error: Unexpected EOF in object "
                    "declaration\n"
                  + empty.getFullPathName() + ": Not a readable audio file: the file is empty\n"
                  + text.getFullPathName()
                  + ": Not a kind of file the library imports (.txt files are not sounds, sequences, packs or pack "
                    "archives)\n"
                  + words.getFullPathName() + ": Not a readable audio file");
    for (auto* report : reports)
        report->exitModalState(0);
    tarvelion::test::pump(50);
    // The failing files left no rows behind.
    EXPECT_EQ(sql("SELECT name FROM sampleTracks;"), "sound");
}

TEST_F(LibraryControllableTest, SoundsCutShortImportWithTheLengthSoxReadsFromThem)
{
    const auto folder = scratch.getChildFile("cut");
    folder.createDirectory();
    const auto sine = folder.getChildFile("sine.wav");
    // Without dither: the same file, and the same cuts, each run.
    ASSERT_EQ(samples::test::runTool({ "sox", "--no-dither", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                       sine.getFullPathName(), "synth", "1", "sine", "440" }),
              0);
    // One encoding to be cut. name ends the names of its cut files, and its part after the last
    // dot is the extension of the whole file.
    struct Source
    {
        juce::String name;
        juce::StringArray make; // the command that makes it from sine.wav
        double tolerance;       // seconds: an MPEG frame (decoders differ in the ones they drop)
    };
    const Source sources[] = {
        { "wav", { "sox", sine.getFullPathName(), "made.wav" }, 0.0001 },
        { "aiff", { "sox", sine.getFullPathName(), "made.aiff" }, 0.0001 },
        { "flac", { "sox", sine.getFullPathName(), "made.flac" }, 0.0001 },
        { "sox.mp3", { "sox", sine.getFullPathName(), "made.mp3" }, 0.03 },
        // With the information frame (frame count and LAME tag) that FFmpeg and LAME write.
        { "lame.mp3",
          { "ffmpeg", "-v", "quiet", "-i", sine.getFullPathName(), "-codec:a", "libmp3lame", "-b:a", "128k",
            "made.mp3" },
          0.03 },
    };
    struct Cut
    {
        juce::File file;
        double tolerance;
    };
    std::vector<Cut> cuts;
    for (const auto& source : sources)
    {
        const auto made = folder.getChildFile("made." + source.name.fromLastOccurrenceOf(".", false, false));
        auto command = source.make;
        // The bare file name that ends each command is replaced by the full path in the test's
        // folder.
        command.set(command.size() - 1, made.getFullPathName());
        ASSERT_EQ(samples::test::runTool(command), 0) << source.name;
        juce::MemoryBlock bytes;
        made.loadFileAsData(bytes);
        for (const int percent : { 25, 50, 90 })
        {
            const auto cut = folder.getChildFile("cut-" + juce::String(percent) + "." + source.name);
            // Multiplied before dividing, so the cut is exact to the byte, rounded down; it can
            // fall in the middle of a sample or a frame.
            cut.replaceWithData(bytes.getData(), bytes.getSize() * static_cast<size_t>(percent) / 100);
            cuts.push_back({ cut, source.tolerance });
        }
        // The whole file must not be imported with the cuts, and both MP3 sources use the same
        // made.mp3.
        made.deleteFile();
    }
    // As a streaming writer leaves a WAV it never came back to: RIFF and data sizes 0xFFFFFFFF.
    {
        juce::MemoryBlock bytes;
        sine.loadFileAsData(bytes);
        auto* data = static_cast<char*>(bytes.getData());
        const char id[] = "data";
        // Finds the chunk's id within the first 100 bytes. id + 4 leaves out the string's closing
        // zero.
        const auto dataChunk = std::search(data, data + 100, id, id + 4) - data;
        // The RIFF size lies at byte 4 and the data size right after the four letters of its id,
        // each four bytes long.
        for (const auto at : { static_cast<std::ptrdiff_t>(4), dataChunk + 4 })
            std::memset(data + at, 0xff, 4);
        const auto unfinished = folder.getChildFile("unfinished.wav");
        unfinished.replaceWithData(bytes.getData(), bytes.getSize());
        cuts.push_back({ unfinished, 0.0001 });
    }
    // Taken away so that the folder holds just the cuts and the unfinished file: five sources at
    // three lengths, plus one.
    ASSERT_TRUE(sine.deleteFile());

    ImportContext context;
    EXPECT_TRUE(importFolder(folder, context));
    for (const auto& cut : cuts)
    {
        juce::String decoded;
        // sox decodes the file to raw 16-bit stereo and wc counts the bytes. The path is passed as
        // $0, so the shell does not parse it.
        ASSERT_EQ(
            samples::test::runTool(
                { "sh", "-c", "sox \"$0\" -t s16 -c 2 - 2>/dev/null | wc -c", cut.file.getFullPathName() }, &decoded),
            0);
        // 44100 frames of 4 bytes each are one second, so 88200 bytes are 0.5 seconds.
        const double soxSeconds = decoded.trim().getDoubleValue() / (44100.0 * 4.0);
        // If sox could read nothing, a stored length of zero would agree with it and prove
        // nothing.
        ASSERT_GT(soxSeconds, 0.0) << cut.file.getFileName();
        const auto stored =
            sql("SELECT duration FROM sampleTracks WHERE filePath = '" + cut.file.getFullPathName() + "';");
        ASSERT_TRUE(stored.isNotEmpty()) << cut.file.getFileName()
                                         << " refused: " << context.failureReasons[cut.file.getFullPathName()];
        EXPECT_NEAR(stored.getDoubleValue(), soxSeconds, cut.tolerance) << cut.file.getFileName();
    }
}

// Uses no fixture, so the engine must be null at the start; the fixture's TearDown leaves it that
// way for whichever test runs next.
TEST(LibraryEngineRegistration, IsNullUntilSetAndAfterItIsTakenAway)
{
    EXPECT_EQ(LibraryEngine::get(), nullptr);
    {
        SessionLibraryEngine engine;
        LibraryEngine::set(&engine);
        EXPECT_EQ(LibraryEngine::get(), &engine);
        // Cleared inside the block, before the engine it points to is destroyed.
        LibraryEngine::set(nullptr);
    }
    EXPECT_EQ(LibraryEngine::get(), nullptr);
}
} // namespace
} // namespace tarvelion_engine
