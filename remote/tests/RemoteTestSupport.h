#pragma once

// The remote server's tests run against real parts: a control centre with a small controllable,
// the plain alias table, a settings store, and the server with its real transports and browsers.
// Tests that open the fixed ports or use DNS-SD run in a private network of their own
// (remote/tests/in-private-network): the test runs again there (privateNetwork()).

#include "control/AliasTable.h"
#include "control/tests/ControlTestSupport.h"
#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "remote/usb/PeerTalkDelegate.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"
#include "tests/IsolatedRun.h"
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

/** The isolation of the tests that open the fixed ports or use DNS-SD: remote/tests/
    in-private-network's namespaces, with the peer namespace beside them for two hosts. */
inline tarvelion::test::Isolation privateNetwork(bool twoHosts = false)
{
    tarvelion::test::Isolation isolation;
    isolation.network = twoHosts ? tarvelion::test::Isolation::Network::privateNetworkTwoHosts
                                 : tarvelion::test::Isolation::Network::privateNetwork;
    isolation.privateNetworkScript = TARVELION_SOURCE_DIR "/remote/tests/in-private-network";
    isolation.brief = true;
    return isolation;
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
