/*
 * Tests command routing and the session built on it. The first fixture puts a fake head, a router
 * and small recording parts behind one control centre; a command enters at the centre, passes the
 * head and is routed by family and device, and the parts log their writes and post states back
 * through the message loop. The second fixture runs real sessions on a library folder of its own,
 * for several editions and feature sets. Sessions are built under scoped features and destroyed
 * before the centre's command target or the listeners they used go away.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ModifierMask.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "samples/Collection.h"
#include "samples/import/LibraryControllable.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
// Every session opens the library: the whole run keeps it in a documents folder of its own.
const juce::File sessionTestsDocuments = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                             .getChildFile("tarvelion-session-docs-" + juce::String(::getpid()));

// The initialiser runs before main and just registers the two hooks; the value itself is never
// read. The folder constant stands above it in the same file and is therefore initialised first.
// At the end the collection is deleted before the folder, so that no open library is left in a
// directory being removed.
[[maybe_unused]] const bool sessionTestsLibraryFolder = [] {
    using namespace tarvelion::test;
    atStartOfRun([] {
        auto features = TarvelionSettingsProvider::getProductFeatures();
        features.documentsFolder = sessionTestsDocuments;
        TarvelionSettingsProvider::setProductFeatures(features);
    });
    return atEndOfRun(EndStage::objects, [] {
        samples::Collection::deleteInstance();
        sessionTestsDocuments.deleteRecursively(false);
    });
}();

using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

/** A routed part with one fader, control 1; a write notes (family, device) and posts the value. */
class RoutedPart final : public control::Controlled
{
public:
    using Performed = std::vector<std::pair<int, int>>;

    // The log and its lock are kept by reference and must outlive the part. The control is added
    // before the part registers with the centre, so it is already there when registration starts.
    RoutedPart(control::ControlCenter& centre, juce::uint8 family, juce::uint8 device, const juce::String& name,
               Performed& log, std::mutex& logLock)
        : control::Controlled(nullptr, &centre), performed(log), lock(logLock)
    {
        setFamily(family, device, name);
        address = addValueControl<control::NormalKind>(1, name + "Volume", "Volume", &RoutedPart::setVolume,
                                                       &RoutedPart::getVolume);
        centre.registerControllable(*this);
    }
    // Withdraws here, while the address and volume still exist; by the time the base destructor
    // runs they are gone.
    ~RoutedPart() override { withdrawFromControlCenter(); }

    // The value is stored before the state is posted, so whoever reacts to the post already reads
    // the new one through getVolume.
    void setVolume(double v)
    {
        volume.store(v);
        {
            // The lock covers the append alone and is released before the post, so nothing that
            // the post sets off runs while the log is locked.
            const std::lock_guard<std::mutex> guard(lock);
            performed.emplace_back(address.getFamily(), address.getDevice());
        }
        getControlCenter()->postState(control::ControlState(address, ControlValue::normal(v)));
    }
    double getVolume() const { return volume.load(); }

    ControlAddress address;
    std::atomic<double> volume { 0.0 };

private:
    Performed& performed;
    std::mutex& lock;
};

/** Head of the chain as the session is: it, then the router, then the program's controllable. */
class DeviceMapperTest : public ::testing::Test
{
protected:
    // The order of the add calls fixes the indices the tests use: parts 0 to 9 are columns 1 to
    // 10, parts 10 and 11 the two focused pads, 12 and 13 the pair registered twice under (40, 7).
    // The aliases are read from the centre last, once registration has finished.
    void SetUp() override
    {
        centre.addStateChangeListener(states);
        head.setNextControllable(&router);
        for (int d = 1; d <= 10; ++d)
            add(2, d, "Column");
        columnPart(3)->setEnabled(false); // refuses every command
        add(5, 1, "FocusedPad");
        add(5, 2, "FocusedPad");
        add(40, 7, "Twice");
        add(40, 7, "Twice");
        centre.setFirstCommandTarget(&head);
        ASSERT_TRUE(control::test::finishRegistration(centre));
        aliases.registerControllable(centre);
    }

    void TearDown() override { centre.removeStateChangeListener(states); }

    // Makes a part, which registers itself with the centre, and then enters it in the router under
    // the same family and device. The returned pointer stays valid when the vector grows, because
    // that moves the unique pointers and not the parts.
    RoutedPart* add(int family, int device, const juce::String& name)
    {
        parts.push_back(std::make_unique<RoutedPart>(centre, (juce::uint8) family, (juce::uint8) device, name,
                                                     performed, performedLock));
        router.addControllable(parts.back().get(), (juce::uint8) family, (juce::uint8) device);
        return parts.back().get();
    }
    // Devices count from 1 and the columns were added first, so column 3 is parts[2].
    RoutedPart* columnPart(int device) { return parts[(size_t) device - 1].get(); }

    ControlAddress alias(const juce::String& text)
    {
        ControlAddress address;
        EXPECT_TRUE(aliases.translate(text, address)) << text;
        return address;
    }
    // Sends a set command the whole way: from the centre to the head and on to the router, not to
    // the router directly.
    bool perform(const ControlAddress& address, double value)
    {
        return centre.performCommand(
            ControlCommand(address,
                           control::ControlAction(control::ControlAction::setNormalKind, ControlValue::normal(value))),
            modifiers);
    }
    // Empties the log as it reads it, so each case is compared with its own writes alone.
    RoutedPart::Performed takePerformed()
    {
        const std::lock_guard<std::mutex> guard(performedLock);
        return std::exchange(performed, {});
    }

    // Declared first, hence destroyed last: the members below are built and torn down while JUCE
    // is initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
    control::test::StateRecorder states;
    std::atomic<int> gridView { 0 };
    // Holds a pointer to gridView, so a test switches the grid on view by assigning to that
    // variable. The parts are declared after the router and the centre and are thus destroyed
    // before both.
    DeviceMapper router { &gridView };
    control::test::FakeSession head { centre };
    std::vector<std::unique_ptr<RoutedPart>> parts;
    RoutedPart::Performed performed;
    std::mutex performedLock;
    control::AliasTable aliases;
    const control::Modifiers modifiers;
};

TEST_F(DeviceMapperTest, AllReachesEveryDeviceInOrderAndCurrentTheFocusedPadOfTheGridOnView)
{
    using Performed = RoutedPart::Performed;
    // The result tells whether the command was accepted, reached lists the parts that wrote, in
    // order. The two differ for all columns: column 3 refuses, yet the command counts as performed
    // because others accepted it.
    struct Case
    {
        const char* what;
        ControlAddress address;
        int gridView;
        bool result;
        Performed reached;
    };
    const Performed everyColumnButThree { { 2, 1 }, { 2, 2 }, { 2, 4 }, { 2, 5 }, { 2, 6 },
                                          { 2, 7 }, { 2, 8 }, { 2, 9 }, { 2, 10 } };
    // The numbers stand for special devices: 255 is what the [*] alias gives, 254 means current
    // and 0 the default. For commands, 0 and a device the family lacks reach nobody; there is no
    // fallback to the first device as there is for descriptions.
    const Case cases[] = {
        { "all columns, one refusing", alias("fam(Column)[*].ColumnVolume"), 0, true, everyColumnButThree },
        { "one column", alias("fam(Column)[0x4].ColumnVolume"), 0, true, { { 2, 4 } } },
        { "a refusing column", alias("fam(Column)[0x3].ColumnVolume"), 0, false, {} },
        { "current focused pad, main grid", alias("fam(FocusedPad)[@].FocusedPadVolume"), 0, true, { { 5, 1 } } },
        { "current focused pad, drumming grid", alias("fam(FocusedPad)[@].FocusedPadVolume"), 1, true, { { 5, 2 } } },
        { "current outside the focused pads", ControlAddress(2, 254, 0, 1), 0, false, {} },
        { "default device", ControlAddress(2, 0, 0, 1), 0, false, {} },
        { "a device the family lacks", ControlAddress(2, 200, 0, 1), 0, false, {} },
        { "a family nobody has", ControlAddress(3, 1, 0, 1), 0, false, {} },
        { "two under one pair: the later", ControlAddress(40, 7, 0, 1), 0, true, { { 40, 7 } } },
    };
    for (const auto& c : cases)
    {
        gridView = c.gridView;
        EXPECT_EQ(perform(c.address, 0.5), c.result) << c.what;
        EXPECT_EQ(takePerformed(), c.reached) << c.what;
    }
    // Of the two parts under (40, 7) the one added last took the write; the other keeps its
    // initial 0.0.
    EXPECT_EQ(parts.back()->getVolume(), 0.5);
    EXPECT_EQ(parts[parts.size() - 2]->getVolume(), 0.0) << "the earlier registration no longer routed";

    // The state listener sees the all-devices command's posts in ascending device order.
    std::vector<int> devices;
    // States arrive through the message loop. The list is rebuilt on each poll since the recorder
    // returns all it has received. Ten posts of family 2 are due: nine from the all-columns case
    // and one from the single-column case, which explains the 4 at the end of the expected list.
    ASSERT_TRUE(control::test::pumpUntil([&] {
        devices.clear();
        for (const auto& r : states.get())
            if (r.state.address.getFamily() == 2)
                devices.push_back(r.state.address.getDevice());
        return devices.size() >= 10;
    }));
    EXPECT_EQ(devices, (std::vector<int> { 1, 2, 4, 5, 6, 7, 8, 9, 10, 4 }));
}

// A description asked for with device 0, 255 or 200 is answered by the family's first device,
// while 254 depends on the grid on view: with gridView 1, family 5 answers with device 2, and the
// columns do not answer at all. Values and the enabled state need a device that exists, such as
// column 6.
TEST_F(DeviceMapperTest, SpecialDevicesAreDescribedByTheFirstDeviceButValuesOnlyForConcreteOnes)
{
    struct Case
    {
        ControlAddress address;
        int gridView;
        bool described;
        int describedDevice;
        bool hasValue;
    };
    const Case cases[] = {
        { ControlAddress(2, 0, 0, 1), 0, true, 1, false },       { ControlAddress(2, 255, 0, 1), 0, true, 1, false },
        { ControlAddress(2, 200, 0, 1), 0, true, 1, false },     { ControlAddress(2, 254, 0, 1), 0, false, 0, false },
        { ControlAddress(5, 254, 0, 1), 1, true, 2, false },     { ControlAddress(5, 255, 0, 1), 0, true, 1, false },
        { ControlAddress(2, 6, 0, 1), 0, true, 6, true },        { ControlAddress(3, 1, 0, 1), 0, false, 0, false },
        { ControlAddress(2, 6, 0, 0xFFFF), 0, false, 0, false },
    };
    for (const auto& c : cases)
    {
        gridView = c.gridView;
        const auto what = c.address.toString();
        control::ControlDescription description;
        // Filled with values the parts do not have, so that finding enabled true afterwards shows
        // the router really wrote the description.
        description.name = "untouched";
        description.enabled = false;
        EXPECT_EQ(router.findControlDescription(c.address, description), c.described) << what;
        if (c.described)
        {
            EXPECT_TRUE(description.enabled) << what;
            EXPECT_EQ(description.address.getDevice(), c.describedDevice) << what;
        }
        ControlValue value;
        EXPECT_EQ(router.getControlValue(c.address, value), c.hasValue) << what;
        EXPECT_EQ(router.isEnabled(c.address), c.hasValue) << what;
    }
    EXPECT_FALSE(router.isEnabled(ControlAddress(2, 3, 0, 1))) << "the part's own answer";

    // Every registration is listed, both of the twice-registered pair among them.
    EXPECT_EQ(router.getNumControls(), 14);
    control::ControlDescription last;
    ASSERT_TRUE(router.getControlDescription(13, last));
    EXPECT_EQ(last.address, ControlAddress(40, 7, 0, 1));
    EXPECT_FALSE(router.getControlDescription(14, last));
    EXPECT_EQ(router.getDevices(5), (std::vector<int> { 1, 2 }));

    // Without the drumming grid's focused pad, "current" on grid view 1 finds and performs nothing.
    DeviceMapper single(&gridView);
    // This router knows device 1 of family 5 alone. With gridView 1 the current pad would be
    // device 2, and the router does not fall back to device 1.
    single.addControllable(parts[10].get(), 5, 1);
    gridView = 1;
    control::ControlDescription description;
    EXPECT_FALSE(single.findControlDescription(ControlAddress(5, 254, 0, 1), description));
    const ControlCommand command(
        ControlAddress(5, 254, 0, 1),
        control::ControlAction(control::ControlAction::setNormalKind, ControlValue::normal(1)));
    EXPECT_FALSE(single.performOwnCommand(command, modifiers));
    EXPECT_FALSE(single.performCommand(command, modifiers));
    EXPECT_TRUE(takePerformed().empty());
    // The second router is about to go out of scope; the part is linked to the fixture's router
    // again, which outlives it.
    parts[10]->setNextControllable(&router);
}

//======================================================================================================

/** A session on a library of the test's own, with the test's control centre as the program's. */
class SessionTest : public samples::test::LibraryFolderTest
{
protected:
    // The library folder comes first, as sessions open the library in it. TearDown clears the
    // engine and the centre before the base class ends, so no global pointer is left to a member
    // of a finished test.
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        control::ControlCenter::setProgramControlCenter(&centre);
        LibraryEngine::set(&engine);
        ASSERT_TRUE(control::test::finishRegistration(centre));
    }

    void TearDown() override
    {
        LibraryEngine::set(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        LibraryFolderTest::TearDown();
    }

    control::ControlCenter centre;
    SessionLibraryEngine engine;
    const control::Modifiers modifiers;
};

TEST_F(SessionTest, BuildsItsPartsForEachEditionAndFeatureSetAndListsThemWithTheRouter)
{
    // Here n is the number of grid columns, of pad rows and of mixer channels alike. The effect
    // slots are one per grid column plus one: 10 + 1 = 11 for a single grid, 2 * 10 + 1 = 21 with
    // the drumming grid, and 2 * 8 + 1 = 17 in the video edition. Without audio effects there are
    // none.
    struct Case
    {
        bool video, drumming, audioFx;
        int n, fxSlots;
    };
    const Case cases[] = {
        { false, false, false, 10, 0 }, { false, false, true, 10, 11 }, { false, true, true, 10, 21 },
        { false, true, false, 10, 0 },  { true, false, true, 8, 9 },    { true, true, true, 8, 17 },
        { true, true, false, 8, 0 },    { true, false, false, 8, 0 },
    };
    for (const auto& c : cases)
    {
        const auto what =
            juce::String(c.video ? "video" : "audio") + (c.drumming ? " drumming" : "") + (c.audioFx ? " fx" : "");
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(c.audioFx, c.drumming, c.video) };
        // The program's controllable, at the end of the chain.
        RoutedPart::Performed programLog;
        std::mutex programLock;
        // Declared before the session, and its log and lock before it in turn, so that the session
        // goes first even when an ASSERT leaves the loop early.
        RoutedPart program(centre, 50, 1, "Program", programLog, programLock);
        auto session = std::make_unique<Session>(&program, false, &centre);
        ASSERT_EQ(Session::getInstance(), session.get());
        EXPECT_FALSE(session->isDatabaseLocked()) << what;
        EXPECT_EQ(session->getNumMixerChannels(), c.n) << what;
        ASSERT_EQ(session->getNumPadLines(), c.n) << what;
        for (int r = 0; r < c.n; ++r)
        {
            ASSERT_EQ(session->getPadLine(r)->getNumPads(), c.n) << what;
            for (int col = 0; col < c.n; ++col)
                EXPECT_EQ(session->getPadLine(r)->getPad(col), session->getGridPad(0, col, r)) << what;
        }
        EXPECT_EQ(session->getNumFocusedPads(), c.drumming ? 2 : 1) << what;
        // An index without a focused pad of its own gives pad 0: index 1 when there is no drumming
        // grid, index 7 in each case.
        EXPECT_EQ(session->getFocusedPad(1) == session->getFocusedPad(0), !c.drumming) << what;
        EXPECT_EQ(session->getFocusedPad(7), session->getFocusedPad(0)) << what;
        EXPECT_EQ(session->getNumFxSlots(), c.fxSlots) << what;
        EXPECT_EQ(session->getFx(0) != nullptr, c.audioFx) << what;
        EXPECT_EQ(session->getFocusedFx() != nullptr, c.audioFx) << what;
        // Columns from n on belong to the drumming grid, whose pads are numbered row by column
        // offset: with n = 10, getPad(12, 3) is drum pad 3 + 2 * 10 = 23. Without that grid the
        // result is null.
        EXPECT_EQ(session->getPad(c.n + 2, 3), c.drumming ? session->getDrumPad(3 + 2 * c.n) : nullptr) << what;
        EXPECT_EQ(session->getPad(c.n, 3), c.drumming ? session->getDrumPad(3) : nullptr) << what;
        // A column before the main grid names the drumming grid's pad by its row alone.
        EXPECT_EQ(session->getPad(-1, 3), c.drumming ? session->getDrumPad(3) : nullptr) << what;
        EXPECT_EQ(session->getPad(-4, 5), c.drumming ? session->getDrumPad(5) : nullptr) << what;
        EXPECT_TRUE(session->isPollingMeters()) << what;
        EXPECT_NE(getDataSourceRegistrarWithoutCreating(), nullptr) << what;
        EXPECT_EQ(session->getStringOutput(Session::samplePackNameId), "BROWSE PACKS");
        EXPECT_EQ(engine.getCollection(), session->getCollection());

        // The router's families and devices: the session's parts and the grid pads (a family a
        // column, a device a row; the drumming grid's columns follow the main grid's).
        auto& router = session->getRouter();
        std::map<int, std::vector<int>> expected { { 1, { 1 } },  { 28, { 1 } }, { 29, { 1 } },
                                                   { 30, { 1 } }, { 33, { 1 } }, { 34, { 1 } } };
        for (int d = 1; d <= c.n; ++d)
        {
            expected[2].push_back(d);
            expected[4].push_back(d);
        }
        // Pad families start at 6. Two grids of ten columns take 6 to 25 and so stay below the
        // fixed families from 28 on.
        for (int column = 0; column < c.n * (c.drumming ? 2 : 1); ++column)
            for (int d = 1; d <= c.n; ++d)
                expected[6 + column].push_back(d);
        expected[5] = c.drumming ? std::vector<int> { 1, 2 } : std::vector<int> { 1 };
        if (c.audioFx)
        {
            for (int slot = 1; slot <= c.fxSlots; ++slot)
                expected[31].push_back(slot);
            expected[32] = { 1 };
        }
        // Each family found is struck off the expectation. An unexpected or repeated family fails
        // the count above the comparison, and whatever remains after the loop was missing from the
        // router.
        for (const int family : router.getFamilies())
        {
            ASSERT_EQ(expected.count(family), 1u) << what << ": family " << family;
            EXPECT_EQ(router.getDevices((juce::uint8) family), expected[family]) << what << ": family " << family;
            expected.erase(family);
        }
        EXPECT_TRUE(expected.empty()) << what << ": " << expected.size() << " families missing";
        EXPECT_EQ(router.getControllable(1, 1), session.get());
        EXPECT_EQ(router.getControllable(29, 1), session->getCollection());

        // Commands nobody in the session owns travel on to the program's controllable.
        centre.setFirstCommandTarget(session.get());
        EXPECT_TRUE(centre.performCommand(
            ControlCommand(program.address,
                           control::ControlAction(control::ControlAction::setNormalKind, ControlValue::normal(0.25))),
            modifiers));
        EXPECT_EQ(program.getVolume(), 0.25) << what;
        // Cleared before the session is destroyed, or the centre would keep a pointer to a dead
        // object.
        centre.setFirstCommandTarget(nullptr);

        session.reset();
        EXPECT_EQ(Session::getInstance(), nullptr);
        EXPECT_EQ(getDataSourceRegistrarWithoutCreating(), nullptr);
    }
    // The Shift modifier: a latch named "ShiftLogic".
    EXPECT_EQ(centre.getModifierName(1), "ShiftLogic");
    EXPECT_EQ(centre.getModifierLabel(1), "Shift Logic ");
    EXPECT_EQ(control::ModifierMask::getModifierKind(1), control::ModifierKind::Latch);
}

/** A video object that counts what reaches it and its release. */
class CountingVideo final : public Video
{
public:
    void padChanged(Pad*, int, int) override { ++padChanges; }
    void padMediaChanged(Pad*) override { ++mediaChanges; }
    void mixerChannelVolumeChanged(MixerChannel*, double) override { ++volumeChanges; }
    // Counts and does not delete: the object is a local of the test, which owns it.
    void release() override { ++releases; }

    int padChanges = 0, mediaChanges = 0, volumeChanges = 0, releases = 0;
};

TEST_F(SessionTest, TheVideoEditionsVideoObjectFollowsTheSessionItsPadsAndColumnsUntilReleased)
{
    CountingVideo made;
    int factoryCalls = 0;
    // The factory is a global setting and captures locals by reference, so it is taken back at the
    // end of the test, before they go out of scope.
    Video::setFactory([&](DeviceMapper&) {
        ++factoryCalls;
        return &made;
    });
    // The audio edition comes first and must leave the factory alone; the single call counted
    // after the loop therefore belongs to the video edition.
    for (const bool videoEdition : { false, true })
    {
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, true, videoEdition) };
        auto session = std::make_unique<Session>(nullptr, false, &centre);
        EXPECT_EQ(session->getVideo(), videoEdition ? &made : nullptr);
        if (!videoEdition)
            continue;
        session->notifyPadChanged(session->getGridPad(0, 2, 3), 3, 4);
        EXPECT_EQ(made.padChanges, 1);
        session->getGridPad(0, 7, 7)->unloadKeepingCell();
        EXPECT_EQ(made.mediaChanges, 1);
        session->getDrumPad(0)->unloadKeepingCell(); // the drumming grid's pads are not followed
        EXPECT_EQ(made.mediaChanges, 1);
        session->getMixerChannel(5)->setColumnVolume(0.3);
        // The volume change is reported through the message loop, unlike the pad changes above,
        // which are counted as soon as the call returns.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return made.volumeChanges > 0; }));
        session.reset();
        EXPECT_EQ(made.releases, 1);
    }
    EXPECT_EQ(factoryCalls, 1);
    Video::setFactory({});
}

TEST_F(SessionTest, GridAnimationsStepOverThePacksGridAtTheirPaceAndEnd)
{
    struct Case
    {
        bool video;
        int columns, rows, animation, interval, ticks;
    };
    // The expected numbers follow from a step count: the rows for kind 0, rows + columns - 1 for
    // kind 1, the cells for kind 2. The interval is 600 divided by it and rounded, ties to even:
    // 48 cells give 12.5 and so 12, 16 cells give 37.5 and so 38. The ticks are the steps plus 2,
    // as in 100 + 2 = 102. An empty grid has no steps, interval 1 and 2 ticks.
    const Case cases[] = {
        { false, 10, 10, 0, 60, 12 },
        { false, 10, 10, 1, 32, 21 },
        { false, 10, 10, 2, 6, 102 },
        { true, 8, 8, 0, 75, 10 },
        { true, 8, 8, 1, 40, 17 },
        { true, 8, 8, 2, 9, 66 },
        { false, 8, 6, 2, 12, 50 },
        { false, 4, 4, 2, 38, 18 },
        { false, 0, 0, 0, 1, 2 },
        // The diagonal kind ends on the step that lights the last cell, or before the last
        // diagonal: its lit cells go dark at the end all the same.
        { false, 2, 2, 2, 150, 6 },
        { false, 3, 1, 2, 200, 5 },
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String(c.columns) + "x" + juce::String(c.rows) + " #" + juce::String(c.animation);
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false, c.video) };
        Session session(nullptr, false, &centre);
        ASSERT_EQ(session.getNumGridAnimations(), 3);
        // The size is set before the start, as steps and interval depend on it.
        session.setPackGridSize(c.columns, c.rows);
        session.startGridAnimation(c.animation);
        EXPECT_EQ(session.getGridAnimation(c.animation)->getStepInterval(), c.interval) << what;
        EXPECT_EQ(session.getGridAnimation(c.animation)->getDuration(), 600);
        int ticks = 0;
        std::vector<int> litRows; // the diagonal kind: the first lit cell's row + column by tick
        // The callback is called by hand, so the test does not wait for real time. The limit of
        // 1000 ends the loop if an animation never stops its timer.
        while (session.isTimerRunning(Session::animationTimer) && ticks < 1000)
        {
            session.timerCallback(Session::animationTimer);
            ++ticks;
            int lit = 0, first = -1;
            for (int r = 0; r < c.rows; ++r)
                for (int col = 0; col < c.columns; ++col)
                    if (session.getGridPad(0, col, r)->getStateOutput())
                    {
                        if (first < 0)
                            first = r + col;
                        ++lit;
                    }
            // Kind 0 has one row's worth of cells lit from tick 2 to tick rows + 1. With ten rows,
            // ticks 2 to 11 show 10 lit cells, while ticks 1 and 12 show none.
            if (c.animation == 0)
                EXPECT_EQ(lit, ticks >= 2 && ticks <= c.rows + 1 ? c.columns : 0) << what << " tick " << ticks;
            // Packs the tick and the diagonal into one number: diagonal 0 on tick 4 is 400,
            // diagonal 18 on tick 22 is 2218. Row plus column is at most 18 here, so it cannot
            // spill into the tick's digits.
            if (c.animation == 2 && c.columns == 10 && lit > 0)
                litRows.push_back(ticks * 100 + first);
        }
        EXPECT_EQ(ticks, c.ticks) << what;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
                EXPECT_FALSE(session.getGridPad(0, col, r)->getStateOutput())
                    << what << " lit at the end: " << col << ", " << r;
        if (c.animation == 2 && c.columns == 10)
        {
            // The anti-diagonals 0..18 on ticks 4..22.
            ASSERT_EQ(litRows.size(), 19u);
            // One entry per diagonal means that the grid is dark on the remaining ticks, from 23
            // to 102 as well as before tick 4.
            for (int d = 0; d <= 18; ++d)
                EXPECT_EQ(litRows[(size_t) d], (4 + d) * 100 + d);
        }
    }
}

TEST_F(SessionTest, AllColumnsVolumeByAliasReachesEveryChannelInOrderAndEveryGroup)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    control::test::StateRecorder states;
    centre.addStateChangeListener(states);
    {
        Session session(nullptr, false, &centre);
        centre.setFirstCommandTarget(&session);
        // The session registers its controls with the centre through the message loop. The alias
        // table is filled from the centre, so it has to wait until that is done.
        ASSERT_TRUE(control::test::pumpUntil([&] { return !centre.isRegistering(); }));
        control::AliasTable aliases;
        aliases.registerControllable(centre);
        ControlAddress all;
        ASSERT_TRUE(aliases.translate("fam(Column)[*].ColumnVolume", all));
        ASSERT_EQ(all, ControlAddress(2, 255, 0, MixerChannel::volumeId));
        // Lets the states posted during start-up arrive first; those after index before are then
        // taken as the command's own.
        control::test::pump(50);
        const auto before = states.size();

        EXPECT_TRUE(
            centre.performCommand(ControlCommand(all, control::ControlAction(control::ControlAction::setNormalKind,
                                                                             ControlValue::normal(0.5))),
                                  modifiers));
        // Read without pumping: the audio side has the volume by the time performCommand returns,
        // and just the state posts take the message loop.
        for (int c = 0; c < session.getAudioProcessor().getNumColumns(); ++c)
            EXPECT_FLOAT_EQ(session.getAudioProcessor().getColumnProcessor(c)->getVolume(), 0.5f) << "group " << c;
        std::vector<int> devices;
        ASSERT_TRUE(control::test::pumpUntil([&] {
            devices.clear();
            const auto received = states.get();
            for (size_t i = before; i < received.size(); ++i)
                if (received[i].state.address.getFamily() == 2
                    && received[i].state.address.getControl() == MixerChannel::volumeId)
                    devices.push_back(received[i].state.address.getDevice());
            return devices.size() >= 10;
        }));
        EXPECT_EQ(devices, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
        centre.setFirstCommandTarget(nullptr);
    }
    centre.removeStateChangeListener(states);
}

TEST_F(SessionTest, ALibraryHeldByAnotherProcessLeavesTheSessionWithoutLibraryStateOrTimer)
{
    // A library to hold: made and closed again.
    openNewLibrary();
    // Closed so that this process holds no connection that would keep the other one from its
    // exclusive lock.
    samples::Collection::getInstance().closeDatabase();
    const auto marker = scratch.getChildFile("held");
    // The shell reads its commands from this pipe, and the transaction stays open as long as
    // neither a COMMIT nor the end of input arrives.
    FILE* holder = ::popen(("sqlite3 -batch '" + libraryFile().getFullPathName() + "' >/dev/null").toRawUTF8(), "w");
    ASSERT_NE(holder, nullptr);
    // The shell works through its input in order, so the marker file appears after the BEGIN has
    // been processed. The test waits for the file instead of guessing a delay.
    std::fprintf(holder, "BEGIN EXCLUSIVE;\n.shell touch '%s'\n", marker.getFullPathName().toRawUTF8());
    // Output to a pipe is buffered; without the flush the commands would stay in this process and
    // the marker would not appear.
    std::fflush(holder);
    ASSERT_TRUE(control::test::pumpUntil([&] { return marker.existsAsFile(); }));

    {
        Session session(nullptr, false, &centre);
        EXPECT_TRUE(session.isDatabaseLocked());
        EXPECT_EQ(session.getStringOutput(Session::samplePackNameId), "BROWSE PACKS");
        EXPECT_FALSE(session.isPollingMeters());
        EXPECT_EQ(getDataSourceRegistrarWithoutCreating(), nullptr);
        EXPECT_FALSE(session.getControlLearning()->isInitialised());
        // The object graph is whole all the same.
        EXPECT_EQ(session.getNumMixerChannels(), 10);
        EXPECT_EQ(session.getNumPadLines(), 10);
        EXPECT_NE(session.getRouter().getControllable(29, 1), nullptr);
    }
    // Sent after the session's scope has ended, so the library was locked for the session's whole
    // life. pclose then waits for the shell to exit, before the fixture puts the library folder
    // away.
    std::fprintf(holder, "COMMIT;\n");
    ::pclose(holder);
}
} // namespace
} // namespace tarvelion_engine
