/*
 * Drives the controller toolbar by calling its buttons' click handlers directly and checks the
 * result in three places: the in-memory list and mapping, the files on disk, and the windows that
 * open. The fixture puts the editor over the list and mapping it inherits, so a controller set on
 * the mapping is the one the buttons act on. File choosing and deletion go through replaceable
 * hooks, which keeps native dialogs out and lets a failed deletion be staged. Where a click opens
 * a modal window, a ModalAnswers must already be alive to close it.
 */
#include "controlui/tests/ControlUiTestSupport.h"

namespace control::test
{
namespace
{
/** The editor over the list and the mapping, as the preferences show it. */
struct ToolbarWorld : ControlUiWorld
{
    ToolbarWorld()
    {
        editor.setBounds(0, 0, 800, 500);
        editor.setObject(mapping);
    }

    ControllerToolbar& toolbar() { return editor.getControllersEditor().getToolbar(); }
    void click(int button) { toolbar().getButton(button).clicked(); }
    juce::File fileOf(const core::Ref<Controller>& controller) { return controller->getDocument().getFile(); }
    // Reads the saved file rather than the document in memory, so it shows what was really
    // written. Trailing newlines are cut; when xmllint prints nothing, find_last_not_of gives
    // npos, npos + 1 wraps to 0 and the result is an empty string. Both arguments stand in single
    // quotes in the shell, so neither may contain one.
    std::string xpath(const juce::File& file, const std::string& path)
    {
        const auto read =
            runAndRead("xmllint --xpath '" + path + "' '" + file.getFullPathName().toStdString() + "' 2>/dev/null");
        return read.substr(0, read.find_last_not_of('\n') + 1);
    }

    // Being a member of the derived fixture, it is destroyed before the base destructor detaches
    // the mapping, clears the list and deletes the factory.
    ControllerMappingEditor editor { &list };
};
} // namespace

TEST_F(ToolbarWorld, TheButtonsFollowTheCurrentController)
{
    struct Case
    {
        const char* current;
        // Indexed by the button number the loop passes to getButton, so the order must match the
        // toolbar's numbering.
        std::array<bool, ControllerToolbar::numButtons> enabled; // add, remove, info, duplicate, import, export
    };
    list.addController(builtinKeyboard("Built In"), false, false, false);
    const auto custom = ControllerToolbarAddButton::createController(list, *mapping);
    const Case cases[] = {
        { "none", { true, false, false, false, true, false } },
        { "built-in", { true, false, false, true, true, true } },
        { "custom", { true, true, true, true, true, true } },
    };
    for (const auto& c : cases)
    {
        mapping->setController(std::string(c.current) == "none"       ? nullptr
                               : std::string(c.current) == "built-in" ? list.getController(0)
                                                                      : custom);
        for (int b = 0; b < ControllerToolbar::numButtons; ++b)
            EXPECT_EQ(toolbar().getButton(b).isEnabled(), c.enabled[static_cast<size_t>(b)])
                << c.current << ", button " << toolbar().getButton(b).getButtonText();
    }
}

TEST_F(ToolbarWorld, DuplicateNamesTheCopyAfterTheFirstFreeSuffix)
{
    struct Case
    {
        const char* source;
        std::vector<const char*> others;
        const char* copy;
    };
    // The source is in the list too and takes its own name. "Launch Control (2)" loses its suffix,
    // finds the bare name taken and gets (1); "Knob (-1)" also loses its suffix, and the bare
    // "Knob" is free. The (x) is no number, so it stays part of the name.
    const Case cases[] = {
        { "Launch Control", { "Launch Control (1)" }, "Launch Control (2)" },
        { "Launch Control (2)", { "Launch Control" }, "Launch Control (1)" },
        { "Pad (x)", {}, "Pad (x) (1)" },
        { "Knob (-1)", {}, "Knob" },
        { "Launch Control", { "launch control (1)" }, "Launch Control (1)" }, // letter case counts
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        // The mapping lets go of the last case's copy before the list is emptied, so names left
        // from one case cannot take a suffix in the next.
        mapping->setController(nullptr);
        list.clear();
        int id = 1;
        for (const char* other : c.others)
            list.addController(builtinKeyboard(other, "Maker", "1.0", id++), false, false, false);
        const auto source = builtinKeyboard(c.source, "Maker", "1.0", id++);
        list.addController(source, false, false, false);
        mapping->setController(source);
        {
            ModalAnswers answers; // the information window of the copy: Cancel keeps it as made
            click(ControllerToolbar::duplicateButton);
            EXPECT_EQ(answers.seen, std::vector<std::string> { "Controller Info" });
        }
        const auto copy = mapping->getController();
        EXPECT_EQ(modelOf(copy), c.copy);
        EXPECT_FALSE(copy->isBuiltin());
        EXPECT_EQ(xpath(fileOf(copy), "string(/main/controller/properties/@Model)"), std::string(c.copy));
        EXPECT_EQ(modelOf(editor.getControllersEditor().getListBox().getSelectedController()), c.copy);
    }
}

TEST_F(ToolbarWorld, ExportWritesACopyUnderAnotherIdAndLaterSavesStayInTheControllersFolder)
{
    const auto controller = ControllerToolbarAddButton::createController(list, *mapping);
    ASSERT_NE(controller, nullptr);
    const juce::File own = fileOf(controller);
    // Chosen without an extension: the export is expected to add "mappings" itself.
    const juce::File exported = folder.getChildFile("out/export");
    ASSERT_TRUE(exported.getParentDirectory().createDirectory());
    toolbar().chooseFile = [&](bool save) {
        EXPECT_TRUE(save);
        return exported;
    };
    click(ControllerToolbar::exportButton);
    const juce::File written = exported.withFileExtension("mappings");
    ASSERT_TRUE(written.existsAsFile());
    const auto ownId = std::to_string(controller->getId());
    EXPECT_EQ(xpath(own, "string(/main/controller/id/@ID)"), ownId);
    EXPECT_NE(xpath(written, "string(/main/controller/id/@ID)"), ownId);
    EXPECT_EQ(controller->getDocument().getFile(), own);

    // An edit is saved a second later, into the controller's own file only.
    ControllerInfo info(controller->getDocument().getInfo());
    info.setProperty(ControllerInfo::model, "Edited");
    // Taken before the edit, so that a later write to the exported file would change the sum.
    const std::string before = runAndRead("md5sum < '" + written.getFullPathName().toStdString() + "'");
    controller->getDocument().setInfo(info);
    EXPECT_TRUE(pumpUntil([&] { return xpath(own, "string(/main/controller/properties/@Model)") == "Edited"; }));
    // cmp returns 0 for equal files, 1 for different ones and 2 on trouble, so 1 also shows that
    // both files could be read.
    EXPECT_EQ(runAndReadStatus("cmp -s '" + written.getFullPathName().toStdString() + "' '"
                               + own.getFullPathName().toStdString() + "'"),
              1);
    EXPECT_EQ(runAndRead("md5sum < '" + written.getFullPathName().toStdString() + "'"), before);
}

TEST_F(ToolbarWorld, ImportAddsAReadableFileWithoutMakingItCurrentAndRefusesAHostileOne)
{
    list.addController(builtinKeyboard("Built In"), false, false, false);
    mapping->setController(list.getController(0));
    const juce::File good = folder.getChildFile("in/good.mappings");
    const juce::File hostile = folder.getChildFile("in/hostile.mappings");
    ASSERT_TRUE(good.getParentDirectory().createDirectory());
    ASSERT_TRUE(good.replaceWithText(makeBuiltinKeyboardDocument(1)));
    ASSERT_TRUE(hostile.replaceWithText("<main><version major=\"7\" minor=\"0\"/><controller kind=\"keyboard\">"
                                        "<id ID=\"1\"/></controller></main>"));
    juce::File chosen;
    // Captures chosen by reference, so one hook serves both imports; chosen must be set before
    // each click.
    toolbar().chooseFile = [&](bool save) {
        EXPECT_FALSE(save);
        return chosen;
    };
    chosen = good;
    click(ControllerToolbar::importButton);
    ASSERT_EQ(list.getNumControllers(false), 2);
    const auto imported = list.getController(1);
    EXPECT_FALSE(imported->isBuiltin());
    EXPECT_EQ(modelOf(imported), "Mac AZERTY");
    // The import works on a copy in the keyboard folder, not on the file in "in".
    EXPECT_TRUE(fileOf(imported).isAChildOf(keyboardFolder()));
    EXPECT_EQ(modelOf(mapping->getController()), "Built In");

    chosen = hostile;
    click(ControllerToolbar::importButton);
    EXPECT_EQ(list.getNumControllers(false), 2);
    EXPECT_TRUE(pumpUntil([] { return findAlertSaying("Loading Failed") != nullptr; }));
}

TEST_F(ToolbarWorld, RemoveKeepsAControllerWhoseFileCannotBeDeleted)
{
    const auto first = ControllerToolbarAddButton::createController(list, *mapping);
    const auto second = ControllerToolbarAddButton::createController(list, *mapping);
    ASSERT_NE(second, nullptr);
    // Reports failure without touching the file, so the controller must stay both listed and
    // current.
    toolbar().deleteFile = [](Controller&) { return false; };
    {
        // The result 1 confirms the removal; the default answer 0 would cancel it.
        ModalAnswers confirm([](juce::Component&) { return 1; });
        click(ControllerToolbar::removeButton);
        EXPECT_EQ(confirm.seen, std::vector<std::string> { "Remove Controller" });
    }
    EXPECT_EQ(list.indexOf(second), 1);
    EXPECT_EQ(mapping->getController(), second);
    EXPECT_TRUE(pumpUntil([] { return findAlertSaying("Removing Failed") != nullptr; }));

    // With the file gone it leaves, and the previous one becomes current.
    toolbar().deleteFile = nullptr;
    {
        // A new instance, because ModalAnswers skips a component at the same address as the last
        // one it answered.
        ModalAnswers confirm([](juce::Component&) { return 1; });
        click(ControllerToolbar::removeButton);
    }
    EXPECT_EQ(list.indexOf(second), -1);
    // The path is built from the first controller's folder and the second's id; the local
    // reference keeps the second usable after it has left the list.
    EXPECT_FALSE(fileOf(first).getSiblingFile(juce::String(second->getId()) + ".mappings").exists());
    EXPECT_EQ(mapping->getController(), first);
}
} // namespace control::test
