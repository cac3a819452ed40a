/*
 * Attaches editors and viewers to live values and checks who gets created, who listens, and how
 * changes travel in both directions. A value's type decides which editor it makes. An attached
 * editor listens to its value, so a change made elsewhere reaches the editor, while a committed
 * edit goes into the value and comes back to the field. Listener counts and hook logs show that
 * attaching, refusing, retyping and destroying leave no registration behind. The focus registry
 * and the string classifier are tested along the way, and the fixture keeps JUCE's GUI running for
 * as long as a test lasts.
 */
#include "foundation/slyde/BoolType.h"
#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/DateType.h"
#include "foundation/slyde/FocusNotifier.h"
#include "foundation/slyde/IdType.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/StringEditors.h"
#include "foundation/slyde/TimeEditors.h"
#include "foundation/slyde/Value.h"
#include "foundation/slyde/ValueViewer.h"
#include "foundation/slyde/Values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace slyde;

namespace
{
// Puts a copy on the heap behind a counted reference, so that editors, viewers and the test can
// all refer to the same value object.
core::Ref<Value> make(const Value& v) { return core::Ref<Value>(new Value(v)); }

/** A value of a type with none of the presentation capabilities. */
Value editorStreamValue()
{
    // The last argument makes the stream keep its own copy of the one byte.
    core::OwnedPtr<juce::InputStream> stream(new juce::MemoryInputStream("x", 1, true));
    Value value;
    value.setInputStream(stream);
    return value;
}

/** An editor of numeric values that logs its hooks. */
struct HookEditor : CustomValueEditor<juce::Component>
{
    HookEditor() : CustomValueEditor<juce::Component>({}) {}
    // Accepts by capability, not by exact type, so a value that turns from int32 into double stays
    // editable while one that turns into a string does not.
    bool canEdit(const Value& v) const override { return v.getType()->isNumeric(v.getCell()); }
    void editingStarted() override { log += "started "; }
    void editingStopped() override { log += "stopped "; }
    void valueDataChanged(const Value*) override { log += "data "; }
    // Each hook appends one word and a space, so comparing the whole string checks both which
    // hooks ran and in what order.
    std::string log;
};

// Counts the editing-done reports that reach a listener of the editor.
struct EditorDoneCounter : ValueEditorListener
{
    void valueEditingDone(const ValueEditor*) override { ++count; }
    int count = 0;
};

class ValueEditorTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so JUCE's GUI starts before the test body and
    // shuts down after the components local to that body are gone.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(ValueEditorTest, EachEditableTypeMakesItsOwnEditor)
{
    struct Row
    {
        Value value;
        const std::type_info* editor; // null: the type has none
    };
    // Some types share an editor class: the whitespace-insensitive type makes the plain string
    // editor, the atomic type makes the case-insensitive one, and both relative time types make
    // RelativeTimeEditor. The last four rows are types without an editor.
    const Row rows[] = {
        { Value(PrettyBoolType::getInstance(), ValueCell(true)), &typeid(PrettyBoolType::Editor) },
        { Value(PrettyBoolSelectorType::getInstance(), ValueCell(true)), &typeid(PrettyBoolSelectorEditor) },
        { Value("a", StringType::getInstance()), &typeid(StringType::Editor) },
        { Value("a", WhitespaceInsensitiveStringType::getInstance()), &typeid(StringType::Editor) },
        { Value("a", CaseInsensitiveStringType::getInstance()), &typeid(CaseInsensitiveStringType::Editor) },
        { Value("a", AtomicStringType::getInstance()), &typeid(CaseInsensitiveStringType::Editor) },
        { Value("a", LimitedInsensitiveStringType::getInstance()), &typeid(LimitedInsensitiveStringType::Editor) },
        { Value("a", TextType::getInstance()), &typeid(TextType::Editor) },
        { Value("a", LimitedTextType::getInstance()), &typeid(LimitedTextType::Editor) },
        { Value(DateType::getInstance(), ValueCell(int64_t(1))), &typeid(DateEditor) },
        { Value(DateAndTimeType::getInstance(), ValueCell(int64_t(1))), &typeid(DateAndTimeEditor) },
        { Value(RelativeTimeType::getInstance(), ValueCell(1.0)), &typeid(RelativeTimeEditor) },
        { Value(RelativeTimeMsecType::getInstance(), ValueCell(1.0)), &typeid(RelativeTimeEditor) },
        { Value(BytesType::getInstance(), ValueCell(int64_t(1))), &typeid(BytesEditor) },
        { Value(true), nullptr },
        { Value(int32_t(1)), nullptr },
        { Value(1.5), nullptr },
        { Value(uint8_t(1)), nullptr },
    };
    std::vector<std::unique_ptr<ValueEditor>> editors;
    for (const auto& row : rows)
    {
        Value v(row.value);
        // A null result is stored as well, which keeps editors[i] in step with rows[i] for the
        // pairwise check below.
        editors.emplace_back(v.createEditor());
        EXPECT_EQ(v.getType()->isEditable(v.getCell()), row.editor != nullptr) << v.getTypeName();
        if (row.editor == nullptr)
            EXPECT_EQ(editors.back(), nullptr) << v.getTypeName();
        else if (editors.back() == nullptr)
            ADD_FAILURE() << v.getTypeName() << " made no editor";
        else
        {
            // typeid on a reference to a polymorphic object gives the class actually made, not
            // ValueEditor.
            const ValueEditor& made = *editors.back();
            EXPECT_EQ(typeid(made), *row.editor) << v.getTypeName();
        }
    }
    // Every type owns exactly the editors of its own class.
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // Tries each value against the editors of all 18 rows, the four null ones included, for
        // which the answer must be false. Ownership goes by editor class: the
        // whitespace-insensitive value owns the editor that the plain string row made, because
        // both rows name StringType::Editor.
        Value v(rows[i].value);
        for (size_t j = 0; j < editors.size(); ++j)
        {
            const bool sameClass =
                rows[i].editor != nullptr && rows[j].editor != nullptr && *rows[i].editor == *rows[j].editor;
            EXPECT_EQ(v.isOwnEditor(editors[j].get()), sameClass) << v.getTypeName() << " / row " << j;
        }
    }

    Value limited("a", LimitedInsensitiveStringType::getInstance());
    ASSERT_TRUE(limited.getType()->isClassifiable(limited.getCell()));
    std::unique_ptr<Classifier> classifier(limited.getType()->createClassifier(limited.getCell()));
    // The limited type brings a classifier that starts empty, whereas the plain string below is
    // not classifiable at all.
    EXPECT_NE(dynamic_cast<CaseSensitiveStringClassifier*>(classifier.get()), nullptr);
    EXPECT_EQ(classifier->getValues().size(), 0);
    Value plain("a");
    EXPECT_FALSE(plain.getType()->isClassifiable(plain.getCell()));
}

TEST_F(ValueEditorTest, AttachingAndDetaching)
{
    auto number = make(Value(int32_t(3)));
    auto text = make(Value("x"));
    {
        HookEditor editor;
        EditorDoneCounter done;
        editor.ValueEditor::addListener(&done);
        // Without a value this must stay silent. The same call counts once a value is attached,
        // further down.
        editor.notifyEditingDone();
        EXPECT_EQ(done.count, 0) << "no value, nobody told";

        EXPECT_TRUE(editor.setObject(number));
        EXPECT_EQ(number->getNumListeners(), 1);
        EXPECT_TRUE(editor.setObject(number)); // the same: detached and attached again
        EXPECT_EQ(editor.log, "started stopped started ");

        editor.log.clear();
        EXPECT_FALSE(editor.setObject(text)); // refused: the old one is left all the same
        // Only "stopped" appears: the old value is let go before the new one is turned down, so a
        // failed setObject leaves the editor empty and not on its former value.
        EXPECT_EQ(editor.log, "stopped ");
        EXPECT_EQ(number->getNumListeners(), 0);
        EXPECT_EQ(text->getNumListeners(), 0);
        EXPECT_FALSE(editor.hasValue());
        EXPECT_TRUE(editor.getValue().isUndefined());

        editor.setObject(number);
        editor.log.clear();
        // The editor follows the value through a change of type: it detaches, asks canEdit again,
        // attaches, and only then hears about the data.
        number->setDouble(2.5); // another type the editor can edit: attached again, then the data
        EXPECT_EQ(editor.log, "stopped started data ");
        editor.notifyEditingDone();
        EXPECT_EQ(done.count, 1);

        editor.log.clear();
        // Here canEdit says no, so the editor lets go by itself and no data hook follows.
        number->setString("y"); // a type the editor cannot edit
        EXPECT_EQ(editor.log, "stopped ");
        EXPECT_FALSE(editor.hasValue());
        EXPECT_EQ(number->getNumListeners(), 0);

        // Answers false, since no value is attached afterwards.
        EXPECT_FALSE(editor.clearObject());
        // The value still holds the string from above and must be numeric again before the editor
        // will take it.
        number->setInt32(1);
        // Left attached on purpose, so that the end of this block destroys an editor that is still
        // registered on the value.
        EXPECT_TRUE(editor.setObject(number));
    }
    // Destroyed while attached: nothing is left on the value.
    EXPECT_EQ(number->getNumListeners(), 0);

    // The same for every concrete editor and viewer.
    for (auto* v : { number.get(), text.get() })
    {
        std::unique_ptr<ValueEditor> editors[] = { std::make_unique<RelativeTimeEditor>(),
                                                   std::make_unique<BytesEditor>(), std::make_unique<DateEditor>(),
                                                   std::make_unique<StringType::Editor>() };
        std::unique_ptr<ValueViewer> viewers[] = { std::make_unique<PresentableValueViewer>(),
                                                   std::make_unique<PrettyPrintableValueViewer>(),
                                                   std::make_unique<SerializableValueViewer>() };
        // The results are ignored, because some of these editors refuse the number or the text.
        for (auto& e : editors)
            e->setObject(v);
        for (auto& w : viewers)
            w->setObject(v);
        // At least one must have attached, or the zero expected at the end would prove nothing.
        EXPECT_GT(v->getNumListeners(), 0);
        for (auto& e : editors)
            e.reset();
        for (auto& w : viewers)
            w.reset();
        EXPECT_EQ(v->getNumListeners(), 0);
    }
}

TEST_F(ValueEditorTest, LogicAndSelectorEditors)
{
    auto plain = make(Value(false));
    auto pretty = make(Value(PrettyBoolType::getInstance(), ValueCell(false)));
    auto selector = make(Value(PrettyBoolSelectorType::getInstance(), ValueCell(true)));

    PrettyBoolType::Editor prettyEditor;
    LogicValueEditor logicEditor;
    EXPECT_FALSE(prettyEditor.isEnabled());
    // The pretty editor turns down a plain bool, while the logic editor takes it.
    EXPECT_FALSE(prettyEditor.setObject(plain));
    EXPECT_TRUE(logicEditor.setObject(plain));
    EXPECT_TRUE(logicEditor.isEnabled());
    ASSERT_TRUE(prettyEditor.setObject(pretty));

    struct Changes : ValueListener
    {
        void valueTypeChanged(const Value*) override {}
        void valueDataChanged(const Value*) override { ++count; }
        int count = 0;
    } changes;
    // The listener is a local declared after the value, so it dies first and has to be removed
    // before the test ends.
    pretty->addListener(&changes);
    prettyEditor.triggerClick(); // asynchronous: the message loop delivers it
    // Gives the queued click up to 50 ms to arrive. Without this the value would still be false on
    // the next line.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(pretty->getBool());
    EXPECT_EQ(changes.count, 1);
    pretty->setBool(false);
    // The value was changed directly, so the toggle can only have followed through the editor's
    // own listening.
    EXPECT_FALSE(prettyEditor.getToggleState());
    pretty->removeListener(&changes);

    PrettyBoolSelectorEditor selectorEditor;
    EditorDoneCounter done;
    // The cast sends the call to the ValueEditor side of the object, whose listeners receive
    // valueEditingDone.
    static_cast<ValueEditor&>(selectorEditor).addListener(&done);
    EXPECT_FALSE(selectorEditor.setObject(plain));
    ASSERT_TRUE(selectorEditor.setObject(selector));
    // Item ids are the bool plus one: 1 for false and 2 for true. That leaves 0, which a JUCE
    // combo box uses for no selection, to mean that no value is attached.
    EXPECT_EQ(selectorEditor.getSelectedId(), 2);
    // A synchronous notification reaches the value before the call returns, so no message loop is
    // needed here, unlike for the click.
    selectorEditor.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(selector->getBool());
    // The edit must change the data alone; storing a plain bool would replace the type and make
    // the editor let go.
    EXPECT_EQ(selector->getType(), &PrettyBoolSelectorType::getInstance());
    EXPECT_EQ(done.count, 1);
    selectorEditor.clearObject();
    EXPECT_EQ(selectorEditor.getSelectedId(), 0);
    EXPECT_TRUE(selectorEditor.getText().isEmpty());
}

TEST_F(ValueEditorTest, StringEditorsStoreOnlyChangedTextsNormalisedByTheirType)
{
    struct Row
    {
        // Types are compared by address further down, so the row refers to the shared instance and
        // does not copy it.
        const StringType& type;
        const char* stored;
        juce::String committed;
        juce::String expected; // the value's text afterwards
        int dataChanges;
    };
    const juce::String longText = juce::String::repeatedString("x", 300);
    // What counts as a change is the text as typed: "  abc " ends up as the stored "abc" yet
    // reports one change, while "abc" reports none. The one-line type turns a line break into a
    // space, the limited one cuts 300 characters to 256, TextType keeps blanks and breaks, and
    // LimitedTextType trims the ends but keeps the inner break.
    const Row rows[] = {
        { StringType::getInstance(), "abc", "  abc ", "abc", 1 },
        { StringType::getInstance(), "abc", "abc", "abc", 0 },
        { StringType::getInstance(), "abc", "a\nb", "a b", 1 },
        { CaseInsensitiveStringType::getInstance(), "abc", "ABC", "ABC", 1 },
        { LimitedInsensitiveStringType::getInstance(), "abc", longText, longText.substring(0, 256), 1 },
        { TextType::getInstance(), "abc", " a\nb ", " a\nb ", 1 },
        { LimitedTextType::getInstance(), "abc", " a\nb ", "a\nb", 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.committed.toStdString());
        auto value = make(Value(row.stored, row.type));
        std::unique_ptr<ValueEditor> created(value->createEditor());
        auto* editor = dynamic_cast<TextValueEditor*>(created.get());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->setObject(value));
        EXPECT_EQ(editor->getText(), row.stored);
        struct Changes : ValueListener
        {
            void valueTypeChanged(const Value*) override { ++types; }
            void valueDataChanged(const Value*) override { ++data; }
            int types = 0, data = 0;
        } changes;
        // Added after the editor has attached, so only the commit below is counted.
        value->addListener(&changes);
        // Called directly in place of typing into the field. It has to write to the value that the
        // editor is attached to, or the field would not follow.
        EXPECT_TRUE(editor->textToValue(row.committed, *value));
        EXPECT_EQ(value->getString(), row.expected);
        EXPECT_EQ(value->getType(), &row.type);
        EXPECT_EQ(changes.data, row.dataChanges);
        EXPECT_EQ(changes.types, 0);
        EXPECT_EQ(editor->getText(), row.expected) << "the field follows the value";
        value->removeListener(&changes);
    }

    // The editors want their exact type.
    auto whitespace = make(Value("a", WhitespaceInsensitiveStringType::getInstance()));
    auto atomic = make(Value("a", AtomicStringType::getInstance()));
    // Owning an editor is looser than attaching to it: isOwnEditor accepts this class for a
    // whitespace-insensitive value, yet setObject refuses that value.
    StringType::Editor plainEditor;
    CaseInsensitiveStringType::Editor insensitiveEditor;
    EXPECT_FALSE(plainEditor.setObject(whitespace));
    EXPECT_FALSE(insensitiveEditor.setObject(atomic));
    EXPECT_FALSE(plainEditor.isMultiLine());
    EXPECT_TRUE(TextType::Editor().isMultiLine());

    // Supplies just enough overrides to be instantiated, so the check sees the inline base class's
    // own single-line setting.
    struct OneLine : InlineTextValueEditor
    {
        bool canEditType(const Value&) const override { return true; }
        juce::String valueToText(const Value&) const override { return {}; }
        bool textToValue(const juce::String&, Value&) override { return true; }
    };
    EXPECT_FALSE(OneLine().isMultiLine());
}

TEST_F(ValueEditorTest, ClassifierKeepsCasesApart)
{
    CaseSensitiveStringClassifier classifier;
    classifier.addValue(Value("abc", LimitedInsensitiveStringType::getInstance()));
    classifier.addValue(Value("ABC", LimitedInsensitiveStringType::getInstance()));
    classifier.addValue(Value("abc"));
    const Values& values = classifier.getValues();
    // The third value repeats the text "abc" under another type and is merged, so two remain. They
    // come out sorted by character code, which puts "ABC" before "abc".
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.get(0).getString(), "ABC");
    EXPECT_EQ(values.get(1).getString(), "abc");
    EXPECT_TRUE(values.get(0).isString());
    EXPECT_TRUE(classifier.containsValue(Value("ABC")));
    EXPECT_FALSE(classifier.containsValue(Value("Abc")));

    Values replacement;
    replacement.add(Value("q"));
    replacement.add(Value(int32_t(4))); // not a string: skipped
    // The result is 2 although a single value is kept, so it must not be read as the new size. The
    // old contents are replaced, not merged.
    EXPECT_EQ(classifier.setValues(replacement), 2);
    EXPECT_EQ(classifier.getValues().size(), 1);
    EXPECT_FALSE(classifier.containsValue(Value("abc")));
}

TEST_F(ValueEditorTest, FocusRegistryHandsNamesListenersToNotifiers)
{
    struct Listener : FocusListener
    {
        void focusGained(const FocusNotifier*) override { log += "gained "; }
        void focusLost(const FocusNotifier*) override { log += "lost "; }
        std::string log;
    } listener;
    FocusNotifierRegistry registry;
    // Constructing a registry is enough to make it the one that getInstance returns.
    EXPECT_EQ(FocusNotifierRegistry::getInstance(), &registry);
    core::Ref<FocusNotifier> first(new FocusNotifier()), second(new FocusNotifier());

    // The listener is filed under a name before any notifier has that name; registering "pads"
    // later is what connects the two.
    registry.addFocusListener("pads", &listener);
    registry.registerNotifier("mixer", first);
    registry.registerNotifier("pads", second);
    registry.registerNotifier("pads", second); // once only
    second->notifyFocusGained();
    second->notifyFocusLost();
    first->notifyFocusGained();
    // The gain reported by the "mixer" notifier is missing from the log, because the listener was
    // added for "pads" only.
    EXPECT_EQ(listener.log, "gained lost ");
    EXPECT_EQ(second->getNumListeners(), 1);
    // One reference is the test's and one the registry's. Had the second registration counted,
    // this would be 3.
    EXPECT_EQ(second->getReferenceCount(), 2);

    registry.unregisterNotifier("pads", second);
    EXPECT_EQ(second->getNumListeners(), 0);
    EXPECT_EQ(second->getReferenceCount(), 1);
    registry.unregisterNotifier("mixer", first); // registered before the one that went
    EXPECT_EQ(first->getReferenceCount(), 1);

    // The name keeps its listener while no notifier is registered, so registering again reconnects
    // it and gives the removal below something to undo.
    registry.registerNotifier("pads", second);
    registry.removeFocusListener("pads", &listener);
    EXPECT_EQ(second->getNumListeners(), 0);
}

TEST_F(ValueEditorTest, ViewersAreChosenByCapability)
{
    struct Row
    {
        Value value;
        const std::type_info* shown;   // AnyValueViewer's child; null: none
        const std::type_info* created; // createValueViewer; null: none
    };
    // Text separates the two ways of choosing: AnyValueViewer prefers the presentable viewer,
    // while createValueViewer makes the pretty-printing one. An id falls through to the
    // serializable viewer, and a stream has none of the three.
    const Row rows[] = {
        { Value("text"), &typeid(PresentableValueViewer), &typeid(PrettyPrintableValueViewer) },
        { Value(int32_t(7)), &typeid(PrettyPrintableValueViewer), &typeid(PrettyPrintableValueViewer) },
        { Value(Id(5)), &typeid(SerializableValueViewer), &typeid(SerializableValueViewer) },
        { Value(), &typeid(PrettyPrintableValueViewer), &typeid(PrettyPrintableValueViewer) },
        { editorStreamValue(), nullptr, nullptr },
    };
    AnyValueViewer any;
    // Sized before any value is set, so the child has a real area to fill and an empty rectangle
    // cannot match by accident.
    any.setBounds(0, 0, 80, 20);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value.getTypeName().toStdString());
        auto value = make(row.value);
        EXPECT_EQ(any.setObject(value), row.shown != nullptr);
        // The same viewer serves all rows, so a count of one also shows that the previous row's
        // child was removed. It has to stop the test, because the child is dereferenced next.
        ASSERT_EQ(any.getNumChildComponents(), row.shown != nullptr ? 1 : 0);
        if (row.shown != nullptr)
        {
            auto* child = any.getChildComponent(0);
            EXPECT_EQ(typeid(*child), *row.shown);
            EXPECT_EQ(child->getBounds(), any.getLocalBounds());
        }
        std::unique_ptr<ValueViewer> created(createValueViewer(*value));
        if (row.created == nullptr)
            EXPECT_EQ(created, nullptr);
        else if (created == nullptr)
            ADD_FAILURE() << "no viewer made";
        else
        {
            const ValueViewer& made = *created;
            EXPECT_EQ(typeid(made), *row.created);
        }
    }
    any.setObject(make(Value(int32_t(1))));
    EXPECT_FALSE(any.clearObject());
    EXPECT_EQ(any.getNumChildComponents(), 0);
}

// The type draws in the viewer's own coordinates, wherever the viewer sits in its parent.
TEST_F(ValueEditorTest, PresentableViewerDrawsInItsOwnArea)
{
    // A white background, so dark pixels can come only from the viewer's text.
    struct White : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    } parent;
    parent.setBounds(0, 0, 200, 40);
    PresentableValueViewer viewer;
    parent.addAndMakeVisible(viewer);
    viewer.setBounds(60, 10, 100, 20);
    auto value = make(Value("WWWWWWWW"));
    ASSERT_TRUE(viewer.setObject(value));

    // At scale 1 the pixels of the image are the parent's coordinates.
    const juce::Image snapshot = parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f);
    int dark = 0;
    // Covers the left 40 pixels of the viewer, which sits at (60, 10). If the offset were applied
    // a second time, the text would start at x = 120 and this strip would stay white.
    for (int x = 60; x < 100; ++x)
        for (int y = 10; y < 30; ++y)
            dark += snapshot.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT(dark, 20) << "the text starts at the viewer's left edge";
}
