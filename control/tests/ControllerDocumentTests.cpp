/*
 * Drives controller documents, the factory that makes them and the list that holds them, and
 * checks the result on disk as well as in memory. The fixture's tests point a factory at a scratch
 * folder, change a controller through its document, then read the file back with a second document
 * or with command line tools. Saves wait on a timer, so a test flushes the wait, pumps messages
 * until it ends, or calls the timer callback itself. The list tests at the end use built-in
 * controllers without files and look at ids, positions and notifications. The tools xmllint,
 * python3, identify and cmp have to be on the path.
 */
#include "control/ControllerFactory.h"
#include "control/ControllerList.h"
#include "control/tests/ControlTestSupport.h"
#include "control/tests/FolderWriteLog.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace control
{
namespace
{
/** A fresh folder under /tmp, named with the process id, deleted with the object. */
struct ControllerTestFolder
{
    // If a folder of that name is still there, getNonexistentChildFile adds a number to the name,
    // so a test does not start with files left by another one.
    ControllerTestFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("tarvelion-controllers-" + juce::String(::getpid()), "", false))
    {
        folder.createDirectory();
    }
    ~ControllerTestFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

/** Runs a shell command and returns what it printed. */
std::string controllerTestRun(const juce::String& command)
{
    // The tools end their output with a newline. It is trimmed here so that callers can compare
    // against the bare value.
    return juce::String(tarvelion::test::runAndRead(command.toStdString())).trimEnd().toStdString();
}

// Builds a document around the parts a test wants to vary. The arguments go in as raw XML, so an
// empty version leaves the element out and the icon argument can carry further sibling elements.
// Tests also swap the fixed texts "-42", "keyboard" and Model="New" with replace(), so each of
// these has to stay unique in the template.
juce::String controllerTestDocument(const juce::String& version, const juce::String& icon,
                                    const juce::String& mappings = "<input-mappings/><output-mappings/>",
                                    const juce::String& root = "main")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + version
           + "<controller kind=\"keyboard\"><id ID=\"-42\"/><properties Model=\"New\"/>" + icon + "<mappings>"
           + mappings + "</mappings></controller></" + root + ">";
}

// Sets just the model and the manufacturer and gives no icon. A test that needs the other defaults
// or an icon calls fillDefaults() on the result.
ControllerInfo controllerTestInfo(const char* model, const char* manufacturer = "")
{
    ControllerInfo info;
    info.setProperty(ControllerInfo::model, model);
    info.setProperty(ControllerInfo::manufacturer, manufacturer);
    return info;
}
} // namespace

// Gives each test its own scratch folder and a factory that works inside it. Tests reach the files
// through keyboardFolder() or through the document's own file.
class ControllerDocumentTest : public ::testing::Test
{
protected:
    // Has to happen before a test creates or loads anything, as the factory derives the folder of
    // each kind from this one.
    void SetUp() override { factory.setControllersFolder(scratch.folder); }

    juce::File keyboardFolder() const { return factory.getFolder(XmlControllerDocument::keyboard); }

    // The order of these members matters, because they are destroyed from the last to the first:
    // the factory goes while its folder still exists, and JUCE is shut down after both.
    juce::ScopedJuceInitialiser_GUI juce;
    ControllerTestFolder scratch;
    ControllerFactory factory;
};

TEST_F(ControllerDocumentTest, CreatedControllerIsACompleteKeyboardDocumentWithAPngIcon)
{
    ControllerInfo info;
    info.fillDefaults();
    // These characters have a meaning in XML, so the value comes back unchanged below only if it
    // was escaped when written.
    info.setProperty(ControllerInfo::pcDevice, "Device <&\"");
    const auto controller = factory.createController(XmlControllerDocument::keyboard, info);
    ASSERT_NE(controller, nullptr);
    // The file is named after the id, so a controller with id 12 is expected in "12.mappings".
    const juce::File file = keyboardFolder().getChildFile(juce::String(controller->getId()) + ".mappings");
    ASSERT_TRUE(file.existsAsFile());
    const juce::String path = file.getFullPathName().quoted('\'');

    EXPECT_EQ(controllerTestRun("xmllint --xpath 'name(/*)' " + path), "main");
    EXPECT_EQ(controllerTestRun("xmllint --xpath 'concat(/main/version/@major,\".\",/main/version/@minor,\" \","
                                "/main/controller/@kind)' "
                                + path),
              "1.0 keyboard");
    // Counts the attributes whatever their value, so a property left out of the file is noticed
    // even if its text is empty.
    EXPECT_EQ(controllerTestRun("xmllint --xpath 'count(/main/controller/properties/@*)' " + path), "7");
    EXPECT_EQ(controllerTestRun("xmllint --xpath 'string(/main/controller/properties/@PCDevice)' " + path),
              "Device <&\"");
    EXPECT_EQ(controllerTestRun("xmllint --xpath 'string(/main/controller/id/@ID)' " + path),
              std::to_string(controller->getId()));

    // The icon's text form decoded by a decoder written from the alphabet rule: a count, a full
    // stop, then 6-bit groups from the least significant bit up.
    const juce::File png = scratch.folder.getChildFile("icon.png");
    // A worked example: '.' has the value 0, 'A' 1 and 'B' 2, so "1.BA" gives 2 + (1 << 6) = 66.
    // Twelve bits round up to two bytes, 66 and 0, and the count keeps the first. The split stops
    // at the first full stop because the full stop is also a character of the alphabet.
    const juce::String decoder =
        "import sys, subprocess\n"
        "data = subprocess.run(['xmllint', '--xpath', 'string(/main/controller/icon/@Data)', sys.argv[1]],"
        " capture_output=True, text=True).stdout\n"
        "count, text = data.strip().split('.', 1)\n"
        "alphabet = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'\n"
        "bits = 0\n"
        "for i, c in enumerate(text): bits |= alphabet.index(c) << (6 * i)\n"
        "open(sys.argv[2], 'wb').write(bits.to_bytes((len(text) * 6 + 7) // 8, 'little')[:int(count)])\n";
    const juce::File script = scratch.folder.getChildFile("decode.py");
    ASSERT_TRUE(script.replaceWithText(decoder));
    controllerTestRun("python3 " + script.getFullPathName().quoted('\'') + " " + path + " "
                      + png.getFullPathName().quoted('\''));
    // Error output is joined to the result, so a missing or broken image shows the tool's message
    // in the failed comparison.
    EXPECT_EQ(controllerTestRun("identify -format '%m %wx%h' " + png.getFullPathName().quoted('\'') + " 2>&1"),
              "PNG 64x64");
}

TEST_F(ControllerDocumentTest, NewIdNeverTakesTheFileOfAnExistingController)
{
    // A fixed seed makes the draw repeatable: seeding with the same number again below makes the
    // factory draw this id first once more.
    factory.seedIds(1234);
    const int32_t taken = factory.newId(XmlControllerDocument::keyboard);
    const juce::File existing = factory.getFileForId(XmlControllerDocument::keyboard, taken);
    const auto other = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("Other"));
    ASSERT_NE(other, nullptr);
    // Puts a real document under the name that belongs to the taken id. Its contents carry another
    // id, so the clash is one of file names and not of the ids inside.
    ASSERT_TRUE(other->getDocument().getFile().moveFileTo(existing)); // another controller's document
    // Kept outside the keyboard folder, so it is not itself one of the controllers there.
    const juce::File copy = scratch.folder.getChildFile("before.mappings");
    ASSERT_TRUE(existing.copyFileTo(copy));

    factory.seedIds(1234); // the next id drawn is the taken one
    const auto created = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("Mine"));
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->getId(), taken);
    // cmp prints nothing when the files are equal and its exit code lets echo run. A difference or
    // a missing file therefore gives some other text than "same".
    EXPECT_EQ(controllerTestRun("cmp " + existing.getFullPathName().quoted('\'') + " "
                                + copy.getFullPathName().quoted('\'') + " && echo same"),
              "same");
}

TEST_F(ControllerDocumentTest, BurstOfChangesGivesOneSaveThePauseAfterTheLast)
{
    const auto controller = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("Burst"));
    ASSERT_NE(controller, nullptr);
    auto& document = controller->getDocument();
    EXPECT_EQ(document.getSaveDelayMs(), ControllerDocument::defaultSaveDelayMs);
    document.setSaveDelay(400);  // the program's second, shortened
    // Has to come before the watch starts, or the save left over from creating the controller
    // would be counted with the burst.
    document.flushPendingSave(); // what making it left waiting
    test::FolderWriteLog writes(keyboardFolder(), scratch.folder.getChildFile("events.log"));
    ASSERT_TRUE(writes.settle()) << "the watch is set up";

    // The second change comes about 200 ms into a pause of 400 ms. If it did not restart the
    // pause, the save would follow roughly 200 ms after it, which is below the lower bound of 300
    // checked further down.
    document.setInfo(controllerTestInfo("First"));
    test::pump(200);
    EXPECT_TRUE(document.hasChangedSinceSaved()) << "saved before the pause ended";
    // Taken just before the second change, as the pause is measured from the last change and not
    // from the first. Both readings are unsigned, so the difference holds even if the counter
    // wraps between them.
    const auto second = juce::Time::getMillisecondCounter();
    document.setInfo(controllerTestInfo("Second"));
    ASSERT_TRUE(test::pumpUntil([&] { return !document.hasChangedSinceSaved(); }, 5000));
    const auto saved = juce::Time::getMillisecondCounter() - second;
    // If a save were still waiting, this would write it and the count below would be two.
    document.flushPendingSave(); // nothing waits any more
    ASSERT_TRUE(writes.settle());

    EXPECT_GE(saved, 300u); // the framework's timers may fire a little early
    EXPECT_LE(saved, 1200u);
    EXPECT_EQ(writes.countWrites(), 1) << writes.text();
    // Opens the file afresh, so the model is read from disk and not from the document that was
    // changed.
    XmlControllerDocument reread(document.getFile(), XmlControllerDocument::keyboard, false);
    EXPECT_EQ(reread.getInfo().getProperty(ControllerInfo::model), "Second");
}

TEST_F(ControllerDocumentTest, AFlushWritesTheWaitingSaveOnceAndTheDocumentsEndWritesItToo)
{
    const auto controller = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("Flush"));
    ASSERT_NE(controller, nullptr);
    auto& document = controller->getDocument();
    const auto file = document.getFile();
    // The default delay stays in force here. No messages are pumped before the flush, so the write
    // can't come from the timer.
    document.setInfo(controllerTestInfo("Flushed"));
    ASSERT_TRUE(document.isTimerRunning());
    document.flushPendingSave();
    EXPECT_FALSE(document.isTimerRunning());
    EXPECT_FALSE(document.hasChangedSinceSaved());
    // Read through a temporary document that is gone again at the end of the statement, before the
    // file is deleted.
    EXPECT_EQ(XmlControllerDocument(file, XmlControllerDocument::keyboard, false)
                  .getInfo()
                  .getProperty(ControllerInfo::model),
              "Flushed");
    // Flushed again, nothing is written: the file deleted behind its back stays away.
    ASSERT_TRUE(file.deleteFile());
    document.flushPendingSave();
    EXPECT_FALSE(file.exists());

    // A document ended with a save still waiting writes it.
    {
        // The file does not exist at this point, so the one read after this scope must come from
        // the document's destructor. The scope is needed to end the document before that check.
        XmlControllerDocument again(file, XmlControllerDocument::keyboard, false);
        again.setInfo(controllerTestInfo("AtTheEnd"));
        EXPECT_TRUE(again.isTimerRunning());
    }
    EXPECT_EQ(XmlControllerDocument(file, XmlControllerDocument::keyboard, false)
                  .getInfo()
                  .getProperty(ControllerInfo::model),
              "AtTheEnd");
}

// Two sorts of bad input are told apart. A faulty icon is passed over and the rest of the document
// loads, while a wrong version, root, kind or set of mappings refuses the load and leaves id, info
// and mappings as they were.
TEST_F(ControllerDocumentTest, HostileOrUnsupportedDocumentsChangeNothing)
{
    const juce::String plainVersion = "<version major=\"1\" minor=\"0\"/>";
    struct Case
    {
        const char* name;
        juce::String text;
        bool loads;
    };
    // Four characters carry 24 bits, which is 3 bytes. A count of 900 therefore asks for more than
    // the text holds, while "3.AAAA" has a fitting count but bytes that are not an image.
    const Case cases[] = {
        { "count -1", controllerTestDocument(plainVersion, "<icon Data=\"-1.AAAA\"/>"), true },
        { "count 2000000000", controllerTestDocument(plainVersion, "<icon Data=\"2000000000.AAAA\"/>"), true },
        { "count above the text", controllerTestDocument(plainVersion, "<icon Data=\"900.AAAA\"/>"), true },
        { "not a png", controllerTestDocument(plainVersion, "<icon Data=\"3.AAAA\"/>"), true },
        { "version 2.0", controllerTestDocument("<version major=\"2\" minor=\"0\"/>", "<icon/>"), false },
        { "version 7.0", controllerTestDocument("<version major=\"7\" minor=\"0\"/>", "<icon/>"), false },
        { "version 2.1", controllerTestDocument("<version major=\"2\" minor=\"1\"/>", "<icon/>"), false },
        { "no output mappings", controllerTestDocument(plainVersion, "<icon/>", "<input-mappings/>"), false },
        { "root Main", controllerTestDocument(plainVersion, "<icon/>", "<input-mappings/><output-mappings/>", "Main"),
          false },
        { "no version", controllerTestDocument("", "<icon/>"), false },
        { "midi into keyboard", controllerTestDocument(plainVersion, "<icon/>").replace("keyboard", "midi"), false },
    };
    for (const auto& c : cases)
    {
        // Names the case in failure messages, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        const juce::File file = keyboardFolder().getChildFile("hostile.mappings");
        ASSERT_TRUE(file.replaceWithText(c.text));
        XmlControllerDocument document(XmlControllerDocument::keyboard);
        // Fills the document with values that differ from those in the file: model "Before"
        // against "New", and id 7 against -42. Either outcome of the load can then be recognised.
        // The defaults also supply the icon that must outlive a faulty one.
        ControllerInfo before = controllerTestInfo("Before");
        before.fillDefaults();
        document.setInfo(before);
        document.setId(7);
        // Clears the change mark and the timer after the set-up, so the load starts from a
        // document with no save waiting.
        document.setChangedFlag(false);
        document.stopTimer();
        // Compared as text, so a refused load that altered the mappings in part would show as
        // well.
        const juce::String mappingsBefore = document.getMappings().toString();

        EXPECT_EQ(document.loadDocument(file).wasOk(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(document.getId(), -42);
            EXPECT_EQ(document.getInfo().getProperty(ControllerInfo::model), "New");
            EXPECT_TRUE(document.getInfo().getIcon().isValid()); // the icon it had stays
        }
        else
        {
            // Loads a second time to get at the message. The state checks below therefore cover
            // two refused loads in a row.
            EXPECT_EQ(document.loadDocument(file).getErrorMessage(), "Loading Failed");
            EXPECT_EQ(document.getId(), 7);
            EXPECT_EQ(document.getInfo().getProperty(ControllerInfo::model), "Before");
            EXPECT_EQ(document.getMappings().toString(), mappingsBefore);
        }
    }
}

TEST_F(ControllerDocumentTest, AcceptedVersionsAndIdsModulo32Bits)
{
    const juce::File file = keyboardFolder().getChildFile("versions.mappings");
    // Missing version attributes are accepted, and so is a higher minor number under major 1. The
    // test above has the refused ones, with major 2 and 7.
    for (const char* version : { "<version/>", "<version major=\"1\" minor=\"5\"/>", "<version major=\"1\"/>" })
    {
        SCOPED_TRACE(version);
        ASSERT_TRUE(file.replaceWithText(controllerTestDocument(version, "<icon/>")));
        XmlControllerDocument document(XmlControllerDocument::keyboard);
        EXPECT_TRUE(document.loadDocument(file).wasOk());
    }
    struct IdCase
    {
        const char* text;
        int32_t id;
    };
    // Ids are cut to 32 bits: 4294967297 is 2^32 + 1 and becomes 1. Leading blanks and trailing
    // letters are passed over, and text without digits counts as 0 and does not fail the load.
    for (const IdCase& c :
         { IdCase { "-42", -42 }, IdCase { "4294967297", 1 }, IdCase { " 12x", 12 }, IdCase { "x", 0 } })
    {
        ASSERT_TRUE(file.replaceWithText(
            controllerTestDocument("<version major=\"1\" minor=\"0\"/>", "<icon/>").replace("-42", c.text)));
        // Starts with no kind of its own, so the load takes the kind from the file. A document
        // already set to keyboard refuses a midi file, as the test above shows.
        XmlControllerDocument document(XmlControllerDocument::undetermined);
        ASSERT_TRUE(document.loadDocument(file).wasOk());
        EXPECT_EQ(document.getId(), c.id) << c.text;
        EXPECT_EQ(document.getKind(), XmlControllerDocument::keyboard);
    }
}

TEST_F(ControllerDocumentTest, SavingKeepsForeignElementsAndTitleJoinsModelAndMaker)
{
    const juce::File file = keyboardFolder().getChildFile("keep.mappings");
    // The extra element rides in on the icon argument, which places it beside the icon inside the
    // controller element.
    ASSERT_TRUE(file.replaceWithText(controllerTestDocument("<version/>", "<icon/><extra note=\"kept\"/>")));
    XmlControllerDocument document(file, XmlControllerDocument::keyboard, false);
    // Replaces the info as a whole. The new one has no icon, which is why an empty icon element is
    // expected after the save.
    document.setInfo(controllerTestInfo("A", "B"));
    EXPECT_EQ(document.getDocumentTitle(), "A(B)");
    // Writes at once, without waiting for the delay.
    document.saveIfChanged();
    EXPECT_TRUE(file.loadFileAsString().contains("<extra note=\"kept\"/>"));
    EXPECT_TRUE(file.loadFileAsString().contains("<icon/>")); // no icon: an empty element
}

TEST_F(ControllerDocumentTest, LoadingFillsTheListWithTheKindsOwnFilesAndDeletingStopsWrites)
{
    // The same list is loaded twice in this test, first from an empty folder and then from one
    // with files.
    ControllerList list;
    factory.loadControllers(XmlControllerDocument::keyboard, list);
    EXPECT_EQ(list.getNumControllers(true), 0);

    const auto first = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("One"));
    const auto midi = factory.createController(XmlControllerDocument::midi, controllerTestInfo("Pad"));
    // A midi document lying in the keyboard folder must be skipped. That is why two controllers
    // are expected below although the folder holds three files.
    ASSERT_TRUE(midi->getDocument().getFile().copyFileTo(keyboardFolder().getChildFile("stray.mappings")));
    // A second file with the first one's id is renumbered and saved under its new id.
    ASSERT_TRUE(first->getDocument().getFile().copyFileTo(keyboardFolder().getChildFile("twin.mappings.xml")));
    factory.loadControllers(XmlControllerDocument::keyboard, list);
    ASSERT_EQ(list.getNumControllers(true), 2);
    EXPECT_NE(list.getController(0)->getId(), list.getController(1)->getId());
    // The new id must have reached the file too. Otherwise the two files would clash again at the
    // next load.
    for (int i = 0; i < 2; ++i)
    {
        XmlControllerDocument onDisk(list.getController(i)->getDocument().getFile(), XmlControllerDocument::keyboard,
                                     false);
        EXPECT_EQ(onDisk.getId(), list.getController(i)->getId());
    }

    const auto controller = list.getController(0);
    const juce::File file = controller->getDocument().getFile();
    EXPECT_TRUE(factory.deleteControllerFile(*controller));
    EXPECT_FALSE(file.exists());
    // Changes the deleted controller and calls the timer callback directly instead of waiting out
    // the delay. The file would reappear here if the document still wrote to it.
    controller->getDocument().setInfo(controllerTestInfo("Changed"));
    controller->getDocument().timerCallback();
    EXPECT_FALSE(file.exists());
}

// Checks that a renumbered controller whose save fails keeps its new id in memory, stays marked as
// changed and writes the file once the obstacle is gone.
TEST_F(ControllerDocumentTest, FailedSaveWhileRenumberingIsRetriedByTheTimer)
{
    ControllerList list;
    const auto first = factory.createController(XmlControllerDocument::keyboard, controllerTestInfo("One"));
    list.addController(first, false, true, false);
    const juce::File twinFile = keyboardFolder().getChildFile("twin.mappings");
    ASSERT_TRUE(first->getDocument().getFile().copyFileTo(twinFile));
    // Read while the copy is still a plain file, so the twin starts with the first controller's id
    // and the list has a clash to resolve.
    const auto twin = factory.createCustomController(twinFile, XmlControllerDocument::keyboard, false);
    ASSERT_EQ(twin->getId(), first->getId());

    // A folder in the file's place: the save's final rename fails, for any user.
    ASSERT_TRUE(twinFile.deleteFile());
    ASSERT_TRUE(twinFile.getChildFile("inside").create());
    // Set before the twin is added, because adding it is what makes the failing save and starts
    // the retry's timer.
    twin->getDocument().setSaveDelay(50); // the retry's pause, shortened
    list.addController(twin, false, true, false);
    // Clears the way before any messages are pumped. JUCE runs timer callbacks on the message
    // thread, so the retry can't come earlier than the pump below.
    ASSERT_TRUE(twinFile.deleteRecursively());

    EXPECT_NE(twin->getId(), first->getId());
    EXPECT_TRUE(twin->getDocument().hasChangedSinceSaved());
    EXPECT_TRUE(twin->getDocument().isTimerRunning());
    ASSERT_TRUE(test::pumpUntil([&] { return !twin->getDocument().hasChangedSinceSaved(); }, 5000));
    XmlControllerDocument onDisk(twinFile, XmlControllerDocument::keyboard, false);
    EXPECT_EQ(onDisk.getId(), twin->getId());
}

//==============================================================================
namespace
{
/** A list of built-in controllers with given ids, models and manufacturers (no files). */
core::Ref<Controller> controllerListEntry(int32_t id, const char* model = "", const char* manufacturer = "")
{
    const juce::String text = controllerTestDocument("<version/>", "<icon/>")
                                  .replace("-42", juce::String(id))
                                  .replace("Model=\"New\"", "Model=\"" + juce::String(model) + "\" Manufacturer=\""
                                                                + juce::String(manufacturer) + "\"");
    return core::Ref<Controller>(new BuiltinController(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Counts the notifications, so a test can tell one change from several or from none.
struct CountingListListener : ControllerListBaseListener
{
    void controllerListChanged(const ControllerListBase*) override { ++changes; }
    int changes = 0;
};
} // namespace

// Seen as unsigned, -1 is 4294967295, the largest id, and one more wraps to 0. The first two cases
// hold the same ids in opposite order and expect 6 and 0, so the order of adding counts.
TEST(ControllerListTest, NextFreeIdComparesUnsigned)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        std::vector<int32_t> ids;
        int32_t next;
    };
    for (const Case& c : { Case { { 5, -1 }, 6 }, Case { { -1, 5 }, 0 }, Case { { -1 }, 0 }, Case { { 3, 9 }, 10 },
                           Case { { -1, 1, 4 }, 0 }, Case { { 0, -1, 2 }, 1 },
                           // The first gap after -1 leads to 0, which is held: the next id nobody holds.
                           Case { { -1, 3, 0 }, 1 }, Case { { -1, 3, 0, 1, 2 }, 4 } })
    {
        ControllerList list;
        for (const int32_t id : c.ids)
            list.addController(controllerListEntry(id), false, false, false);
        EXPECT_EQ(list.nextFreeId(), c.next) << testing::PrintToString(c.ids);

        // A controller added with an id the list holds gets the next free one.
        const auto clash = controllerListEntry(c.ids.back());
        list.addController(clash, false, false, false);
        EXPECT_EQ(clash->getId(), c.next) << testing::PrintToString(c.ids);
        // Stops one short of the end, since the clashing controller was appended last and would be
        // compared with itself.
        for (int i = 0; i + 1 < list.getNumControllers(false); ++i)
            EXPECT_NE(list.getController(i)->getId(), clash->getId()) << testing::PrintToString(c.ids);
    }
}

TEST(ControllerListTest, RenumbersClashesOfTheFirstGroupOnly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ControllerList list;
    list.addController(controllerListEntry(-7), false, false, false);
    // The second argument puts this entry in the other group. Id 3 may then be used again in the
    // first group without being renumbered.
    list.addController(controllerListEntry(3), true, false, false);
    const auto clash = controllerListEntry(-7), secondOnly = controllerListEntry(3);
    list.addController(clash, false, false, false);
    list.addController(secondOnly, false, false, false);
    EXPECT_EQ(clash->getId(), -6); // the largest unsigned id (-7) plus one
    EXPECT_EQ(secondOnly->getId(), 3);
    // Positions run through the first group and then the second: three entries in the first make
    // index 3 the first place of the second.
    EXPECT_EQ(list.getController(list.getNumControllers(false)), list.getController(3));
    EXPECT_EQ(list.indexOf(secondOnly), 2);
    // Both groups hold id 3 here, and the search finds the one in the first group.
    EXPECT_EQ(list.findById(3), list.getController(2));
}

TEST(ControllerListTest, GroupedInsertionPlacesRelativesTogether)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        const char* name;
        const char* model;
        const char* manufacturer;
        int expectedPosition;
    };
    // The list below has its match at index 1. A related controller is put in at that index, ahead
    // of its match, and an unrelated one goes to the end at index 3. Models are compared without
    // outer blanks but with their case.
    const Case cases[] = {
        { "same model, trimmed", " APC Mini ", "", 1 },
        { "same manufacturer", "Other", "Akai", 1 },
        { "nothing matches", "Other", "", 3 },
        { "model case differs", "apc mini", "", 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControllerList list;
        list.addController(controllerListEntry(1, "Launchpad", "Novation"), false, false, false);
        list.addController(controllerListEntry(2, "APC Mini", "Akai"), false, false, false);
        list.addController(controllerListEntry(3, "Twister", "DJTT"), false, false, false);
        CountingListListener listener;
        // Added after the three entries are in place, so that the count starts with the grouped
        // insertion.
        list.addListener(&listener);
        const auto added = controllerListEntry(4, c.model, c.manufacturer);
        list.addController(added, false, false, true);
        EXPECT_EQ(list.indexOf(added), c.expectedPosition);
        EXPECT_EQ(listener.changes, 1);
        list.removeController(controllerListEntry(9)); // in neither group: no notification
        EXPECT_EQ(listener.changes, 1);
        // The listener is destroyed before the list, as it was declared later, so the list must
        // let go of its pointer first.
        list.removeListener(&listener);
    }
}
} // namespace control
