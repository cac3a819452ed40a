/*
 * Runs the preset selector and the options viewport in a real window and checks them with mouse
 * input, exact bounds and notification counts. A selection travels from the list to the model,
 * from there to the counter, and through the counter's callback into the options editor. Toggle
 * and knob edits go the other way, from an editor up to the listeners. Notifications may arrive
 * only once the message loop turns, so the tests pump it before they count.
 */
#include "mapping/core/PresetLists.h"
#include "mapping/tests/PresetTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>
#include <vector>

using mapping::PresetListModel;
using mapping::test::option;
using mapping::test::PresetNotificationCounter;
using mapping::test::TestCatalogueAdaptor;
using mapping::test::TestPreset;

namespace
{
// Registers itself on construction and takes itself off on destruction, so it has to be destroyed
// before the editor it watches.
struct KnobChangeCounter : mapping::ParameterEditorListener
{
    explicit KnobChangeCounter(mapping::ParameterEditor& e) : editor(e) { editor.addListener(this); }
    ~KnobChangeCounter() override { editor.removeListener(this); }
    void parameterChanged(const mapping::ParameterEditor*) override { ++changes; }

    mapping::ParameterEditor& editor;
    int changes = 0;
};

/** A mapping window over a catalogue on a display of its own: the selector on the left, the options
    on the right; like the mapping windows, it shows the options of every newly selected preset. */
class PresetWindowTest : public testing::Test
{
protected:
    // Runs once, before the first fixture is constructed, so the display is chosen before JUCE
    // starts up in the gui member.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    PresetWindowTest()
    {
        // One counter is registered with both the model and the viewport, so the destructor has to
        // take it off both.
        model.addListener(&counter);
        // The argument is ignored and the model is asked instead, so the options follow whatever
        // is selected at that moment.
        counter.onChange = [this](const mapping::MappingPreset*) {
            options->getOptionsEditor()->setPreset(model.getSelectedPreset());
        };
        options->addListener(&counter);
        content.addAndMakeVisible(*selector);
        content.addAndMakeVisible(*options);
        selector->setBounds(0, 0, 200, 300);
        options->setBounds(200, 0, 600, 300);
    }

    ~PresetWindowTest() override
    {
        // The window goes first because it shows content, which holds the other two components.
        // The viewport drops its listener before it is deleted, and the selector goes while the
        // model it was built on still exists.
        window.reset();
        options->removeListener(&counter);
        options.reset();
        selector.reset();
        model.removeListener(&counter);
    }

    void show()
    {
        window = std::make_unique<tarvelion::test::DesktopWindow>(content, 0, 0, 800, 300);
        ASSERT_TRUE(window->waitUntilMapped());
    }

    // Declared first so that JUCE is up before any component member is built and shuts down after
    // the last one is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TestPreset full { "Fader Options",
                      1,
                      { option<mapping::InvertOptionEditor>("invert"),
                        option<mapping::AutoRepeatOptionEditor>("repeat"),
                        { "dispatch", [] { return new mapping::RangeOptionEditor("RANGE"); } },
                        { "dispatch",
                          [] {
                              return new mapping::HexaValue2OptionEditor("CENTER-VALUES", "centerCCandPWvalueRange", 0,
                                                                         0x3fff, 1, 0);
                          } } },
                      true };
    TestPreset pair { "Toggler Button",
                      2,
                      { option<mapping::InvertOptionEditor>("invert"),
                        option<mapping::TakeOverOptionEditor>("action") } };
    TestPreset none { "Trigger", 3, {} };
    // The adaptor keeps bare pointers to the three presets. They are declared above the model so
    // that they are destroyed after it.
    PresetListModel model { new TestCatalogueAdaptor({ &full, &pair, &none }) };
    PresetNotificationCounter counter;
    std::unique_ptr<mapping::PresetSelector> selector = std::make_unique<mapping::PresetSelector>(&model);
    std::unique_ptr<mapping::PresetOptionsViewport> options = std::make_unique<mapping::PresetOptionsViewport>();
    juce::Component content;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};
} // namespace

TEST_F(PresetWindowTest, AClickOnARowSelectsItsPresetOnce)
{
    // The order of the ids is the order of the rows: full is row 0, pair row 1 and none row 2. No
    // explicit selection is made, yet row 0 is expected to be selected.
    model.setPresetIds({ full.getId(), pair.getId(), none.getId() });
    show();
    auto& list = selector->getList();
    EXPECT_EQ(list.getY(), 25);
    EXPECT_EQ(selector->getTitle().getText(), "Available Presets");
    EXPECT_EQ(list.getSelectedRow(), 0) << "the model's selection is shown";

    // Changes counted while the list was filled are dropped, so only the click is measured.
    counter.changes = 0;
    // xdotool takes screen coordinates, so the row's centre within the list is shifted by the
    // list's own screen position.
    const auto row = list.getRowPosition(1, false).getCentre() + list.getScreenPosition();
    tarvelion::test::xdotool("mousemove " + std::to_string(row.x) + " " + std::to_string(row.y) + " click 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return model.getSelectedPreset() == &pair; }, 3000));
    // Waiting a little longer gives a duplicate notification the chance to arrive before the count
    // is checked.
    tarvelion::test::pump(50);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(list.getSelectedRow(), 1);
    EXPECT_EQ(list.getNumSelectedRows(), 1);
    EXPECT_EQ(options->getOptionsEditor()->getPreset(), &pair);

    // From another thread the list follows once the message loop runs.
    counter.onChange = nullptr;
    // The callback is cleared first because it would touch components, which belong to the message
    // thread. After the join the model has already changed, but the list still shows row 1 until
    // the loop runs.
    std::thread([this] { model.setSelectedPreset(&none); }).join();
    EXPECT_EQ(list.getSelectedRow(), 1);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&list] { return list.getSelectedRow() == 2; }, 2000));
}

TEST_F(PresetWindowTest, TheOptionsLieInARowOf150PerEditor)
{
    show();
    auto* editor = options->getOptionsEditor();
    const auto& view = options->getViewport();
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 25, 600, 275));

    editor->setPreset(&full);
    ASSERT_EQ(editor->getShownEditors().size(), 5u) << "four options and Auto MIDI OUT";
    EXPECT_EQ(editor->getShownEditors().back(), full.getAutoMidiOutOptionEditor());
    // Five editors at 150 each make 750, wider than the 600 viewport, so a horizontal scroll bar
    // appears and its thickness comes off the height of 275.
    EXPECT_EQ(editor->getRowWidth(), 750);
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 750, 275 - view.getScrollBarThickness()));
    // Every editor sits 5 in from the edges of its 150-wide slot, which leaves a width of 140 and
    // a height of 275 - 10 = 265, less the scroll bar. The third one (i = 2) starts at x = 305.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(editor->getShownEditors()[i]->getBounds(),
                  juce::Rectangle<int>(5 + 150 * static_cast<int>(i), 5, 140, 265 - view.getScrollBarThickness()));
    EXPECT_TRUE(view.isHorizontalScrollBarShown());
    // Index 3 is the fourth option of full, the one built with 0x3fff as its upper value. Its text
    // is read from the label inside the slider, so the check covers what is displayed.
    auto& centreValues = dynamic_cast<mapping::HexaValue2OptionEditor&>(*editor->getShownEditors()[3]);
    auto* endBox = dynamic_cast<juce::Label*>(centreValues.getEnd().getSlider().getChildComponent(0));
    ASSERT_NE(endBox, nullptr);
    EXPECT_EQ(endBox->getText(), "0x3FFF");

    editor->setPreset(&pair);
    EXPECT_EQ(editor->getRowWidth(), 300);
    EXPECT_EQ(editor->getHeight(), 275) << "full height for three editors or fewer";
    // These editors stay with their preset for the next time it is shown, so switching presets
    // must detach them and end the viewport's listening without deleting them.
    for (auto* shown : { full.getOptionEditor(0), full.getOptionEditor(3), full.getAutoMidiOutOptionEditor() })
    {
        EXPECT_EQ(shown->getParentComponent(), nullptr) << "taken off, not deleted";
        EXPECT_FALSE(shown->isListening(options.get()));
    }
    ASSERT_EQ(editor->getShownEditors().size(), 2u);
    // Two slots take 300 of 600, so the row starts at (600 - 300) / 2 = 150 and the first editor
    // at 155.
    EXPECT_EQ(editor->getShownEditors()[0]->getBounds(), juce::Rectangle<int>(155, 5, 140, 265))
        << "centred in the 600-wide viewport";
    // The second editor starts at 150 + 150 + 5 = 305 and ends 140 further on, at 445.
    EXPECT_EQ(editor->getShownEditors()[1]->getScreenBounds().getRight() - view.getScreenX(), 445);

    // Rows of an option editor start below its title.
    auto* invert = editor->getShownEditors()[0];
    EXPECT_EQ(invert->getRow(0)->getBounds(), juce::Rectangle<int>(10, 30, 120, 25));
    // This editor is off screen since pair was shown, so it gets the size of a slot by hand to lay
    // out its rows.
    auto* repeat = full.getOptionEditor(1);
    repeat->setSize(140, 265);
    EXPECT_EQ(repeat->getRow(1)->getBounds(), juce::Rectangle<int>(10, 60, 120, 35));

    editor->setPreset(nullptr);
    EXPECT_TRUE(editor->getShownEditors().empty());
    EXPECT_EQ(pair.getOptionEditor(0)->getParentComponent(), nullptr);
}

TEST_F(PresetWindowTest, OptionChangesInOneLoopTurnAreAnnouncedOnce)
{
    show();
    options->getOptionsEditor()->setPreset(&pair);
    auto& invert = dynamic_cast<mapping::InvertOptionEditor&>(*pair.getOptionEditor(0));
    auto& takeOver = dynamic_cast<mapping::TakeOverOptionEditor&>(*pair.getOptionEditor(1));

    // Synchronous notification makes both toggles report inside these calls. Both edits are
    // therefore done before the loop turns, and the two must merge into one announcement.
    invert.getToggle().getToggle().setToggleState(true, juce::sendNotificationSync);
    takeOver.getToggle().getToggle().setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(counter.optionChanges, 0) << "sent later";
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return counter.optionChanges > 0; }, 2000));
    // A second announcement would show up during this extra time.
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.optionChanges, 1);
    EXPECT_EQ(counter.last, &pair);

    // A click on the toggle, as the user makes it.
    const auto centre = invert.getToggle().getToggle().getScreenBounds().getCentre();
    tarvelion::test::xdotool("mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1");
    // The count runs on from the 1 above, so the click accounts for the second announcement.
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return counter.optionChanges == 2; }, 2000));
    mapping::PresetParameters parameters;
    pair.fillParameters(parameters);
    // The click flips the toggle that was set to true earlier, hence "off". The other toggle was
    // left at false, which is written as "SetNormal".
    EXPECT_EQ(parameters.getObjectValues("invert").at("on"), "off");
    EXPECT_EQ(parameters.getObjectValues("action").at("action"), "SetNormal");
}

TEST_F(PresetWindowTest, ADoubleClickOnAKnobReturnsItToItsDefault)
{
    show();
    options->getOptionsEditor()->setPreset(&full);
    auto& repeat = dynamic_cast<mapping::AutoRepeatOptionEditor&>(*full.getOptionEditor(1));
    auto& knob = repeat.getStartTime();
    // Moves the knob away from its default of 500, so that the return is a real change. The loop
    // then runs before the counter is attached, which keeps this edit out of the count.
    knob.setValue(1200);
    tarvelion::test::pump(30);

    KnobChangeCounter changes(knob);
    const auto centre = knob.getSlider().getScreenBounds().getCentre();
    // Two clicks 80 ms apart are close enough to be taken as a double click.
    tarvelion::test::xdotool("mousemove " + std::to_string(centre.x + 30) + " " + std::to_string(centre.y)
                             + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&knob] { return knob.getValue() == 500; }, 2000));
    tarvelion::test::pump(30);
    // Two presses and the jump back to 500 must reach the listener as a single change.
    EXPECT_EQ(changes.changes, 1);
}
