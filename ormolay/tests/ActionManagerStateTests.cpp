#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/RecordingControllable.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>

namespace ormolay
{
namespace
{
using control::ControlState;
using control::ControlValue;

// A pad bound to the Logic control, and a handler for four controls' states that logs what it got.
const char* const stateSkin = R"(<application><head><script>
function show(alias, value) { log([typeof alias, alias, typeof value, value].join(' ')); }
registerCommandHandler('real', 'show');
registerCommandHandler('normal', 'show');
registerCommandHandler('string', 'show');
registerCommandHandler('logic', 'show');
</script></head>
<body><button id="pad" controlAddress="logic"/></body></application>)";

/** The program's control centre with the recorder's six controls and their aliases, and a layout
    manager that loaded the skin above. */
class ActionManagerStateTest : public test::ConsoleFixture
{
protected:
    ActionManagerStateTest()
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        for (const char* name : { "logic", "string", "integer", "real", "trigger", "normal" })
            aliases.addAlias(name, recorder.addressOf(name));
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>States</name></manifest>");
        folder.write("application.xml", stateSkin);
        EXPECT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        // The head's script registers the handlers on the script thread: a run waited for comes after it.
        EXPECT_EQ(manager->runScript("'ready'", "test", 0), "ready");
    }
    ~ActionManagerStateTest() override
    {
        manager->setAliasTranslator(nullptr);
        LayoutManager::deleteInstance();
        centre.setMainControllable(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    /** Posts the states from a thread of its own, as a controllable of the engine would. */
    void postFromWorker(const std::vector<ControlState>& states)
    {
        recorder.answering = true;
        std::thread worker([&] {
            for (const auto& state : states)
                centre.postState(state);
        });
        tarvelion::test::ThreadJoiner joiner(worker);
        worker.join();
    }

    static juce::StringArray logged()
    {
        juce::StringArray lines;
        for (const auto& line : DeveloperConsole::getInstance().getLines())
            if (line.level == 1)
                lines.add(line.text);
        return lines;
    }

    juce::Button* pad() const
    {
        auto* holder = test::findLayoutComponent(*manager, "pad");
        return holder != nullptr ? dynamic_cast<juce::Button*>(holder->getStylableComponent()) : nullptr;
    }

    juce::Component host;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(ActionManagerStateTest, StatesFromAnotherThreadReachTheBoundButtonAndTheHandlersInOrder)
{
    ASSERT_NE(pad(), nullptr);
    ASSERT_FALSE(pad()->getToggleState());
    DeveloperConsole::getInstance().clear();
    postFromWorker({ ControlState(recorder.addressOf("logic"), ControlValue::logic(true)),
                     ControlState(recorder.addressOf("logic"), ControlValue::logic(false)),
                     ControlState(recorder.addressOf("logic"), ControlValue::logic(true)) });
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return logged().size() == 3; })) << logged().joinIntoString("\n");
    EXPECT_EQ(logged().joinIntoString(" | "),
              "string logic boolean true | string logic boolean false | string logic boolean true");
    EXPECT_TRUE(pad()->getToggleState()) << "the last of the three";
}

TEST_F(ActionManagerStateTest, AStateFromAnotherThreadIsAppliedOnTheRelaysTickWithoutAMessageOfItsOwn)
{
    // The state-out thread hands the states over; the next relay tick on the message thread (the
    // pass the window refreshes in) applies them, so a running clock's states wake nothing else.
    ASSERT_NE(pad(), nullptr);
    ASSERT_FALSE(pad()->getToggleState());
    std::thread worker([&] {
        manager->getGuiActionManager()->stateChanged(
            &centre, ControlState(recorder.addressOf("logic"), ControlValue::logic(true)));
    });
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    EXPECT_FALSE(pad()->getToggleState()) << "not applied on the other thread";
    realtime::AudioToMessageRelay::deliverPending();
    EXPECT_TRUE(pad()->getToggleState());
}

TEST_F(ActionManagerStateTest, HandlersGetEachValueTypedAsItsControlsTypeAndBroadcastsAreLeftOut)
{
    DeveloperConsole::getInstance().clear();
    auto broadcast = ControlState(recorder.addressOf("normal"), ControlValue::normal(0.9));
    broadcast.setOrigin(1);
    postFromWorker({ broadcast, ControlState(recorder.addressOf("real"), ControlValue::real(0.5)),
                     ControlState(recorder.addressOf("normal"), ControlValue::normal(0.5)),
                     ControlState(recorder.addressOf("string"), ControlValue::string("it's \\'); log('x'); //")) });
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return logged().size() >= 3; })) << logged().joinIntoString("\n");
    tarvelion::test::pump(50);
    EXPECT_EQ(logged().joinIntoString(" | "), "string real string 0.5 | string normal number 0.5 | "
                                              "string string string it's \\'); log('x'); //");
    EXPECT_EQ(recorder.takeReceived(), "") << "nothing goes back to the engine";
}
TEST_F(ActionManagerStateTest, AStateReachesTheButtonsBoundAtItsArrivalAfterTheSkinChanged)
{
    // The action manager remembers which buttons an address's states go to; each state must still
    // find the buttons bound when it arrives, not those of a skin gone since.
    const auto arrives = [&](bool on) {
        manager->getGuiActionManager()->stateChanged(
            &centre, ControlState(recorder.addressOf("logic"), ControlValue::logic(on)));
    };
    const auto button = [&](const char* id) {
        auto* holder = test::findLayoutComponent(*manager, id);
        return holder != nullptr ? dynamic_cast<juce::Button*>(holder->getStylableComponent()) : nullptr;
    };
    ASSERT_NE(button("pad"), nullptr);
    arrives(true);
    EXPECT_TRUE(button("pad")->getToggleState());

    manager->unloadSkin(true, true, true, false);
    arrives(false); // nothing bound: no button of the skin gone is touched
    folder.write("application.xml", R"(<application><body><button id="first" controlAddress="logic"/>
<button id="second" controlAddress="logic"/></body></application>)");
    ASSERT_EQ(manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
              0);
    ASSERT_NE(button("first"), nullptr);
    ASSERT_NE(button("second"), nullptr);
    arrives(true);
    EXPECT_TRUE(button("first")->getToggleState());
    EXPECT_TRUE(button("second")->getToggleState());
    arrives(false);
    EXPECT_FALSE(button("first")->getToggleState());
    EXPECT_FALSE(button("second")->getToggleState());
}
TEST_F(ActionManagerStateTest, AStateReachesTheHandlersRegisteredAtItsArrival)
{
    // Each state must find the handlers its address has when it arrives, however many states of
    // the address came before a handler came or went.
    const auto arrives = [&](int value) {
        manager->getGuiActionManager()->stateChanged(
            &centre, ControlState(recorder.addressOf("integer"), ControlValue::integer(value)));
    };
    // A run waited for comes after the handlers queued before it.
    const auto script = [&](const juce::String& text) { return manager->runScript(text + "; 'ran'", "test", 0); };
    DeveloperConsole::getInstance().clear();
    arrives(1);
    ASSERT_EQ(script("registerCommandHandler('integer', 'show')"), "ran");
    arrives(2);
    arrives(3);
    ASSERT_EQ(script("unregisterCommandHandler('integer', 'show')"), "ran");
    arrives(4);
    ASSERT_EQ(script("0"), "ran");
    EXPECT_EQ(logged().joinIntoString(" | "), "string integer number 2 | string integer number 3");
}
} // namespace ormolay
