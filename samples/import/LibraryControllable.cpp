/*
 * Carries out the library's user actions, such as importing, exporting, deleting and showing
 * details, and publishes whether an import runs and what it reports. An action is called through a
 * control with an id or text; off the message thread it is posted as a message and called again
 * there, since it may open windows. It then looks up its row in the database, asks the user where
 * needed, and works directly or queues a job on the pool. Progress comes back from the jobs
 * through a handler, is stored under stateLock and is posted to the control centre.
 */
#include "samples/import/LibraryControllable.h"

#include "control/ControlCenter.h"
#include "foundation/machine/SandboxAccess.h"
#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "samples/SampleTrack.h"
#include "samples/SessionRecording.h"
#include "samples/TrackFiles.h"
#include "samples/import/ImportJobs.h"
#include "samples/import/LibraryDialogs.h"
#include "samples/import/LibraryEngine.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program; the folder opener below is started with the same
// environment as this process.
extern char** environ;

namespace tarvelion_engine
{
namespace
{
// Null while no library is open, so callers test it before they look up a row.
samples::Database* controllableDatabase() { return samples::Collection::getInstance().getDatabase(); }

bool controllableSandboxed() { return TarvelionSettingsProvider::getProductFeatures().macAppStoreRestrictions; }

/** The default artwork: a square picture, drawn once, that stands for a pack, track or recording
    without its own. */
juce::Image makeDefaultArtwork()
{
    // The sizes below scale with the side: the ring is inset by 652 * 0.28 = 182.56 on each side,
    // leaving a diameter of 286.88 drawn 26.08 thick, and the dot in its middle is 286.88 * 0.2 =
    // 57.4 wide.
    constexpr int side = 652;
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2b2b33), 0.0f, 0.0f, juce::Colour(0xff121216),
                                           static_cast<float>(side), static_cast<float>(side), false));
    g.fillAll();
    g.setColour(juce::Colour(0xff5a5a66));
    const auto ring = juce::Rectangle<float>(0.0f, 0.0f, side, side).reduced(side * 0.28f);
    g.drawEllipse(ring, side * 0.04f);
    g.fillEllipse(ring.reduced(ring.getWidth() * 0.4f));
    return image;
}

// Puts the default picture into the folder as "_thumb.png", creating the folder if needed. A
// picture already there is kept as it is, so this can run at each start.
void writeDefaultArtwork(const juce::File& artworkFolder)
{
    const auto thumb = artworkFolder.getChildFile("_thumb.png");
    const bool existed = thumb.existsAsFile();
    artworkFolder.createDirectory();
    if (existed)
        return;
    // The stream appends to an existing file, which the early return above rules out, so the PNG
    // starts at byte zero. When the file can't be opened the folder simply stays without a
    // picture.
    juce::FileOutputStream out(thumb, 32768);
    if (!out.openedOk())
        return;
    juce::PNGImageFormat().writeImageToStream(makeDefaultArtwork(), out);
}

// Blocks in a modal loop until answered, so it belongs on the message thread. True only for the
// first button; empty button texts leave the framework's own labels.
bool controllableOkCancel(const juce::String& title, const juce::String& message, const juce::String& ok = {},
                          const juce::String& cancel = {})
{
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, message, ok, cancel,
                                              nullptr, nullptr);
}

/** The windows launchLibraryDialog opened; each deletes itself when closed. Message thread. */
juce::Array<juce::Component::SafePointer<juce::Component>>& libraryDialogWindows()
{
    // Safe pointers turn null when a window deletes itself, so an entry here can be outdated but
    // not dangling.
    static juce::Array<juce::Component::SafePointer<juce::Component>> windows;
    return windows;
}

// Opens the content in a window of its own without blocking. The window owns the content and
// deletes it on closing; null content opens nothing.
void launchLibraryDialog(const juce::String& title, juce::Component* content)
{
    if (content == nullptr)
        return;
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setOwned(content);
    options.dialogBackgroundColour = juce::Colour(0xff1f1f1f);
    options.resizable = false;
    options.useNativeTitleBar = true;
    options.escapeKeyTriggersCloseButton = true;
    auto& windows = libraryDialogWindows();
    // Entries of windows closed since the last launch are dropped here, which keeps the list from
    // growing with each dialog.
    windows.removeIf([](const auto& window) { return window == nullptr; });
    windows.add(options.launchAsync());
}

// Asks the system for the key's state at this moment rather than at the last input event, as the
// call may come from a posted message.
bool altHeld() { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); }

/** Built-in packs come with the program: their documents lie in its "Resources/Sample Packs". */
bool isBuiltInPackFile(const juce::File& resetFile)
{
    // Two steps up from the executable: a program at /opt/app/bin/prog has its packs in
    // /opt/app/Resources/Sample Packs.
    const auto packs = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                           .getParentDirectory()
                           .getParentDirectory()
                           .getChildFile("Resources")
                           .getChildFile("Sample Packs");
    // A file at any depth below the folder counts. The empty file, which stands for a pack without
    // reset documents, is not built in.
    return resetFile != juce::File() && resetFile.isAChildOf(packs);
}

// Works on UTF-8 bytes, not characters: "My Pack" becomes "My%20Pack", and an e with an acute
// accent, two bytes long, becomes "%C3%A9".
juce::String escapeProductId(const juce::String& text)
{
    // Letters, digits and , $ _ - . * ! ' ( ) stay; every other UTF-8 byte is %XX.
    static const char* kept = ",$_-.*!'()";
    juce::String out;
    const auto utf8 = text.toRawUTF8();
    for (auto* p = utf8; *p != 0; ++p)
    {
        // Unsigned, because a negative char would widen to a negative int and give eight hex
        // digits instead of two.
        const auto c = static_cast<unsigned char>(*p);
        // The bound of 0x80 keeps only ASCII letters and digits. The strchr test after it can't
        // match the terminator of the kept list, as the loop ends before a zero byte.
        if (juce::CharacterFunctions::isLetterOrDigit(static_cast<char>(c)) && c < 0x80)
            out << static_cast<char>(c);
        else if (c < 0x80 && std::strchr(kept, c) != nullptr)
            out << static_cast<char>(c);
        else
            out << "%" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2).toUpperCase();
    }
    return out;
}
} // namespace

// Made only of characters that escapeProductId keeps, so the prefix stays readable at the start of
// the finished id.
juce::String getUserPackProductIdPrefix() { return "user."; }

// Tells three answers from a cancel: an empty string keeps the audio as it is, "ogg" or "flac"
// names the format, and nullopt means that the caller should give up the export. Blocks until
// answered.
std::optional<juce::String> askExportAudioConversion()
{
    // The framework's three-button box answers Escape with its third button; here all three
    // buttons are answers and Escape (or the close button) gives 0, the cancel.
    juce::AlertWindow box(juce::translate("Convert"), juce::translate("Convert AUDIO samples ?"),
                          juce::MessageBoxIconType::QuestionIcon);
    box.addButton(juce::translate("Keep original"), 1, juce::KeyPress('k'));
    box.addButton("Encode to OGG", 2, juce::KeyPress('e'));
    box.addButton("Encode to FLAC", 3);
    box.setEscapeKeyCancels(true);
    switch (box.runModalLoop())
    {
        case 1: return juce::String();
        case 2: return juce::String("ogg");
        case 3: return juce::String("flac");
        default: return std::nullopt;
    }
}

// Joins prefix, name and a fresh UUID before escaping: "user." and "My Pack" give
// "user.My%20Pack." followed by the UUID, whose dashes are kept. The database has the last word on
// uniqueness; without one the UUID alone has to tell ids apart.
juce::String makeProductId(const juce::String& name, const juce::String& prefix)
{
    const auto id = escapeProductId(prefix + name + "." + juce::Uuid().toDashedString());
    if (auto* database = controllableDatabase())
        return database->getUniqueValue("samplePacks", "productId", id);
    return id;
}

// The arguments of one action on their way to the message thread. The kind is the control id of
// the action; the action then reads either the id or the text, and the other stays unused.
struct Collection::ActionMessage : public juce::Message
{
    ActionMessage(int actionKind, int actionId, const juce::String& actionText)
        : kind(actionKind), id(actionId), text(actionText)
    {
    }
    const int kind;
    const int id;
    const juce::String text;
};

// Up to four jobs run at once at low priority, so jobs queued one after another may overlap and
// end in a different order.
Collection::Collection() : control::Controlled(nullptr, nullptr), pool(4, 0, juce::Thread::Priority::low)
{
    // These codes also form the address in postState, so both places have to use the same pair for
    // posted states to reach these controls.
    setFamily(familyCode, deviceCode, "Collection");
    using control::IntegerKind;
    using control::LogicKind;
    using control::StringKind;
    // Input controls call the given method with the value received. The same control ids serve as
    // message kinds in handleMessage, so an action added here that posts itself needs a case there
    // too.
    addInputControl<StringKind>(importFileId, "ImportFile", "Import file or directory", &Collection::importFile);
    addInputControl<StringKind>(importAndLoadFileId, "ImportAndLoadFile", "Import And Load file or directory",
                                &Collection::importAndLoadFile);
    addInputControl<StringKind>(showRecordDetailsId, "ShowRecordDetails", "Show Record Details",
                                &Collection::showRecordDetails);
    addInputControl(showNewPackDialogId, "ShowNewPackDialog", "Show New Pack Dialog", &Collection::showNewPackDialog);
    addInputControl<StringKind>(showPackDetailsId, "ShowPackDetails", "Show Pack Details",
                                &Collection::showPackDetails);
    addInputControl<IntegerKind>(deletePackId, "DeletePack", "Delete Pack", &Collection::deletePack);
    addInputControl<IntegerKind>(exportPackId, "ExportPack", "Export Pack", &Collection::exportPack);
    addInputControl<IntegerKind>(deleteSessionRecordingId, "DeleteSessionRecorging", "Delete Session Recorging",
                                 &Collection::deleteSessionRecording);
    addInputControl<IntegerKind>(duplicatePackId, "DuplicatePack", "Duplicate Pack", &Collection::duplicatePack);
    addInputControl<IntegerKind>(resetPackId, "ResetPack", "Reset Pack", &Collection::resetPack);
    // Output controls are read through their getters, which may run beside a job that changes the
    // state; both getters therefore take stateLock.
    addOutputControl<StringKind>(importStateId, "ImportState", "Import State", &Collection::getImportState);
    addOutputControl<LogicKind>(importRunningId, "ImportRunning", "Import is Running", &Collection::isImportRunning);
    addInputControl<IntegerKind>(deleteSampleTrackId, "DeleteSampleTrack", "Delete Sample Track",
                                 &Collection::deleteSampleTrack);
    addInputControl<IntegerKind>(revealSampleTrackId, "RevealSampleTrack", "Reveal Sample Track",
                                 &Collection::revealSampleTrack);

    // Registered only once the controls above exist. Centre and engine are both optional here;
    // without them the object still works when called directly.
    if (auto* centre = getControlCenter())
        centre->registerControllable(*this);
    if (auto* engine = LibraryEngine::get())
        engine->addControllable(*this, familyCode, deviceCode);
    // The handler captures this object, so the destructor has to clear it. Each progress text also
    // marks the import as running; the handler itself never turns that state off.
    ImportContext::setProgressHandler([this](const juce::String& text) { setImportRunning(true, text); });
    prepareLibraryFolders();
}

Collection::~Collection()
{
    // Cleared first, so that progress reported during the wait below no longer reaches an object
    // that is going away.
    ImportContext::setProgressHandler(nullptr);
    // Drops the jobs still waiting and gives running ones up to 30 seconds to finish by
    // themselves, without asking them to stop; cancelJobs does ask.
    pool.removeAllJobs(false, 30000);
    withdrawFromControlCenter();
}

// Makes the folders and default pictures that the library expects. Existing folders and pictures
// are left alone, so repeating it changes nothing.
void Collection::prepareLibraryFolders()
{
    const auto samplesFolder = samples::trackfiles::getSamplesFolder();
    samplesFolder.getChildFile("_downloads").createDirectory();
    writeDefaultArtwork(samples::trackfiles::getTrackArtworksFolder());
    writeDefaultArtwork(samples::trackfiles::getRecordingArtworksFolder());
}

// True means that the call has been posted and the caller must return at once; false means that
// this already is the message thread and the caller does the work itself. The kind has to be one
// that handleMessage knows, or the action is lost without notice.
bool Collection::postedToMessageThread(int kind, int id, const juce::String& text)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;
    // The message queue takes ownership of the message.
    postMessage(new ActionMessage(kind, id, text));
    return true;
}

// Runs on the message thread, so each action called from here finds itself there, is not posted a
// second time and does its work.
void Collection::handleMessage(const juce::Message& message)
{
    const auto* action = dynamic_cast<const ActionMessage*>(&message);
    if (action == nullptr)
        return;
    switch (action->kind)
    {
        case importFileId: importFile(action->text); break;
        case importAndLoadFileId: importAndLoadFile(action->text); break;
        case showRecordDetailsId: showRecordDetails(action->text); break;
        case showPackDetailsId: showPackDetails(action->text); break;
        case showNewPackDialogId: showNewPackDialog(); break;
        case deletePackId: deletePack(action->id); break;
        case duplicatePackId: duplicatePack(action->id); break;
        case resetPackId: resetPack(action->id); break;
        case exportPackId: exportPack(action->id); break;
        case deleteSampleTrackId: deleteSampleTrack(action->id); break;
        case revealSampleTrackId: revealSampleTrack(action->id); break;
        case deleteSessionRecordingId: deleteSessionRecording(action->id); break;
        default: break;
    }
}

void Collection::importFile(const juce::String& paths)
{
    if (!postedToMessageThread(importFileId, 0, paths))
        startImport(paths, false);
}

void Collection::importAndLoadFile(const juce::String& paths)
{
    if (!postedToMessageThread(importAndLoadFileId, 0, paths))
        startImport(paths, true);
}

// Shared by both import actions, which differ only in whether the result is loaded afterwards. The
// import itself runs later on the pool.
void Collection::startImport(const juce::String& paths, bool loadAfterImport)
{
    // In the sandbox, access to the chosen paths is recorded before the job is queued, because the
    // job opens them later on another thread.
    if (controllableSandboxed())
        for (const auto& piece : splitImportPaths(paths))
            machine::addSecurityBookmark(piece);
    ImportContext context;
    context.overwrite = true;
    context.loadAfterImport = loadAfterImport;
    importPath(paths, context);
    // Hands in only what this copy of the context refused. A queued job holds its own copy, so the
    // report window waits until the last of them is done.
    showImportReport(context);
}

void closeLibraryDialogs()
{
    // Deleted here, the framework's modal stack lets go of each (it deletes a launched window only
    // when that is still on its stack).
    auto windows = std::move(libraryDialogWindows());
    // The list is moved out and emptied before a window is deleted, so the loop walks its own
    // list. Windows the user has closed already are null there, and deleting null does nothing.
    libraryDialogWindows().clear();
    for (auto& window : windows)
        delete window.getComponent();
}

void Collection::showRecordDetails(const juce::String& recordingId)
{
    if (postedToMessageThread(showRecordDetailsId, 0, recordingId))
        return;
    // Recordings have no variant that depends on the Alt key, hence the fixed false.
    launchLibraryDialog("Record", makeLibraryDialog(LibraryDialogKind::recording, recordingId, false));
}

void Collection::showPackDetails(const juce::String& packId)
{
    if (postedToMessageThread(showPackDetailsId, 0, packId))
        return;
    // Alt is read when the dialog is made, not when the control was called, and is passed on to
    // the dialog.
    launchLibraryDialog("Pack", makeLibraryDialog(LibraryDialogKind::pack, packId, altHeld()));
}

void Collection::showNewPackDialog()
{
    if (postedToMessageThread(showNewPackDialogId, 0))
        return;
    launchLibraryDialog("New Pack", makeLibraryDialog(LibraryDialogKind::newPack, {}, altHeld()));
}

// Asks twice: first whether to delete the pack at all, then what happens to its tracks. Only the
// first question can stop the deletion. An unknown id or a closed library ends it silently.
void Collection::deletePack(int packId)
{
    if (postedToMessageThread(deletePackId, packId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSamplePack(packId) : nullptr;
    if (row == nullptr)
        return;
    samples::SamplePack pack(row);
    if (!controllableOkCancel(juce::translate("Delete pack"),
                              juce::translate("Are you sure you want to delete this sample pack?" + juce::String(" (")
                                              + pack.getName() + ")")))
        return;

    // The paths may be in quotes, which have to go before a File is made of one. Only the first
    // document decides whether the pack counts as built in.
    const auto resetFiles = pack.getResetFiles();
    const juce::File resetFile = resetFiles.isEmpty() ? juce::File() : juce::File(resetFiles[0].unquoted());
    bool removeTracks = false;
    bool deleteFiles = false;
    if (isBuiltInPackFile(resetFile))
    {
        // Files that came with the program are never deleted.
        removeTracks = controllableOkCancel(juce::translate("Delete tracks"), juce::translate("Remove track files ?"),
                                            juce::translate("Remove tracks from app"), juce::translate("Keep tracks"));
    }
    else
    {
        const int answer = juce::AlertWindow::showYesNoCancelBox(
            juce::MessageBoxIconType::WarningIcon, juce::translate("Delete tracks"),
            juce::translate("Remove track files ?"), juce::translate("Remove tracks from app only"),
            juce::translate("Delete tracks from disk"), juce::translate("Keep tracks"), nullptr, nullptr);
        // The box gives 1 for the first button, 2 for the second and 0 for the third or Escape. So
        // 1 removes the tracks from the library only, 2 deletes their files as well, and 0 keeps
        // both, while the pack still goes.
        removeTracks = answer != 0;
        deleteFiles = answer == 2;
    }
    pack.remove(removeTracks, deleteFiles);
}

void Collection::duplicatePack(int packId)
{
    if (postedToMessageThread(duplicatePackId, packId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSamplePack(packId) : nullptr;
    if (row == nullptr)
        return;
    samples::SamplePack pack(row);
    const auto name = database->getUniqueValue("samplePacks", "name", pack.getName() + " copy");
    juce::NamedValueSet values;
    // These values replace the original's in the copy. The new product id matters for exports,
    // which gather every pack of one product id and would otherwise mix copy and original.
    values.set("name", name);
    values.set("isUser", 1);
    values.set("resetFile", juce::String());
    values.set("productId", makeProductId(name, getUserPackProductIdPrefix()));
    pack.duplicate(values);
}

// Resets by importing the pack's own documents again over what is there. A pack without such
// documents is left unchanged, even after the user has agreed.
void Collection::resetPack(int packId)
{
    if (postedToMessageThread(resetPackId, packId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSamplePack(packId) : nullptr;
    if (row == nullptr)
        return;
    samples::SamplePack pack(row);
    if (!controllableOkCancel(juce::translate("Reset pack ?"),
                              juce::translate("Are you sure you want to reset this sample pack?") + " ("
                                  + pack.getName() + ")"))
        return;
    const auto resetFiles = pack.getResetFiles();
    if (resetFiles.isEmpty())
        return;
    ImportContext context;
    context.overwrite = true;
    // Ties the import to the product id the pack has now.
    context.forcedProductId = pack.getProductId();
    // Requested before the import is queued, as the job may start, and even finish, before
    // importPath returns here.
    if (auto* engine = LibraryEngine::get())
        engine->requestPackReload();
    // Joined with the separator that splitImportPaths splits at, so several documents travel as
    // one import with one report.
    importPath(resetFiles.joinIntoString("|"), context);
    showImportReport(context);
}

void Collection::exportPack(int packId)
{
    if (postedToMessageThread(exportPackId, packId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSamplePack(packId) : nullptr;
    if (row == nullptr)
        return;
    samples::SamplePack pack(row);
    // Read before the first dialog opens, since the user will have let go of the keys by the time
    // it closes.
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    const juce::String extension = TarvelionSettingsProvider::getProductFeatures().sorrelcast ? ".zvxv" : ".zvxl";
    ImportContext context;
    // Holding a modifier brings up the extra questions; a plain export goes straight to the file
    // chooser with the context's defaults.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
    {
        // No answer ends the whole export, whereas an empty answer continues with the audio
        // unchanged. In the two boxes that follow, cancel only means no and the export goes on.
        const auto conversion = askExportAudioConversion();
        if (!conversion)
            return;
        context.audioConversion = *conversion;
        context.cleanupFileNames =
            juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, juce::translate("Cleanup ?"),
                                               juce::translate("Cleanup filenames ?"), {}, {}, nullptr, nullptr);
        if (juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon,
                                               juce::translate("Pack Version ?"),
                                               juce::translate("Export Pack to version 1 ?"), {}, {}, nullptr, nullptr))
            context.packVersion = 1;
    }

    juce::FileChooser chooser(juce::translate("Please choose save path"),
                              juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                  .getChildFile(pack.getNameWithoutGridSize() + extension),
                              "*" + extension);
    // True makes the chooser ask before an existing file is chosen for overwriting.
    if (!chooser.browseForFileToSave(true))
        return;
    const auto target = chooser.getResult();
    // Access is requested for the folder rather than the file, which may not exist yet. A refusal
    // ends the export before anything is queued.
    if (controllableSandboxed() && !machine::requestSandboxAccess(target.getParentDirectory().getFullPathName(), false))
        return;
    // With a product id, all packs that share it go into the one archive, not just the pack
    // chosen; a pack without one is exported alone by its row id.
    if (pack.getProductId().isNotEmpty())
        exportPackByProductId(target, pack.getProductId(), context);
    else
        exportPackById(target, packId, context);
    showImportReport(context);
}

void Collection::deleteSampleTrack(int trackId)
{
    if (postedToMessageThread(deleteSampleTrackId, trackId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSampleTrack(trackId) : nullptr;
    if (row == nullptr)
        return;
    samples::SampleTrack track(row);
    if (controllableOkCancel(juce::translate("Delete sample track"),
                             juce::translate("Are you sure you want to delete this sample track?" + juce::String(" (")
                                             + track.getName() + ")")))
        track.removeFromDatabase();
}

// Opens the folder that holds the track's file; the file itself is not passed on, so it isn't
// selected there.
void Collection::revealSampleTrack(int trackId)
{
    if (postedToMessageThread(revealSampleTrackId, trackId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSampleTrack(trackId) : nullptr;
    if (row == nullptr)
        return;
    const auto path = samples::SampleTrack(row).getFilePath();
    // Tracks fed by a live source have no file to show, and File needs an absolute path, so both
    // cases end here.
    if (path.startsWith("syphon://") || path.startsWith("device://") || !juce::File::isAbsolutePath(path))
        return;
    // xdg-open gets the folder as an argument of its own: no shell reads the path.
    const auto folder = juce::File(path).getParentDirectory().getFullPathName().toStdString();
    std::string program = "xdg-open";
    // The argument list must end with a null pointer. It points into two local strings, which live
    // until the spawn call has returned.
    char* argv[] = { program.data(), const_cast<char*>(folder.c_str()), nullptr };
    pid_t child = 0;
    // A child that has ended stays a zombie until someone waits for it. The wait gets its own
    // thread so that the interface doesn't block, and captures only the process id, so it may
    // outlive this object.
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) == 0)
        std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

void Collection::deleteSessionRecording(int recordingId)
{
    if (postedToMessageThread(deleteSessionRecordingId, recordingId))
        return;
    auto* database = controllableDatabase();
    const auto row = database != nullptr ? database->getSessionRecording(recordingId) : nullptr;
    if (row == nullptr)
        return;
    samples::SessionRecording recording(row);
    if (controllableOkCancel(juce::translate("Delete recording ?"),
                             juce::translate("Are you sure you want to delete this recording?") + "("
                                 + recording.getName() + ")"))
        recording.removeFromDatabase();
}

// Empty until a first text has been set. The string is copied while the lock is held, so the
// caller's copy is unaffected by later changes.
juce::String Collection::getImportState() const
{
    const std::lock_guard<std::mutex> guard(stateLock);
    const auto found = stateTexts.find(importStateId);
    return found != stateTexts.end() ? found->second : juce::String();
}

bool Collection::isImportRunning() const
{
    const std::lock_guard<std::mutex> guard(stateLock);
    return importRunning;
}

// The lock covers only the assignment and is released before posting: the mutex is not recursive,
// and a getter called during the post would lock it again. The running state is posted on each
// call, even when unchanged.
void Collection::setImportRunning(bool running, const juce::String& text)
{
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        importRunning = running;
    }
    postState(importRunningId, control::ControlValue::logic(running));
    setStateText(importStateId, text);
}

void Collection::setStateText(juce::uint16 controlId, const juce::String& text)
{
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        auto& stored = stateTexts[controlId];
        // A repeated text is posted once, but an empty one is posted each time: "Copying" set
        // twice gives one post, an empty text set twice gives two.
        if (stored.isNotEmpty() && stored == text)
            return;
        stored = text;
    }
    postState(controlId, control::ControlValue::string(text));
}

// Without a control centre nothing is sent, and the state can still be read through the getters.
void Collection::postState(juce::uint16 controlId, const control::ControlValue& value)
{
    if (auto* centre = getControlCenter())
        centre->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, controlId), value));
}

// True hands the job to the pool, which deletes it when it has finished; it must come from new and
// not be touched by the caller afterwards.
void Collection::addJob(juce::ThreadPoolJob* job) { pool.addJob(job, true); }

bool Collection::hasPendingJobs() const { return isBusy(); }

bool Collection::isBusy() const { return getNumJobs() > 0; }

// Counts running jobs as well as waiting ones, so busy ends only when the last job has left the
// pool.
int Collection::getNumJobs() const { return pool.getNumJobs(); }

// Drops waiting jobs and asks running ones to stop, which takes effect only when a job checks for
// it. False when some were still running at the end of the timeout.
bool Collection::cancelJobs(int timeoutMs) { return pool.removeAllJobs(true, timeoutMs); }
} // namespace tarvelion_engine
