#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlCommand.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/RecordingControllable.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
using control::ControlAddress;
using control::ControlValue;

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
    test::RecordingControllable recorder;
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
    bindings.mouseEnterAddressOut = recorder.addressOf("logic").toString();
    bindings.mouseExitAddressOut = recorder.addressOf("logic").toString();
    recorder.takeReceived();

    actions().leftButtonDown(&holder);
    actions().leftButtonUp(&holder);
    actions().mouseEntered(&holder);
    actions().mouseExited(&holder);
    EXPECT_EQ(recorder.takeReceived(), "logic SetLogic(true) 1 | logic SetLogic(false) 1 | "
                                       "logic SetLogic(true) 1 | logic SetLogic(false) 1")
        << "a press-and-hold switch, and a hover switch: on while the mouse is over the holder";
    EXPECT_EQ(test::ScriptHandlers::calls().joinIntoString(" | "), "handler(down) | handler(up) | handler(exit)");

    // Keys: every handler of the key code, modifiers aside, twice when registered twice.
    test::ScriptHandlers::clear();
    juce::String ignored;
    actions().runScript("registerKeyPressHandler('escape', 'handler'); registerKeyPressHandler('escape', 'handler');",
                        ignored, "sync", 0, true);
    EXPECT_FALSE(
        actions().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), nullptr));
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
