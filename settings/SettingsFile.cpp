#include "settings/SettingsFile.h"

#include <vector>

#include "foundation/core/DocumentReader.h"
#include "foundation/core/FailureLog.h"
#include "foundation/core/FileKind.h"
#include "platform/files/AtomicFile.h"
#include "plinth/text/FileUtilities.h"

#include <cstring>

namespace settings
{
juce::PropertiesFile::Options SettingsFile::getStoreOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // the store writes only when asked
    options.processLock = nullptr;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    return options;
}

juce::File SettingsFile::getProgramSettingsFile(const juce::String& programName)
{
    const auto name = programName.toLowerCase();
    return plinth::getUserApplicationDataDirectory().getChildFile(name).getChildFile(name + ".settings");
}

SettingsFile::SettingsFile(const juce::PropertySet& overrides, const juce::File& file) { openStore(file, &overrides); }

SettingsFile::SettingsFile() { openStore(juce::File(), nullptr); }

SettingsFile::SettingsFile(const juce::PropertySet& overrides, const juce::String& application,
                           const juce::String& folder, const juce::String& suffix)
    : applicationName(application), fileSuffix(suffix), folderName(folder)
{
    const auto name = suffix.startsWithChar('.') ? application + suffix : application + "." + suffix;
    const auto file = plinth::getUserApplicationDataDirectory()
                          .getChildFile(folder.isNotEmpty() ? folder : application)
                          .getChildFile(name);
    openStore(file, &overrides);
}

SettingsFile::~SettingsFile()
{
    flushPendingSave();
    stopTimer();
    waitForBackgroundWrite(); // a write that failed there leaves the store to be written here
    if (properties->needsToBeSaved())
        writeStore();
    // The store would write itself when deleted, but not atomically nor privately: it has had its
    // chance above.
    properties->setNeedsToBeSaved(false);
    properties.reset();
}

namespace
{
/** Whether an element of the document holds text followed by an element: the store writes each
    value's element on one line again as it reads it, and the framework's writer then passes a
    null line break to strlen for an element below such text (a crash at every start). The store
    itself never writes such a document. */
bool holdsMixedContent(const juce::File& file)
{
    const auto document = core::readXmlFile(file);
    if (document == nullptr)
        return false;
    std::vector<const juce::XmlElement*> pending { document.get() };
    while (!pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        bool text = false;
        for (const auto* child : element->getChildIterator())
        {
            if (child->isTextElement())
                text = text || child->getText().containsNonWhitespaceChars();
            else if (text)
                return true;
            else
                pending.push_back(child);
        }
    }
    return false;
}
} // namespace

void SettingsFile::openStore(const juce::File& file, const juce::PropertySet* overrides)
{
    storeFile = file;
    // A folder or a pipe in the file's place is no settings file of ours, nor one the user lost:
    // never opened (the open of a pipe waits for a writer), kept or written over.
    notAFile = core::describeNonRegularFile(file);
    // The store parses its file itself, with no bound on nesting: a file the bounded reader refuses
    // is not handed to it, and is an unreadable file like any other.
    const bool refused = notAFile.isNotEmpty()
                         || (file.existsAsFile() && (core::checkXmlFile(file).failed() || holdsMixedContent(file)));
    properties = std::make_unique<juce::PropertiesFile>(refused ? juce::File() : file, getStoreOptions());

    if (notAFile.isNotEmpty())
    {
        readResult = core::logFailure("Loading the settings",
                                      juce::Result::fail("Cannot read " + file.getFullPathName() + ": it is " + notAFile
                                                         + ", not a file; the settings start from their defaults and "
                                                           "are not saved"));
    }
    // An unreadable file is about to be replaced by the next save; keep what it held, under a name
    // no earlier copy has.
    else if (file.existsAsFile() && (refused || !properties->isValidFile()))
    {
        juce::MemoryBlock content;
        juce::String kept = "; the settings start from their defaults";
        if (file.loadFileAsData(content))
        {
            juce::String error;
            const auto aside = file.getParentDirectory().getNonexistentChildFile(file.getFileName(), ".bak", true);
            if (platform::replaceFileAtomically(aside, content.getData(), content.getSize(), &error))
            {
                backupFile = aside;
                kept = ", kept as " + aside.getFullPathName() + kept;
            }
            else
            {
                kept += " (no backup: " + error + ")";
            }
        }
        readResult = core::logFailure("Loading the settings",
                                      juce::Result::fail("Cannot read " + file.getFullPathName()
                                                         + " (not a settings document, or unreadable)" + kept));
    }

    if (overrides == nullptr)
        return;
    const auto keys = properties->getAllProperties().getAllKeys();
    for (const auto& key : keys)
        if (overrides->containsKey(key))
            properties->setValue(key, overrides->getValue(key));
}

juce::String SettingsFile::getSetAsideNotice() const
{
    if (readResult.wasOk())
        return {};
    if (notAFile.isNotEmpty())
        return "The settings file " + storeFile.getFullPathName() + " is " + notAFile
               + ", not a file: the settings start from their defaults and are not saved.";
    if (backupFile == juce::File())
        return "The settings file " + storeFile.getFullPathName()
               + " could not be read nor kept; the settings start from their defaults.";
    return "The settings file could not be read and was set aside as " + backupFile.getFullPathName()
           + "; the settings start from their defaults.";
}

bool SettingsFile::settingsFileExists() const
{
    const auto& file = storeFile;
    return file != juce::File() && plinth::fileExists(file.getFullPathName(), true)
           && core::describeNonRegularFile(file).isEmpty();
}

//==============================================================================
void SettingsFile::load(bool soundcard, bool controllers)
{
    loading = true;
    if (soundcard)
    {
        loadGroup("Soundcard", *properties);
        soundcardLoaded = true;
    }
    if (controllers)
    {
        loadGroup("Keyboard", *properties);
        loadGroup("Midi", *properties);
        keyboardLoaded = true;
        midiLoaded = true;
    }
    if (!soundcard && !controllers)
    {
        loadFrom(*properties);
        settingsLoaded = true;
    }
    loading = !(soundcardLoaded && keyboardLoaded && midiLoaded && settingsLoaded);
}

void SettingsFile::saveNow() { [[maybe_unused]] const auto saved = trySave(); }

juce::Result SettingsFile::trySave()
{
    if (loading)
        return juce::Result::fail("The settings are still loading: nothing was saved");
    saveTo(*properties);
    const auto written = writeStore();
    stopTimer();
    return written;
}

void SettingsFile::flushPendingSave()
{
    if (isTimerRunning() && !loading)
        timerCallback();
}

void SettingsFile::settingsChanged()
{
    if (!loading)
        startTimer(saveDelayMs);
}

void SettingsFile::timerCallback()
{
    if (loading)
    {
        startTimer(saveDelayMs);
        return;
    }
    stopTimer();
    saveTo(*properties);
    // Written now rather than only at shut-down, so a crash or a kill loses at most the last second.
    if (properties->needsToBeSaved())
        writeStore();
}

juce::Result SettingsFile::writeStore()
{
    waitForBackgroundWrite();
    const juce::ScopedLock writing(writeLock);
    const auto& file = storeFile;
    if (file == juce::File())
        return juce::Result::fail("The settings have no file: nothing was saved");
    if (const auto kind = core::describeNonRegularFile(file); kind.isNotEmpty())
        return core::logFailure(
            "Saving the settings",
            juce::Result::fail("Cannot save the settings to " + file.getFullPathName() + ": it is " + kind));
    return writeText(storeText());
}

juce::String SettingsFile::storeText()
{
    // The framework's properties document: one VALUE per key, a text that is itself XML as a
    // child element instead of the "val" attribute.
    const juce::ScopedLock storeLock(properties->getLock());
    juce::XmlElement document("PROPERTIES");
    const auto& all = properties->getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* element = document.createNewChildElement("VALUE");
        element->setAttribute("name", all.getAllKeys()[i]);
        if (auto child = core::readXml(all.getAllValues()[i]))
            element->addChildElement(child.release());
        else
            element->setAttribute("val", all.getAllValues()[i]);
    }
    properties->setNeedsToBeSaved(false);
    return document.toString();
}

juce::Result SettingsFile::writeText(const juce::String& text)
{
    const auto& file = storeFile;
    const auto* bytes = text.toRawUTF8();
    juce::String error;
    if (!platform::replaceFileAtomically(file, bytes, std::strlen(bytes), &error))
    {
        properties->setNeedsToBeSaved(true); // the next save or the destructor tries again
        return core::logFailure("Saving the settings", juce::Result::fail("Cannot save the settings to "
                                                                          + file.getFullPathName() + ": " + error));
    }
    return juce::Result::ok();
}

void SettingsFile::saveInBackground()
{
    if (loading)
        return;
    saveTo(*properties);
    stopTimer();
    waitForBackgroundWrite();
    // No file, or a folder or a pipe in its place: refused here, as saveNow refuses it.
    if (storeFile == juce::File() || core::describeNonRegularFile(storeFile).isNotEmpty())
    {
        writeStore();
        return;
    }
    // The copy is taken now: what changes later goes with the next write.
    backgroundWrite = std::async(std::launch::async, [this, text = storeText()] {
        const juce::ScopedLock writing(writeLock);
        writeText(text);
    });
}

void SettingsFile::waitForBackgroundWrite()
{
    if (backgroundWrite.valid())
        backgroundWrite.get();
}

void SettingsFile::migrateSettingsFile(const juce::String&, const juce::String&, const juce::String&, bool, bool) {}
} // namespace settings
