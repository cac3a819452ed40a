/*
 * Tests how key mappings are read from XML, held in a KeyboardEventMappingSet and written back,
 * first for the set alone and then for the controller slot that saves them to a file. Reading puts
 * mapping elements in use, leaves them pending until the alias of their control is known, or keeps
 * them unchanged because they cannot be used; writing includes all three groups. The built-in
 * keyboard documents go through xmllint and a round trip over a file. For the slot, the tests
 * count file writes to show that loading causes none and a burst of edits causes one. The last
 * tests cover switching controllers and choosing the keyboard at start-up.
 */
#include "control/ControllerFactory.h"
#include "control/KeyboardControllerMapping.h"
#include "control/tests/FolderWriteLog.h"
#include "control/tests/KeyboardTestSupport.h"
#include "settings/lexarium/SystemLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace control
{
namespace
{
using test::keyboardPress;
using test::KeyboardWorld;
using test::SessionStandIn;

/** A scratch folder under /tmp named with the process id. */
struct KeyboardScratch
{
    // Picks a name that is not taken yet, so a folder left over with the same process id is not
    // reused.
    KeyboardScratch()
        : folder(
            juce::File("/tmp").getNonexistentChildFile("tarvelion-keyboard-" + juce::String(::getpid()), "", false))
    {
        // The constructor's initialiser only chose a path; nothing exists on disk until here.
        folder.createDirectory();
    }
    // Removes the files inside as well. In the fixtures below, scratch is declared before the
    // factory that writes into it, so it is destroyed after that factory.
    ~KeyboardScratch() { folder.deleteRecursively(); }
    juce::File folder;
};

// Joins plain text without escaping, so the arguments must be fit for an XML attribute as they
// are. extra goes straight behind the closing quote of control and therefore has to start with a
// space, as in " name=\" Go \"".
juce::String keyboardMappingXml(const juce::String& control, const juce::String& keys, const juce::String& preset,
                                const juce::String& extra = {})
{
    return "<mapping control=\"" + control + "\"" + extra + "><keyboard keys=\"" + keys + "\"/><preset name=\"" + preset
           + "\"><parameters><parameter object=\"invert\" key=\"on\" value=\"off\"/></parameters></preset>"
           + "</mapping>";
}

// parseXML returns null for malformed text, so mappings has to be well formed before a caller may
// dereference the result.
std::unique_ptr<juce::XmlElement> keyboardInputBlock(const juce::String& mappings)
{
    return juce::parseXML("<input-mappings>" + mappings + "</input-mappings>");
}

/** The world with two more controls: an output-only one and a member of a category. */
void keyboardExtraControls(SessionStandIn& session)
{
    // Being output only, this control cannot be driven by a key, which makes a mapping onto it one
    // of the unusable cases.
    session.add(ControlAddress(40, 1, 1), "Level", "Meter", ControlValue::normalType, ControlDirection::Out);
    // Makes four controls, ids 1 and 2 on each of devices 1 and 2, in one category, so a test can
    // see whether grouping stops at the device.
    for (uint8_t device : { 1, 2 })
        for (uint16_t id : { 1, 2 })
            session.add(ControlAddress(41, device, id), "Send" + juce::String(id), "Sends", ControlValue::normalType)
                .category = "Sends";
}

// The address that the alias fam(BeatClock)[0x1].StartStop resolves to in the tests below.
const ControlAddress keyboardBeatClock(SessionStandIn::beatClockFamily, 1, 1);

/** The written mappings of a set, one text per "mapping" element. */
juce::StringArray keyboardWrittenMappings(KeyboardEventMappingSet& set, AliasTranslator& aliases)
{
    // writeMappings returns an element that the caller owns. Its children are turned into one-line
    // texts in document order, so comparing two of these lists also compares the order of the
    // mappings.
    std::unique_ptr<juce::XmlElement> written(set.writeMappings(&aliases));
    juce::StringArray texts;
    for (const auto* child : written->getChildWithTagNameIterator("mapping"))
        texts.add(child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return texts;
}
} // namespace

//======================================================================================================

class BuiltinKeyboardTest : public ::testing::TestWithParam<int>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardWorld world;
    KeyboardScratch scratch;
};

// The parameter is the layout number: 0 and 1 are the Mac QWERTY and AZERTY keyboards, 2 and 3
// their PC counterparts. The arrays ids and models below are indexed by it and must keep this
// order.
TEST_P(BuiltinKeyboardTest, IsValidCompleteAndResolvesEveryControlAndPreset)
{
    const auto text = makeBuiltinKeyboardDocument(GetParam());
    const auto file = scratch.folder.getChildFile("builtin.xml");
    ASSERT_TRUE(file.replaceWithText(text));
    // A second opinion from a parser other than JUCE's; status 0 means that the file is well
    // formed. The path is quoted because it passes through a command line.
    EXPECT_EQ(test::runAndReadStatus("xmllint --noout " + file.getFullPathName().quoted().toStdString()), 0);

    const auto document = juce::parseXML(text);
    ASSERT_NE(document, nullptr);
    const auto* block =
        document->getChildByName("controller")->getChildByName("mappings")->getChildByName("input-mappings");
    ASSERT_NE(block, nullptr);
    // The same figure is expected from the set further down and in the controller tests, so adding
    // a key to the layouts changes all of them.
    EXPECT_EQ(block->getNumChildElements(), 85);
    for (const auto* mapping : block->getChildWithTagNameIterator("mapping"))
    {
        // A control name without an alias would end up pending and a preset name not in the
        // catalogue would only be kept, so both are looked up here, where the message can name the
        // culprit.
        ControlAddress address;
        EXPECT_TRUE(world.aliases.translate(mapping->getStringAttribute("control"), address))
            << mapping->getStringAttribute("control");
        const auto preset = mapping->getChildByName("preset")->getStringAttribute("name");
        EXPECT_NE(getKeyboardPresetCatalogue().getPresetByName(preset), nullptr) << preset;
    }

    // Every mapping is taken up; a custom copy written back reads the same mappings.
    const auto layout = static_cast<size_t>(GetParam());
    const int32_t ids[] = { macQwertyKeyboardId, macAzertyKeyboardId, pcQwertyKeyboardId, pcAzertyKeyboardId };
    const char* const models[] = { "Mac QWERTY", "Mac AZERTY", "PC QWERTY", "PC AZERTY" };
    // The Mac layouts are the built-ins; the PC ones are only documents.
    const auto builtin =
        layout < 2
            ? createBuiltinKeyboards()[layout]
            : ControllerFactory::getInstance().createBuiltinController(text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->getId(), ids[layout]);
    EXPECT_EQ(builtin->getDocument().getInfo().getProperty(ControllerInfo::model), models[layout]);
    KeyboardEventMappingSet set(world.centre);
    set.readMappings(*builtin->getDocument().getInputMappings(), &world.aliases);
    // A later mapping of a key replaces an earlier one, so 85 in use also shows that no two
    // mappings of the layout share a key.
    EXPECT_EQ(set.getCircuit().getNumMappings(), 85);
    EXPECT_EQ(set.getCircuit().getNumKeptElements(), 0);

    ControllerFactory factory;
    // The copy is saved as a file of its own, so the factory has to point at the scratch folder
    // before createController runs.
    factory.setControllersFolder(scratch.folder);
    const auto copy =
        factory.createController(0, builtin->getDocument().getInfo(), &builtin->getDocument().getMappings());
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<juce::XmlElement> written(set.writeMappings(&world.aliases));
    // What the set wrote, not the original block, goes into the copy, so the file holds the set's
    // own output.
    copy->getDocument().setInputMappings(*written, true);
    copy->getDocument().saveIfChanged();
    // Opens the saved file with a new document object, so the comparison covers saving and parsing
    // and not just the copy in memory.
    XmlControllerDocument reread(copy->getDocument().getFile(), 0, false);
    KeyboardEventMappingSet second(world.centre);
    second.readMappings(*reread.getInputMappings(), &world.aliases);
    EXPECT_EQ(keyboardWrittenMappings(second, world.aliases), keyboardWrittenMappings(set, world.aliases));
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, BuiltinKeyboardTest, ::testing::Values(0, 1, 2, 3));

TEST(BuiltinKeyboardDocuments, ThePcLayoutsAreTheMacKeysWithCtrlAndThePcKeyLeftOfOne)
{
    // Collects the keys by control name. A control mapped twice would keep its last key only, so
    // the sizes compared below count controls and not mapping elements.
    const auto keysOf = [](int layout) {
        std::map<juce::String, juce::String> keys;
        const auto document = juce::parseXML(makeBuiltinKeyboardDocument(layout));
        for (const auto* mapping : document->getChildByName("controller")
                                       ->getChildByName("mappings")
                                       ->getChildByName("input-mappings")
                                       ->getChildWithTagNameIterator("mapping"))
            keys[mapping->getStringAttribute("control")] =
                mapping->getChildByName("keyboard")->getStringAttribute("keys");
        return keys;
    };
    for (int layout = 0; layout < 2; ++layout)
    {
        SCOPED_TRACE(layout);
        const auto mac = keysOf(layout);
        // Adding 2 leads from a Mac layout to the PC one of the same letter arrangement: 0 to 2
        // and 1 to 3.
        const auto pc = keysOf(layout + 2);
        ASSERT_EQ(pc.size(), mac.size());
        int changed = 0;
        // at throws if the PC layout lacks a control, which fails the test. Together with the
        // equal sizes, this shows that both layouts map the same controls.
        for (const auto& [control, key] : mac)
            if (pc.at(control) != key)
                ++changed;
        EXPECT_EQ(changed, 2); // the preferences' shortcut and the grid view key
        EXPECT_EQ(mac.at("app(Preferences)"), "command + ,");
        EXPECT_EQ(pc.at("app(Preferences)"), "ctrl + ,");
        // The second change depends on the layout, unlike the preferences' shortcut, which is the
        // same on both PC keyboards.
        EXPECT_EQ(pc.at("fam(Session)[0x1].GridViewIndex"), layout == 0 ? "`" : "#b2");
    }
}

//======================================================================================================

class KeyboardMappingSetTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardWorld world { keyboardExtraControls };
    KeyboardEventMappingSet set { world.centre };
};

TEST_F(KeyboardMappingSetTest, ReadingKeepsUnusableMappingsAndResolvesPendingOnesLater)
{
    // The world has no alias for this name yet, so the mapping can be understood but not placed.
    const auto pending = keyboardMappingXml("fam(Late)[0x1].State", "P", "Holder Button");
    // Four ways to be unusable: an output-only control, an unknown preset, no preset at all, and
    // an empty key.
    const auto unusable = keyboardMappingXml("fam(Meter)[0x1].Level", "L", "Holder Button") // output only
                          + keyboardMappingXml("fam(BeatClock)[0x1].StartStop", "U", "No Such Button")
                          + "<mapping control=\"fam(BeatClock)[0x1].StartStop\"><keyboard keys=\"V\"/></mapping>"
                          + "<mapping control=\"fam(BeatClock)[0x1].StartStop\"><keyboard keys=\"\"/></mapping>";
    // Seven elements go in. The two on the space bar compete and the later one wins, so one is in
    // use, one is pending and four are kept. The losing pad mapping is gone and is not written
    // back, which leaves six.
    const auto block = keyboardInputBlock(
        keyboardMappingXml("fam(PadColumn1)[0x1].State", "spacebar", "Holder Button")
        + keyboardMappingXml("fam(BeatClock)[0x1].StartStop", "spacebar", "Toggler Button", " name=\" Go \"") + pending
        + unusable);
    ASSERT_TRUE(set.readMappings(*block, &world.aliases));

    // Two mappings of one key: the later one, listed under its own command only.
    EXPECT_EQ(set.getCircuit().getNumMappings(), 1);
    EXPECT_EQ(set.getNumMappings(test::padAddress(1, 1)), 0);
    EXPECT_EQ(set.getNumMappings(keyboardBeatClock), 1);
    // The name was read as " Go " with spaces around it and is stored trimmed.
    EXPECT_EQ(set.getMappingName(set.makeMapping(keyboardBeatClock), 0), "Go");
    EXPECT_EQ(set.getCircuit().getNumPendingMappings(), 1);

    // Writing back keeps the pending and the unusable elements as read, after the mapping in use.
    const auto written = keyboardWrittenMappings(set, world.aliases);
    ASSERT_EQ(written.size(), 6);
    // Compares the start only, since the parameters of a mapping in use are written from its
    // preset rather than copied from the text read.
    EXPECT_TRUE(written[0].startsWith("<mapping name=\"Go\" control=\"fam(BeatClock)[0x1].StartStop\"><keyboard "
                                      "keys=\"spacebar\"/><preset name=\"Toggler Button\">"))
        << written[0];
    const juce::String asRead[] = {
        pending, keyboardMappingXml("fam(Meter)[0x1].Level", "L", "Holder Button"),
        keyboardMappingXml("fam(BeatClock)[0x1].StartStop", "U", "No Such Button"),
        "<mapping control=\"fam(BeatClock)[0x1].StartStop\"><keyboard keys=\"V\"/></mapping>",
        "<mapping control=\"fam(BeatClock)[0x1].StartStop\"><keyboard keys=\"\"/></mapping>"
    };
    // The index is shifted by one because written[0] is the mapping in use. The elements are
    // parsed before comparing, so layout does not matter, but with false as the last argument the
    // order of the attributes does.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(juce::parseXML(written[i])->isEquivalentTo(juce::parseXML(asRead[i - 1]).get(), false))
            << written[i];

    // Not before its alias is known; then once, and the unusable ones never.
    set.resolvePendingMappings(1, &world.aliases);
    // The alias is still unknown, so the attempt changes nothing and the mapping stays pending for
    // the next one.
    EXPECT_EQ(set.getCircuit().getNumMappings(), 1);
    // From here on the name resolves to a pad, and the next call can move the mapping from pending
    // to in use.
    world.aliases.addAlias("fam(Late)[0x1].State", test::padAddress(2, 1));
    set.resolvePendingMappings(2, &world.aliases);
    EXPECT_EQ(set.getCircuit().getNumMappings(), 2);
    EXPECT_EQ(set.getNumMappings(test::padAddress(2, 1)), 1);
    EXPECT_EQ(set.getCircuit().getNumPendingMappings(), 0);
    EXPECT_EQ(set.getCircuit().getNumKeptElements(), 4);
    // The total is unchanged at six: two in use, none pending and four kept.
    EXPECT_EQ(keyboardWrittenMappings(set, world.aliases).size(), 6);
}

// Index -1 appends and 0 inserts in front, so adding A, B and then C at 0 gives the order C, A, B.
// The indices used below follow from that.
TEST_F(KeyboardMappingSetTest, MappingsOfACommandAreNumberedInMappingOrder)
{
    const auto holder = KeyboardWorld::preset("Holder Button");
    const auto pad = test::padAddress(1, 1);
    set.addMapping(pad, keyboardPress('A'), holder, -1);
    set.addMapping(pad, keyboardPress('B'), holder, -1);
    set.addMapping(pad, keyboardPress('C'), holder, 0);
    ASSERT_EQ(set.getNumMappings(pad), 3);

    // Returns -1 for an index without a mapping, because getMapping then leaves the fresh object
    // without events.
    const auto keyOf = [&](int index) {
        EventMapping mapping;
        set.getMapping(pad, index, mapping);
        return mapping.getNumEvents() == 0 ? -1 : mapping.getFirstEvent().getId();
    };
    EXPECT_EQ(keyOf(0), 'C');
    EXPECT_EQ(keyOf(-1), 'B'); // the last appended
    EXPECT_EQ(keyOf(3), -1);

    set.removeMapping(pad, 7); // out of range: nothing
    EXPECT_EQ(set.getNumMappings(pad), 3);
    std::vector<EventMapping> found;
    std::vector<int> indices;
    // The two vectors run in parallel: for each mapping found, the mapping itself and its index
    // among those of its command. A stands behind C, hence 1.
    ASSERT_TRUE(set.findMappingsOfEvent(keyboardPress('A'), found, indices));
    EXPECT_EQ(indices, std::vector<int> { 1 });
    EXPECT_EQ(found[0].getFirstCommand().address, pad);
    // Emptied first, so that the check after the failed search shows that nothing was added.
    found.clear();
    indices.clear();
    EXPECT_FALSE(set.findMappingsOfEvent(keyboardPress('Z'), found, indices));
    EXPECT_TRUE(indices.empty());

    // Other parameters of the same preset change the values; another preset replaces the circuit.
    EventMapping key = set.makeMapping(pad);
    const auto a = keyboardPress('A');
    key.addEvent(&a);
    // Index 1 is the mapping of A, in line with the event put into the key. The preset stays the
    // same here, and only the invert value changes.
    set.setMappingParameters(key, 1, KeyboardWorld::preset("Holder Button", { { "invert", "on", "on" } }));
    mapping::PresetParameters read;
    set.getMappingParameters(key, 1, read);
    EXPECT_EQ(read.getObjectValues("invert").at("on"), "on");
    set.setMappingParameters(key, 1, KeyboardWorld::preset("Toggler Button"));
    set.getMappingParameters(key, 1, read);
    EXPECT_EQ(read.getPresetName(), "Toggler Button");
    // Neither the new values nor the change of preset may add or drop a mapping.
    EXPECT_EQ(set.getNumMappings(pad), 3);
}

TEST_F(KeyboardMappingSetTest, CategoryControlsAndModifiersAreNotOffered)
{
    // Device 2, control 1. The key made from it takes in controls 1 and 2 of device 2, but not the
    // two of the same category on device 1.
    const ControlAddress send(41, 2, 1);
    const auto key = set.makeMapping(send);
    ASSERT_EQ(key.getNumCommands(), 2); // the category's controls on the device
    EXPECT_EQ(key.getCommands()[0].address, ControlAddress(41, 2, 1));
    EXPECT_EQ(key.getCommands()[1].address, ControlAddress(41, 2, 2));
    // The commands carry an address but no action, so the key says which controls are meant and
    // not what to do with them.
    EXPECT_EQ(key.getCommands()[0].action.getKind(), ControlAction::noKind);

    EXPECT_FALSE(set.canMap(key));
    // A modifier address is refused although it is not part of a category; the ordinary pad below
    // is the case that has to pass.
    EXPECT_FALSE(set.canMap(set.makeMapping(ControlAddress(Channel<Mod>(1)))));
    const auto pad = set.makeMapping(test::padAddress(1, 1));
    EXPECT_EQ(pad.getNumCommands(), 1);
    EXPECT_TRUE(set.canMap(pad));
}

//======================================================================================================

class KeyboardControllerMappingTest : public ::testing::Test
{
protected:
    // Has to happen before a test calls createController, so that the files made there land in the
    // scratch folder.
    void SetUp() override { factory.setControllersFolder(scratch.folder); }

    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardWorld world;
    KeyboardScratch scratch;
    ControllerFactory factory;
    // Declared last and so destroyed first, while the world, the folder and the factory still
    // exist.
    core::Ref<KeyboardControllerMapping> keyboard { new KeyboardControllerMapping(world.centre, &world.aliases) };
};

TEST_F(KeyboardControllerMappingTest, OneEditRewritesTheFileOnceAfterThePauseKeepingTheKeptMappings)
{
    const auto pending = keyboardMappingXml("fam(Late)[0x1].State", "P", "Holder Button");
    const auto dropped = keyboardMappingXml("fam(BeatClock)[0x1].StartStop", "U", "No Such Button");
    auto document = juce::parseXML(makeBuiltinKeyboardDocument(0));
    auto* block = document->getChildByName("controller")->getChildByName("mappings");
    // addChildElement takes ownership, hence the release from the unique_ptr. One element has an
    // unknown alias and the other an unknown preset, so neither raises the count of 85 mappings in
    // use below.
    block->getChildByName("input-mappings")->addChildElement(juce::parseXML(pending).release());
    block->getChildByName("input-mappings")->addChildElement(juce::parseXML(dropped).release());
    const auto custom = factory.createController(0, ControllerInfo(), block);
    ASSERT_NE(custom, nullptr);
    custom->getDocument().setSaveDelay(400); // the program's second, shortened
    const auto file = custom->getDocument().getFile();
    test::FolderWriteLog writes(file.getParentDirectory(), scratch.folder.getChildFile("writes.log"));
    // Waits until the watch is running; a write before that would be missing from the log and the
    // count would be too low.
    ASSERT_TRUE(writes.settle()) << "the watch is set up";

    keyboard->setController(custom);
    EXPECT_EQ(keyboard->getKeyboardMappings().getCircuit().getNumMappings(), 85);
    keyboard->flushPendingWrite(); // whatever loading left to write, written now
    // Lets a write that has just happened reach the log before the count is read.
    ASSERT_TRUE(writes.settle());
    EXPECT_EQ(writes.countWrites(), 0) << "loading wrote the file";

    // Several changes in one pass of the loop: one write-back, the pause later.
    const auto started = juce::Time::getMillisecondCounter();
    auto& set = keyboard->getKeyboardMappings();
    // Renaming changes one of the built-in mappings in place, whereas the next call adds a new
    // one. Both happen before the message loop runs again, so they fall into the same pause.
    set.setMappingName(set.makeMapping(keyboardBeatClock), 0, "Play");
    set.addMapping(test::padAddress(3, 3), keyboardPress('Y', juce::ModifierKeys::ctrlModifier),
                   KeyboardWorld::preset("Holder Button"), -1);
    // The delayed write depends on the message loop, so the test has to pump it and cannot simply
    // sleep.
    ASSERT_TRUE(test::pumpUntil([&] { return writes.countWrites() > 0; }, 5000));
    const auto took = juce::Time::getMillisecondCounter() - started;
    // If another write were still due, this would bring it out and the count below would be 2.
    keyboard->flushPendingWrite(); // nothing waits any more
    ASSERT_TRUE(writes.settle());
    // A write made directly on the edit would take almost no time and fail here. The limit is
    // below the 400 ms set above.
    EXPECT_GE(took, 300u); // the framework's timers may fire a little early
    EXPECT_LE(took, 1900u);
    EXPECT_EQ(writes.countWrites(), 1) << writes.text();

    const auto path = file.getFullPathName().quoted().toStdString();
    EXPECT_EQ(test::runAndReadStatus("xmllint --noout " + path), 0);
    // Lets xmllint count the elements in the saved file, independently of the program's own
    // reader. The expression stands in double quotes on the command line, so the texts inside it
    // use single quotes.
    const auto count = [&](const std::string& xpath) {
        return juce::String(test::runAndRead("xmllint --xpath \"count(" + xpath + ")\" " + path)).trim();
    };
    // 85 + 2 + 1; the renamed mapping is already among the 85.
    EXPECT_EQ(count("//input-mappings/mapping"), "88"); // the built-ins, the two kept and the new one
    EXPECT_EQ(count("//mapping[@name='Play' and @control='fam(BeatClock)[0x1].StartStop']"), "1");
    // padAddress(3, 3) is written back under this alias, and the key text shows its modifier
    // first.
    EXPECT_EQ(count("//mapping[@control='fam(PadColumn3)[0x3].State']/keyboard[@keys='ctrl + Y']"), "1");
    EXPECT_EQ(count("//mapping[@control='fam(Late)[0x1].State']"), "1");
    EXPECT_EQ(count("//mapping/preset[@name='No Such Button']"), "1");
}

TEST_F(KeyboardControllerMappingTest, AMidiDocumentEmptiesTheSetAndIsReportedAndLeftAlone)
{
    struct Heard : ControllerMappingListener
    {
        void controllerChanged(const ControllerMapping*, core::Ref<Controller> c) override { controllers.push_back(c); }
        std::vector<core::Ref<Controller>> controllers;
    } heard;
    // heard is a local object and the slot outlives it, so it has to be removed again at the end
    // of the test.
    keyboard->addListener(&heard);

    const auto qwerty = createBuiltinKeyboards()[0];
    keyboard->setController(qwerty);
    keyboard->setController(qwerty); // the same: not told again
    EXPECT_EQ(heard.controllers.size(), 1u);
    EXPECT_EQ(keyboard->getKeyboardMappings().getCircuit().getNumMappings(), 85);

    // Kind 1 makes a MIDI controller, while this slot takes kind 0.
    const auto midi = factory.createController(1, ControllerInfo());
    ASSERT_NE(midi, nullptr);
    // Read before the slot sees the document, so that any change made by loading, editing or
    // flushing would show.
    const auto before = midi->getDocument().getFile().loadFileAsString();
    keyboard->setController(midi);
    EXPECT_EQ(keyboard->getKeyboardMappings().getCircuit().getNumMappings(), 0);
    ASSERT_EQ(heard.controllers.size(), 2u);
    EXPECT_EQ(heard.controllers.back(), midi);
    // The set still accepts edits with this controller selected. The flush that follows must not
    // carry them into the MIDI file.
    keyboard->getKeyboardMappings().addMapping(test::padAddress(1, 1), keyboardPress('K'),
                                               KeyboardWorld::preset("Holder Button"), -1); // an edit meanwhile
    keyboard->flushPendingWrite();
    EXPECT_EQ(midi->getDocument().getFile().loadFileAsString(), before);
    keyboard->removeListener(&heard);
}

namespace
{
/** Feedback that logs each sequence it is asked to send with the "lights" of the document it holds. */
class SequenceLogOutput : public OutputMappingSet
{
public:
    SequenceLogOutput(ControlCenter& centre, std::vector<std::string>& sharedLog)
        : OutputMappingSet(centre), log(sharedLog)
    {
    }
    bool readMappings(const juce::XmlElement& element, AliasTranslator*) override
    {
        // Keeps the attribute as a mark of which document is loaded, so that a later log entry can
        // be traced to it.
        lights = element.getStringAttribute("lights").toStdString();
        return true;
    }
    juce::XmlElement* writeMappings(AliasTranslator*) override { return nullptr; }
    void resolvePendingMappings(int, AliasTranslator*) override {}
    void clearMappings() override { lights.clear(); }
    // Adds the lights held at the moment of sending. "Shutdown C1" can therefore appear only if
    // the sequence is sent before the mappings of C1 are cleared or replaced.
    void sendSequence(const juce::String& name, int) override { log.push_back(name.toStdString() + " " + lights); }

    // Refers to the vector of the test, which therefore has to be declared before the slot.
    std::vector<std::string>& log;
    std::string lights;
};

/** A keyboard-kind slot with feedback. */
class LitKeyboardMapping : public ControllerMapping
{
public:
    LitKeyboardMapping(ControlCenter& centre, std::vector<std::string>& log)
        : ControllerMapping(new KeyboardEventMappingSet(centre), new SequenceLogOutput(centre, log), nullptr)
    {
    }
    void editMapping(const ControlAddress&, int, LookAndFeelSource*) override {}
    // Matches the 0 passed to createController in the test below, so the slot accepts those
    // documents as its own kind.
    int getControllerKind() const override { return 0; }
};
} // namespace

TEST_F(KeyboardControllerMappingTest, SwitchingControllersShutsTheOldOneDownBeforeTheNewOneStarts)
{
    // The documents differ in the lights attribute alone and have no input mappings, so the log
    // depends only on the switching.
    const auto lit = [&](const char* lights) {
        const auto block = juce::parseXML(juce::String("<mappings><input-mappings/><output-mappings lights=\"") + lights
                                          + "\"/></mappings>");
        return factory.createController(0, ControllerInfo(), block.get());
    };
    const auto first = lit("C1"), second = lit("C2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<std::string> log;
    core::Ref<LitKeyboardMapping> slot(new LitKeyboardMapping(world.centre, log));

    struct Step
    {
        core::Ref<Controller> controller;
        std::vector<std::string> sent;
    };
    // The steps run on one slot and build on each other: the controller shut down in a step is the
    // one started in the step before. The first has nothing to shut down, and the last, with null,
    // starts nothing.
    const Step steps[] = {
        { first, { "Startup C1" } },
        { second, { "Shutdown C1", "Startup C2" } }, // the old controller's lights go dark first
        { first, { "Shutdown C2", "Startup C1" } },
        { nullptr, { "Shutdown C1" } },
    };
    for (const auto& step : steps)
    {
        // Cleared for each step, so the comparison sees the messages of this switch only, in the
        // order they were sent.
        log.clear();
        slot->setController(step.controller);
        EXPECT_EQ(log, step.sent) << testing::PrintToString(step.sent);
    }
}

TEST(KeyboardStartUpChoice, StoredIdElseLanguageDecides)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ControllerList list;
    // The list holds the two Mac keyboards, so a choice can only be one of them or none.
    for (const auto& builtin : createBuiltinKeyboards())
        list.addController(builtin, false, false, false);

    const auto model = [](const core::Ref<Controller>& c) {
        return c == nullptr ? juce::String("none") : c->getDocument().getInfo().getProperty(ControllerInfo::model);
    };
    const char* const saved = std::getenv("LANGUAGE");
    // Copied into a string because setenv may invalidate the memory that getenv returned. After
    // that, saved only tells whether the variable existed.
    const std::string restore = saved != nullptr ? saved : "";
    // French leads to AZERTY; German has no keyboard of its own in the list and gets QWERTY.
    for (const auto& [language, expected] : { std::pair { "fr", "Mac AZERTY" }, std::pair { "de", "Mac QWERTY" } })
    {
        ::setenv("LANGUAGE", language, 1);
        // With false there is no stored id, so the 0 plays no part and the language decides.
        EXPECT_EQ(model(chooseKeyboardController(list, false, 0, lexarium::getSystemLanguage().getCode())), expected)
            << language;
    }
    // Distinguishes a variable that was unset from one that was empty, since the environment is
    // shared with the tests that run after this one.
    saved != nullptr ? ::setenv("LANGUAGE", restore.c_str(), 1) : ::unsetenv("LANGUAGE");

    // The stored id wins over the language, as "fr" alone would have given AZERTY.
    EXPECT_EQ(model(chooseKeyboardController(list, true, macQwertyKeyboardId, "fr")), "Mac QWERTY");
    // A stored id that is not in the list gives no keyboard at all; the language is not used as a
    // fallback.
    EXPECT_EQ(model(chooseKeyboardController(list, true, 17, "fr")), "none");
    EXPECT_EQ(model(chooseKeyboardController(ControllerList(), false, 0, "fr")), "none");
}
} // namespace control
