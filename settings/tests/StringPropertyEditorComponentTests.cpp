#include "settings/PropertyEditor.h"
#include "settings/PropertyEditors.h"
#include "settings/StringPropertyEditorComponent.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using namespace settings;

namespace
{
// Counts the value's change notifications.
class CountingListener : public PropertyValueListener
{
public:
    explicit CountingListener(PropertyValue& v) : value(v) { value.addListener(this); }
    ~CountingListener() override { value.removeListener(this); }
    void propertyValueChangedAsync(const PropertyValue*, int) override { ++changes; }

    PropertyValue& value;
    int changes = 0;
};

// A window on the Xvfb display holding the editor component above a second component to click.
class TestWindow : public juce::Component
{
public:
    struct Elsewhere : juce::Component
    {
        void mouseDown(const juce::MouseEvent&) override { ++clicks; }
        int clicks = 0;
    };

    explicit TestWindow(juce::Component& editorComponent)
    {
        setWantsKeyboardFocus(true); // as a document window does
        addAndMakeVisible(editorComponent);
        addAndMakeVisible(elsewhere);
        elsewhere.setWantsKeyboardFocus(true);
        editorComponent.setBounds(10, 10, 200, 24);
        elsewhere.setBounds(10, 50, 200, 24);
        setBounds(50, 50, 220, 90);
        addToDesktop(0);
        setVisible(true);
    }

    Elsewhere elsewhere;
};

class StringPropertyEditorComponentTest : public testing::Test
{
protected:
    // These tests move the keyboard focus: windows of other test processes must not take it.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void TearDown() override
    {
        window.reset();
        component.reset(); // before the value it listens to
    }

    /** Builds the editor's component for the fixture's value and shows it in a window. */
    void show(const PropertyEditor& editor)
    {
        component.reset(editor.createComponent(value));
        stringComponent = dynamic_cast<StringPropertyEditorComponent*>(component.get());
        ASSERT_NE(stringComponent, nullptr);
        window = std::make_unique<TestWindow>(*component);
        ASSERT_NE(window->getPeer(), nullptr);
    }

    juce::TextEditor& field() { return *stringComponent->getTextEditor(); }

    /** Gives the field keyboard focus once the window is mapped; true when it has it. */
    bool focusField()
    {
        return tarvelion::test::pumpUntil([this] {
            field().grabKeyboardFocus();
            return field().hasKeyboardFocus(false) && stringComponent->isCurrentlyModal(false);
        });
    }

    /** Replaces the field's text by typing, as the user does. */
    void type(const juce::String& text)
    {
        field().selectAll();
        for (auto character : text)
            window->getPeer()->handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        tarvelion::test::pump(20);
    }

    // The text editor reports keys and focus loss through posted messages; the loop delivers them.
    void press(int keyCode)
    {
        window->getPeer()->handleKeyPress(juce::KeyPress(keyCode));
        settle();
    }

    void clickElsewhere()
    {
        auto* peer = window->getPeer();
        const auto where = window->elsewhere.getBounds().getCentre().toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where,
                               juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               now + 10);
        settle();
    }

    /** Runs the loop until the edit is over (the field no longer modal), at most 2 s. */
    bool settle()
    {
        return tarvelion::test::pumpUntil([this] { return !stringComponent->isCurrentlyModal(false); }, 2000);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value;
    std::unique_ptr<juce::Component> component;
    StringPropertyEditorComponent* stringComponent = nullptr;
    std::unique_ptr<TestWindow> window;
};
} // namespace

TEST_F(StringPropertyEditorComponentTest, ReturnWritesTheEditInTheValuesOwnType)
{
    value = 42;
    show(DefaultPropertyEditor());
    EXPECT_EQ(field().getText(), "42");

    ASSERT_TRUE(focusField());
    type("43");
    EXPECT_EQ(value.getIntValue(), 42) << "written before the edit was finished";

    press(juce::KeyPress::returnKey);
    EXPECT_TRUE(value.isInt());
    EXPECT_EQ(value.getIntValue(), 43);
    EXPECT_FALSE(field().hasKeyboardFocus(false));
    EXPECT_TRUE(tarvelion::test::pumpUntil([this] { return window->hasKeyboardFocus(false); }, 2000));
    EXPECT_FALSE(stringComponent->isCurrentlyModal(false));
}

TEST_F(StringPropertyEditorComponentTest, EscapeDropsTheEdit)
{
    for (const bool textForm : { false, true })
    {
        SCOPED_TRACE(textForm ? "text form" : "string");
        value = juce::String("take one");
        if (textForm)
            show(DefaultPropertyEditor());
        else
            show(StringPropertyEditor());

        ASSERT_TRUE(focusField());
        type("take two");
        press(juce::KeyPress::escapeKey);

        EXPECT_EQ(value.getStringValue(), "take one");
        EXPECT_EQ(field().getText(), "take one");
        EXPECT_FALSE(field().hasKeyboardFocus(false));
        EXPECT_FALSE(stringComponent->isCurrentlyModal(false));
        TearDown();
    }
}

TEST_F(StringPropertyEditorComponentTest, ClickElsewhereOrFocusLossWritesTheEdit)
{
    value = 0.5;
    show(DefaultPropertyEditor());

    ASSERT_TRUE(focusField());
    type("0.75");
    clickElsewhere();
    EXPECT_EQ(value.getDoubleValue(), 0.75);
    EXPECT_EQ(window->elsewhere.clicks, 0) << "the click finishes the edit instead of reaching the other component";
    EXPECT_FALSE(stringComponent->isCurrentlyModal(false));

    ASSERT_TRUE(focusField());
    type("0.25");
    window->elsewhere.grabKeyboardFocus();
    EXPECT_TRUE(settle());
    EXPECT_EQ(value.getDoubleValue(), 0.25);

    // No longer modal: a click reaches the other component.
    clickElsewhere();
    EXPECT_EQ(window->elsewhere.clicks, 1);
}

TEST_F(StringPropertyEditorComponentTest, FollowsTheValueAndIsDisabledWhileNotEditable)
{
    value = juce::String("a");
    value.setEditable(false);
    show(StringPropertyEditor());
    EXPECT_FALSE(component->isEnabled());
    EXPECT_FALSE(field().isEnabled());

    value.setEditable(true);
    EXPECT_TRUE(component->isEnabled());

    value = juce::String("b");
    EXPECT_EQ(field().getText(), "b");

    // Locked in the middle of an edit: the unfinished text does not reach the value.
    ASSERT_TRUE(focusField());
    type("c");
    value.setEditable(false);
    EXPECT_FALSE(component->isEnabled());
    EXPECT_TRUE(settle());
    EXPECT_EQ(value.getStringValue(), "b");

    stringComponent->setTooltip("Where recordings go");
    EXPECT_EQ(field().getTooltip(), "Where recordings go");
}

TEST_F(StringPropertyEditorComponentTest, ComponentsOfOneEditorAreIndependentAndFollowTheValue)
{
    value = 7;
    const DefaultPropertyEditor editor;
    std::unique_ptr<juce::Component> first(editor.createComponent(value));
    std::unique_ptr<juce::Component> second(editor.createComponent(value));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());

    value = 8;
    for (auto* built : { first.get(), second.get() })
    {
        auto* container = dynamic_cast<TextEditorContainer*>(built);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getTextEditor()->getText(), "8");
    }

    first.reset(); // the other one still follows
    value = 9;
    EXPECT_EQ(dynamic_cast<TextEditorContainer*>(second.get())->getTextEditor()->getText(), "9");
}
