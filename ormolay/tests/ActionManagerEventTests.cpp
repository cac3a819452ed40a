#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlCommand.h"
#include "control/Controllable.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ormolay
{
namespace
{
using control::ControlAddress;
using control::ControlValue;

/** One control of each value type; records the commands it is given as "Action origin". */
class RecordingControllable : public control::Controllable
{
public:
    RecordingControllable()
    {
        const std::pair<const char*, int> controls[] = {
            { "logic", ControlValue::logicType },   { "string", ControlValue::stringType },
            { "integer", ControlValue::integerType }, { "real", ControlValue::realType },
            { "trigger", ControlValue::triggerType }, { "normal", ControlValue::normalType },
        };
        int number = 1;
        for (const auto& [name, type] : controls)
        {
            control::ControlDescription d;
            d.address = ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                       control::Channel<control::Ctl>(number++));
            d.name = name;
            d.owner = "Recorder";
            d.type = type;
            d.direction = control::ControlDirection::InOut;
            descriptions.push_back(d);
        }
    }

    ControlAddress addressOf(const juce::String& name) const
    {
        for (const auto& d : descriptions)
            if (d.name == name)
                return d.address;
        return {};
    }

    int getNumControls() override { return static_cast<int>(descriptions.size()); }
    bool getControlDescription(int index, control::ControlDescription& d) override
    {
        if (index < 0 || index >= static_cast<int>(descriptions.size()))
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override
    {
        return performOwnCommand(command, modifiers);
    }
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers&) override
    {
        const auto* d = find(command.address);
        const std::lock_guard<std::mutex> guard(lock);
        received.add((d != nullptr ? d->name : juce::String("?")) + " " + command.action.toString() + " "
                     + juce::String(static_cast<int>(command.origin)));
        return d != nullptr;
    }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const ControlAddress& address, control::ControlDescription& d) override
    {
        if (const auto* found = find(address))
        {
            d = *found;
            return true;
        }
        return false;
    }
    bool getControlValue(const ControlAddress&, ControlValue&) override { return false; }

    /** The commands since the last call, as "a | b". */
    std::string takeReceived()
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto taken = received.joinIntoString(" | ").toStdString();
        received.clear();
        return taken;
    }

private:
    const control::ControlDescription* find(const ControlAddress& address) const
    {
        for (const auto& d : descriptions)
            if (d.address == address)
                return &d;
        return nullptr;
    }

    std::vector<control::ControlDescription> descriptions;
    std::mutex lock;
    juce::StringArray received;
};

/** A real control centre with the recorder as its main controllable, the aliases of its controls,
    and the action manager sending there. */
class ActionManagerEventTest : public test::ConsoleFixture
{
protected:
    ActionManagerEventTest()
    {
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        for (const char* name : { "logic", "string", "integer", "real", "trigger", "normal" })
            aliases.addAlias(name, recorder.addressOf(name));
        actions().setControlCenter(&centre);
        test::ScriptHandlers::load({ "handler" });
    }
    ~ActionManagerEventTest() override
    {
        GuiActionManager::deleteInstance();
        centre.setMainControllable(nullptr);
    }

    static GuiActionManager& actions() { return GuiActionManager::getInstance(); }

    /** A holder with an image button in it, bound by "controlAddress". */
    struct ButtonHolder
    {
        explicit ButtonHolder(const juce::String& address, const juce::String& params = {})
            : button(new StylableImageButtonComponent()), holder(button, &style, nullptr, true)
        {
            const auto element = juce::parseXML("<button>" + params + "</button>");
            button->initialise(style, "b", nullptr, element.get());
            holder.addresses.click = address;
        }
        LayoutComponentStyle style;
        StylableImageButtonComponent* button; // owned by the holder
        LayoutComponent holder;
    };

    control::ControlCenter centre;
    RecordingControllable recorder;
    control::AliasTable aliases;
};
} // namespace

TEST_F(ActionManagerEventTest, AButtonClickSendsTheActionItsControlsTypeAndDeltaCall)
{
    actions().setAliasTranslator(&aliases);
    recorder.takeReceived();
    struct Case
    {
        const char* address;
        const char* params;
        const char* sent; // empty: nothing
    };
    const Case cases[] = {
        { "logic", "", "logic ToggleLogic 1" },
        { "trigger", "", "trigger Trigger 1" },
        { "integer", R"(<param name="controlValueDelta" value="-1"/>)", "integer AddInteger(-1) 1" },
        { "normal", R"(<param name="normalControlValueDelta" value="-0.1"/>)", "normal SubNormal(.[0.1]) 1" },
        { "normal", R"(<param name="normalControlValueDelta" value="0.25"/>)", "normal AddNormal(.[0.25]) 1" },
        { "real", R"(<param name="realControlValueDelta" value="2.5"/>)", "real AddReal(2.5) 1" },
    };
    for (const auto& c : cases)
    {
        ButtonHolder b(c.address, c.params);
        actions().buttonClicked(b.button);
        EXPECT_EQ(recorder.takeReceived(), c.sent) << c.address << " " << c.params;
    }

    // A click toggles every time; a button outside a holder does nothing.
    ButtonHolder logic("logic");
    actions().buttonClicked(logic.button);
    actions().buttonClicked(logic.button);
    EXPECT_EQ(recorder.takeReceived(), "logic ToggleLogic 1 | logic ToggleLogic 1");
    juce::Component plain;
    auto* loose = new StylableImageButtonComponent();
    plain.addAndMakeVisible(loose);
    actions().buttonClicked(loose);
    EXPECT_EQ(recorder.takeReceived(), "");
    delete loose;

    ButtonHolder unknown("no such control");
    actions().buttonClicked(unknown.button);
    EXPECT_EQ(recorder.takeReceived(), "");
    const auto warnings = DeveloperConsole::getInstance().getLinesStartingWith("buttonClicked");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "buttonClicked, invalid address=no such control");
    EXPECT_EQ(warnings[0].level, 3);
}

TEST_F(ActionManagerEventTest, DispatchesBeforeTheTranslatorWaitAndRunByTypeWhenItComes)
{
    actions().loadScript("dispatchNormalControl('normal', 0.5);"
                         "dispatchAppControl('nowhere');"
                         "dispatchTriggerControl('trigger');"
                         "dispatchRealControl('real', 2.5);"
                         "dispatchIntegerControl('integer', 7);"
                         "dispatchStringControl('string', \"it's \\\\'); log('x'); //\");"
                         "dispatchLogicControl('logic', true);",
                         "skin.js");
    juce::String ignored;
    actions().runScript("0", ignored, "sync", 0, true);
    EXPECT_EQ(recorder.takeReceived(), "") << "no translator yet";

    actions().setAliasTranslator(&aliases);
    EXPECT_EQ(recorder.takeReceived(), "logic SetLogic(true) 5 | string SetString(\"it's \\\\'); log('x'); //\") 5 | "
                                       "integer SetInteger(7) 5 | real SetReal(2.5) 5 | trigger Trigger 5 | "
                                       "normal SetNormal(.[0.5]) 5");

    // Afterwards they go out at once, on the script thread.
    actions().runScript("dispatchNormalControl('normal', 1.5); toggleLogicControl('logic')", ignored, "sync", 0, true);
    EXPECT_EQ(recorder.takeReceived(), "normal SetNormal(.[1]) 5 | logic ToggleLogic 5");
}

TEST_F(ActionManagerEventTest, HolderEventsQueueTheirScriptsWithTypedArgumentsAndSendTheirOutputs)
{
    actions().setAliasTranslator(&aliases);
    LayoutComponentStyle style;
    LayoutComponent holder(new PlaceholderWidget("block", false), &style, nullptr, true);
    holder.setBounds(0, 0, 100, 50);
    auto& bindings = holder.getEventBindings();
    bindings.onLeftMouseDown = "handler('down')";
    bindings.onLeftMouseUp = TemplatedString("handler('up')");
    bindings.onMouseExit = "handler('exit')";
    bindings.onMouseDrag = "handler";
    holder.addresses.leftDown = recorder.addressOf("logic").toString();
    holder.addresses.leftUp = recorder.addressOf("logic").toString();
    bindings.mouseExitAddressOut = recorder.addressOf("logic").toString();
    recorder.takeReceived();

    actions().leftButtonDown(&holder);
    actions().leftButtonUp(&holder);
    actions().mouseExited(&holder);
    EXPECT_EQ(recorder.takeReceived(), "logic SetLogic(true) 1 | logic SetLogic(false) 1 | logic SetLogic(true) 1")
        << "a press-and-hold switch, and the exit switches on";
    EXPECT_EQ(test::ScriptHandlers::calls().joinIntoString(" | "), "handler(down) | handler(up) | handler(exit)");

    // Keys: every handler of the key code, modifiers aside, twice when registered twice.
    test::ScriptHandlers::clear();
    juce::String ignored;
    actions().runScript("registerKeyPressHandler('escape', 'handler'); registerKeyPressHandler('escape', 'handler');",
                        ignored, "sync", 0, true);
    EXPECT_FALSE(actions().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
                                      nullptr));
    EXPECT_EQ(test::ScriptHandlers::calls().joinIntoString(" | "), "handler(shift + escape) | handler(shift + escape)");
}

TEST_F(ActionManagerEventTest, CommandHandlersWaitForTheTranslatorAndLeaveWithAReset)
{
    juce::String ignored;
    actions().runScript("registerCommandHandler('logic', 'handler'); registerCommandHandler('later', 'handler');",
                        ignored, "sync", 0, true);
    EXPECT_TRUE(actions().getCommandHandlers(recorder.addressOf("logic")).isEmpty());
    actions().setAliasTranslator(&aliases);
    EXPECT_EQ(actions().getCommandHandlers(recorder.addressOf("logic")), juce::StringArray("handler"));
    actions().runScript("registerCommandHandler('normal', 'handler'); registerCommandHandler('normal', 'other');"
                        "unregisterCommandHandler('normal', 'handler');",
                        ignored, "sync", 0, true);
    EXPECT_EQ(actions().getCommandHandlers(recorder.addressOf("normal")), juce::StringArray("other"));
    actions().resetScripting();
    EXPECT_TRUE(actions().getCommandHandlers(recorder.addressOf("logic")).isEmpty());
    EXPECT_TRUE(actions().getCommandHandlers(recorder.addressOf("normal")).isEmpty());
}
} // namespace ormolay
