// The editor's application commands: their table, who may invoke them, and what each one does.
#include "app/Accessors.h"
#include "app/EditionFeatures.h"
#include "app/ImportChooser.h"
#include "app/PluginInstallation.h"
#include "app/PreferencesWindow.h"
#include "app/ProgramEditor.h"
#include "app/TarvelionProgramer.h"
#include "control/ControlCenter.h"
#include "plinth/text/ProcessUtilities.h"
#include "samples/ImportContext.h"
#include "samples/import/ImportJobs.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
namespace ids = tarvelion_engine::settingIds;

namespace
{
/** The path as one entry of the import's path list, which "|" separates outside double quotes. */
juce::String asImportPath(const juce::File& file)
{
    // A file named a|b.wav would otherwise be read as two entries, so it is quoted; a path without
    // a bar stays bare.
    const auto path = file.getFullPathName();
    return path.containsChar('|') ? path.quoted() : path;
}
} // namespace

// Needs no editor, and the caller decides the edition. A new command also needs its place in
// allowControllerCommands, in perform's test of the ids and in performNow's switch, since each
// keeps its own list.
std::vector<juce::ApplicationCommandInfo> ProgramEditor::makeCommandInfos(bool videoEdition)
{
    struct Row
    {
        juce::CommandID id;
        const char* shortName;
        const char* description; // null: the short name followed by "..."
        const char* category;
    };
    static const Row rows[] = {
        { preferencesCommand, "Preferences", nullptr, "General" },
        { videoPreferencesCommand, "Video preferences", nullptr, "General" },
        { recordingPreferencesCommand, "Recording preferences", nullptr, "General" },
        { aboutCommand, "About", "About", "General" },
        { faqCommand, "FAQ", "FAQ", "General" },
        { installPluginsCommand, "Install as plugins (AU and VST) plugin", "Install as plugins (AU and VST)",
          "General" },
        { locateVstCommand, "Locate VST plugin", "Locate VST plugin", "General" },
        { installDefaultPacksCommand, "Install default sample packs", "Install default sample packs", "General" },
        { importCommand, "Import Pack/Sample", "Import Pack/Sample", "File" },
        { tutorialsCommand, "Watch tutorials", "Watch tutorials", "General" },
    };
    std::vector<juce::ApplicationCommandInfo> infos;
    for (const auto& row : rows)
    {
        // Ten infos come out in the video edition, nine otherwise. perform applies the same
        // edition test, so the id is refused where it was not registered.
        if (row.id == tutorialsCommand && !videoEdition)
            continue;
        juce::ApplicationCommandInfo info(row.id);
        const juce::String shortName(row.shortName);
        info.setInfo(shortName, row.description != nullptr ? juce::String(row.description) : shortName + "...",
                     row.category, 0);
        // setInfo assigns the flags, so the common one is added after it; set earlier it would be
        // lost.
        info.flags |= commandFlags;
        infos.push_back(info);
    }
    return infos;
}

// The two lists together name all ten ids of the table, the tutorials one included even when the
// edition leaves it out, so each command gets an explicit answer.
void ProgramEditor::allowControllerCommands(control::ControlCenter& centre)
{
    for (const auto id : { preferencesCommand, videoPreferencesCommand, recordingPreferencesCommand, aboutCommand })
        centre.allowApplicationCommand(id);
    // Installing, importing, locating and opening web pages stay the local user's.
    for (const auto id : { faqCommand, installPluginsCommand, locateVstCommand, installDefaultPacksCommand,
                           importCommand, tutorialsCommand })
        centre.disallowApplicationCommand(id);
}

void ProgramEditor::registerCommands()
{
    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (centre == nullptr)
        return;
    const bool video = program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast);
    for (const auto& info : makeCommandInfos(video))
        if (info.shortName.isNotEmpty())
            addApplicationCommand(info);
    allowControllerCommands(*centre);
    centre->setMainControllable(this);
}

// The answer tells whether the id is known, not whether the command did anything: performNow may
// still drop it.
bool ProgramEditor::perform(const InvocationInfo& info)
{
    const auto id = info.commandID;
    // The ids run from 0x20001 to 0x2000a with a hole at 0x20008, which is refused although it
    // lies between the bounds. 0x2000b lies past the upper bound and is tested apart because it
    // depends on the edition.
    const bool known =
        (id >= preferencesCommand && id <= importCommand && id != 0x20008)
        || (id == tutorialsCommand && program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast));
    if (!known)
        return false;
    // A posted message belongs to the message queue, which hands it to handleMessage only if the
    // editor still exists by then.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // Windows, boxes and the library's jobs are the message thread's.
        postMessage(new CommandMessage(0, id));
        return true;
    }
    performNow(id);
    return true;
}

void ProgramEditor::handleMessage(const juce::Message& message)
{
    if (const auto* command = dynamic_cast<const CommandMessage*>(&message); command != nullptr && command->type == 0)
        performNow(command->commandID);
}

void ProgramEditor::performNow(juce::CommandID id)
{
    // Tested here rather than in perform, since a posted command can arrive after a quit was
    // accepted. The direct call and the posted one both pass this point.
    if (quitting || sessionFailed)
        return;
    switch (id)
    {
        case preferencesCommand: togglePreferences(); break;
        case videoPreferencesCommand: showPreferencesPage("Video"); break;
        case recordingPreferencesCommand: showPreferencesPage("Recording"); break;
        case aboutCommand: showAbout(); break;
        case faqCommand:
            openDeploymentPage(program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast)
                                   ? "FAQ_URL_VIDEO"
                                   : "FAQ_URL");
            break;
        case installPluginsCommand: installPlugins(); break;
        case locateVstCommand: locateVstPlugin(); break;
        case installDefaultPacksCommand: offerDefaultSamplePacks(true); break;
        case importCommand: chooseImportFiles(); break;
        case tutorialsCommand: openDeploymentPage("TUTORIALS_URL"); break;
        default: break;
    }
}

void ProgramEditor::showPreferencesPage(const juce::String& pageName)
{
    // The second toggle runs only if the first left the window hidden, so a window that the first
    // one closed comes back. With no window after the first toggle there is no page to show.
    togglePreferences();
    if (preferencesWindow == nullptr)
        return;
    // Shown on that page whether it was open before or not.
    if (!preferencesWindow->isVisible())
        togglePreferences();
    preferencesWindow->setVisible(true);
    preferencesWindow->toFront(true);
    preferencesWindow->showPage(pageName);
}

void ProgramEditor::openDeploymentPage(const char* key)
{
    const auto address = program.getDeployment().get(key);
    if (address.isEmpty())
    {
        juce::Logger::writeToLog(juce::String("No address configured for ") + key + ": nothing opened");
        return;
    }
    if (!plinth::launchURL(juce::URL(address)))
        juce::Logger::writeToLog(juce::String("The address of ") + key + " could not be opened");
}

void ProgramEditor::installPlugins()
{
    const auto folder = PluginInstallation::getPluginFolder();
    const auto result = PluginInstallation::install(folder, program.getPluginName(), program.getResourcesFolder(),
                                                    program.getPluginFileName());
    // One report feeds both the log and the box, so the two tell the same outcome.
    const auto report = PluginInstallation::describe(result, program.getName(), folder);
    juce::Logger::writeToLog("Plug-in installation: " + report.message);
    juce::AlertWindow::showMessageBoxAsync(report.icon, report.title, report.message);
}

void ProgramEditor::locateVstPlugin()
{
    const auto folder = PluginInstallation::getPluginFolder();
    // An empty message means there is nothing to tell the user, and the plug-in folder is opened
    // instead of a box. The plug-in is expected directly in that folder, under its name plus
    // ".vst".
    const auto report =
        PluginInstallation::describeLocation(folder, folder.getChildFile(program.getPluginName() + ".vst"));
    if (report.message.isEmpty())
        plinth::launchFile(folder);
    else
        juce::AlertWindow::showMessageBoxAsync(report.icon, report.title, report.message);
}

std::pair<juce::String, juce::String> ProgramEditor::getDefaultPacksQuestion(int installedVersion)
{
    // A stored 0 or 1 gives the update wording; 2, which is recorded after an import or a refusal,
    // gives the install/reset wording.
    if (installedVersion <= 1)
        return { TRANS("Update default sample packs?"),
                 TRANS("Do you want to install (and reset) the new default Sample Packs?") };
    return { TRANS("Install default sample packs?"), TRANS("Do you want to install/reset default Sample Packs?") };
}

tarvelion_engine::ImportContext ProgramEditor::makeDefaultPacksContext(const juce::File& packsFolder)
{
    tarvelion_engine::ImportContext context;
    context.overwrite = true;
    context.installDefaults = true;
    context.storeRelativePaths = true;
    // Only direct subfolders are visited: a pack "A" adds "A/artworks" below the packs folder,
    // whether or not that folder exists. With no subfolders the list stays empty.
    for (const auto& entry : juce::RangedDirectoryIterator(packsFolder, false, "*", juce::File::findDirectories))
        context.skipPaths.add(entry.getFile().getChildFile("artworks").getFullPathName());
    return context;
}

// An asked import passes here twice: the first call shows the question and returns at once, and
// the Yes answer calls again with ask false. Without settings neither happens, as the installed
// version could not be read or recorded.
void ProgramEditor::offerDefaultSamplePacks(bool ask)
{
    auto* settings = program.getSettings();
    if (settings == nullptr)
        return;
    if (ask)
    {
        const auto [title, message] =
            getDefaultPacksQuestion(settings->getValue(ids::lastInstalledPackVersion).getIntValue());
        // The box outlives this call and perhaps the editor, so the callback holds a weak
        // reference, which turns null when the editor is deleted.
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::QuestionIcon, title, message, TRANS("Yes"), TRANS("No"), nullptr,
            juce::ModalCallbackFunction::create([safe = juce::WeakReference<ProgramEditor>(this)](int result) {
                onDefaultPacksAnswer(result, safe.get());
            }));
        return;
    }
    const auto folder = getDefaultSamplePacksFolder();
    // Returning here leaves the stored version as it was, so packs that are absent are not
    // recorded as installed.
    if (!folder.isDirectory())
        return;
    const auto context = makeDefaultPacksContext(folder);
    tarvelion_engine::importPath(asImportPath(folder), context);
    tarvelion_engine::showImportReport(context);
    settings->setValue(ids::lastInstalledPackVersion, settings::PropertyValue(2), false);
    saveSettings();
}

void ProgramEditor::onDefaultPacksAnswer(int result, ProgramEditor* editor)
{
    if (editor == nullptr)
        return;
    if (result == 1)
    {
        editor->offerDefaultSamplePacks(false);
        return;
    }
    // A refusal is recorded with the same 2 as an import, so the next start does not offer the
    // packs again; the command still can.
    if (auto* settings = editor->program.getSettings())
        settings->setValue(ids::lastInstalledPackVersion, settings::PropertyValue(2), false);
}

void ProgramEditor::chooseImportFiles()
{
    // The framework's own dialog: one chooser at a time.
    if (importChooser != nullptr)
        return;
    // The pointer stays set from here until the deferred reset below, so a second import command
    // in between does nothing.
    importChooser = std::make_unique<ImportChooser>(TRANS("Import Pack/Sample"));
    importChooser->launch(host.getComponent(),
                          [safe = juce::WeakReference<ProgramEditor>(this)](const juce::Array<juce::File>& chosen) {
                              if (safe == nullptr)
                                  return;
                              // The chooser goes once this call has returned.
                              juce::MessageManager::callAsync([safe] {
                                  // Resetting the chooser at once would destroy the object whose
                                  // callback is still running. The weak reference is tested again
                                  // because the editor can go before this runs.
                                  if (auto* owner = safe.get())
                                      owner->importChooser.reset();
                              });
                              if (chosen.isEmpty())
                                  return;
                              tarvelion_engine::ImportContext context;
                              // The chosen paths are one job's list, in the chooser's order, and one
                              // import for the user: the files among them are written in
                              // transactions of many files, not a commit each.
                              const tarvelion_engine::ImportChoice choice;
                              juce::StringArray paths;
                              // Files that have gone since they were chosen are left out. Choosing
                              // /p/a.zip and /p/b|c.wav gives the list /p/a.zip|"/p/b|c.wav",
                              // which is two entries.
                              for (const auto& file : chosen)
                                  if (file.exists())
                                      paths.add(asImportPath(file));
                              if (!paths.isEmpty())
                                  tarvelion_engine::importPath(paths.joinIntoString("|"), context);
                              tarvelion_engine::showImportReport(context);
                          });
}

juce::File getDefaultSamplePacksFolder()
{
    // From an application folder /x/a/b the two steps up give /x, and the packs are sought in
    // /x/Resources/Sample Packs. The static keeps the first answer; testing that the folder exists
    // is left to the caller.
    static const juce::File folder = getApplicationFolder()
                                         .getParentDirectory()
                                         .getParentDirectory()
                                         .getChildFile("Resources")
                                         .getChildFile("Sample Packs");
    return folder;
}
} // namespace tarvelion_program
