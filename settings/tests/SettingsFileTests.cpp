/*
 * Checks how a SettingsFile loads its XML store, takes changes and writes them to disk. The
 * fixture's open() builds one from the engine's provider; a test then changes values and lets them
 * be written by an explicit save, a flush, a background write, the pause timer or the destructor.
 * Results are mostly judged from outside, by xmllint and stat on the file itself, so a mistake
 * shared by the reading and the writing code would still show. Instances opened by one test share
 * a path, so a later one reads what an earlier one left. Saves take effect once both load phases
 * have run, and a save that rests on the timer needs the message loop pumped.
 */
#include "settings/CmdLineOptions.h"
#include "settings/ColourPropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsProvider.h"
#include "settings/TarvelionSettingsProvider.h"

#include "SettingsTestSupport.h"
#include "foundation/core/FileKind.h"
#include "platform/tests/TmpfsMount.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace settings;
using settings::test::pump;
using settings::test::pumpUntil;
using settings::test::TemporaryFolder;
namespace ids = tarvelion_engine::settingIds;

namespace
{
/** xmllint's answer to an XPath expression over the file (trimmed), e.g. string(...). */
juce::String xpath(const juce::File& file, const juce::String& expression)
{
    juce::ChildProcess xmllint;
    if (!xmllint.start(juce::StringArray { "xmllint", "--xpath", expression, file.getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return "<xmllint did not start>";
    // Reads to the end of the output before waiting for the exit: a child that fills its pipe
    // blocks until someone reads, and one expression here returns 300000 characters.
    const auto output = xmllint.readAllProcessOutput();
    xmllint.waitForProcessToFinish(10000);
    return output.trim();
}

// XPath's string() of an empty node set is empty, so a missing key and a key with an empty value
// look alike here. The key goes into the expression unescaped and must not hold a double quote.
juce::String storedText(const juce::File& file, const juce::String& key)
{
    return xpath(file, "string(/PROPERTIES/VALUE[@name=\"" + key + "\"]/@val)");
}

// Keeps the permission bits and drops the file type, so a regular file of mode 0100600 gives 0600.
// A path that stat cannot examine gives -1, which equals no mode a test expects.
int fileMode(const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

/** Hidden colour settings "colour0" ... "colour255" (ids 1 to 256), each opaque white by default. */
class ColourProvider : public SettingsProvider
{
public:
    int getNumSettings() override { return 256; }
    void getSettingIds(juce::Array<int>& ids) override
    {
        for (int id = 1; id <= 256; ++id)
            ids.add(id);
    }
    void defineSetting(int id, Setting& setting) override
    {
        // Id 1 becomes "colour0" and id 256 "colour255", so the number in the key equals the alpha
        // the colour test stores there. White as the default differs from each stored red, so a
        // value that was not restored cannot pass for one that was.
        setting.defineHidden("colour" + juce::String(id - 1), ColourPropertyValue(juce::Colours::white));
    }
};

// Member order matters: JUCE is initialised first and shut down last, and the folder must exist
// before the file path is derived from it. A test may point "file" elsewhere, as the full-disk
// test does, and open() then uses the new path.
class SettingsFileTest : public testing::Test
{
protected:
    /** A settings file for the test file with the engine's settings, loaded in both phases. */
    std::unique_ptr<SettingsFile> open(const juce::PropertySet& overrides = CmdLineOptions(), bool loadAll = true)
    {
        // The provider is a local that ends with this call, while the settings it defined stay
        // usable in the returned object. With loadAll false neither phase has run and the caller
        // must load them, as the test of the phases does.
        auto settingsFile = std::make_unique<SettingsFile>(overrides, file);
        tarvelion_engine::ProductFeatures features;
        // The default of recBasePath is derived from this folder, which keeps the expected
        // "Recordings" path inside the test's own folder.
        features.documentsFolder = folder.get();
        tarvelion_engine::TarvelionSettingsProvider provider(features);
        settingsFile->addProvider(provider);
        if (loadAll)
        {
            settingsFile->load(false, false);
            settingsFile->load(true, true);
        }
        return settingsFile;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder folder;
    juce::File file = folder.getChildFile("tarvelion.settings");
};
} // namespace

// Opening and loading write nothing; the file appears with the first save. That save stores all
// the defaults although no value was set, which is where the 56 elements come from.
TEST_F(SettingsFileTest, AFreshFileHoldsTheDefaultsPrivatelyAndWrittenWhole)
{
    auto settingsFile = open();
    EXPECT_FALSE(settingsFile->settingsFileExists());
    settingsFile->saveNow();
    ASSERT_TRUE(settingsFile->settingsFileExists());

    EXPECT_EQ(xpath(file, "count(/PROPERTIES/VALUE)"), "56");
    EXPECT_EQ(storedText(file, "recQuality"), "3");
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "16");
    EXPECT_EQ(storedText(file, "recAudioFormat"), "1");
    EXPECT_EQ(storedText(file, "recAudioFormatIsForcedTo"), "-1");
    EXPECT_EQ(storedText(file, "Send anonymous data"), "0");
    EXPECT_EQ(storedText(file, "Security Mode"), "0");
    EXPECT_EQ(storedText(file, "masterVolume"), "1.0");
    EXPECT_EQ(storedText(file, "keyboardControllerMapping"), "in: out: useIn:0 useOut:0 forced:0 controllerId:0");
    EXPECT_EQ(storedText(file, "recBasePath"), folder.getChildFile("Recordings").getFullPathName());

    EXPECT_EQ(fileMode(file), 0600);
    // The one child is the settings file. A leftover temporary file would make the count 2, and so
    // would a "Recordings" folder created merely because the default path names it.
    EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}

// The path holds quotes and angle brackets, which XML must escape. xmllint decodes them
// independently of the program's own reader, so both checks together show that the escaping is
// real XML and not just a private round trip.
TEST_F(SettingsFileTest, WrittenSettingsReadBackWithXmllintAndOnTheNextStart)
{
    {
        // The block destroys this instance before the next one opens the same path, so the second
        // can know the values only from the disk.
        auto settingsFile = open();
        settingsFile->setValue(ids::recAudioFormat, 3);
        settingsFile->setValue(ids::recBasePath, juce::String("/tmp/a \"quoted\" <path>"));
        settingsFile->saveNow();
    }
    EXPECT_EQ(storedText(file, "recAudioFormat"), "3");
    EXPECT_EQ(storedText(file, "recBasePath"), "/tmp/a \"quoted\" <path>");

    auto reopened = open();
    EXPECT_EQ(reopened->getValue(ids::recAudioFormat).getIntValue(), 3);
    EXPECT_EQ(reopened->getValue(ids::recBasePath).getStringValue(), "/tmp/a \"quoted\" <path>");
}

// Two keys in the file belong to no setting, one with a plain text and one with a child element.
// Saving a changed recQuality must rewrite the file without losing either of them.
TEST_F(SettingsFileTest, KeysNoSettingDefinesSurviveASave)
{
    file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<PROPERTIES>\n"
                         "  <VALUE name=\"fromAnotherVersion\" val=\"kept as it was\"/>\n"
                         "  <VALUE name=\"recQuality\" val=\"5\"/>\n"
                         "  <VALUE name=\"xmlState\"><STATE level=\"2\"/></VALUE>\n"
                         "</PROPERTIES>\n");
    auto settingsFile = open();
    EXPECT_EQ(settingsFile->getValue(ids::recQuality).getIntValue(), 5);
    settingsFile->setValue(ids::recQuality, 4);
    // A text that reads as XML is written as an element; one nested too deeply to read stays a text.
    std::string deepText;
    for (int i = 0; i < 100000; ++i)
        deepText += "<a>";
    // Goes straight to the store beneath the settings, since no setting has this key. The text is
    // 100000 unclosed tags of three characters each, hence the length of 300000 expected after the
    // save.
    settingsFile->getPropertiesFile().setValue("deepText", juce::String(deepText));
    settingsFile->saveNow();

    EXPECT_EQ(storedText(file, "fromAnotherVersion"), "kept as it was");
    EXPECT_EQ(storedText(file, "deepText").length(), 300000);
    // The STATE element must still be an element after the save. Had it been turned into escaped
    // text, this path would find nothing and give an empty string.
    EXPECT_EQ(xpath(file, "string(/PROPERTIES/VALUE[@name=\"xmlState\"]/STATE/@level)"), "2");
    EXPECT_EQ(storedText(file, "recQuality"), "4");
    // A default-constructed File stands for "no backup was made": a readable file with unknown
    // keys is not set aside.
    EXPECT_EQ(settingsFile->getBackupFile(), juce::File());
    EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFiles, "*.bak"), 0);
    EXPECT_EQ(settingsFile->getSetAsideNotice(), "") << "nothing to tell";
}

TEST_F(SettingsFileTest, ColoursOfEveryAlphaReadBackOnTheNextStartAndSixDigitsAreOpaque)
{
    // Setting "colour<a>" holds red with alpha a; fully transparent red is the word 0x00ff0000.
    const auto redWithAlpha = [](int alpha) { return juce::Colour((juce::uint32(alpha) << 24) | 0x00ff0000u); };
    const auto colourOf = [](const SettingsManager& manager, int id) {
        const auto* colour = dynamic_cast<const ColourPropertyValue*>(&manager.getValue(id).getCustomValue());
        // The fallback matches none of the colours expected in this test, so a value of the wrong
        // type fails the comparison instead of passing by chance.
        return colour != nullptr ? colour->getColour().getARGB() : 0x12345678u;
    };
    {
        SettingsFile settingsFile(CmdLineOptions(), file);
        ColourProvider provider;
        settingsFile.addProvider(provider);
        settingsFile.load(false, false);
        settingsFile.load(true, true);
        // Covers all 256 alphas, as the ends are the delicate ones: alpha 0 must keep its red, and
        // alpha 255 must not lose its first two digits. The id is alpha + 1 because ids start at
        // 1.
        for (int alpha = 0; alpha <= 255; ++alpha)
            settingsFile.setValue(alpha + 1, ColourPropertyValue(redWithAlpha(alpha)));
        settingsFile.saveNow();
    }
    // Eight digits with the alpha first. Leading zeros must be kept, or the text would shrink to
    // "ff0000", which the six-digit rule reads as opaque red.
    EXPECT_EQ(storedText(file, "colour0"), "00ff0000");
    EXPECT_EQ(storedText(file, "colour255"), "ffff0000");
    {
        SettingsFile reopened(CmdLineOptions(), file);
        ColourProvider provider;
        reopened.addProvider(provider);
        reopened.load(false, false);
        reopened.load(true, true);
        for (int alpha = 0; alpha <= 255; ++alpha)
            EXPECT_EQ(colourOf(reopened, alpha + 1), redWithAlpha(alpha).getARGB()) << "alpha " << alpha;
    }

    // A file of an earlier version holds "rrggbb" for an opaque colour.
    file.replaceWithText("<PROPERTIES><VALUE name=\"colour7\" val=\"336699\"/></PROPERTIES>");
    SettingsFile older(CmdLineOptions(), file);
    ColourProvider provider;
    older.addProvider(provider);
    older.load(false, false);
    older.load(true, true);
    // Id 8 is the key "colour7". Its six digits 336699 are read as opaque and give 0xff336699, not
    // a colour of alpha 0.
    EXPECT_EQ(colourOf(older, 8), 0xff336699u);
    EXPECT_EQ(colourOf(older, 9), 0xffffffffu) << "a colour the file lacks keeps its default";
}

// Each round puts a different damaged text at the same path and opens it. The damaged text must
// end up in a backup, and the original path must then take a fresh save.
TEST_F(SettingsFileTest, EachUnreadableFileIsKeptUnderANameOfItsOwnToldOfAndTheSettingsStartFromDefaults)
{
    tarvelion::test::ScopedFailureLog log;
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<VALUE>";
    // Cut short, not XML, nested too deeply for the framework's parser, and a value holding text
    // before an element with one of its own, which the framework's store wrote out again with a
    // null line break (a crash, found by the settings file fuzzer).
    const juce::String damaged[] = { "<PROPERTIES><VALUE name=\"recQuality\" val=\"9\"", "not a settings document",
                                     "<PROPERTIES><VALUE name=\"recQuality\" val=\"9\"/>" + juce::String(nested),
                                     "<PROPERTIES><VALUE name=\"recQuality\" val=\"9\"/>"
                                     "<VALUE name=\"x\"><a>text<b><c/></b></a></VALUE></PROPERTIES>" };
    // The first free name is used: plain ".bak", then "(2)", "(3)" and "(4)" as the earlier ones
    // are taken. Rounds depend on each other, so their order must match this array.
    const juce::File backups[] = { folder.getChildFile("tarvelion.settings.bak"),
                                   folder.getChildFile("tarvelion.settings(2).bak"),
                                   folder.getChildFile("tarvelion.settings(3).bak"),
                                   folder.getChildFile("tarvelion.settings(4).bak") };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        file.replaceWithText(damaged[i]);
        auto settingsFile = open();
        EXPECT_EQ(settingsFile->getBackupFile(), backups[i]);
        ASSERT_TRUE(backups[i].existsAsFile());
        // The backup must equal the damaged text in full, so that whatever can still be read from
        // it by hand is not lost.
        EXPECT_EQ(backups[i].loadFileAsString(), damaged[i]);
        EXPECT_EQ(fileMode(backups[i]), 0600);
        EXPECT_EQ(settingsFile->getSetAsideNotice(), "The settings file could not be read and was set aside as "
                                                         + backups[i].getFullPathName()
                                                         + "; the settings start from their defaults.");
        // Three of the texts hold recQuality 9 ahead of the damage. Getting the default 3 shows
        // that nothing is picked out of a file that fails to parse as a whole.
        EXPECT_EQ(settingsFile->getValue(ids::recQuality).getIntValue(), 3);
        settingsFile->saveNow();
        // The save goes to the original path, which the next round overwrites with its own damaged
        // text.
        EXPECT_EQ(storedText(file, "recQuality"), "3");
    }
    EXPECT_EQ(backups[0].loadFileAsString(), damaged[0]) << "the later copies left the first as it was";

    const auto lines = log.lines();
    // One line for each damaged file and none for the four saves. The size is asserted because the
    // loop below indexes four lines.
    ASSERT_EQ(lines.size(), 4) << log.text();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].contains("Cannot read " + file.getFullPathName() + " (")
                    && lines[i].contains(", kept as " + backups[i].getFullPathName() + ";"))
            << lines[i];
}

// Five changes come about 50 ms apart, well inside the 500 ms pause, so each one starts the pause
// anew. The file still holds the default 16 from the first save while they arrive.
TEST_F(SettingsFileTest, ChangesReachTheDiskThePauseAfterTheLastOfABurst)
{
    auto settingsFile = open();
    settingsFile->saveNow();
    settingsFile->setSaveDelay(500); // the program's second, shortened
    const auto modified = file.getLastModificationTime();

    juce::uint32 lastChange = 0;
    for (int beats = 1; beats <= 5; ++beats)
    {
        settingsFile->setValue(ids::recLengthInBeats, beats);
        // Taken right after the change and before pumping, so the measured time runs from the last
        // change and not from the end of the burst.
        lastChange = juce::Time::getMillisecondCounter();
        pump(50);
    }
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "16") << "nothing written during the burst";
    EXPECT_EQ(settingsFile->getPropertiesFile().getValue("recLengthInBeats"), "16") << "nor copied";

    ASSERT_TRUE(pumpUntil([&] { return settingsFile->getPropertiesFile().getValue("recLengthInBeats") == "5"; }, 4000));
    // The last change comes about 200 ms after the first. A pause counted from the first change
    // would end some 300 ms after the last one and fail the limit of 400. The unsigned subtraction
    // stays right even if the millisecond counter wraps.
    EXPECT_GE(juce::Time::getMillisecondCounter() - lastChange, 400u); // the framework's timers may fire a little early
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "5");
    // Equal times are accepted, because file times may be coarser than the gap between the two
    // writes.
    EXPECT_GE(file.getLastModificationTime(), modified);
    EXPECT_EQ(fileMode(file), 0600);
}

// No message loop is pumped in this test, so the pause timer cannot fire. What reaches the disk
// comes from a flush, a save or the destructor.
TEST_F(SettingsFileTest, AFlushWritesTheWaitingBurstOnceAndTheEndWritesItToo)
{
    auto settingsFile = open();
    settingsFile->saveNow();
    settingsFile->setValue(ids::recLengthInBeats, 7);
    settingsFile->flushPendingSave();
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "7");
    EXPECT_EQ(fileMode(file), 0600);
    // Flushed again, nothing is written: the file deleted behind its back stays away.
    ASSERT_TRUE(file.deleteFile());
    // The deleted file serves as the detector: had the first flush left the change marked as
    // waiting, this one would create the file again.
    settingsFile->flushPendingSave();
    EXPECT_FALSE(file.exists());

    // Ended with a burst still waiting, the change is written.
    settingsFile->saveNow();
    settingsFile->setValue(ids::recLengthInBeats, 9);
    // Still 7, which proves the change to 9 was waiting when the destructor ran; without this
    // check the last line could pass through an earlier write.
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "7");
    settingsFile.reset();
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "9");
}

// The two phases may come in either order, and loading lasts until both have run. Until then a
// save, a flush and the timer must all do nothing, since a half-loaded state written to disk would
// replace stored values with defaults.
TEST_F(SettingsFileTest, NothingIsCopiedOrWrittenUntilEveryPhaseHasLoaded)
{
    auto settingsFile = open(CmdLineOptions(), false);
    settingsFile->load(true, true);
    EXPECT_TRUE(settingsFile->isLoading()) << "the settings themselves are not loaded yet";
    settingsFile->load(false, false);
    EXPECT_FALSE(settingsFile->isLoading());

    auto halfLoaded = open(CmdLineOptions(), false);
    halfLoaded->load(false, false);
    EXPECT_TRUE(halfLoaded->isLoading());
    // A value set between the phases stays in memory. The second phase must not reset it, and the
    // save after that phase writes it as "1".
    halfLoaded->setValue(ids::recQuality, 1);
    halfLoaded->saveNow();
    halfLoaded->flushPendingSave();
    halfLoaded->timerCallback(); // as when a pause ends while loading
    EXPECT_FALSE(file.exists());

    halfLoaded->load(true, true);
    halfLoaded->saveNow();
    EXPECT_EQ(storedText(file, "recQuality"), "1");
}

// recQuality is in the file with 5, so the override 2 replaces it. recOverdub is not in the file,
// so its override "0" is ignored and the setting keeps its default, true.
TEST_F(SettingsFileTest, OverridesReplaceOnlyKeysTheFileHolds)
{
    file.replaceWithText("<PROPERTIES><VALUE name=\"recQuality\" val=\"5\"/></PROPERTIES>");
    CmdLineOptions overrides;
    overrides.setValue("recQuality", "2");
    overrides.setValue("recOverdub", "0");
    auto settingsFile = open(overrides);
    EXPECT_EQ(settingsFile->getValue(ids::recQuality).getIntValue(), 2);
    EXPECT_TRUE(settingsFile->getValue(ids::recOverdub).getBoolValue());
}

TEST_F(SettingsFileTest, TheStoreIsWrittenWhenTheSettingsFileIsDeleted)
{
    auto settingsFile = open();
    settingsFile->saveNow();
    // Written past the settings, so no setting changes and no burst is waiting. The destructor
    // must therefore look at the store itself, not just at pending settings.
    settingsFile->getPropertiesFile().setValue("fromTheStore", "pending");
    settingsFile.reset();
    EXPECT_EQ(storedText(file, "fromTheStore"), "pending");
    EXPECT_EQ(fileMode(file), 0600);
}

TEST_F(SettingsFileTest, AWriteInTheBackgroundGivesWayToTheNewerOneAndToTheDestructor)
{
    // A later write waits for the background one: the newer copy stays on the disk.
    auto settingsFile = open();
    settingsFile->setValue(ids::recLengthInBeats, 32);
    // Starts a write of the copy that holds 32. If the next saveNow did not wait for it, the older
    // copy could land last and leave 32 on the disk.
    settingsFile->saveInBackground();
    settingsFile->setValue(ids::recLengthInBeats, 64);
    settingsFile->saveNow();
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "64");

    // The destructor waits for it too, and what changed after its copy is written as well.
    settingsFile->setValue(ids::recLengthInBeats, 8);
    settingsFile->saveInBackground();
    // Added after the background copy was taken, so that copy cannot contain it; its presence in
    // the file shows a further write by the destructor.
    settingsFile->getPropertiesFile().setValue("fromTheStore", "pending");
    settingsFile.reset();
    EXPECT_EQ(storedText(file, "recLengthInBeats"), "8");
    EXPECT_EQ(storedText(file, "fromTheStore"), "pending");
    EXPECT_EQ(fileMode(file), 0600);
    EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}

TEST_F(SettingsFileTest, AFolderOrAPipeIsNoSettingsFileAndIsNeitherWaitedForKeptNorWrittenOver)
{
    // The first text of each pair is also the wording expected in the notice, in the save error
    // and from describeNonRegularFile, so the two must change together.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        { "a folder", [&] { return file.createDirectory().wasOk(); } },
        { "a named pipe", [&] { return ::mkfifo(file.getFullPathName().toRawUTF8(), 0600) == 0; } },
    };
    for (const auto& [kind, make] : cases)
    {
        SCOPED_TRACE(kind);
        tarvelion::test::ScopedFailureLog log;
        ASSERT_TRUE(make());
        // Opening a named pipe for reading blocks until a writer appears. Running open() on
        // another thread with a limit of 30 seconds turns such a wait into a failed check instead
        // of a test run that hangs.
        auto opened = std::async(std::launch::async, [&] { return open(); });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the start waited for a writer";
            // A writer that comes and goes ends the reader's wait.
            const int writer = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        auto settingsFile = opened.get();
        EXPECT_FALSE(settingsFile->settingsFileExists());
        EXPECT_EQ(settingsFile->getSetAsideNotice(), "The settings file " + file.getFullPathName() + " is " + kind
                                                         + ", not a file: the settings start from their defaults "
                                                           "and are not saved.");
        EXPECT_EQ(settingsFile->getValue(ids::recQuality).getIntValue(), 3);
        EXPECT_EQ(settingsFile->trySave().getErrorMessage(),
                  "Cannot save the settings to " + file.getFullPathName() + ": it is " + kind);
        // The background route must refuse as trySave does. The reset that follows waits for it,
        // so the checks below see its final effect.
        settingsFile->saveInBackground();
        settingsFile.reset();
        EXPECT_EQ(core::describeNonRegularFile(file), kind) << "it was moved or written over";
        EXPECT_FALSE(file.getSiblingFile(file.getFileName() + ".bak").exists());
        EXPECT_TRUE(log.text().contains("Loading the settings - Cannot read " + file.getFullPathName() + ": it is "
                                        + kind + ", not a file"))
            << log.text();
        // Clears the path so that the next case can create its own kind of entry there.
        file.deleteRecursively();
    }
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadOrWrittenTellsWhyAndIsLogged)
{
    tarvelion::test::ScopedFailureLog log;
    file.replaceWithText("<PROPERTIES><VALUE");
    // The temporary settings file is gone at the end of this statement, so the message is kept as
    // a copy.
    const auto unreadable = open()->getReadResult().getErrorMessage();
    EXPECT_TRUE(unreadable.startsWith("Cannot read " + file.getFullPathName())) << unreadable;
    EXPECT_TRUE(unreadable.contains("kept as " + file.getFullPathName() + ".bak")) << unreadable;

    // A disk with no room left: the temporary file is made, its write fails.
    platform::test::TmpfsMount mount(folder.getChildFile("small-disk"), 64 * 1024);
    // Mounting can be refused by the system the test runs on; the test is then skipped with the
    // reason, and the log checks at its end do not run.
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    // Fills all 64 KiB of the mount. A new file can still be created there, but no data fits into
    // it.
    juce::MemoryBlock fill(64 * 1024, true);
    ASSERT_TRUE(mount.getPath().getChildFile("fill").replaceWithData(fill.getData(), fill.getSize()));
    // Points the fixture at the full disk. No settings file exists there yet, so this second
    // open() adds no line to the log.
    file = mount.getPath().getChildFile("tarvelion.settings");
    auto settingsFile = open();
    const auto unsaved = settingsFile->trySave().getErrorMessage();
    EXPECT_TRUE(unsaved.startsWith("Cannot save the settings to " + file.getFullPathName() + ": ")) << unsaved;
    EXPECT_TRUE(unsaved.endsWith(std::strerror(ENOSPC))) << unsaved;
    EXPECT_FALSE(file.exists());
    // The one entry is "fill": the temporary file must be removed after its write failed, and no
    // partial settings file may remain.
    EXPECT_EQ(mount.getPath().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "no temporary file left";

    const auto lines = log.lines();
    // One line for the failed load and one for the failed save, in that order, each ending with
    // the same text the caller received.
    ASSERT_EQ(lines.size(), 2) << log.text();
    EXPECT_TRUE(lines[0].endsWith("Loading the settings - " + unreadable)) << lines[0];
    EXPECT_TRUE(lines[1].endsWith("Saving the settings - " + unsaved)) << lines[1];
}

// A second process makes the change and is then killed, so nothing but its own timed save can have
// written the file. It gets the path and the value 48 as arguments.
TEST_F(SettingsFileTest, AChangeSurvivesAKillOnceItsPauseHasPassed)
{
    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray { SETTINGS_FILE_CHILD, file.getFullPathName(), "48" },
                            juce::ChildProcess::wantStdOut));
    juce::String output;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (!output.contains("changed") && child.isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        char c = 0; // one byte at a time: a larger read waits until it is filled
        if (child.readProcessOutput(&c, 1) == 1)
            output += juce::String::charToString(static_cast<juce::juce_wchar>(c));
    }
    ASSERT_TRUE(output.contains("changed")) << output;

    // The child's own timer writes it (the program's second after the change), no shut-down.
    const auto written = [&] { return file.loadFileAsString().contains("name=\"recLengthInBeats\" val=\"48\""); };
    ASSERT_TRUE(pumpUntil(written, 20000));
    // If the child had already ended, its shut-down could have written the file and the test would
    // prove nothing about the timer.
    ASSERT_TRUE(child.isRunning());
    ASSERT_TRUE(child.kill()); // SIGKILL: no destructor, no shut-down save
    child.waitForProcessToFinish(5000);

    EXPECT_EQ(storedText(file, "recLengthInBeats"), "48");
    EXPECT_EQ(xpath(file, "count(/PROPERTIES/VALUE)"), "56") << "a whole file, not a part";
}

TEST_F(SettingsFileTest, TheProgramsFileLiesInItsDataFolder)
{
    // The data folder is $XDG_DATA_HOME; point it at the test's folder, not the user's.
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because a later setenv may invalidate the pointer getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", folder.get().getFullPathName().toRawUTF8(), 1);

    const auto expected = folder.getChildFile("tarvelion/tarvelion.settings");
    // The capital in "Tarvelion" does not reach the path: both the folder and the file name are in
    // lower case.
    EXPECT_EQ(SettingsFile::getProgramSettingsFile("Tarvelion"), expected);
    {
        SettingsFile named(CmdLineOptions(), "tarvelion", "", "settings");
        EXPECT_EQ(named.getPropertiesFile().getFile(), expected);
        named.saveNow();
    }
    EXPECT_TRUE(expected.existsAsFile()) << "missing folders are created";

    // The environment belongs to the whole process, so later tests would see the changed value. A
    // variable that was not set is removed, as an empty one is not the same. The checks above use
    // EXPECT, so a failed one still gets here.
    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
