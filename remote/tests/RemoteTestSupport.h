#pragma once

// The remote server's tests run against real parts: a control centre with a small controllable,
// the plain alias table, a settings store, and the server with its real transports and browsers.
// Tests that open the fixed ports or use DNS-SD run in a private network of their own
// (remote/tests/in-private-network): the test re-runs itself there.

#include "control/AliasTable.h"
#include "control/tests/ControlTestSupport.h"
#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "remote/usb/PeerTalkDelegate.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace osc::test
{
/** A deck: family 7, device 1, with a Normal volume, a Logic mute, an Integer step and a Trigger
    cue. Every setter posts the new state, as engine objects do. */
class RemoteDeck : public control::Controlled
{
public:
    explicit RemoteDeck(control::ControlCenter& centre) : Controlled(nullptr, &centre)
    {
        setFamily(7, 1, "Deck");
        volume = addValueControl<control::NormalKind>(1, "DeckVolume", "Volume", &RemoteDeck::setVolume,
                                                      &RemoteDeck::getVolume);
        mute = addValueControl<control::LogicKind>(2, "DeckMute", "Mute", &RemoteDeck::setMute, &RemoteDeck::isMuted);
        step = addValueControl<control::IntegerKind>(3, "DeckStep", "Step", &RemoteDeck::setStep, &RemoteDeck::getStep);
        cue = addInputControl(4, "DeckCue", "Cue", &RemoteDeck::fireCue);
    }
    ~RemoteDeck() override { withdrawFromControlCenter(); }

    void setVolume(double v)
    {
        volumeValue = v;
        post(volume, control::ControlValue::normal(v));
    }
    double getVolume() const { return volumeValue; }
    void setMute(bool m)
    {
        muted = m;
        post(mute, control::ControlValue::logic(m));
    }
    bool isMuted() const { return muted; }
    void setStep(int s)
    {
        stepValue = s;
        post(step, control::ControlValue::integer(s));
    }
    int getStep() const { return stepValue; }
    void fireCue()
    {
        ++cues;
        post(cue, control::ControlValue::trigger());
    }

    control::ControlAddress volume, mute, step, cue;
    std::atomic<double> volumeValue { 0.0 };
    std::atomic<bool> muted { false };
    std::atomic<int> stepValue { 0 }, cues { 0 };

private:
    void post(const control::ControlAddress& address, const control::ControlValue& value)
    {
        getControlCenter()->postState(control::ControlState(address, value));
    }
};

/** What avahi-browse lists of a service type now (resolved, parsable, once), after the command
    prefix. A service that leaves while it is being resolved can keep avahi-browse waiting for good,
    so it gets ten seconds; its output is line-buffered, so what it printed by then is kept. */
inline std::string browseServices(const std::string& type, const std::string& prefix = {})
{
    return tarvelion::test::runAndRead(prefix + "timeout -k 2 10 stdbuf -oL avahi-browse -rpt " + type
                                       + " 2>/dev/null");
}

/** Where the test runs: its parent, which re-ran it in a private network, or inside. */
enum class RemotePlace
{
    parentDone,
    parentSkipped,
    inside
};

/** Outside a private network: re-runs the current test in one and reports the outcome. */
inline RemotePlace rerunInPrivateNetwork(bool twoHosts = false)
{
    if (std::getenv("TARVELION_PRIVATE_NETWORK") != nullptr)
        return RemotePlace::inside;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String(info->test_suite_name()) + "." + info->name();
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray argv { "env",
                             "-u",
                             "GTEST_TOTAL_SHARDS",
                             "-u",
                             "GTEST_SHARD_INDEX",
                             juce::String(TARVELION_SOURCE_DIR) + "/remote/tests/in-private-network" };
    if (twoHosts)
        argv.add("--two-hosts");
    argv.addArray({ self, "--gtest_filter=" + filter, "--gtest_brief=1" });
    juce::ChildProcess child;
    EXPECT_TRUE(child.start(argv));
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    if (child.getExitCode() == 77)
        return RemotePlace::parentSkipped;
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output;
    return RemotePlace::parentDone;
}

#define REMOTE_IN_PRIVATE_NETWORK(twoHosts)                                                                            \
    switch (::osc::test::rerunInPrivateNetwork(twoHosts))                                                              \
    {                                                                                                                  \
        case ::osc::test::RemotePlace::parentDone: return;                                                             \
        case ::osc::test::RemotePlace::parentSkipped: GTEST_SKIP() << "network namespaces are not allowed here";       \
        case ::osc::test::RemotePlace::inside: break;                                                                  \
    }

/** The server with a control centre, the deck and its aliases ("deck.Volume", "deck.Mute",
    "deck.Step", "deck.Cue"), and settings that approve the client named "app" and show "Stage
    Left" as the advertised user. Prompts are recorded, not shown. */
class RemoteServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        deck = std::make_unique<RemoteDeck>(centre);
        centre.setMainControllable(deck.get());
        ASSERT_TRUE(control::test::finishRegistration(centre));
        aliases.addAlias("deck.Volume", deck->volume);
        aliases.addAlias("deck.Mute", deck->mute);
        aliases.addAlias("deck.Step", deck->step);
        aliases.addAlias("deck.Cue", deck->cue);
        osc::defineRemoteSettings(store);
        store.setValue(osc::remoteSettingIds::approvedClients, settings::PropertyValue(juce::String("app")));
        store.setValue(osc::remoteSettingIds::displayName, settings::PropertyValue(juce::String("Stage Left")));
        tarvelion_program::getTestProgramServices().setSettings(&store);
        server = osc::Server::getInstance();
        server->setApprovalPrompt(
            [this](const juce::String&, const juce::String& question, std::function<void(bool)> answer) {
                std::lock_guard<std::mutex> hold(promptLock);
                questions.add(question);
                answers.push_back(std::move(answer));
            });
        server->setAliasTranslator(&aliases);
    }

    void TearDown() override
    {
        osc::Server::deleteInstance();
        // The USB channel's delegate, made by the server's transports, posts to the message manager
        // from its channel threads: it goes before this test's message manager does.
        osc::PeerTalkDelegate::deleteSharedInstance();
        tarvelion_program::getTestProgramServices().reset();
        centre.setMainControllable(nullptr);
        deck.reset();
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    juce::StringArray getQuestions()
    {
        std::lock_guard<std::mutex> hold(promptLock);
        return questions;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    control::ControlCenter centre;
    std::unique_ptr<RemoteDeck> deck;
    control::AliasTable aliases;
    settings::SettingsFile store;
    osc::Server* server = nullptr;
    std::mutex promptLock;
    juce::StringArray questions;
    std::vector<std::function<void(bool)>> answers;
};
} // namespace osc::test
