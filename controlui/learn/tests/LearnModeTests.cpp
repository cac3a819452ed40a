// Learn mode on loopback MIDI devices, with its overlay on a skin in a window of the test: which
// controllers count and are offered, the user copy a built-in controller gets, the published switch
// and count, learning a pointed-at control from an injected event, and the overlay's single owner.
#include "control/AliasTable.h"
#include "control/ControllerFactory.h"
#include "controlui/learn/tests/LearnTestSupport.h"
#include "engine/session/ControlLearning.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiInputs.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "platform/midi/LoopbackMidi.h"
#include "remote/ykm/Module.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

using LearnModeTarget = learn_test::LearnTarget;

/** Calls the function once after the delay, unless it is gone first. */
struct LearnModeLater : juce::Timer
{
    LearnModeLater(int ms, std::function<void()> f) : action(std::move(f)) { startTimer(ms); }
    ~LearnModeLater() override { stopTimer(); }
    void timerCallback() override
    {
        stopTimer();
        action();
    }
    std::function<void()> action;
};

/** Runs the function on the message thread every 50 ms until it returns true, for 5 s at most. */
struct LearnModePoll : juce::Timer
{
    explicit LearnModePoll(std::function<bool()> f) : action(std::move(f)) { startTimer(50); }
    ~LearnModePoll() override { stopTimer(); }
    void timerCallback() override
    {
        if (action() || ++ticks >= 100)
            stopTimer();
    }
    std::function<bool()> action;
    int ticks = 0;
};

/** Every accessible menu item of the open pop-up menus, in order. */
std::vector<juce::AccessibilityHandler*> learnModeMenuItems()
{
    std::vector<juce::AccessibilityHandler*> items;
    std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
        if (auto* handler = c.getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            items.push_back(handler);
        for (auto* child : c.getChildren())
            walk(*child);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        walk(*desktop.getComponent(i));
    return items;
}

juce::AlertWindow* learnModeAlert(const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i));
            alert != nullptr && alert->getName() == title)
            return alert;
    return nullptr;
}

class LearnMode : public learn_test::LearnSkinFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    void SetUp() override
    {
        LearnSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        folder.createDirectory();
        control::ControllerFactory::getInstance().setControllersFolder(folder);
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        if (getMidiPresetCatalogue().getNumPresets() == 0)
            midi::registerMidiPresets(getMidiPresetCatalogue());
        centre.addStateChangeListener(states);

        platform::midi::setBackend(&backend);
        midi::createMidiControllerList(midi::getBuiltinMidiControllers(), false);
        auto& setup = midi::MidiSetup::getInstance();
        midi::MidiSetup::setCreationLimit(8);
        setup.setAliasRegistry(&aliases);
        setup.setControlCenter(&centre);

        learning = makeSessionPart<ControlLearning>(nullptr, &centre);
        learning->connectToMidiSetup();
        // States go out for the controls the centre reaches through its command chain.
        learning->setNextControllable(target.get());
        centre.setFirstCommandTarget(learning.get());
        ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
        // The skin loads after learn mode is made, as in the program.
        ASSERT_TRUE(loadSkin());
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump(50);
        centre.setFirstCommandTarget(nullptr);
        learning.reset();
        midi::MidiSetup::deleteInstance();
        midi::deleteMidiControllerList();
        midi::MidiInputs::deleteInstance();
        ykm::Module::deleteInstance(); // a "YKM" input's mapping opens the remote plug-in module
        platform::midi::setBackend(nullptr);
        centre.removeStateChangeListener(states);
        mapping::PresetCircuit::setGraphPlugin(nullptr);
        deleteMidiPresetCatalogue();
        mapped::PluginHolder::deleteInstance();
        control::ControllerFactory::deleteInstance();
        folder.deleteRecursively();
        LearnSkinFixture::TearDown();
    }

    void plug(const juce::String& name, int client, bool waitForCount = true)
    {
        const int before = learning->getPluggedControllerCount();
        backend.addInput(name, client);
        backend.addOutput(name, client);
        midi::MidiInputs::getInstance().refreshInputs();
        if (waitForCount && name != ControlLearning::ykmInputName)
        {
            ASSERT_TRUE(pumpUntil([&] { return learning->getPluggedControllerCount() == before + 1; })) << name;
        }
    }
    void unplug(const juce::String& name)
    {
        backend.unplug(name);
        midi::MidiInputs::getInstance().refreshInputs();
    }
    juce::StringArray pluggedNames() const
    {
        juce::StringArray names;
        for (int i = 0; i < learning->countPluggedControllers(); ++i)
            names.add(learning->getPluggedController(i)->getMidiInputPin()->getValue());
        return names;
    }
    /** The states learn mode posted itself of the control: the centre's broadcasts of every output
        (after a controller's output opens, for instance) also carry the lamp's, which nothing posts. */
    int postsOf(juce::uint16 id) const
    {
        const control::ControlAddress own(ControlLearning::familyCode, ControlLearning::deviceCode, id), lamp(90, 1, 1);
        int n = 0;
        for (const auto& r : states.get())
            n += r.state.address == own ? 1 : r.state.address == lamp ? -1 : 0;
        return n;
    }
    /** The value of the last state of the control (null: none). */
    control::ControlValue lastOf(juce::uint16 id) const
    {
        control::ControlValue value;
        for (const auto& r : states.get())
            if (r.state.address
                == control::ControlAddress(ControlLearning::familyCode, ControlLearning::deviceCode, id))
                value = r.state.value;
        return value;
    }
    juce::String modelOf(const core::Ref<midi::MidiControllerMapping>& mapping) const
    {
        auto controller = mapping->getController();
        return controller != nullptr ? controller->getDocument().getInfo().getProperty(control::ControllerInfo::model)
                                     : juce::String("none");
    }
    /** The mappings for the event in the controller's saved document. */
    int savedMappings(control::Controller& controller, int note) const
    {
        const auto file = controller.getDocument().getFile();
        if (!file.existsAsFile())
            return -1;
        const auto query = "xmllint --xpath 'count(//input-mappings/mapping/events/midi[@type=\"Note\"][@parameter=\"0x"
                           + juce::String::toHexString(note) + "\"])' '" + file.getFullPathName() + "'";
        return juce::String(tarvelion::test::runAndRead(query.toStdString())).trim().getIntValue();
    }
    ControlLearningLayer& layer() const { return *static_cast<ControlLearningLayer*>(learning->getLayer()); }

    /** Learns while the scheduled actions run; ends the wait after 5 s at the latest. */
    void learn(const juce::String& addressText)
    {
        LearnModeLater deadline(5000, [this] { layer().exitModalState(-1); });
        learning->learnControl(addressText, {});
    }
    void injectNote(int note)
    {
        backend.inject(device, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(0x7f)));
    }

    const juce::File folder { "/tmp/tarvelion-learnmode-" + juce::String(getpid()) };
    control::AliasTable aliases;
    control::test::StateRecorder states;
    platform::midi::LoopbackBackend backend;
    std::unique_ptr<ControlLearning> learning;
    juce::String device { "APC MINI" };
};
} // namespace

TEST_F(LearnMode, CountsPluggedControllersButNotYkmAndPublishesEachNewCountOnce)
{
    EXPECT_EQ(learning->getPluggedControllerCount(), 0);
    plug("YKM", 30, false);
    plug("APC MINI", 31);
    plug("Pads B", 32);
    EXPECT_EQ(pluggedNames(), juce::StringArray({ "APC MINI", "Pads B" }));
    ASSERT_TRUE(pumpUntil([&] { return postsOf(ControlLearning::pluggedControllerCountId) == 2; }));
    EXPECT_EQ(lastOf(ControlLearning::pluggedControllerCountId), control::ControlValue::integer(2));

    // One controller goes as another comes: the list changed, the count did not, nothing is posted.
    backend.unplug("Pads B");
    backend.addInput("Pads C", 33);
    backend.addOutput("Pads C", 33);
    midi::MidiInputs::getInstance().refreshInputs();
    ASSERT_TRUE(pumpUntil([&] { return pluggedNames() == juce::StringArray({ "APC MINI", "Pads C" }); }));
    pump(300);
    EXPECT_EQ(postsOf(ControlLearning::pluggedControllerCountId), 2);
    EXPECT_EQ(learning->getPluggedControllerCount(), 2);

    // An unplugged controller is neither counted nor offered.
    unplug("APC MINI");
    ASSERT_TRUE(pumpUntil([&] { return learning->getPluggedControllerCount() == 1; }));
    EXPECT_EQ(pluggedNames(), juce::StringArray({ "Pads C" }));
    EXPECT_EQ(learning->getPluggedController(1), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return postsOf(ControlLearning::pluggedControllerCountId) == 3; }));
}

TEST_F(LearnMode, WithNoControllerTheBoxTellsSoAndNothingIsPublished)
{
    plug("YKM", 30, false);
    pump(200);
    learning->setShowControlLearningLayer(true);
    ASSERT_TRUE(pumpUntil([] { return learnModeAlert("No device detected") != nullptr; }));
    EXPECT_FALSE(layer().isVisible());
    EXPECT_EQ(learning->getLearnController(), nullptr);
    pump(200);
    EXPECT_EQ(postsOf(ControlLearning::showLayerId), 0);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE(pumpUntil([] { return learnModeAlert("No device detected") == nullptr; }));
}

TEST_F(LearnMode, OneBuiltinControllerGetsAUserCopyAndTheLayerShowsWithoutAMenu)
{
    plug("APC MINI", 31);
    const auto apc = learning->getPluggedController(0);
    ASSERT_NE(apc, nullptr);
    ASSERT_TRUE(apc->getController() != nullptr && apc->getController()->isBuiltin());
    bool menuSeen = false;
    LearnModeLater probe(100, [&] { menuSeen = !learnModeMenuItems().empty(); });

    learning->setShowControlLearningLayer(true);
    EXPECT_EQ(learning->getLearnController(), apc);
    ASSERT_NE(apc->getController(), nullptr);
    EXPECT_FALSE(apc->getController()->isBuiltin());
    EXPECT_EQ(modelOf(apc), "APC Mini (1)");
    EXPECT_TRUE(apc->getController()->getDocument().getFile().existsAsFile());
    EXPECT_GE(midi::getMidiControllerList()->indexOf(apc->getController()), 0);
    EXPECT_TRUE(learning->isControlLearningLayerShown());
    EXPECT_EQ(layer().getParentComponent(), manager->getBodyComponent());
    EXPECT_TRUE(pumpUntil([&] { return postsOf(ControlLearning::showLayerId) == 1; }));
    EXPECT_EQ(lastOf(ControlLearning::showLayerId), control::ControlValue::logic(true));
    pump(200);
    EXPECT_FALSE(menuSeen);

    // Switched on again, the user copy is kept as it is; off hides the layer and publishes false.
    learning->setShowControlLearningLayer(true);
    EXPECT_EQ(modelOf(apc), "APC Mini (1)");
    learning->setShowControlLearningLayer(false);
    EXPECT_FALSE(learning->isControlLearningLayerShown());
    EXPECT_TRUE(pumpUntil([&] { return postsOf(ControlLearning::showLayerId) == 3; }));
    EXPECT_EQ(lastOf(ControlLearning::showLayerId), control::ControlValue::logic(false));
    EXPECT_EQ(learning->getLearnController(), apc) << "switching off keeps the controller";
}

TEST_F(LearnMode, TwoControllersAreOfferedInAMenuInMappingOrder)
{
    plug("YKM", 30, false);
    plug("APC MINI", 31);
    plug("Pads B", 32);
    ASSERT_EQ(learning->getPluggedController(1)->getController(), nullptr);

    struct Case
    {
        int chosen; // 0: the menu is dismissed
        const char* controller;
    };
    for (const Case c : { Case { 0, nullptr }, Case { 2, "Pads B" } })
    {
        // A menu of a process without the focus closes at once.
        host.setWantsKeyboardFocus(true);
        ASSERT_TRUE(control::test::focusWindow(*window));
        std::vector<juce::String> titles;
        LearnModePoll choose([&] {
            const auto items = learnModeMenuItems();
            if (items.size() < 2)
                return false;
            for (auto* item : items)
                titles.push_back(item->getTitle());
            if (c.chosen > 0 && static_cast<size_t>(c.chosen) <= items.size())
                items[static_cast<size_t>(c.chosen - 1)]->getActions().invoke(juce::AccessibilityActionType::press);
            else
                juce::PopupMenu::dismissAllActiveMenus();
            return true;
        });
        learning->setShowControlLearningLayer(true);
        EXPECT_EQ(titles, (std::vector<juce::String> { "APC MINI", "Pads B" })) << c.chosen;
        if (c.controller == nullptr)
        {
            EXPECT_EQ(learning->getLearnController(), nullptr);
            EXPECT_FALSE(learning->isControlLearningLayerShown());
            continue;
        }
        ASSERT_NE(learning->getLearnController(), nullptr);
        EXPECT_EQ(learning->getLearnController()->getMidiInputPin()->getValue(), c.controller);
        // A controller without a document gets a new user one.
        ASSERT_NE(learning->getLearnController()->getController(), nullptr);
        EXPECT_FALSE(learning->getLearnController()->getController()->isBuiltin());
        EXPECT_TRUE(learning->isControlLearningLayerShown());
    }
    pump(200);
    EXPECT_EQ(postsOf(ControlLearning::showLayerId), 1) << "nothing for the dismissed menu";
    // The APC Mini was only offered, not chosen: its built-in document stays.
    EXPECT_TRUE(learning->getPluggedController(0)->getController()->isBuiltin());
}

TEST_F(LearnMode, SwitchedOnFromAnotherThreadItRunsOnTheMessageThreadAndClosesModalWindows)
{
    plug("APC MINI", 31);
    juce::AlertWindow open("Busy", "", juce::MessageBoxIconType::NoIcon);
    open.enterModalState(false);
    ASSERT_TRUE(open.isCurrentlyModal());
    std::thread remote([&] { learning->setShowControlLearningLayer(true); });
    remote.join();
    EXPECT_FALSE(layer().isVisible()) << "nothing happens on the calling thread";
    ASSERT_TRUE(pumpUntil([&] { return learning->isControlLearningLayerShown(); }));
    EXPECT_FALSE(open.isCurrentlyModal());
    EXPECT_EQ(modelOf(learning->getPluggedController(0)), "APC Mini (1)");
}

TEST_F(LearnMode, APointedAtControlIsLearntFromTheControllersNextEvent)
{
    plug("APC MINI", 31);
    learning->setShowControlLearningLayer(true);
    const auto copy = learning->getLearnController()->getController();
    ASSERT_TRUE(copy != nullptr && !copy->isBuiltin());
    // The copy keeps the built-in mappings: count what each note adds.
    const int lampsBefore = savedMappings(*copy, 0x3C), bellsBefore = savedMappings(*copy, 0x3E);

    // An injected note while the lamp waits maps it.
    LearnModeLater note(200, [&] { injectNote(0x3C); });
    learn(LearnModeTarget::lampText());
    EXPECT_FALSE(layer().isCurrentlyModal());
    EXPECT_EQ(layer().getDismissCount(), 1);
    EXPECT_TRUE(pumpUntil([&] { return savedMappings(*copy, 0x3C) == lampsBefore + 1; }, 5000))
        << savedMappings(*copy, 0x3C);

    // Empty texts while waiting end the wait with nothing mapped; so does a text that is no address.
    for (const char* text : { "", "not an address" })
    {
        LearnModeLater leave(200, [&] { learning->learnControl(text, {}); });
        learn(LearnModeTarget::bellText());
        EXPECT_FALSE(layer().isCurrentlyModal()) << text;
    }
    EXPECT_EQ(layer().getDismissCount(), 3);

    // Pointing at another control while one waits re-targets the wait.
    LearnModeLater retarget(200, [&] { learning->learnControl(LearnModeTarget::bellText(), {}); });
    LearnModeLater late(500, [&] { injectNote(0x3E); });
    learn(LearnModeTarget::lampText());
    EXPECT_EQ(layer().getDismissCount(), 4);
    pump(1500);
    control::ControlAddress lamp, bell;
    ASSERT_TRUE(lamp.fromString(LearnModeTarget::lampText()) && bell.fromString(LearnModeTarget::bellText()));
    auto& set = learning->getLearnController()->getMidiInputMappings();
    EXPECT_EQ(set.getNumMappings(set.makeMapping(bell)), 1) << "one mapping, of the note sent last";
    EXPECT_EQ(set.getNumMappings(set.makeMapping(lamp)), 1);
    EXPECT_EQ(savedMappings(*copy, 0x3E), bellsBefore + 1);
}

TEST_F(LearnMode, RestingOnTheLearnableButtonLearnsItFromTheNextNote)
{
    plug("APC MINI", 31);
    learning->setShowControlLearningLayer(true);
    ASSERT_TRUE(learning->isControlLearningLayerShown());
    const auto copy = learning->getLearnController()->getController();
    ASSERT_TRUE(copy != nullptr && !copy->isBuiltin());
    const int before = savedMappings(*copy, 0x40);

    // The overlay offers the button after the rest and the learn waits, modal, for the note.
    bool sent = false;
    LearnModePoll note([&] {
        if (!layer().isCurrentlyModal())
            return false;
        injectNote(0x40);
        sent = true;
        return true;
    });
    movePointerOnto("lamp");
    ASSERT_TRUE(pumpUntil([&] { return sent; }, 8000));
    ASSERT_TRUE(pumpUntil([&] { return !layer().isCurrentlyModal(); }));
    EXPECT_TRUE(pumpUntil([&] { return savedMappings(*copy, 0x40) == before + 1; }, 5000))
        << savedMappings(*copy, 0x40);
    EXPECT_EQ(layer().getDismissCount(), 1);
    // Dismissed with the pointer still: the button is not offered again.
    pump(2000);
    EXPECT_FALSE(layer().isCurrentlyModal());
    EXPECT_EQ(layer().getDismissCount(), 1);
}

TEST_F(LearnMode, TheLayerLeavesTheBodyBeforeARebuildAndIsDeletedOnce)
{
    juce::Component::SafePointer<juce::Component> watched(learning->getLayer());
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(watched->getParentComponent(), manager->getBodyComponent());
    plug("APC MINI", 31);
    learning->setShowControlLearningLayer(true);
    ASSERT_TRUE(learning->isControlLearningLayerShown());

    // A reload while the layer shows: out of the old body before it goes, into the new one, shown.
    const juce::Component::SafePointer<juce::Component> oldBody(manager->getBodyComponent());
    ASSERT_FALSE(manager->reloadSkin(true, false, true, -1, false));
    EXPECT_EQ(oldBody, nullptr);
    auto* body = manager->getBodyComponent();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(watched->getParentComponent(), body);
    EXPECT_EQ(body->getIndexOfChildComponent(watched), body->getNumChildComponents() - 1) << "on top";
    EXPECT_TRUE(pumpUntil([&] { return learning->isControlLearningLayerShown(); }));

    const int children = body->getNumChildComponents();
    learning.reset();
    EXPECT_EQ(watched, nullptr);
    EXPECT_EQ(body->getNumChildComponents(), children - 1);
}
} // namespace tarvelion_engine
