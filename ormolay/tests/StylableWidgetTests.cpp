/*
 * Checks the button, the generic block and the sliders as single components, without a layout or a
 * skin. A test builds the widget's XML element with param children, passes it to initialise and
 * then sends control values, comparing texts, toggle states, pixels or listener calls. Values sent
 * from the test's own thread take effect at once, whereas values from a worker thread, clicks and
 * the end of a flash need the message loop, which these tests pump by hand. Listeners are local
 * objects, so most tests that add one to a widget declared earlier remove it before the scope
 * ends.
 */
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"

#include "control/DataSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>

namespace ormolay
{
namespace
{
using control::ControlValue;

/** The element of a widget with "param" children, from (name, value) pairs. */
std::unique_ptr<juce::XmlElement> elementWith(const char* tag,
                                              std::initializer_list<std::pair<const char*, const char*>> params)
{
    auto element = std::make_unique<juce::XmlElement>(tag);
    for (const auto& [name, value] : params)
    {
        // The new child belongs to the element, which is why the raw pointer is not released
        // anywhere.
        auto* param = element->createNewChildElement("param");
        param->setAttribute("name", name);
        param->setAttribute("value", value);
    }
    return element;
}

// Builds a style from pairs, in the order given. A name or value that the style does not accept is
// reported with its name, so a misspelt property does not quietly become a test of the default
// look.
LayoutComponentStyle styleWith(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

/** Counts the clicks and the state changes a button reports. */
class ButtonRecorder : public juce::Button::Listener, public StylableImageButtonComponent::Listener
{
public:
    // Counts what arrives from two listener interfaces whose buttonStateChanged differ only in the
    // parameter. The one from JUCE is pure routine here and left empty, so states counts the
    // button's own notifications alone.
    void buttonClicked(juce::Button*) override { ++clicks; }
    void buttonStateChanged(juce::Button*) override {}
    void buttonStateChanged(StylableImageButtonComponent*) override { ++states; }
    int clicks = 0, states = 0;
};

using StylableImageButtonTest = test::ConsoleFixture;
using StylableGenericComponentTest = test::ConsoleFixture;
using StylableImageSliderTest = test::ConsoleFixture;
} // namespace

// Each row sets up a button with the text REC, does one thing to it and names the text that must
// show. Both getters are compared, because the text the widget keeps and the one JUCE draws must
// not drift apart.
TEST_F(StylableImageButtonTest, DisplayedTextsTakeThePrefixSuffixAndOnOffTexts)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, const char*>> params;
        // Receives the button after it has been initialised, so the params are already in force.
        std::function<void(StylableImageButtonComponent&)> act;
        const char* shown;
    };
    // In the second row an empty text brings back REC and does not blank the button. In the row
    // with firstCharacterIsUpperCase the prefix is added first, so "gain: " and "3" give "Gain:
    // 3". With onText alone, switching off has no text to change to, and ON stays.
    const Case cases[] = {
        { {}, [](auto&) {}, "REC" }, // the element's text, no prefix
        { {}, [](auto& b) { b.setText({}); }, "REC" },
        { { { "unit", " BPM" }, { "numberOfDecimalPlaces", "1" } },
          [](auto& b) { b.setControlValue({}, ControlValue::real(120.5)); },
          "120.5 BPM" },
        { { { "preunit", "gain: " }, { "firstCharacterIsUpperCase", "true" } },
          [](auto& b) { b.setText("3"); },
          "Gain: 3" },
        { { { "onText", "ON" }, { "offText", "OFF" } }, [](auto&) {}, "OFF" }, // shown from the start
        { { { "onText", "ON" }, { "offText", "OFF" } },
          [](auto& b) { b.setControlValue({}, ControlValue::logic(true)); },
          "ON" },
        { { { "onText", "ON" }, { "offText", "OFF" } },
          [](auto& b) {
              // On comes first so that off is a real change; the button starts in the off state.
              b.setControlValue({}, ControlValue::logic(true));
              b.setControlValue({}, ControlValue::logic(false));
          },
          "OFF" },
        { { { "onText", "ON" } },
          [](auto& b) {
              b.setControlValue({}, ControlValue::logic(true));
              b.setControlValue({}, ControlValue::logic(false));
          },
          "ON" },
        { {}, [](auto& b) { b.setControlValue({}, ControlValue::string("Bar")); }, "Bar" },
        { {}, [](auto& b) { b.setControlValue({}, ControlValue::integer(12)); }, "12" },
    };
    int row = 0;
    for (const auto& c : cases)
    {
        StylableImageButtonComponent button;
        const auto element = elementWith("button", c.params);
        button.initialise({}, "REC", nullptr, element.get());
        c.act(button);
        EXPECT_EQ(button.getText(), c.shown) << "row " << row;
        EXPECT_EQ(button.getButtonText(), c.shown) << "row " << row;
        ++row;
    }
}

// A button with a value of its own behaves like one of a radio group: it lights up when the value
// received equals its own and goes out for any other.
TEST_F(StylableImageButtonTest, ControlValuesTurnTheToggleStateOnForTheirOwnValueOnly)
{
    struct Case
    {
        const char* param;
        const char* value;
        ControlValue on, off;
    };
    // The text decides the type: for controlValue, 3 is read as an integer and 0.5 as a normalised
    // value. Strings and real numbers have params of their own, so "120" is compared as the real
    // 120.0.
    const Case cases[] = {
        { "controlValue", "3", ControlValue::integer(3), ControlValue::integer(4) },
        { "controlValue", "0.5", ControlValue::normal(0.5), ControlValue::normal(0.25) },
        { "stringControlValue", "loop", ControlValue::string("loop"), ControlValue::string("drum") },
        { "realControlValue", "120", ControlValue::real(120.0), ControlValue::real(90.0) },
    };
    for (const auto& c : cases)
    {
        StylableImageButtonComponent button;
        ButtonRecorder recorder;
        // The qualified name is needed because the component has an addListener for its own
        // listener type, which hides the one inherited from JUCE.
        button.juce::Button::addListener(&recorder);
        const auto element = elementWith("button", { { c.param, c.value } });
        button.initialise({}, "x", nullptr, element.get());
        button.setControlValue({}, c.on);
        EXPECT_TRUE(button.getToggleState()) << c.param << " " << c.value;
        button.setControlValue({}, c.off);
        // The button was on just before, so this shows that a foreign value switches it off and is
        // not merely ignored.
        EXPECT_FALSE(button.getToggleState()) << c.param << " " << c.value;
        EXPECT_EQ(recorder.clicks, 0); // the state that comes back sends no click
        // The recorder was declared after the button and is destroyed first, so it must leave the
        // list before the scope ends.
        button.juce::Button::removeListener(&recorder);
    }

    // A radio member's click sends its own value; without one the toggle state as a logic value.
    StylableImageButtonComponent member, plain;
    const auto element = elementWith("button", { { "controlValue", "1" }, { "controlValueDelta", "-1" } });
    member.initialise({}, "x", nullptr, element.get());
    plain.initialise({}, "x", nullptr, nullptr);
    // The button's own value is given out although it is not toggled on; the toggle state plays no
    // part once a value is set.
    EXPECT_EQ(member.getControlValue({}), ControlValue::integer(1));
    ASSERT_NE(member.getControlValueDelta(), nullptr);
    EXPECT_EQ(*member.getControlValueDelta(), ControlValue::integer(-1));
    // Without the param there is no delta at all, and null stands for that.
    EXPECT_EQ(plain.getControlValueDelta(), nullptr);
    plain.setControlValue({}, ControlValue::logic(true));
    EXPECT_EQ(plain.getControlValue({}), ControlValue::logic(true));
}

// A value that contains a placeholder counts as absent until arguments replace the placeholder.
// The same arguments fill the placeholder in the text.
TEST_F(StylableImageButtonTest, ATemplatedControlValueExistsOnceItsArgumentsResolveIt)
{
    StylableImageButtonComponent button;
    const auto element = elementWith("button", { { "controlValue", "{{packId}}" } });
    button.initialise({}, "pack {{packId}}", nullptr, element.get());
    EXPECT_TRUE(button.usesTemplateArguments());
    juce::StringArray names;
    button.getTemplateArgumentNames(names);
    // Names are collected without their braces, which is also how the arguments are keyed below.
    EXPECT_TRUE(names.contains("packId"));
    // Until the value is resolved the button answers like a plain one, with its toggle state as a
    // logic value.
    EXPECT_EQ(button.getControlValue({}), ControlValue::logic(false)); // no value yet

    juce::StringPairArray arguments;
    arguments.set("packId", "2");
    EXPECT_TRUE(button.setTemplateArguments(arguments));
    EXPECT_EQ(button.getText(), "pack 2");
    // The resolved text "2" is typed by the same reading as a literal param, and so becomes an
    // integer.
    EXPECT_EQ(button.getControlValue({}), ControlValue::integer(2));
    button.setControlValue({}, ControlValue::integer(2));
    EXPECT_TRUE(button.getToggleState());
    arguments.set("packId", "3"); // the last integer received is evaluated again
    EXPECT_TRUE(button.setTemplateArguments(arguments));
    EXPECT_EQ(button.getControlValue({}), ControlValue::integer(3));
    // No new value has been sent. The button still remembers the 2 it received, compares it with
    // its new value 3 and goes out.
    EXPECT_FALSE(button.getToggleState());
}

// A click is reported in every row, but it changes the toggle state only in the rows marked so.
// The text "false" counts as no param at all.
TEST_F(StylableImageButtonTest, OnlyATrueToggleableOrToggleStateParamMakesClicksToggle)
{
    const struct
    {
        // Null means that the element gets no param, which differs from a param with the value
        // "false".
        const char* param;
        const char* value;
        bool initiallyOn, toggles;
    } cases[] = {
        { nullptr, nullptr, false, false },       { "toggleable", "true", false, true },
        { "toggleable", "false", false, false },  { "toggleState", "true", true, true },
        { "toggleState", "false", false, false },
    };
    for (const auto& c : cases)
    {
        StylableImageButtonComponent button;
        ButtonRecorder recorder;
        button.juce::Button::addListener(&recorder);
        const auto element =
            c.param != nullptr ? elementWith("button", { { c.param, c.value } }) : elementWith("button", {});
        button.initialise({}, "x", nullptr, element.get());
        const auto label = juce::String(c.param != nullptr ? c.param : "-") + " " + (c.value != nullptr ? c.value : "");
        EXPECT_EQ(button.getToggleState(), c.initiallyOn) << label;
        const int before = recorder.clicks; // "toggleState" tells the click listeners
        // JUCE posts the click as a message, so nothing has happened yet when this call returns;
        // the loop below delivers it.
        button.triggerClick();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return recorder.clicks == before + 1; })) << label;
        // The two flags combine as an exclusive or. A button that starts on and toggles ends off,
        // one that starts off and toggles ends on, and without toggling the start remains.
        EXPECT_EQ(button.getToggleState(), c.initiallyOn != c.toggles) << label;
        button.juce::Button::removeListener(&recorder);
    }
}

// Components may be changed only on the message thread, so a value set elsewhere has to be handed
// over and not applied on the spot.
TEST_F(StylableImageButtonTest, AValueFromAnotherThreadWaitsForTheMessageLoop)
{
    StylableImageButtonComponent button;
    button.initialise({}, "x", nullptr, nullptr);
    std::thread worker([&] { button.setControlValue({}, ControlValue::logic(true)); });
    // Takes care of the thread if the test is left before the join, since destroying a joinable
    // std::thread ends the program.
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    // The worker has finished, but the loop has not run since. The button must therefore still be
    // off; a true here would mean that the worker changed it directly.
    EXPECT_FALSE(button.getToggleState());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return button.getToggleState(); }));
}

// A trigger has no lasting value. It shows as a short press that ends on its own and must not be
// taken for a user's click.
TEST_F(StylableImageButtonTest, ATriggerFlashesTheDownStateWithoutAClick)
{
    StylableImageButtonComponent button;
    ButtonRecorder recorder;
    button.juce::Button::addListener(&recorder);
    button.initialise({}, "x", nullptr, nullptr);
    button.setControlValue({}, ControlValue::trigger());
    // Seen at once, without pumping, because the trigger was sent from the message thread.
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return button.getState() == juce::Button::buttonNormal; }));
    // Gives a click that was posted late the chance to arrive before the count is read.
    tarvelion::test::pump(20);
    EXPECT_EQ(recorder.clicks, 0);
    button.juce::Button::removeListener(&recorder);
}

// Fixes the calling order and the behaviour when a callback destroys the sender. The second part
// depends on the order shown in the first.
TEST_F(StylableImageButtonTest, ListenersAreToldOnceLastFirstAndAListenerMayDeleteTheButton)
{
    auto button = std::make_unique<StylableImageButtonComponent>();
    button->initialise({}, "x", nullptr, nullptr);
    std::vector<int> order;
    struct Ordered : StylableImageButtonComponent::Listener
    {
        // Both listeners write into one shared vector, so it records the order between them and
        // not just how often each was called.
        Ordered(std::vector<int>& o, int n) : order(o), number(n) {}
        void buttonStateChanged(StylableImageButtonComponent*) override { order.push_back(number); }
        std::vector<int>& order;
        int number;
    } first(order, 1), second(order, 2);
    // Holds the test's unique_ptr by reference, so the reset inside the callback destroys the
    // button while its notification is still running.
    struct Deleter : StylableImageButtonComponent::Listener
    {
        void buttonStateChanged(StylableImageButtonComponent*) override { owner.reset(); }
        std::unique_ptr<StylableImageButtonComponent>& owner;
        explicit Deleter(std::unique_ptr<StylableImageButtonComponent>& o) : owner(o) {}
    } deleter(button);
    button->addListener(&first);
    button->addListener(&second);
    button->addListener(&first); // not twice
    button->setState(juce::Button::buttonOver);
    // The listener added last is told first. Had the repeated add been accepted, the result would
    // be 1, 2, 1.
    EXPECT_EQ(order, (std::vector<int> { 2, 1 }));

    order.clear();
    button->addListener(&deleter); // told first, it deletes the button: nobody else is told
    // The button is gone when the callback returns, so the notification must stop without touching
    // the component or the rest of its list.
    button->setState(juce::Button::buttonNormal);
    EXPECT_EQ(button, nullptr);
    // The other two are still registered at that moment; an entry here would mean that the loop
    // went on after the deletion.
    EXPECT_TRUE(order.empty());
}

// Turning editing off has to reach the hit test, because JUCE uses that to decide which component
// gets the mouse. A false there passes the event to whatever lies underneath.
TEST_F(StylableImageButtonTest, ANotEditableButtonLetsTheMouseThrough)
{
    StylableImageButtonComponent editable, fixed;
    const auto element = elementWith("button", { { "editable", "false" } });
    editable.initialise({}, "x", nullptr, nullptr);
    fixed.initialise({}, "x", nullptr, element.get());
    editable.setBounds(0, 0, 20, 20);
    fixed.setBounds(0, 0, 20, 20);
    EXPECT_TRUE(editable.handlesMouseEvents());
    EXPECT_FALSE(fixed.handlesMouseEvents());
    EXPECT_TRUE(editable.hitTest(5, 5));
    EXPECT_FALSE(fixed.hitTest(5, 5));
}

// The block turns any control value into text, choosing the format by the value's type, and gives
// the finished text back as its own value.
TEST_F(StylableGenericComponentTest, ValuesShowAsTextsWithPrefixSuffixAndDecimals)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, const char*>> params;
        ControlValue value;
        const char* shown;
    };
    // Real and normalised values take two decimals unless the param says otherwise, so 2.0 shows
    // as 2.00, while an integer has none. With one decimal, 0.25 lies exactly halfway and shows as
    // 0.2. A polar value and an empty one have no text form and blank the block.
    const Case cases[] = {
        { { { "preunit", "x" }, { "unit", " dB" } }, ControlValue::integer(3), "x3 dB" },
        { {}, ControlValue::real(0.5), "0.50" },
        { {}, ControlValue::real(2.0), "2.00" },
        { {}, ControlValue::integer(7), "7" },
        { {}, ControlValue::normal(0.25), "0.25" },
        { { { "numberOfDecimalPlaces", "1" } }, ControlValue::normal(0.25), "0.2" },
        { {}, ControlValue::string("it's"), "it's" },
        { {}, ControlValue::polar(0.5), "" },
        { {}, ControlValue(), "" },
    };
    int row = 0;
    for (const auto& c : cases)
    {
        StylableGenericComponent block;
        const auto element = elementWith("block", c.params);
        block.initialise({}, "start", nullptr, element.get());
        block.setControlValue({}, c.value);
        EXPECT_EQ(block.getText(), c.shown) << "row " << row;
        // What comes back is a string with prefix and suffix, so x3 dB and not the integer 3 that
        // was sent.
        EXPECT_EQ(block.getControlValue({}), ControlValue::string(c.shown)) << "row " << row;
        ++row;
    }
    StylableGenericComponent block;
    const auto element = elementWith("block", { { "preunit", "x" }, { "unit", " dB" } });
    block.initialise({}, "3", nullptr, element.get()); // the first text is dressed as well
    EXPECT_EQ(block.getText(), "x3 dB");
}

// One logic value has to switch the background and the border together, and back again. The result
// is read from rendered pixels, not from the painters' settings alone.
TEST_F(StylableGenericComponentTest, ALogicValueSwitchesThePaintersToTheirActiveColours)
{
    StylableGenericComponent block;
    block.initialise(styleWith({ { "background-color", "ff0000ff" },
                                 { "background-color-active", "ffff0000" },
                                 { "border-type", "solid" },
                                 { "border", "2" },
                                 { "border-color", "ff00ff00" },
                                 { "border-color-active", "ffffff00" } }),
                     {}, nullptr, nullptr);
    block.setBounds(0, 0, 20, 20);
    // The centre shows the background, while x = 0 lies in the left border, which is two pixels
    // wide. The snapshot is drawn off screen, so no window is needed.
    const auto pixels = [&] {
        const auto image = block.createComponentSnapshot(block.getLocalBounds());
        return std::pair(image.getPixelAt(10, 10), image.getPixelAt(0, 10));
    };
    EXPECT_EQ(pixels(), std::pair(juce::Colour(0xff0000ff), juce::Colour(0xff00ff00)));
    block.setControlValue({}, ControlValue::logic(true));
    // The text painter follows the same switch, though there is no text here whose colour could be
    // sampled.
    EXPECT_TRUE(block.getTextPainter().isActive());
    EXPECT_EQ(pixels(), std::pair(juce::Colour(0xffff0000), juce::Colour(0xffffff00)));
    block.setControlValue({}, ControlValue::logic(false));
    EXPECT_EQ(pixels(), std::pair(juce::Colour(0xff0000ff), juce::Colour(0xff00ff00)));
}

// A trigger on a block shows as a white flash over its background. A timer ends it, so the message
// loop has to run before the normal colour is back.
TEST_F(StylableGenericComponentTest, ATriggerFlashesWhiteUntilItsTimerEnds)
{
    StylableGenericComponent block;
    block.initialise(styleWith({ { "background-color", "ff000000" } }), {}, nullptr, nullptr);
    block.setBounds(0, 0, 10, 10);
    block.setControlValue({}, ControlValue::trigger());
    EXPECT_TRUE(block.isFlashing());
    // The background is black, so white at this point can come from the flash alone.
    EXPECT_EQ(block.createComponentSnapshot(block.getLocalBounds()).getPixelAt(5, 5), juce::Colour(0xffffffff));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !block.isFlashing(); }));
    // The timer has to stop with the flash; left running, it would wake every triggered block for
    // nothing.
    EXPECT_FALSE(block.isFlashTimerRunning());
    EXPECT_EQ(block.createComponentSnapshot(block.getLocalBounds()).getPixelAt(5, 5), juce::Colour(0xff000000));
}

TEST_F(StylableGenericComponentTest, AFadedBlockThatPaintsNothingTakesNoLayerAndFadesOnceItPaints)
{
    // A faded component is painted through a layer blended over what lies under it; an empty
    // one (a pad's artwork before it has a picture) would cost that blend at every repaint under it.
    struct Under : juce::Component
    {
        // Fills itself completely, so the snapshot has a known colour wherever nothing else is
        // painted.
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff204060)); }
    };
    // Two equal backgrounds: one carries the block under test, the other a plain JUCE component
    // with the same opacity. The second supplies the expected blend, so no rounding has to be
    // worked out by hand.
    Under under, reference;
    under.setBounds(0, 0, 20, 20);
    reference.setBounds(0, 0, 20, 20);
    juce::Component faded;
    reference.addAndMakeVisible(faded);
    faded.setBounds(0, 0, 20, 20);
    faded.setAlpha(0.6f);
    struct Fill : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xffe0c000)); }
    } fill;
    // The colour is painted by a child, so that the alpha of the faded parent applies to it as to
    // a whole layer.
    faded.addAndMakeVisible(fill);
    fill.setBounds(0, 0, 20, 20);
    const auto expected = reference.createComponentSnapshot(reference.getLocalBounds()).getPixelAt(10, 10);

    StylableGenericComponent block;
    under.addAndMakeVisible(block);
    block.initialise(styleWith({ { "opacity", "0.6" } }), {}, nullptr, nullptr);
    block.setBounds(0, 0, 20, 20);
    const auto pixel = [&] { return under.createComponentSnapshot(under.getLocalBounds()).getPixelAt(10, 10); };
    EXPECT_TRUE(block.paintsNothing());
    // The style asks for 0.6, but with nothing to paint the component stays at full alpha, which
    // spares it the layer.
    EXPECT_EQ(block.getAlpha(), 1.0f);
    EXPECT_EQ(pixel(), juce::Colour(0xff204060));

    block.setBackgroundColor(LayoutColor(juce::Colour(0xffe0c000)));
    EXPECT_FALSE(block.paintsNothing());
    // JUCE keeps a component's alpha in eight bits, so the value read back may differ by one step
    // of 1/255.
    EXPECT_NEAR(block.getAlpha(), 0.6f, 1.0f / 255.0f);
    EXPECT_EQ(pixel(), expected);
    EXPECT_NE(expected, juce::Colour(0xffe0c000)); // faded indeed

    block.setBackgroundColor(LayoutColor(juce::Colours::transparentBlack));
    // The rule works in both directions: once the background is transparent again, the opacity is
    // withdrawn.
    EXPECT_EQ(block.getAlpha(), 1.0f);
    EXPECT_EQ(pixel(), juce::Colour(0xff204060));
    block.setText("text");
    // Text alone is enough to count as painting, even while the background is transparent.
    EXPECT_NEAR(block.getAlpha(), 0.6f, 1.0f / 255.0f);
}

// Covers the awkward entries of a listener list: the same listener twice, a null pointer, and one
// that leaves while it is being told.
TEST_F(StylableGenericComponentTest, ListenersAreToldOnceAndMayRemoveThemselves)
{
    StylableGenericComponent block;
    block.initialise({}, {}, nullptr, nullptr);
    struct Counter : StylableGenericComponent::Listener
    {
        void genericTextChanged(StylableGenericComponent* b) override
        {
            texts.add(b->getText());
            // Changes the list in the middle of a notification, so the loop over it has to cope
            // with an entry that disappears.
            if (leave)
                b->removeListener(this);
        }
        juce::StringArray texts;
        bool leave = false;
    } staying, leaving;
    leaving.leave = true;
    block.addListener(&staying);
    block.addListener(&staying);
    block.addListener(&leaving);
    block.addListener(nullptr);
    block.setText("a");
    block.setText("b");
    // One entry for each change. Had the second add counted, each text would appear twice.
    EXPECT_EQ(staying.texts, juce::StringArray({ "a", "b" }));
    // It hears the change during which it leaves and nothing afterwards.
    EXPECT_EQ(leaving.texts, juce::StringArray({ "a" }));
}

// The test calls the two listener methods itself, so it checks how the block reads the source's
// selection and not how the source sends its notices.
TEST_F(StylableGenericComponentTest, ADataSourceShowsTheDefaultTextOfItsFirstSelectedItem)
{
    DataSource source("data://test/blockSource", 0, 0);
    for (const auto* text : { "first", "second" })
    {
        juce::PropertySet item;
        // The block takes its text from the property called default, so an item needs it to show
        // anything.
        item.setValue("default", text);
        source.addItem(item, false);
    }
    StylableGenericComponent block;
    block.initialise({}, "none", nullptr, nullptr);
    block.selectionChanged(&source);
    // With nothing selected the block goes blank; it does not keep its first text, none.
    EXPECT_EQ(block.getText(), "");
    source.setSelected(1, true, false);
    block.selectionChanged(&source);
    EXPECT_EQ(block.getText(), "second");
    source.setSelected(1, false, false);
    source.setSelected(0, true, false);
    // A change of the data must read the selection afresh too, or the block would go on showing
    // second.
    block.dataSourceChanged(&source);
    EXPECT_EQ(block.getText(), "first");
}

// The inversion lies between the slider and the outside world: 0.25 coming in is stored as 1 -
// 0.25 = 0.75, and going out it is mirrored again to 0.25.
TEST_F(StylableImageSliderTest, AnInvertedSliderMirrorsItsControlValue)
{
    StylableImageLinearSliderComponentVertical plain, inverted;
    const auto element = elementWith("slider-vertical", { { "invert", "true" } });
    plain.initialise({}, {}, nullptr, nullptr);
    inverted.initialise({}, {}, nullptr, element.get());
    plain.setControlValue({}, ControlValue::normal(0.25));
    inverted.setControlValue({}, ControlValue::normal(0.25));
    EXPECT_DOUBLE_EQ(plain.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(inverted.getValue(), 0.75);
    EXPECT_EQ(plain.getControlValue({}), ControlValue::normal(0.25));
    // Compared with a tolerance because the value has passed through two subtractions; the plain
    // slider's value above has not and is compared exactly.
    EXPECT_NEAR(inverted.getControlValue({}).getNormal(), 0.25, 1e-9);
    EXPECT_TRUE(inverted.getControlValue({}).isNormal());
}

// One param does two jobs: position sets both the value shown and the value that a double click
// returns to.
TEST_F(StylableImageSliderTest, PositionParamsSetTheValueAndTheDoubleClickReturn)
{
    StylableImageLinearSliderComponentHorizontal slider;
    auto element = elementWith("slider-horizontal", { { "position", "0.5" }, { "interval", "0.1" } });
    // If the missing value were read as a number, it would become zero and replace the 0.5 that
    // the double click is expected to return to.
    element->createNewChildElement("param")->setAttribute("name", "defaultPosition"); // no value: ignored
    slider.initialise({}, {}, nullptr, element.get());
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.5);
    EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(slider.getDoubleClickReturnValue(), 0.5);
    EXPECT_DOUBLE_EQ(slider.getInterval(), 0.1);
    EXPECT_EQ(slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::NoTextBox);
}

// A slider may wear a second style while it stands on its default position. The steps check that
// it is put on and taken off as the value changes, including when the same value is set twice.
TEST_F(StylableImageSliderTest, TheDefaultPositionStyleShowsAtTheDefaultPositionOnly)
{
    StylableImageLinearSliderComponentVertical slider;
    const auto element =
        elementWith("slider-vertical", { { "defaultPosition", "0.5" }, { "defaultPositionStyleClass", "atDefault" } });
    slider.initialise(styleWith({ { "background-color", "ff0000ff" } }), {}, nullptr, element.get());
    slider.setBounds(0, 0, 10, 40);
    // The slider starts at zero and not at its default position, so the normal style applies.
    EXPECT_FALSE(slider.isShowingDefaultPositionStyle());
    const struct
    {
        double value;
        bool atDefault;
    } steps[] = { { 0.5, true }, { 0.5, true }, { 0.501, false }, { 0.5, true }, { 0.0, false } };
    // The third step, 0.501, is only a thousandth away and must already count as off the position;
    // the fourth comes back to it.
    for (const auto& step : steps)
    {
        // The style has to follow the value even when listeners are not told, because it belongs
        // to the look and not to the notification.
        slider.setValue(step.value, juce::dontSendNotification);
        EXPECT_EQ(slider.isShowingDefaultPositionStyle(), step.atDefault) << step.value;
        // The class-only style has no background: the normal one's shows again when it leaves.
        const auto pixel = slider.createComponentSnapshot(slider.getLocalBounds()).getPixelAt(5, 5);
        EXPECT_EQ(pixel == juce::Colour(0xff0000ff), !step.atDefault) << step.value;
    }
}

// Counts how often the value passes 0.5 in either direction, with the slider starting from zero.
TEST_F(StylableImageSliderTest, PassingTheDefaultPositionPlaysTheHapticPatternOnce)
{
    StylableImageLinearSliderComponentHorizontal slider;
    const auto element = elementWith("slider-horizontal", { { "defaultPosition", "0.5" } });
    slider.initialise({}, {}, nullptr, element.get());
    const struct
    {
        double value;
        juce::NotificationType notification;
        int plays;
    } steps[] = {
        { 0.2, juce::sendNotificationSync, 0 }, { 0.8, juce::sendNotificationSync, 1 },
        { 0.6, juce::sendNotificationSync, 1 }, { 0.7, juce::sendNotificationSync, 1 },
        { 0.4, juce::sendNotificationSync, 2 }, { 0.3, juce::sendNotificationSync, 2 },
        { 0.9, juce::dontSendNotification, 2 },
    };
    // From 0.2 to 0.8 the value passes 0.5 and plays once; 0.6 and 0.7 stay on the upper side.
    // Going to 0.4 passes it again, which makes two. The jump from 0.3 to 0.9 also passes it, but
    // is sent without a notification and so plays nothing.
    for (const auto& step : steps)
    {
        slider.setValue(step.value, step.notification);
        EXPECT_EQ(slider.getHapticPlayCount(), step.plays) << step.value;
    }
}

// The take-over value is kept beside the slider's own value and has limits of its own: three
// decimals and the range up to one.
TEST_F(StylableImageSliderTest, TakeOverValuesSnapAndAreTakenByEverySet)
{
    StylableImageLinearSliderComponentHorizontal slider;
    slider.initialise({}, {}, nullptr, nullptr);
    slider.setTakeOverValue(0.12345);
    // Snapped to the nearest thousandth: 0.12345 becomes 0.123.
    EXPECT_DOUBLE_EQ(slider.getTakeOverValue(), 0.123);
    slider.setTakeOverValue(1.5);
    // A value above the range is held at its end and not refused.
    EXPECT_DOUBLE_EQ(slider.getTakeOverValue(), 1.0);
    slider.setValue(0.25, juce::dontSendNotification);
    // Setting the slider overwrites the take-over value even when no notification is asked for.
    EXPECT_DOUBLE_EQ(slider.getTakeOverValue(), 0.25);
}

// Two different setters are called on a worker thread. Both have to wait for the message loop, and
// they must be applied in the order of the calls.
TEST_F(StylableImageSliderTest, ValuesFromAWorkerWaitForTheMessageLoopInOrder)
{
    StylableImageLinearSliderComponentVertical slider;
    slider.initialise({}, {}, nullptr, nullptr);
    struct Recorder : StylableImageSliderComponent::Listener
    {
        // Reads the value from the slider at the time of the call, so it would also show if both
        // changes had been merged into the last one.
        void imageSliderValueChanged(StylableImageSliderComponent* s) override { values.push_back(s->getValue()); }
        std::vector<double> values;
    } recorder;
    slider.addListener(&recorder);
    std::thread worker([&] {
        slider.setValue(0.3, juce::sendNotificationAsync);
        slider.setControlValue({}, ControlValue::normal(0.6));
    });
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0);
    // The join above has ended the worker, so both calls have been made; nothing has been applied
    // because the loop has not run since.
    EXPECT_TRUE(recorder.values.empty());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return recorder.values.size() >= 2; }));
    // Lets a surplus notification arrive, which the comparison below would then show as a third
    // entry.
    tarvelion::test::pump(20);
    EXPECT_EQ(recorder.values, (std::vector<double> { 0.3, 0.6 }));
    // The recorder is declared after the slider and so destroyed before it, which would leave a
    // dangling entry in the list.
    slider.removeListener(&recorder);
}
} // namespace ormolay
