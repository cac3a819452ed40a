#include "app/ProgramEditor.h"

#include "app/ImportChooser.h"
#include "app/PreferencesWindow.h"
#include "app/TarvelionProgramer.h"
#include "app/src/AboutWindow.h"
#include "app/src/ProgramSkin.h"
#include "control/ControlCenter.h"
#include "engine/session/Session.h"
#include "engine/store/Store.h"
#include "samples/Collection.h"
#include "samples/ImportContext.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "samples/import/ImportJobs.h"
#include "samples/import/LibraryControllable.h"
#include "samples/import/LibraryDialogs.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"
#include "sharing/ServiceManager.h"

#include <iostream>

namespace tarvelion_program
{
namespace ids = tarvelion_engine::settingIds;

ProgramEditor::ProgramEditor(TarvelionProgramer& owner, juce::Component* hostComponent)
    : control::Controlled(nullptr, control::ControlCenter::getProgramControlCenter()), program(owner),
      host(hostComponent)
{
    // The session's command chain ends here: commands none of its parts owns reach the editor.
    auto* session = new tarvelion_engine::Session(this, true);
    if (session->isDatabaseLocked())
    {
        // Another instance holds the library: nothing else starts, the program shows its alert.
        sessionFailed = true;
        tarvelion_engine::Session::deleteSession();
        return;
    }
    // The library browsers' skin tags, before a skin that places them loads.
    samples::registerComponentPlugins();
    samples::Collection::getInstance();
    if (host != nullptr)
        loadSkin(host);
    registerCommands();
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->setFirstCommandTarget(session);
    if (auto* settings = program.getSettings())
    {
        settings->addListener(this);
        listeningToSettings = true;
        // Tooltips switched on at an earlier run show from the start.
        settingChanged(settings, ids::showTooltips);
    }
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        session->startAudio();
}

ProgramEditor::~ProgramEditor()
{
    // A recording's or a pack's dialog left open reads the library and the session's preview pad
    // as it goes: it goes first (a recording's dialog open at a quit read the freed library).
    tarvelion_engine::closeLibraryDialogs();
    if (preferencesWindow != nullptr)
    {
        preferencesWindow->removeChangeListener(this);
        preferencesWindow.reset();
    }
    aboutWindow.reset();
    shutdownLayout();
    // A quit cuts the library's jobs short (the user was asked when there were any): the files
    // they have imported stay, the rest is left out, and the quit does not wait for them.
    if (auto* session = tarvelion_engine::Session::getInstance())
        if (auto* library = session->getCollection())
            library->cancelJobs(30000);
    // The session goes before the singletons its parts reach.
    tarvelion_engine::Session::deleteSession();
    // The store after the session (which deleted its window): its downloads stop (the user is told
    // when one ran) and it goes before the library the jobs import into.
    tarvelion_engine::Store::shutdown();
    ormolay::LayoutManager::deleteInstance();
    remote_media::ServiceManager::deleteInstance();
    if (!sessionFailed)
        samples::unregisterComponentPlugins();
    samples::Collection::deleteInstance();
    tooltipWindow.reset();
    if (listeningToSettings)
        if (auto* settings = program.getSettings())
            settings->removeListener(this);
    withdrawFromControlCenter();
}

void ProgramEditor::loadSkin(juce::Component* hostComponent)
{
    if (skin != nullptr || hostComponent == nullptr || program.getSettings() == nullptr)
        return;
    host = hostComponent;
    std::cerr << "Loading builtInSkinSource skin file" << std::endl;
    skin = std::make_unique<ProgramSkin>(*hostComponent, *program.getSettings(), *program.getAliasTranslator());
}

void ProgramEditor::afterMainWindowShown()
{
    tellOfFilesSetAside();
    auto* settings = program.getSettings();
    if (!program.isStandalone() || settings == nullptr)
        return;
    settings->setValue(ids::lastStandaloneBinary,
                       settings::PropertyValue(program.getExecutableFile().getFullPathName()), false);
    const int installed = settings->getValue(ids::lastInstalledPackVersion).getIntValue();
    if (installed == 0)
        offerDefaultSamplePacks(false);
    else if (installed == 1)
        offerDefaultSamplePacks(true);
}

void ProgramEditor::tellOfFilesSetAside()
{
    juce::StringArray notices;
    notices.add(program.getDataFolderNotice());
    if (auto* settings = program.getSettings())
        notices.add(settings->getSetAsideNotice());
    notices.add(samples::Collection::getInstance().getSetAsideNotice());
    notices.removeEmptyStrings();
    if (notices.isEmpty())
        return;
    const auto text = notices.joinIntoString("\n\n");
    std::cerr << text << std::endl;
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, program.getName(), text);
}

juce::Component* ProgramEditor::getMainComponent() const
{
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(host.getComponent()))
        return window->getContentComponent();
    return nullptr;
}

void ProgramEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The window is deleting itself.
    if (preferencesWindow != nullptr && source == preferencesWindow.get())
        (void) preferencesWindow.release();
}

void ProgramEditor::settingChanged(const settings::SettingsManager* manager, int id)
{
    if (id != ids::showTooltips || manager == nullptr)
        return;
    if (manager->getValue(id).getBoolValue())
    {
        if (tooltipWindow == nullptr)
            tooltipWindow = std::make_unique<juce::TooltipWindow>(nullptr, 700);
    }
    else
    {
        tooltipWindow.reset();
    }
}

void ProgramEditor::showAbout()
{
    // Once the menu that chose the command has ended its own modal run.
    juce::MessageManager::callAsync([safe = juce::WeakReference<ProgramEditor>(this)] {
        auto* editor = safe.get();
        if (editor == nullptr || editor->quitting)
            return;
        if (editor->aboutWindow == nullptr)
            editor->aboutWindow = TarvelionProgramer::createAboutWindow();
        editor->aboutWindow->showModally(editor->host.getComponent());
    });
}

void ProgramEditor::togglePreferences()
{
    auto* settings = program.getSettings();
    if (settings == nullptr || quitting)
        return;
    if (preferencesWindow == nullptr)
    {
        preferencesWindow = std::make_unique<PreferencesWindow>(*settings);
        preferencesWindow->addChangeListener(this);
        settings->setValue(ids::preferencesAreOpened, settings::PropertyValue(true), false);
#if !JUCE_LINUX
        // On X11 the window is kept above the program's others on focus changes instead.
        preferencesWindow->setAlwaysOnTop(true);
#endif
        preferencesWindow->setVisible(true);
        preferencesWindow->toFront(true);
        return;
    }
    if (preferencesWindow->isVisible())
    {
        preferencesWindow->setVisible(false);
        settings->setValue(ids::preferencesAreOpened, settings::PropertyValue(false), false);
        settings->saveNow();
        return;
    }
    preferencesWindow->setVisible(true);
    preferencesWindow->toFront(true);
    settings->setValue(ids::preferencesAreOpened, settings::PropertyValue(true), false);
}

bool ProgramEditor::isPreferencesVisible() const
{
    return preferencesWindow != nullptr && preferencesWindow->isVisible();
}

juce::File ProgramEditor::getImportableDocument(const juce::String& path)
{
    const auto unquoted = path.trim().unquoted();
    if (!juce::File::isAbsolutePath(unquoted))
        return {};
    const juce::File file(unquoted);
    const auto extension = file.getFileExtension();
    if (!file.existsAsFile() || (extension != ".zvxl" && extension != ".zvxv" && extension != ".zip"))
        return {};
    return file;
}

void ProgramEditor::importFile(const juce::String& path)
{
    if (sessionFailed || quitting)
        return;
    // Online services may claim the text first (none does yet); the import is tried in any case.
    if (auto* services = remote_media::ServiceManager::getInstanceWithoutCreating())
        services->handleRedirect(juce::URL(path.unquoted()));
    const auto file = getImportableDocument(path);
    if (file == juce::File())
        return;
    const bool ok = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::InfoIcon, TRANS("Import..."),
                                                       TRANS("Import ") + file.getFileName() + TRANS(" ?"), {}, {},
                                                       nullptr, nullptr);
    if (!ok)
        return;
    tarvelion_engine::ImportContext context;
    context.loadAfterImport = true;
    tarvelion_engine::importPath(file.getFullPathName(), context);
    tarvelion_engine::showImportReport(context);
}

juce::String ProgramEditor::makeQuitMessage(int numJobs)
{
    if (numJobs <= 0)
        return {};
    return TRANS("Some import/export tasks are still running (") + juce::String(numJobs) + ")";
}

bool ProgramEditor::askQuit(const juce::String& message)
{
    juce::AlertWindow alert(TRANS("Quit Tarvelion?").replace("Tarvelion", program.getName()), message,
                            juce::MessageBoxIconType::WarningIcon);
    alert.addButton(TRANS("Yes"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert.addButton(TRANS("No"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    alert.setAlwaysOnTop(true);
    return alert.runModalLoop() == 1;
}

bool ProgramEditor::confirmQuit()
{
    if (quitting)
        return false;
    quitting = true;
    auto* session = tarvelion_engine::Session::getInstance();
    auto* library = session != nullptr ? session->getCollection() : nullptr;
    auto* settings = program.getSettings();
    juce::String question;
    bool ask = false;
    if (library != nullptr && library->isBusy())
    {
        // The count of jobs, not the busy flag: a quit cuts every one of them short.
        ask = true;
        question = makeQuitMessage(juce::jmax(1, library->getNumJobs()));
    }
    else if (settings != nullptr && settings->getValue(ids::securityMode).getBoolValue())
    {
        ask = true;
    }
    if (ask && !askQuit(question))
    {
        quitting = false;
        return false;
    }
    if (skin != nullptr)
        skin->saveState();
    return true;
}

void ProgramEditor::shutdownLayout()
{
    if (skin == nullptr)
        return;
    skin->saveState();
    skin.reset();
}
} // namespace tarvelion_program
