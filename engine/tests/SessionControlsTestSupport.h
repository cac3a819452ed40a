#pragma once

#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"

#include <gtest/gtest.h>

namespace tarvelion_engine::session_test
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

/** A session on a library of the test's own, posting to the test's control centre, which records
    what the session publishes. */
class SessionControlsTest : public samples::test::LibraryFolderTest
{
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        control::ControlCenter::setProgramControlCenter(&centre);
        LibraryEngine::set(&engine);
        centre.addStateChangeListener(states);
        ASSERT_TRUE(control::test::finishRegistration(centre));
    }

    void TearDown() override
    {
        closeSession();
        centre.removeStateChangeListener(states);
        LibraryEngine::set(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        LibraryFolderTest::TearDown();
    }

    Session& openSession(bool withLink = false)
    {
        session = std::make_unique<Session>(nullptr, withLink, &centre);
        centre.setFirstCommandTarget(session.get());
        EXPECT_TRUE(control::test::pumpUntil([&] { return !centre.isRegistering(); }));
        sessionOpened();
        return *session;
    }
    void closeSession()
    {
        if (session != nullptr)
            sessionClosing();
        centre.setFirstCommandTarget(nullptr);
        session.reset();
        AsyncReaderFactory::deleteInstance();
        samples::Collection::getInstance().closeDatabase();
    }
    /** The statement's output once the session and the library let go of the file. */
    juce::String sql(const juce::String& statement)
    {
        closeSession();
        return samples::test::runSqlite(libraryFile(), statement);
    }
    samples::Database& database() { return *samples::Collection::getInstance().getDatabase(); }

    bool perform(juce::uint16 id, ControlAction::KindCode kind, const ControlValue& value)
    {
        return centre.performCommand(
            control::ControlCommand(ControlAddress(Session::familyCode, Session::deviceCode, id),
                                    ControlAction(kind, value)),
            control::Modifiers());
    }
    /** How many times the session's control id has been posted with the value, once the centre
        delivered what was posted so far. */
    size_t postsOf(juce::uint16 id, const ControlValue& value)
    {
        deliverPosted();
        const ControlAddress address(Session::familyCode, Session::deviceCode, id);
        size_t count = 0;
        for (const auto& r : states.get())
            if (r.state.address == address && r.state.value == value)
                ++count;
        return count;
    }
    /** Runs the message loop until the messages queued so far have run and the centre has delivered
        every state posted until then, however slowly its state-out thread runs: a marker, the first
        modifier's own value under an origin nobody else uses, is posted from a message queued after
        them, and the centre delivers in posting order on one thread. */
    void deliverPosted()
    {
        auto queued = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([queued] { queued->store(true); });
        ASSERT_TRUE(control::test::pumpUntil([&] { return queued->load(); }, 120000));
        control::ControlDescription modifier;
        ASSERT_TRUE(centre.getControlDescription(0, modifier));
        ControlValue value;
        ASSERT_TRUE(centre.getControlValue(modifier.address, value));
        const int32_t origin = markerOrigin - ++markersPosted;
        centre.postState(control::ControlState(modifier.address, value).setOrigin(origin));
        ASSERT_TRUE(control::test::pumpUntil(
            [&] {
                for (const auto& r : states.get())
                    if (r.state.origin == origin)
                        return true;
                return false;
            },
            120000));
    }
    /** The origin of deliverPosted's markers (counting down from here), which the readers skip. */
    static constexpr int32_t markerOrigin = -0x5eed0000;
    static bool isMarker(const control::ControlState& state) { return state.origin <= markerOrigin; }
    int32_t markersPosted = 0;
    bool posted(juce::uint16 id, const ControlValue& value, int timeoutMs = 5000, WAIT_SITE_ARGUMENTS)
    {
        const ControlAddress address(Session::familyCode, Session::deviceCode, id);
        return control::test::pumpUntil([&] { return states.has(address, value); }, timeoutMs, file, line);
    }

    /** Called once the session is open, and before it closes. */
    virtual void sessionOpened() {}
    virtual void sessionClosing() {}

    control::ControlCenter centre;
    control::test::StateRecorder states;
    SessionLibraryEngine engine;
    std::unique_ptr<Session> session;
};

/** The same, with the session's graph on an offline device the test renders block by block. */
class RenderedSessionTest : public SessionControlsTest
{
protected:
    explicit RenderedSessionTest(double sampleRate = 48000.0, int blockSize = 256) : device(sampleRate, blockSize) {}

    void sessionOpened() override
    {
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());
    }
    void sessionClosing() override
    {
        device.stop();
        session->getDriver().setProcessor(nullptr);
    }

    test::OfflineAudioDevice device;
};
} // namespace tarvelion_engine::session_test
