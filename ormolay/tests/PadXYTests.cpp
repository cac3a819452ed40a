/*
 * Drives a skinned XY pad in a real window on a private X display and checks both directions of
 * its control link: states that place the pin, and mouse actions that send commands. The fixture
 * registers a small recording control surface with a control centre, maps its names through an
 * alias table, loads a skin from a temporary folder and finds the pad in it. Incoming states go
 * through the action manager, while presses and moves come from xdotool and are handled as the
 * message loop is pumped. Outgoing commands end up as text in the recorder, and reading them also
 * empties it, so a check sees just what came since the last read.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlCommand.h"
#include "control/Controllable.h"
#include "ormolay/components/StylablePadXY.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace ormolay
{
namespace
{
using control::ControlAddress;
using control::ControlValue;

/** Two Normal controls for the pad's axes and a Logic one for its pin; records the commands as
    "name Action". */
class PadControls : public control::Controllable
{
public:
    PadControls()
    {
        // The three addresses differ only in their last channel, which counts up in the order of
        // this table: padX gets 1, padY 2 and fx 3.
        const std::pair<const char*, int> controls[] = { { "padX", ControlValue::normalType },
                                                         { "padY", ControlValue::normalType },
                                                         { "fx", ControlValue::logicType } };
        int number = 1;
        for (const auto& [name, type] : controls)
        {
            control::ControlDescription d;
            d.address = ControlAddress(control::Channel<control::Fam>(9), control::Channel<control::Dev>(1),
                                       control::Channel<control::Ctl>(number++));
            d.name = name;
            d.owner = "Pad";
            d.type = type;
            d.direction = control::ControlDirection::InOut;
            descriptions.push_back(d);
        }
    }
    // An unknown name gives a default-constructed address rather than a failure, so a misspelt
    // name in a test shows up only through its effects.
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
    // Records a command even when its address is unknown, under the name "?", so that a stray
    // command is visible in the list. The result tells whether the address was one of the three.
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers&) override
    {
        const auto* d = find(command.address);
        const std::lock_guard<std::mutex> guard(lock);
        received.add((d != nullptr ? d->name : juce::String("?")) + " " + command.action.toString());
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
    // Reports no value for any address; the tests push states in through stateArrives instead.
    bool getControlValue(const ControlAddress&, ControlValue&) override { return false; }

    // Hands over the recorded commands and empties the record under one lock, so a command that
    // arrives meanwhile lands either in this result or in the next one, never in both or neither.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto taken = received;
        received.clear();
        return taken;
    }

private:
    // The pointer goes into the descriptions vector. It stays valid because the vector is filled
    // in the constructor and not changed afterwards.
    const control::ControlDescription* find(const ControlAddress& address) const
    {
        for (const auto& d : descriptions)
            if (d.address == address)
                return &d;
        return nullptr;
    }
    std::vector<control::ControlDescription> descriptions;
    // Guards the received list only; the descriptions are just read once the constructor is done.
    std::mutex lock;
    juce::StringArray received;
};

// A 200 x 100 pad at (20, 20) of the window, its 40 x 40 pin kept three quarters on the pad.
const char* const padSkin = R"(<application><head><style>
  <page width="300px" height="200px" background-color="ffffffff"/>
  <area x="20px" y="20px" width="200px" height="100px" background-color="ff202020"/>
  <pin width="40px" height="40px" background-color="ffff8000"/>
  <loose x="20px" y="140px" width="100px" height="50px" background-color="ff204020"/>
</style></head>
<body class="page">
  <pad id="pad" class="area" controlAddressIn="padX;padY" onValueChangedControlAddressOut="padX;padY">
    <pad-pin id="pin" class="pin" onLeftMouseDownControlAddressOut="fx" onLeftMouseUpControlAddressOut="fx">-</pad-pin>
    <param name="onScreenMinimumProportion" value="0.75"/>
    <param name="defaultPosition" value="0.5,0.5"/>
  </pad>
  <pad id="loose" class="loose" controlAddressIn="padX" onValueChangedControlAddressOut="padX">
    <pad-pin class="pin">-</pad-pin>
    <param name="defaultPosition" value="0.5"/>
  </pad>
</body></application>)";

// Lets go of the mouse button when the scope ends. A failed ASSERT returns from the test at once,
// and the button state belongs to the X server, so without this the button would still be held in
// the next test.
struct PadButtonRelease
{
    ~PadButtonRelease() { tarvelion::test::xdotool("mouseup 1"); }
};

class PadXYTest : public test::ConsoleFixture
{
protected:
    // Runs once before the first test of the suite, so the display is chosen before a fixture
    // makes its window.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        centre.setMainControllable(&controls);
        centre.finishStartUpRegistration();
        // Registration finishes while messages are handled, so the loop is pumped until then; the
        // skin is loaded only against a centre that has its controls.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        for (const char* name : { "padX", "padY", "fx" })
            aliases.addAlias(name, controls.addressOf(name));
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        // The control centre and the alias translator are set before the skin is loaded, because
        // the skin names its controls only as padX, padY and fx.
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Pad</name></manifest>");
        folder.write("application.xml", padSkin);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        // The body gets the size of the skin's page and of the window, so the pad lies at (20, 20)
        // with 200 x 100 pixels, as the positions in the tests assume.
        manager->getBodyComponent()->setBounds(0, 0, 300, 200);
        holder = test::findLayoutComponent(*manager, "pad");
        ASSERT_NE(holder, nullptr);
        pad = dynamic_cast<StylablePadXY*>(holder->getStylableComponent());
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return pad->isShowing() && pad->getWidth() == 200; }));
        // Drops whatever loading and the first layout sent, so each test starts with an empty
        // record.
        controls.take();
    }
    void TearDown() override
    {
        // The manager goes first, since it was given pointers to the host, the control centre and
        // the alias table, which are still alive here. The holder and pad pointers must not be
        // used after this.
        LayoutManager::deleteInstance();
        window.reset();
        // The controls are declared after the centre and so are destroyed before it; detaching
        // them here keeps the centre from holding a pointer to a destroyed object.
        centre.setMainControllable(nullptr);
    }

    /** A control state coming back from the engine, applied as the action manager applies it. */
    void stateArrives(const char* name, double value)
    {
        manager->getGuiActionManager()->stateChanged(
            &centre, control::ControlState(controls.addressOf(name), ControlValue::normal(value)));
    }
    // Takes screen coordinates. With --sync xdotool waits for the pointer to have moved, so a
    // press sent next lands at the new place.
    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }
    /** The commands received until none came for a while. */
    juce::StringArray settledCommands()
    {
        juce::StringArray all;
        tarvelion::test::pumpUntil(
            [&] {
                // Ends at the first poll that finds nothing new after something has come. When
                // nothing comes at all it runs to the limit and the result is empty, which the
                // callers check for.
                const auto fresh = controls.take();
                all.addArray(fresh);
                return fresh.isEmpty() && !all.isEmpty();
            },
            3000);
        // One more stretch of pumping picks up a command that came after a short gap.
        tarvelion::test::pump(100);
        all.addArray(controls.take());
        return all;
    }
    static juce::StringArray named(const juce::StringArray& commands, const juce::String& name)
    {
        juce::StringArray found;
        // The space after the name keeps a name from matching a longer one that begins with it.
        for (const auto& command : commands)
            if (command.startsWith(name + " "))
                found.add(command);
        return found;
    }
    /** The Normal a "SetNormal(.[v])" command carries. */
    static double normalOf(const juce::String& command)
    {
        // "padX SetNormal(.[0.25])" gives 0.25. Text without a bracket gives 0, so callers pass
        // only commands of an axis.
        return command.fromFirstOccurrenceOf("[", false, false)
            .upToFirstOccurrenceOf("]", false, false)
            .getDoubleValue();
    }
    // Does nothing unless the environment variable names a folder; the picture is of the whole
    // root window.
    static void keepScreenshot(const char* name)
    {
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/" + name + ".png");
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    PadControls controls;
    control::AliasTable aliases;
    test::TemporaryFolder folder;
    // These three point at objects the layout manager owns or is; SetUp fills them in and they are
    // not deleted through here.
    LayoutManager* manager = nullptr;
    LayoutComponent* holder = nullptr;
    StylablePadXY* pad = nullptr;
};
} // namespace

TEST_F(PadXYTest, ControlValuesPlaceThePinAtTheInversePositionAndSendNothing)
{
    auto& pin = pad->getPin();
    ASSERT_TRUE(pad->hasPin());
    ASSERT_TRUE(pad->hasBindings());
    EXPECT_EQ(pin.getBounds(), juce::Rectangle<int>(80, 30, 40, 40)); // centred at the start
    EXPECT_EQ(pin.getComponentID(), "pin");
    EXPECT_EQ(pad->getXHolder().getId(), "fakeXSliderParent");
    EXPECT_EQ(pad->getYHolder().getId(), "fakeYSliderParent");

    // X runs from 0 with the pin's left edge at -10 to 1 at 170; Y 1 is the top (-10), 0 the bottom (70).
    struct Case
    {
        const char* axis;
        double value;
        int position;
    };
    // The pin may hang over each edge by a quarter of its 40 pixels, so its left edge travels 180
    // pixels: 0.5 gives -10 + 90 = 80. Y is turned round over 80 pixels: 0.5 gives 70 - 40 = 30.
    // The order matters: the last Y value, 0.5, is what the checks after the loop rely on.
    const Case cases[] = { { "padX", 0.5, 80 },  { "padX", 0.0, -10 }, { "padX", 1.0, 170 },
                           { "padY", 1.0, -10 }, { "padY", 0.0, 70 },  { "padY", 0.5, 30 } };
    for (const auto& c : cases)
    {
        stateArrives(c.axis, c.value);
        const bool isX = juce::String(c.axis) == "padX";
        EXPECT_EQ(isX ? pin.getX() : pin.getY(), c.position) << c.axis << " " << c.value;
        auto& slider = isX ? pad->getXSlider() : pad->getYSlider();
        EXPECT_DOUBLE_EQ(slider.getValue(), c.value) << c.axis;
        // The way back from position to value must agree: a left edge at 80 gives (80 + 10) / 180
        // = 0.5.
        const auto proportions = pad->proportionsForPinAt(pin.getPosition());
        EXPECT_NEAR(isX ? proportions.x : proportions.y, c.value, 1e-9) << c.axis;
    }
    // Gives a command sent by way of the message loop time to arrive; without it the empty record
    // would prove little.
    tarvelion::test::pump(100);
    EXPECT_TRUE(controls.take().isEmpty());
    EXPECT_DOUBLE_EQ(pad->getControlValue(controls.addressOf("padY")).getNormal(), 0.5);
    // fx is bound to the pin's press and not to an axis, so the pad has no value for it.
    EXPECT_FALSE(pad->getControlValue(controls.addressOf("fx")).isValid());

    // A resize puts the pin's centre at the last proportions received; the layout's move sends nothing.
    stateArrives("padX", 0.25);
    holder->setSize(100, 50);
    // The centre is the proportion of the pad's own size here, not of the pin's travel: 0.25 * 100
    // = 25 across and, with Y still at 0.5, 25 down. Over the travel, a 40 pixel pin's centre
    // would be at 30 across.
    EXPECT_EQ(pin.getBounds().getCentre(), juce::Point<int>(25, 25));
    tarvelion::test::pump(100);
    EXPECT_TRUE(controls.take().isEmpty());
}

TEST_F(PadXYTest, DraggingThePinSendsBothAxesAndItsPressSwitchesTheEffect)
{
    auto& pin = pad->getPin();
    const auto start = pin.getScreenBounds().getCentre();
    {
        const PadButtonRelease release;
        movePointerTo(start);
        tarvelion::test::xdotool("mousedown 1");
        // Moves 48 pixels right and 20 up in all. From (80, 30) a pin that follows fully ends at
        // (128, 10), which is 138 / 180 = 0.767 across and 60 / 80 = 0.75 up.
        for (int step = 1; step <= 4; ++step)
            movePointerTo(start + juce::Point<int>(step * 12, -step * 5));
        // The second step already brings the left edge to 104, so this can end before the last
        // moves are handled; the pumping below takes care of those.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return pin.getX() > 100; })) << pin.getBounds().toString();
        tarvelion::test::pump(100); // painted before the picture
        keepScreenshot("pad-dragged");
        tarvelion::test::xdotool("mouseup 1");
    }
    const auto commands = settledCommands();
    const auto xs = named(commands, "padX"), ys = named(commands, "padY");
    ASSERT_FALSE(xs.isEmpty()) << commands.joinIntoString(" | ").toStdString();
    ASSERT_FALSE(ys.isEmpty()) << commands.joinIntoString(" | ").toStdString();
    // Read only after the commands have settled, so that the pin's resting place is compared with
    // the last command and not with one from the middle of the drag.
    const auto expected = pad->proportionsForPinAt(pin.getPosition());
    EXPECT_NEAR(normalOf(xs[xs.size() - 1]), expected.x, 0.0011);
    EXPECT_NEAR(normalOf(ys[ys.size() - 1]), expected.y, 0.0011);
    EXPECT_GT(expected.x, 0.5);
    EXPECT_GT(expected.y, 0.5); // moved up
    // The whole list is compared, so the second button release, from the guard at the end of the
    // block, must not switch the effect again.
    EXPECT_EQ(named(commands, "fx"), juce::StringArray({ "fx SetLogic(true)", "fx SetLogic(false)" }));
}

TEST_F(PadXYTest, APressAwayFromThePinJumpsItThereAndKeepsDraggingIt)
{
    auto& pin = pad->getPin();
    const auto padOrigin = pad->getScreenPosition();
    const PadButtonRelease release;
    // The pin starts over 80 to 120 across and 30 to 70 down, so this point is on the bare pad.
    // Centred there, the pin lies at (20, 50), inside its travel, and no limit shifts it.
    movePointerTo(padOrigin + juce::Point<int>(40, 70));
    tarvelion::test::xdotool("mousedown 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return pin.getBounds().getCentre() == juce::Point<int>(40, 70); }))
        << pin.getBounds().toString();
    // The press landed on the pad, yet the pin counts as pressed; that is why the later move drags
    // it and fx is switched on and off as in a direct press.
    EXPECT_TRUE(pin.isDown());
    movePointerTo(padOrigin + juce::Point<int>(60, 70));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return pin.getBounds().getCentre() == juce::Point<int>(60, 70); }))
        << pin.getBounds().toString();
    tarvelion::test::xdotool("mouseup 1");
    const auto commands = settledCommands();
    EXPECT_FALSE(pin.isDown());
    const auto xs = named(commands, "padX");
    ASSERT_FALSE(xs.isEmpty()) << commands.joinIntoString(" | ").toStdString();
    EXPECT_NEAR(normalOf(xs[xs.size() - 1]), pad->proportionsForPinAt(pin.getPosition()).x, 0.0011);
    EXPECT_EQ(named(commands, "fx"), juce::StringArray({ "fx SetLogic(true)", "fx SetLogic(false)" }));
}

TEST_F(PadXYTest, ADoubleClickSendsTheDefaultPositionOnlyWhenItHasTwoParts)
{
    EXPECT_EQ(pad->getDefaultPosition(), juce::Point<double>(0.5, 0.5));
    stateArrives("padX", 0.1);
    stateArrives("padY", 0.9);
    const auto padOrigin = pad->getScreenPosition();
    movePointerTo(padOrigin + juce::Point<int>(30, 20)); // on the pin, which hands double clicks to the pad
    // On a busy machine the two clicks now and then arrive as two single ones: try again.
    juce::StringArray commands;
    // Each attempt replaces the commands of the one before, so both axes are checked from the same
    // double click.
    for (int attempt = 0; attempt < 3 && named(commands, "padX").isEmpty(); ++attempt)
    {
        tarvelion::test::runXdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
        commands = settledCommands();
    }
    const auto xs = named(commands, "padX"), ys = named(commands, "padY");
    ASSERT_FALSE(xs.isEmpty()) << commands.joinIntoString(" | ").toStdString();
    ASSERT_FALSE(ys.isEmpty()) << commands.joinIntoString(" | ").toStdString();
    EXPECT_DOUBLE_EQ(normalOf(xs[xs.size() - 1]), 0.5);
    EXPECT_DOUBLE_EQ(normalOf(ys[ys.size() - 1]), 0.5);

    // One part is no default and one address no binding: the other pad ignores values and double clicks.
    auto* loose = dynamic_cast<StylablePadXY*>(test::findLayoutComponent(*manager, "loose")->getStylableComponent());
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->hasBindings());
    // (-1, -1) stands for no default position, as the loose pad's parameter holds a single number.
    EXPECT_EQ(loose->getDefaultPosition(), juce::Point<double>(-1.0, -1.0));
    const auto before = loose->getPin().getBounds();
    // A bound pad would move its pin to the left end for 0.0, so unchanged bounds show that the
    // value was ignored.
    loose->setControlValue(controls.addressOf("padX"), ControlValue::normal(0.0));
    EXPECT_EQ(loose->getPin().getBounds(), before);
    movePointerTo(loose->getPin().getScreenBounds().getCentre());
    tarvelion::test::runXdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
    tarvelion::test::pump(200);
    // padX is the only address the loose pad names, so a command from it would carry that name.
    EXPECT_TRUE(named(controls.take(), "padX").isEmpty());
}
} // namespace ormolay
