/*
 * Exercises the mapping tree of EventMappingEditor in a desktop window: searching, keeping its
 * state while mappings change, read-only controllers, and the layout of the
 * ControllerMappingEditor around it. TreeWorld binds the editor to a custom controller before each
 * test, and its helpers read the tree back as labels or header names. Text changes, saving and
 * list choices may take effect after the call that starts them, so the tests wait with pumpUntil
 * before they check.
 */
#include "controlui/tests/ControlUiTestSupport.h"

namespace control::test
{
namespace
{
/** The tree on the desktop over the keyboard mapping of a custom controller. */
struct TreeWorld : ControlUiWorld
{
    TreeWorld()
    {
        custom = ControllerToolbarAddButton::createController(list, *mapping);
        editor.setBounds(0, 0, 400, 200);
        // A component can hold keyboard focus only while it is showing, which needs a window; the
        // Escape and ctrl+F checks depend on that.
        editor.addToDesktop(0);
        editor.setVisible(true);
        editor.setControllerMapping(mapping);
    }

    /** Opens every header node and lists the labels of the rows, in tree order. */
    std::vector<juce::String> shownControls()
    {
        std::vector<juce::String> shown;
        for (int i = 0; i < editor.getNumSubItems(); ++i)
        {
            auto* header = editor.getSubItem(i);
            // Opened before its rows are counted, so rows that a header builds on opening are
            // included. The headers stay open after the call.
            header->setOpen(true);
            for (int j = 0; j < header->getNumSubItems(); ++j)
                if (auto* leaf = dynamic_cast<EventMappingEditor::SimpleMappingNode*>(header->getSubItem(j)))
                    shown.push_back(world.centre.getControlDisplayName(leaf->getAddress()));
        }
        return shown;
    }

    void search(const juce::String& text)
    {
        // The field posts its change message instead of calling the listener at once, hence the
        // wait for the probe. A failed ASSERT leaves only this helper; the calling test goes on.
        editor.getSearchField().setText(text, true);
        ASSERT_TRUE(pumpUntil([&] { return editor.getSearchField().getText() == text && searched() == text; }));
    }
    juce::String searched() { return lastSearch; }

    std::vector<juce::String> headers()
    {
        std::vector<juce::String> names;
        for (int i = 0; i < editor.getNumSubItems(); ++i)
            names.push_back(editor.getSubItem(i)->getUniqueName());
        return names;
    }

    // Notes the text only after the base class has handled the change, so once lastSearch holds
    // the new text the editor's own handler has run.
    struct SearchProbe : EventMappingEditor
    {
        explicit SearchProbe(juce::String& seen) : last(seen) {}
        void textEditorTextChanged(juce::TextEditor& field) override
        {
            EventMappingEditor::textEditorTextChanged(field);
            last = field.getText();
        }
        juce::String& last;
    };

    // Declared before editor, which refers to it: members are destroyed in reverse order, so the
    // string outlives the probe.
    juce::String lastSearch;
    core::Ref<Controller> custom;
    SearchProbe editor { lastSearch };
};
} // namespace

TEST_F(TreeWorld, TheSearchShowsTheControlsWhoseLabelOrOwnerHoldsEveryWord)
{
    const auto all = shownControls();
    EXPECT_GT(all.size(), 40u);
    // Names are compared exactly, so a count of 1 rules out a duplicate node as well as a missing
    // one.
    const auto names = headers();
    // The application's commands have a node of their own; their owner gets none besides it.
    for (const auto& [header, count] : std::vector<std::pair<const char*, int>> { { "Application_cat", 1 },
                                                                                  { "Modifiers_cat", 0 },
                                                                                  { "Registers_cat", 0 },
                                                                                  { "modifiers", 0 },
                                                                                  { "Mixer_cat", 1 } })
        EXPECT_EQ(std::count(names.begin(), names.end(), juce::String(header)), count) << header;

    // Both words must occur, in either order, in any case and also inside a longer word: "vol"
    // finds "Volume". "Level" holds neither and is listed for its owner.
    search("pad vol");
    EXPECT_EQ(shownControls(), (std::vector<juce::String> { "Pad Volume", "Volume of pad", "Level" }));
    search("  \"pad\"  ");
    EXPECT_TRUE(shownControls().empty()) << "a quoted word keeps its quotes";

    // Escape empties the field and shows everything again; ctrl+F puts the caret back.
    editor.getSearchField().grabKeyboardFocus();
    editor.textEditorEscapeKeyPressed(editor.getSearchField());
    // lastSearch still holds the quoted text here, so its turning empty proves that the change was
    // handled; reading the tree earlier could show the old rows.
    EXPECT_TRUE(pumpUntil([&] { return searched().isEmpty(); }));
    EXPECT_EQ(editor.getSearchField().getText(), "");
    EXPECT_EQ(shownControls(), all);
    EXPECT_FALSE(editor.getSearchField().hasKeyboardFocus(false));
    EXPECT_TRUE(editor.keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(editor.getSearchField().hasKeyboardFocus(false));
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress('g', juce::ModifierKeys::ctrlModifier, 0)));
}

TEST_F(TreeWorld, OpenNodesAndTheScrollPositionSurviveAMappingAddedAndRemoved)
{
    ASSERT_GT(editor.getNumSubItems(), 10);
    auto* last = editor.getSubItem(editor.getNumSubItems() - 1);
    const auto lastName = last->getUniqueName();
    last->setOpen(true);
    auto* viewport = editor.getTreeView().getViewport();
    // The view position is clamped to the end of the content, so 100000 means the bottom. It stays
    // 0 until the tree is laid out taller than the editor, which is why the call is repeated.
    ASSERT_TRUE(pumpUntil([&] {
        viewport->setViewPosition(0, 100000);
        return viewport->getViewPositionY() > 0;
    }));
    const int scrolled = viewport->getViewPositionY();
    auto* leaf = dynamic_cast<EventMappingEditor::SimpleMappingNode*>(last->getSubItem(0));
    ASSERT_NE(leaf, nullptr);
    // Copied out because a changed mapping may replace the tree's nodes; the loop fetches the last
    // header again instead of using last or leaf.
    const auto address = leaf->getAddress();
    auto& set = *mapping->getInputMappings();
    for (const bool add : { true, false })
    {
        SCOPED_TRACE(add ? "added" : "removed");
        if (add)
            set.addMapping(address, keyboardPress('Q'), KeyboardWorld::preset("Trigger Button"), -1);
        else
            set.removeMapping(address, 0);
        EXPECT_EQ(set.getNumMappings(address), add ? 1 : 0);
        auto* again = editor.getSubItem(editor.getNumSubItems() - 1);
        EXPECT_EQ(again->getUniqueName(), lastName);
        EXPECT_TRUE(again->isOpen());
        // Lets updates that are still queued run before the position is compared.
        pump(50);
        EXPECT_EQ(viewport->getViewPositionY(), scrolled);
    }
}

TEST_F(TreeWorld, ABuiltInControllerIsReadOnlyAndClearAllEmptiesACustomOne)
{
    // A custom controller with two mappings: "Clear All", then "Reset", leaves its file without any.
    auto& set = *mapping->getInputMappings();
    set.addMapping(padAddress(1, 1), keyboardPress('A'), KeyboardWorld::preset("Trigger Button"), -1);
    set.addMapping(padAddress(1, 2), keyboardPress('B'), KeyboardWorld::preset("Trigger Button"), -1);
    const auto file = custom->getDocument().getFile().getFullPathName().toStdString();
    const auto count = [&] {
        // Counts in the saved file, not in memory, so saving is tested too. While the file can't
        // be read the text equals neither expected number and the wait goes on.
        return juce::String(runAndRead("xmllint --xpath 'count(//mapping)' '" + file + "' 2>/dev/null")).trim();
    };
    ASSERT_TRUE(pumpUntil([&] { return count() == "2"; })) << count();
    {
        ModalAnswers answers([](juce::Component&) { return 1; }); // "Clear All", then "Reset"
        editor.showMappingsMenu();
        EXPECT_EQ(answers.seen.size(), 2u);
        EXPECT_EQ(answers.seen.back(), "Reset to defaults");
    }
    EXPECT_EQ(set.getNumMappings(padAddress(1, 1)), 0);
    EXPECT_TRUE(pumpUntil([&] { return count() == "0"; })) << count();

    // A built-in one: no menu, and a row of disabled mapping buttons without menu, remove or add.
    list.addController(builtinKeyboard("Built In"), false, false, false);
    mapping->setController(list.getController(1));
    editor.setControllerMapping(mapping);
    // Fetched from the mapping again, as set was taken while the custom controller was bound. A
    // read-only editor does not stop a change made directly in the model.
    mapping->getInputMappings()->addMapping(padAddress(1, 1), keyboardPress('A'),
                                            KeyboardWorld::preset("Trigger Button"), -1);
    EXPECT_TRUE(editor.isReadOnly());
    {
        ModalAnswers answers;
        editor.showMappingsMenu();
        EXPECT_TRUE(answers.seen.empty());
    }
    EventMappingEditor::SimpleMappingRow row(editor, padAddress(1, 1));
    row.setBounds(0, 0, 400, 20);
    // One change button for the single mapping, then menu, remove and add.
    ASSERT_EQ(row.getNumChildComponents(), 4);
    EXPECT_TRUE(row.getChildComponent(0)->isVisible());
    EXPECT_FALSE(row.getChildComponent(0)->isEnabled());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(row.getChildComponent(i)->isVisible()) << i;
}

TEST_F(TreeWorld, TheEditorKeepsItsControllerColumnAndToolbarWhateverItsWidth)
{
    ControllerMappingEditor whole(&list);
    whole.setObject(mapping);
    for (const int width : { 600, 1000 })
    {
        whole.setBounds(0, 0, width, 500);
        // The controller column keeps 280 px and the mappings take the rest: 320 px of 600, 720 px
        // of 1000.
        EXPECT_EQ(whole.getControllerFrame().getWidth(), 280) << width;
        EXPECT_EQ(whole.getMappingsFrame().getWidth(), width - 280) << width;
        EXPECT_EQ(whole.getControllersEditor().getToolbar().getHeight(), 50) << width;
    }
    // The list's selection follows the mapping's controller, and a choice in the list rebinds it.
    EXPECT_EQ(whole.getControllersEditor().getListBox().getSelectedController(), custom);
    list.addController(builtinKeyboard("Built In"), false, false, false);
    whole.getControllersEditor().getListBox().selectRow(1);
    EXPECT_TRUE(pumpUntil([&] { return modelOf(mapping->getController()) == "Built In"; }));
    EXPECT_TRUE(whole.getEventMappingEditor().isReadOnly());
}
} // namespace control::test
