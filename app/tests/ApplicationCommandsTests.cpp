// The editor's application commands without a run: their table, which of them controllers and
// remote clients may invoke, the default-pack question and import switches, and the plug-in
// installation into a plug-in folder of the test's own.
#include "app/PluginInstallation.h"
#include "app/ProgramEditor.h"
#include "control/ControlCenter.h"
#include "samples/ImportContext.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using tarvelion_program::PluginInstallation;
using tarvelion_program::ProgramEditor;

/** A temporary folder, removed with what it holds (links are removed, not followed). */
struct TempFolder
{
    // createTempFile just picks an unused name, so the directory has to be created here. The
    // member is initialised before this body runs, although it is declared below.
    TempFolder() { folder.createDirectory(); }
    // Passing false keeps the deletion from following symbolic links; the installation test leaves
    // links in its folder.
    ~TempFolder() { folder.deleteRecursively(false); }
    juce::File folder = juce::File::createTempFile("commands");
};

// JUCE calls this on the target and takes the link as the argument. An existing file at the link's
// place is not overwritten, so the call fails instead.
bool makeLink(const juce::File& target, const juce::File& link) { return target.createSymbolicLink(link, false); }
} // namespace

// One table serves both editions: the tutorials are its last row, so the audio edition must match
// the first nine rows and the video edition all ten.
TEST(ApplicationCommands, TheTableNamesEachCommandAndTheAudioEditionHasNoTutorials)
{
    struct Row
    {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        const char* category;
    };
    const Row expected[] = {
        { 0x20001, "Preferences", "Preferences...", "General" },
        { 0x20002, "Video preferences", "Video preferences...", "General" },
        { 0x20003, "Recording preferences", "Recording preferences...", "General" },
        { 0x20004, "About", "About", "General" },
        { 0x20005, "FAQ", "FAQ", "General" },
        { 0x20006, "Install as plugins (AU and VST) plugin", "Install as plugins (AU and VST)", "General" },
        { 0x20007, "Locate VST plugin", "Locate VST plugin", "General" },
        { 0x20009, "Install default sample packs", "Install default sample packs", "General" },
        { 0x2000a, "Import Pack/Sample", "Import Pack/Sample", "File" },
        { 0x2000b, "Watch tutorials", "Watch tutorials", "General" },
    };
    for (const bool video : { false, true })
    {
        SCOPED_TRACE(video ? "video edition" : "audio edition");
        const auto infos = ProgramEditor::makeCommandInfos(video);
        // Stops the test on a wrong size, since the loop below uses the same index for both lists
        // and would otherwise read past the table.
        ASSERT_EQ(infos.size(), video ? 10u : 9u);
        for (size_t i = 0; i < infos.size(); ++i)
        {
            const auto& row = expected[i];
            EXPECT_EQ(infos[i].commandID, row.id);
            EXPECT_EQ(infos[i].shortName, row.shortName);
            EXPECT_EQ(infos[i].description, row.description);
            EXPECT_EQ(infos[i].categoryName, row.category);
            EXPECT_EQ(infos[i].flags, 0x40) << row.shortName;
            EXPECT_TRUE(infos[i].defaultKeypresses.isEmpty());
            // The ids have a gap between 0x20007 and 0x20009, and no command may take the number
            // in it.
            EXPECT_NE(infos[i].commandID, 0x20008);
        }
    }
}

TEST(ApplicationCommands, ControllersAndRemoteClientsReachOnlyThePreferencesAndAbout)
{
    juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
    // What an earlier build let through goes too: only the four stay.
    centre.allowApplicationCommand(0x2000a);
    ProgramEditor::allowControllerCommands(centre);
    // Uses the video edition's table because it is the longer one. The ids 0x20001 to 0x20004 must
    // be allowed and those above refused.
    for (const auto& info : ProgramEditor::makeCommandInfos(true))
        EXPECT_EQ(centre.isApplicationCommandAllowed(info.commandID), info.commandID <= 0x20004) << info.shortName;

    struct Refusals : control::ControlCenter::RefusedCommandListener
    {
        void commandRefused(const control::ControlCommand& command, const juce::String&) override
        {
            // A missing key starts at 0 in a std::map, so the first refusal of an id makes its
            // count 1.
            ++refused[static_cast<int>(command.address.getApplicationCommand().get())];
        }
        std::map<int, int> refused;
    } refusals;
    centre.addRefusedCommandListener(refusals);
    for (const int id : { 0x20006, 0x20009, 0x2000a })
    {
        control::ControlCommand command(control::ControlAddress(control::Channel<control::App>(uint32_t(id))),
                                        control::ControlAction::triggerAction);
        // Marks the command as coming from a remote client; the address and the trigger action
        // were set by the constructor.
        command.origin = control::CommandOrigin::remoteClient;
        // A refusal has two visible results: performCommand returns false and the listener is told
        // exactly once.
        EXPECT_FALSE(centre.performCommand(command, control::Modifiers()));
        EXPECT_EQ(refusals.refused[id], 1) << id;
    }
    // The listener was declared after the centre and so is destroyed before it; it is taken off
    // the list while both still exist.
    centre.removeRefusedCommandListener(refusals);
}

// Versions 0 and 1 get the "Update" wording and versions from 2 on the "Install" wording; 7 stands
// for any later number. The second half checks the import settings for a folder of packs.
TEST(ApplicationCommands, TheDefaultPackQuestionFollowsTheStoredVersionAndTheImportLeavesArtworksOut)
{
    for (const auto& [version, title] : std::map<int, juce::String> { { 0, "Update default sample packs?" },
                                                                      { 1, "Update default sample packs?" },
                                                                      { 2, "Install default sample packs?" },
                                                                      { 7, "Install default sample packs?" } })
    {
        const auto question = ProgramEditor::getDefaultPacksQuestion(version);
        EXPECT_EQ(question.first, title) << version;
        EXPECT_EQ(question.second, version <= 1 ? "Do you want to install (and reset) the new default Sample Packs?"
                                                : "Do you want to install/reset default Sample Packs?");
    }

    TempFolder packs;
    for (const char* name : { "Beats", ".hidden", "Keys" })
        ASSERT_TRUE(packs.folder.getChildFile(name).createDirectory());
    // A loose file beside the packs must not add a path to skip; only the three folders do.
    ASSERT_TRUE(packs.folder.getChildFile("loose.wav").replaceWithText("x"));
    const auto context = ProgramEditor::makeDefaultPacksContext(packs.folder);
    EXPECT_TRUE(context.overwrite);
    EXPECT_TRUE(context.installDefaults);
    EXPECT_TRUE(context.storeRelativePaths);
    // Directory listings come in no fixed order, so the paths are sorted before comparing. The
    // sort is case-sensitive, which puts ".hidden" before "Beats" and "Keys", as in the expected
    // list.
    juce::StringArray skipped(context.skipPaths);
    skipped.sort(false);
    juce::StringArray expected;
    // Hidden folders count as packs too. The artworks folders are never created here, so the paths
    // are made without checking that they exist.
    for (const char* name : { ".hidden", "Beats", "Keys" })
        expected.add(packs.folder.getChildFile(name).getChildFile("artworks").getFullPathName());
    EXPECT_EQ(skipped, expected);
}

// Builds a plug-in folder, a resources folder and an unrelated folder under one temporary root,
// then runs one installation after another on them. The steps depend on each other: files left by
// one are what the next must replace or leave alone.
TEST(PluginInstallation, InstallsTheVstBundleAndDeletesOnlyInsideThePluginFolder)
{
    TempFolder root;
    const auto plugins = root.folder.getChildFile(".vst");
    const auto resources = root.folder.getChildFile("Resources");
    const auto elsewhere = root.folder.getChildFile("elsewhere");
    ASSERT_TRUE(resources.getChildFile("Bundle.vst/Contents").createDirectory());
    ASSERT_TRUE(plugins.createDirectory());
    ASSERT_TRUE(resources.getChildFile("Bundle.vst/Contents/plugin.so").replaceWithText("new"));
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(elsewhere.getChildFile("keep.txt").replaceWithText("keep"));
    // Leftovers of an earlier installation: a VST3 bundle that must be removed and a VST folder
    // that must be replaced.
    ASSERT_TRUE(plugins.getChildFile("Old.vst3/Contents").createDirectory());
    ASSERT_TRUE(plugins.getChildFile("Old.vst3/Contents/x").replaceWithText("x"));
    ASSERT_TRUE(plugins.getChildFile("Old.vst").createDirectory());
    ASSERT_TRUE(plugins.getChildFile("Old.vst/stale.txt").replaceWithText("stale"));

    // Empty names would make the targets ".vst" and ".vst3": nothing is touched.
    ASSERT_TRUE(plugins.getChildFile(".vst3").replaceWithText("someone's"));
    // The plug-in name is empty here. Appending the extension would give ".vst3", the file just
    // written, so install has to give up before it deletes anything.
    auto result = PluginInstallation::install(plugins, "", resources, "Bundle");
    EXPECT_FALSE(result.vstInstalled);
    EXPECT_FALSE(result.auInstalled);
    EXPECT_TRUE(plugins.getChildFile(".vst3").existsAsFile());

    // The old VST3 bundle goes, an earlier copy is replaced, there is no AU here.
    result = PluginInstallation::install(plugins, "Old", resources, "Bundle");
    EXPECT_TRUE(result.vstInstalled);
    EXPECT_FALSE(result.auInstalled);
    EXPECT_FALSE(plugins.getChildFile("Old.vst3").exists());
    // The stale file is gone, so the old folder was removed first and the new bundle was not just
    // copied over it.
    EXPECT_FALSE(plugins.getChildFile("Old.vst/stale.txt").exists());
    EXPECT_EQ(plugins.getChildFile("Old.vst/Contents/plugin.so").loadFileAsString(), "new");

    // A target that is a link is neither followed nor removed; the copy fails.
    ASSERT_TRUE(makeLink(elsewhere, plugins.getChildFile("Linked.vst")));
    ASSERT_TRUE(makeLink(elsewhere, plugins.getChildFile("Linked.vst3")));
    result = PluginInstallation::install(plugins, "Linked", resources, "Bundle");
    EXPECT_FALSE(result.vstInstalled);
    EXPECT_TRUE(plugins.getChildFile("Linked.vst").isSymbolicLink());
    EXPECT_TRUE(plugins.getChildFile("Linked.vst3").isSymbolicLink());
    EXPECT_EQ(elsewhere.getChildFile("keep.txt").loadFileAsString(), "keep");

    // A name that leads out of the folder is refused.
    ASSERT_TRUE(elsewhere.getChildFile("Out.vst3").createDirectory());
    // With the extension added this name leads to the directory created just above, outside the
    // plug-in folder; that directory must survive.
    result = PluginInstallation::install(plugins, "../elsewhere/Out", resources, "Bundle");
    EXPECT_FALSE(result.vstInstalled);
    EXPECT_TRUE(elsewhere.getChildFile("Out.vst3").isDirectory());

    // Without a source bundle the copy fails.
    result = PluginInstallation::install(plugins, "Other", resources, "Missing");
    EXPECT_FALSE(result.vstInstalled);
    // A failed copy leaves no empty "Other.vst" behind.
    EXPECT_FALSE(plugins.getChildFile("Other.vst").exists());

    // The folder itself may be a link: its entries are still inside it.
    const auto linkedFolder = root.folder.getChildFile("linked-plugins");
    // Being inside is judged by the entries, not by whether the folder itself is a link; a plug-in
    // folder that is a link must still accept an installation.
    ASSERT_TRUE(makeLink(plugins, linkedFolder));
    EXPECT_TRUE(PluginInstallation::install(linkedFolder, "Old", resources, "Bundle").vstInstalled);
}

TEST(PluginInstallation, ReportsEachOutcomeAndTheMissingPartsOfAnInstallation)
{
    // This path just supplies text for the messages; the cases do not create it.
    const juce::File folder("/home/ann/.vst");
    struct Case
    {
        bool au, vst;
        juce::MessageBoxIconType icon;
        const char* title;
        const char* message;
    } cases[] = {
        { true, true, juce::MessageBoxIconType::InfoIcon, "Success",
          "Installation succeeded!\nTarvelion AU/VST plugins are located at '/home/ann/.vst'" },
        { false, true, juce::MessageBoxIconType::WarningIcon, "",
          "Installation of AU plugin failed.Tarvelion VST plugin is located at '/home/ann/.vst'" },
        { true, false, juce::MessageBoxIconType::WarningIcon, "",
          "Installation of VST plugin failed.Tarvelion AU plugin is located at '/home/ann/.vst'" },
        { false, false, juce::MessageBoxIconType::WarningIcon, "",
          "Installation of both AU and VST in '/home/ann/.vst' failed." },
    };
    for (const auto& c : cases)
    {
        // The outcome is built from two flags in the order AU, VST. Just the case where both
        // succeed gets the information icon and a title.
        const auto report = PluginInstallation::describe({ c.au, c.vst }, "Tarvelion", folder);
        EXPECT_EQ(report.icon, c.icon) << c.message;
        EXPECT_EQ(report.title, c.title);
        EXPECT_EQ(report.message, c.message);
    }

    // The constructor creates the root but not ".vst" in it, so the first call meets a missing
    // folder, the second a missing bundle, and the last finds both.
    TempFolder root;
    const auto vst = root.folder.getChildFile(".vst");
    const auto bundle = vst.getChildFile("T.vst");
    auto report = PluginInstallation::describeLocation(vst, bundle);
    EXPECT_EQ(report.title, "Bad Installation");
    EXPECT_EQ(report.message, "Can not locate VST folder (" + vst.getFullPathName() + ").");
    ASSERT_TRUE(vst.createDirectory());
    report = PluginInstallation::describeLocation(vst, bundle);
    EXPECT_EQ(report.title, "Bad Installation");
    EXPECT_EQ(report.message, "Can not locate VST file (" + bundle.getFullPathName() + ")");
    ASSERT_TRUE(bundle.createDirectory());
    // An empty message means that nothing is missing. An empty directory is enough for the bundle;
    // its contents are not looked at.
    EXPECT_EQ(PluginInstallation::describeLocation(vst, bundle).message, "");
}
