/*
 * Checks the file browser against a small folder tree written afresh for each test. The view lists
 * a folder's entries as rows with named fields; the list component adds drag text and a button for
 * folders it may not read; the navigation component turns a chosen folder into a further step with
 * its own view. Expected values come from outside the view where possible, such as Python for a
 * file time and the account database for the home folder. The last test needs a real window, since
 * the browser puts off making its steps until it is showing.
 */
#include "samples/browser/FilesColumnNavigationComponent.h"
#include "samples/browser/FilesView.h"
#include "samples/browser/FilesViewListBoxComponent.h"
#include "samples/browser/tests/BrowserTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace samples
{
namespace
{
// The names are picked for their edge cases: a hidden file and folder, two files that differ in
// case, which needs a case-sensitive file system, and one file that is neither audio nor video.
class FilesViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = scratch.getChildFile("root");
        for (const char* folder : { "sub", ".hiddenFolder" })
            root.getChildFile(folder).createDirectory();
        // One byte of content is enough for a file to exist and gives the size text "1 byte".
        for (const char* name : { "t.WAV", "t.wav", ".hidden.wav", "notes.txt", "clip.mov" })
            root.getChildFile(name).replaceWithText("x");
    }

    /** The rows' values of one field, in row order. */
    static juce::StringArray column(FilesView& view, const juce::String& field)
    {
        juce::StringArray values;
        for (int row = 0; row < view.getNumRows(); ++row)
            values.add(view.getValue(row, field));
        return values;
    }

    // Changes the file as well as reading it: the modification time is set to a fixed value, then
    // returned in whole milliseconds. 1700000000123456789 ns becomes 1700000000123, the rest being
    // cut off.
    static juce::String pythonMilliseconds(const juce::File& file)
    {
        juce::ChildProcess python;
        // The path is passed as an argument and not pasted into the program text, so it needs no
        // quoting.
        python.start(juce::StringArray { "python3", "-c",
                                         "import os, sys; f = sys.argv[1]; "
                                         "os.utime(f, ns=(1700000000123456789, 1700000000123456789)); "
                                         "print(int(os.stat(f).st_mtime * 1000))",
                                         file.getFullPathName() });
        const auto output = python.readAllProcessOutput().trim();
        python.waitForProcessToFinish(10000);
        return output;
    }

    browsertest::Scratch scratch;
    juce::File root;
};

TEST_F(FilesViewTest, AFolderListsItsVisibleFoldersThenItsFilesWithTheirFields)
{
    const auto modified = pythonMilliseconds(root.getChildFile("t.wav"));
    // Also catches a Python that did not run, whose output would be empty.
    ASSERT_EQ(modified, "1700000000123");
    FilesView view;
    view.setQuery(root.getFullPathName(), "*", false);
    // The folder must come first. The order among the files is left open, so they are sorted
    // before the comparison, by case, which puts "t.WAV" before "t.wav".
    EXPECT_EQ(column(view, "fileName")[0], "sub");
    auto files = column(view, "fileName");
    files.remove(0);
    files.sort(false);
    EXPECT_EQ(files, juce::StringArray({ "clip.mov", "notes.txt", "t.WAV", "t.wav" })); // no hidden entries
    for (int row = 0; row < view.getNumRows(); ++row)
    {
        const auto name = view.getValue(row, "fileName");
        SCOPED_TRACE(name);
        EXPECT_EQ(view.getValue(row, "isFolder"), name == "sub" ? "1" : "0");
        // "t.WAV" is not reported as audio, so this check respects case, whereas the name patterns
        // below do not.
        EXPECT_EQ(view.getValue(row, "isAudioFile"), name == "t.wav" ? "1" : "0");
        EXPECT_EQ(view.getValue(row, "isVideoFile"), name == "clip.mov" ? "1" : "0");
        EXPECT_EQ(view.getValue(row, "filePath"), root.getChildFile(name).getFullPathName());
        EXPECT_EQ(view.getValue(row, "id"),
                  juce::String(static_cast<juce::int64>(root.getChildFile(name).getFileIdentifier())));
        if (name == "t.wav")
        {
            EXPECT_EQ(view.getValue(row, "modificationTime"), modified);
            EXPECT_EQ(view.getValue(row, "size"), "1 byte");
        }
        EXPECT_EQ(view.getValue(row, "unknownField"), "");
    }

    FilesView hidden;
    // The pattern applies to files alone: both folders are listed although neither name ends in
    // .wav.
    hidden.setQuery(root.getFullPathName(), "*.wav", true);
    EXPECT_EQ(hidden.getNumRows(), 5); // both folders, the two WAVs and .hidden.wav (patterns ignore case)
    FilesView computer;
    computer.setQuery(FilesView::thisPc, "*", false);
    ASSERT_EQ(computer.getNumRows(), 1);
    EXPECT_EQ(computer.getValue(0, "filePath"), "/");
    EXPECT_EQ(computer.getValue(0, "isFolder"), "1");
    FilesView missing;
    // A folder that does not exist gives an empty list, and reading a row of it gives an empty
    // value.
    missing.setQuery(root.getChildFile("gone").getFullPathName(), "*", false);
    EXPECT_EQ(missing.getNumRows(), 0);
    EXPECT_EQ(missing.getValue(0, "filePath"), "");
}

TEST_F(FilesViewTest, PlaceholdersOfTheRootResolveToTheAccountsFolders)
{
    // The record belongs to the C library and is not freed here.
    const auto* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    FilesView view;
    view.setQuery("{{APP_userHomeDirectory}}", "*", false);
    EXPECT_EQ(view.getRootFolder(), juce::String::fromUTF8(account->pw_dir));
    view.setRootFolder("{{APP_computerDrives}}", true);
    const auto user = juce::String::fromUTF8(account->pw_name);
    // The expected folder depends on the machine: the user's folder under /media comes first, then
    // the one under /run/media, and /mnt when neither exists.
    juce::String drives = "/mnt";
    if (juce::File("/media/" + user).isDirectory())
        drives = "/media/" + user;
    else if (juce::File("/run/media/" + user).isDirectory())
        drives = "/run/media/" + user;
    EXPECT_EQ(view.getRootFolder(), drives);
    EXPECT_TRUE(FilesView::isApplicationArgument("APP_computerDrives"));
    // A name with an extra letter at its end is still accepted, so recognition is wider than a
    // comparison with the full name.
    EXPECT_TRUE(FilesView::isApplicationArgument("APP_databaseSeparatorX"));
}

TEST_F(FilesViewTest, TheListDragsPathsAndAskesForAccessWhereTheSandboxKeepsAFolderClosed)
{
    FilesView view;
    view.setQuery(root.getFullPathName(), "*.wav;*.WAV", false);
    {
        FilesViewListBoxComponent list(view);
        list.attachToView();
        juce::SparseSet<int> rows;
        // The end of the range is excluded, so rows 1 and 2 are dragged and the folder in row 0 is
        // not.
        rows.addRange({ 1, 3 }); // the two files after the folder
        const auto first = view.getFilePath(1), second = view.getFilePath(2);
        EXPECT_EQ(list.getDragSourceDescription(rows).toString(), "filesystem:" + first + ", " + second);
        EXPECT_FALSE(list.getGrantAccessButton().isVisible());
    }

    // Works on a copy of the current features and changes one flag; the list tested above is
    // already gone when the restriction takes effect.
    auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    features.macAppStoreRestrictions = true;
    browsertest::ScopedFeatures sandboxed(features);
    FilesView closed;
    // The folder is missing at this point, which under the restriction counts as no access.
    closed.setQuery(root.getChildFile("elsewhere").getFullPathName(), "*", false);
    EXPECT_FALSE(closed.hasAccess());
    FilesViewListBoxComponent list(closed);
    list.setBounds(0, 0, 400, 300);
    list.attachToView();
    auto& button = list.getGrantAccessButton();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return button.isVisible(); }));
    // Centred in the list: (400 - 170) / 2 = 115 and (300 - 80) / 2 = 110.
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(115, 110, 170, 80));
    EXPECT_EQ(button.getButtonText(), "Click to grant access to:\nelsewhere/");
    EXPECT_EQ(list.getNumRows(), 0);

    // The folder appears and the user grants it: the rows come and the button goes.
    root.getChildFile("elsewhere").createDirectory();
    root.getChildFile("elsewhere/a.wav").replaceWithText("x");
    // JUCE delivers a triggered click through the message loop, so the result is waited for; the
    // folder has to exist before that.
    button.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !button.isVisible(); }));
    EXPECT_EQ(list.getNumRows(), 1);
}

TEST_F(FilesViewTest, TheBrowserMakesItsStepsOnScreenAndDrillsIntoFolders)
{
    const auto element = juce::parseXML(R"(<filesColumnNavigation>
      <param name="displayStyle" value="slider"/>
      <navigationStep><param name="rootDirectory" value="/nowhere"/><param name="filesFilter" value="*.wav"/>
        <cellTemplate><block>{{fileName}}</block></cellTemplate></navigationStep>
    </filesColumnNavigation>)");
    FilesColumnNavigationComponent browser;
    browser.initialise({}, {}, nullptr, element.get());
    // The root is set while the step is still pending. It must be kept and must win over the
    // "/nowhere" from the markup once the step is made.
    browser.invokeMethod("setRootFolder", root.getFullPathName());
    EXPECT_EQ(browser.getNumSteps(), 0);
    EXPECT_EQ(browser.getNumPendingSteps(), 1);

    juce::Component host;
    host.addAndMakeVisible(browser);
    tarvelion::test::DesktopWindow window(host, 0, 0, 300, 300);
    ASSERT_TRUE(window.waitUntilMapped());
    ASSERT_TRUE(browser.isShowing());
    ASSERT_EQ(browser.getNumSteps(), 1);
    auto& first = *browser.getStep(0);
    EXPECT_EQ(first.view->getRootFolder(), root.getFullPathName());
    // The count includes folders: "sub", "t.WAV" and "t.wav" make 3, while the text file and the
    // clip are filtered out.
    EXPECT_EQ(browser.getPanel()->getPanelTitle(0), "root (3)");

    // A file row changes nothing; a folder row adds the next step.
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([&] { return first.listBox->getListBox().getComponentForRowNumber(2) != nullptr; }));
    first.listBox->getListBox().selectRow(1); // t.wav
    EXPECT_EQ(browser.getNumSteps(), 1);
    first.listBox->getListBox().selectRow(0);
    ASSERT_EQ(browser.getNumSteps(), 2);
    EXPECT_EQ(browser.getCurrentStep(), 1);
    EXPECT_EQ(browser.getStep(1)->view->getRootFolder(), root.getChildFile("sub").getFullPathName());
    // The new step takes over the filter of the one before it; "sub" is empty, hence the 0 in its
    // title.
    EXPECT_EQ(browser.getStep(1)->view->getFilesFilter(), "*.wav");
    EXPECT_EQ(browser.getPanel()->getPanelTitle(1), "sub (0)");

    // A new root takes the browser back to its first step, whose one row is "/".
    browser.invokeMethod("setRootFolder", FilesView::thisPc);
    EXPECT_EQ(browser.getCurrentStep(), 0);
    EXPECT_EQ(browser.getPanel()->getPanelTitle(0), "This PC (1)");
    // The browser was declared before host and is destroyed after it, so it is taken out while
    // both still exist.
    host.removeChildComponent(&browser);
}
} // namespace
} // namespace samples
