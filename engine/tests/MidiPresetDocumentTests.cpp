// Every graph document the MIDI presets ship, next to a real session: well-formed, loaded whole by
// the mapped plug-in, with the named objects the mappings bind to, and a circuit for each kind that
// uses it which performs nothing while it is built.
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "mapping/PluginHolder.h"
#include "mapping/core/GraphPluginFactory.h"
#include "mapping/core/GraphXmlReader.h"
#include "media/recorder/Recorder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiControllerMapping.h"
#include "midi/MidiMapping.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/PresetOptionTable.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/TestEnvironment.h"

#include <MidiPresetGraphs.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
// The process id keeps test programs that run at the same time out of each other's folder.
const juce::File presetDocumentsLibrary = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                              .getChildFile("tarvelion-preset-docs-" + juce::String(::getpid()));

// Exists for its initializer, which registers both callbacks while the program's globals are being
// set up, before any test runs. Nothing reads the value.
[[maybe_unused]] const bool presetDocumentsRun = [] {
    using namespace tarvelion::test;
    // Changes one field of the current features and puts them back whole, so the other settings
    // keep their values.
    atStartOfRun([] {
        auto features = TarvelionSettingsProvider::getProductFeatures();
        features.documentsFolder = presetDocumentsLibrary;
        TarvelionSettingsProvider::setProductFeatures(features);
    });
    return atEndOfRun(EndStage::objects, [] {
        // The circuits' pointer is cleared before the holder that handed out the plug-in is
        // deleted, so it never points at a deleted object. The folder goes last, after the objects
        // that may use it.
        mapping::PresetCircuit::setGraphPlugin(nullptr);
        deleteMidiPresetCatalogue();
        midi::MidiInputs::deleteInstance(); // the controller mappings' event queues asked for them
        mapped::PluginHolder::deleteInstance();
        presetDocumentsLibrary.deleteRecursively(false);
    });
}();

// The names serve twice: as the key with which a test fetches its document, and, cut at the first
// dot, as the test's name.
std::vector<juce::String> presetDocumentNames()
{
    std::vector<juce::String> names;
    names.reserve(static_cast<size_t>(midi_preset_graphs::namedResourceListSize));
    for (int i = 0; i < midi_preset_graphs::namedResourceListSize; ++i)
        names.emplace_back(midi_preset_graphs::originalFilenames[i]);
    return names;
}

/** Collects what a circuit's command sink would have performed. */
struct PresetDocumentCommands
{
    // The mapping takes a plain function and an untyped context, so this must be passed together
    // with a pointer to a PresetDocumentCommands; the cast relies on it.
    static void receive(const control::ControlCommand& command, void* self)
    {
        static_cast<PresetDocumentCommands*>(self)->commands.push_back(command);
    }
    std::vector<control::ControlCommand> commands;
};

/** The session the documents meet, built once for the suite: a real session on the program's
    control centre, its controls aliased, and the MIDI catalogue filled. */
struct PresetDocumentWorld : samples::test::LibraryFolderTest
{
    // Made with new rather than run by the test framework, so it calls SetUp itself, and the
    // destructor calls TearDown. The control centre and library engine are installed before the
    // session that is built on them.
    PresetDocumentWorld()
    {
        SetUp();
        control::ControlCenter::setProgramControlCenter(&centre);
        LibraryEngine::set(&engine);
        EXPECT_TRUE(control::test::finishRegistration(centre));
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        // The catalogue outlives this object and is deleted only at the end of the run, so the
        // second suite's world finds it filled and must not register the presets again.
        if (getMidiPresetCatalogue().getNumPresets() == 0)
            midi::registerMidiPresets(getMidiPresetCatalogue());
        session = std::make_unique<Session>(nullptr, false, &centre);
        centre.setFirstCommandTarget(session.get());
        // The aliases are registered only after the centre has finished registering, so that they
        // cover the session's controls too.
        EXPECT_TRUE(control::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
    }
    ~PresetDocumentWorld() override
    {
        // The centre lets go of the session before it is destroyed, and the library engine and
        // program centre are withdrawn only after that.
        centre.setFirstCommandTarget(nullptr);
        session.reset();
        qorv::Recorder::deleteInstance(); // every session's recorder controls make it
        LibraryEngine::set(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        TearDown();
    }
    // The framework's test class is abstract without a body; this one is never run as a test.
    void TestBody() override {}

    // Declared first, so the features are in force before the centre, engine and session are made
    // and are restored after those members are destroyed.
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, true) };
    control::ControlCenter centre;
    SessionLibraryEngine engine;
    std::unique_ptr<Session> session;
    control::AliasTable aliases;
};

/** A suite over documents of one kind: the world is made once for the whole suite. */
template <typename Document>
class PresetDocumentSuite : public ::testing::TestWithParam<Document>
{
protected:
    // Being static in a class template, the pointer exists once for each Document type, so the two
    // suites build separate worlds.
    static void SetUpTestSuite() { world = new PresetDocumentWorld(); }
    static void TearDownTestSuite()
    {
        delete world;
        // Lets the tests' null checks notice a world that is gone.
        world = nullptr;
    }

    static inline PresetDocumentWorld* world = nullptr;
};

class MidiPresetDocument : public PresetDocumentSuite<juce::String>
{
};

/** A built-in controller and what its tables hold. */
struct ControllerDocumentCase
{
    // Position in the built-in controller list, which the test checks against the list's size
    // before using it.
    int index;
    const char* model;
    // The start-up count is also expected of the shut-down messages.
    int inputMappings, outputMappings, startupMessages;
};

std::vector<ControllerDocumentCase> controllerDocumentCases()
{
    return { { 0, "APC Mini", 147, 541, 82 },
             { 1, "Base II (Velocity)", 48, 595, 43 },
             { 2, "Launchpad MK2", 129, 2306, 64 } };
}

class MidiControllerDocument : public PresetDocumentSuite<ControllerDocumentCase>
{
};

// Returns xmllint's output as text. Counts are compared as strings, so an error message can never
// pass for a number and shows up in the failure.
juce::String controllerDocumentXpath(const juce::File& file, const juce::String& expression)
{
    juce::ChildProcess xmllint;
    if (!xmllint.start(juce::StringArray { "xmllint", "--xpath", expression, file.getFullPathName() }))
        return "(xmllint did not start)";
    return xmllint.readAllProcessOutput().trim();
}

/** Writes the document into the file and has xmllint check it. */
void presetDocumentWriteAndLint(const juce::TemporaryFile& file, const void* bytes, size_t size)
{
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.getFile().replaceWithData(bytes, size));
    juce::ChildProcess xmllint;
    ASSERT_TRUE(xmllint.start(juce::StringArray { "xmllint", "--noout", file.getFile().getFullPathName() }));
    // Reading to the end waits for xmllint to finish its output, so the exit code is asked for
    // afterwards. The text read becomes the failure message.
    const auto complaints = xmllint.readAllProcessOutput();
    EXPECT_EQ(xmllint.getExitCode(), 0u) << complaints;
}
} // namespace

TEST_P(MidiPresetDocument, IsWellFormedLoadsWholeAndEveryKindOnItBuildsACircuitThatPerformsNothing)
{
    // The resource is bytes with a separate length, so every use below passes the size along.
    int size = 0;
    const char* bytes = midi::getPresetGraphResource(GetParam().toRawUTF8(), size);
    ASSERT_NE(bytes, nullptr);
    const auto text = juce::String::fromUTF8(bytes, size);

    const juce::TemporaryFile file(GetParam());
    presetDocumentWriteAndLint(file, bytes, static_cast<size_t>(size));

    // Loaded through the mapped plug-in, every object is created (its class is known) and every
    // connection is made (its objects and ports exist).
    const auto root = juce::parseXML(text);
    ASSERT_NE(root, nullptr);
    auto* plugin = mapped::PluginHolder::getInstance()->getPlugin(juce::File());
    graph::SingleGraphPluginFactory factory(plugin);
    graph::GraphXmlReader reader(&factory);
    ASSERT_TRUE(reader.read(*root));
    const auto graph = reader.getGraph();
    ASSERT_NE(graph, nullptr);
    const auto* objects = root->getChildByName("objects");
    const auto* connections = root->getChildByName("flow-connections");
    ASSERT_TRUE(objects != nullptr && connections != nullptr);
    // The document's own element counts are the measure: an object or connection the reader left
    // out makes the graph's count fall short.
    EXPECT_EQ(graph->getNumObjects(), objects->getNumChildElements());
    for (int i = 0; i < graph->getNumObjects(); ++i)
        EXPECT_NE(graph->getObject(i)->getEngineObject(), nullptr) << graph->getObject(i)->getClassName();
    EXPECT_EQ(graph->getNumFlowConnections(), connections->getNumChildElements());
    for (const char* name : { "action-0", "command", "event-0" })
        EXPECT_NE(graph->getObjectByName(name), nullptr) << name;

    // The kinds built on the document: each binds its events to "event-0" ... and builds a circuit
    // that performs nothing while it is built, on a control of the real session.
    control::ControlAddress pad;
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(world->aliases.translate("fam(PadColumn1)[0x1].State", pad));
    auto& catalogue = getMidiPresetCatalogue();
    // Counts the presets whose document is this one. Without it, a document that matches none
    // would skip the whole loop and still pass.
    int kinds = 0;
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
    {
        auto& preset = *catalogue.getPreset(i);
        // Presets are matched by the full document text, so several kinds sharing one document are
        // all tested against it.
        if (preset.getGraphDocument() != text)
            continue;
        SCOPED_TRACE(preset.getName());
        ++kinds;
        // A preset without extra events still has one. With two events, event-0 and event-1 must
        // exist and event-2 must not.
        const int events = preset.hasExtraEvents() ? preset.getNumExtraEvents() : 1;
        control::EventMapping record;
        for (int e = 0; e < events; ++e)
        {
            EXPECT_NE(graph->getObjectByName("event-" + juce::String(e)), nullptr) << e;
            // Each event gets a controller number of its own, 0x20, 0x21 and so on, so that no two
            // are the same message.
            const midi::MidiEvent event(juce::MidiMessage::controllerEvent(1, 0x20 + e, 0), midi::MidiEvent::single);
            record.addEvent(&event);
        }
        EXPECT_EQ(graph->getObjectByName("event-" + juce::String(events)), nullptr);
        record.addCommand(control::ControlCommand(pad));

        mapping::PresetParameters parameters;
        // The parameters are taken twice, before and after the option editors are made, since
        // making an editor may write its option. A circuit must build from either state.
        preset.fillParameters(parameters);
        for (int o = 0; o < preset.getNumOptions(); ++o)
            preset.getOrCreateOptionEditor(o);
        mapping::PresetParameters written;
        preset.fillParameters(written);
        for (const auto* candidate : { &parameters, &written })
        {
            // A fresh collector for each mapping, declared before it so that it outlives the
            // mapping that holds its address.
            PresetDocumentCommands out;
            const midi::MidiMapping mapping(record, *candidate, &PresetDocumentCommands::receive, &out);
            ASSERT_NE(mapping.getCircuit().getGraph(), nullptr);
            for (int e = 0; e < events; ++e)
                EXPECT_NE(mapping.getCircuit().getEventSource(e), nullptr) << e;
            EXPECT_NE(mapping.getCircuit().findActionChip(0), nullptr);
            EXPECT_NE(mapping.getCircuit().findCommandSink(), nullptr);
            EXPECT_EQ(mapping.getAddress(), pad);
            // Nothing has been sent to the mapping yet, so a command found here came from building
            // the circuit.
            EXPECT_TRUE(out.commands.empty());
        }
        // The preset belongs to the catalogue shared by all tests, so its editors must not stay
        // behind for the next one.
        preset.deleteOptionEditors();
    }
    EXPECT_GT(kinds, 0) << "a shipped document no kind uses";
}

TEST_P(MidiControllerDocument, IsWellFormedHoldsItsTablesAndLoadsWithNoMappingDroppedOrWaiting)
{
    const auto& expected = GetParam();
    const auto entries = midi::getBuiltinMidiControllers();
    // Guards the subscript below, which does no range check.
    ASSERT_LT(static_cast<size_t>(expected.index), entries.size());
    const auto& entry = entries[static_cast<size_t>(expected.index)];
    ASSERT_NE(entry.data, nullptr);
    EXPECT_FALSE(entry.secondGroup);

    const juce::TemporaryFile file(".xml");
    presetDocumentWriteAndLint(file, entry.data, static_cast<size_t>(entry.size));
    // The counts come from xmllint, not from the program's own reader, so an entry the reader
    // loses cannot also vanish from the expected number.
    EXPECT_EQ(controllerDocumentXpath(file.getFile(), "count(//input-mappings/mapping)"),
              juce::String(expected.inputMappings));
    EXPECT_EQ(controllerDocumentXpath(file.getFile(), "count(//output-mappings/mapping)"),
              juce::String(expected.outputMappings));
    EXPECT_EQ(controllerDocumentXpath(file.getFile(), "count(//device-event[@name='Startup']/midi)"),
              juce::String(expected.startupMessages));
    EXPECT_EQ(controllerDocumentXpath(file.getFile(), "count(//device-event[@name='Shutdown']/midi)"),
              juce::String(expected.startupMessages));

    const auto controller =
        control::ControllerFactory::getInstance().createBuiltinController(entry.data, static_cast<size_t>(entry.size));
    auto& document = controller->getDocument();
    EXPECT_TRUE(controller->isBuiltin());
    EXPECT_EQ(document.getKind(), control::XmlControllerDocument::midi);
    EXPECT_EQ(document.getInfo().getProperty(control::ControllerInfo::model), expected.model);
    EXPECT_EQ(document.getInfo().getProperty(control::ControllerInfo::publisher), "Brennock");
    EXPECT_EQ(document.getInfo().getProperty(control::ControllerInfo::hiRes), "off");
    const auto icon = document.getInfo().getIcon();
    EXPECT_TRUE(icon.isValid());
    EXPECT_EQ(icon.getWidth(), 64);

    // Against the real session every alias resolves and every preset is known.
    ASSERT_NE(world, nullptr);
    // A mapping of this test's own on the shared centre and aliases; it is given the controller
    // directly, with no MIDI device involved.
    core::Ref<midi::MidiControllerMapping> mapping(new midi::MidiControllerMapping(world->centre, &world->aliases));
    mapping->setController(controller);
    auto& table = mapping->getMidiInputMappings().getTable();
    // Reports every dropped mapping with its reason and goes on, which says more than a wrong
    // total would.
    for (const auto& dropped : table.getDroppedMappings())
        ADD_FAILURE() << "input mapping " << dropped.name << ": " << dropped.reason;
    // A pending mapping is still waiting for its alias. The world's session is fully registered,
    // so none may be left.
    EXPECT_EQ(table.getNumPendingMappings(), 0);
    EXPECT_EQ(table.getNumMappings(), expected.inputMappings);
    auto& output = mapping->getMidiOutputMappings();
    for (const auto& dropped : output.getDroppedMappings())
        ADD_FAILURE() << "output mapping " << dropped.alias << ": " << dropped.reason;
    EXPECT_EQ(output.getNumPendingMappings(), 0);
    EXPECT_FALSE(output.getFedBackAddresses().empty());
    // Takes the controller off while the shared centre and aliases it was connected to still
    // exist.
    mapping->setController(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Builtin, MidiControllerDocument, ::testing::ValuesIn(controllerDocumentCases()),
                         [](const ::testing::TestParamInfo<ControllerDocumentCase>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: "Base II (Velocity)" becomes "BaseIIVelocity".
                             return juce::String(info.param.model)
                                 .retainCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                 .toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(Shipped, MidiPresetDocument, ::testing::ValuesIn(presetDocumentNames()),
                         [](const ::testing::TestParamInfo<juce::String>& info) {
                             // Drops the extension, because a dot is not allowed in a test name.
                             // Two files differing only after the first dot would get the same
                             // name.
                             return info.param.upToFirstOccurrenceOf(".", false, false).toStdString();
                         });
} // namespace tarvelion_engine
