// The MIDI controller list: the built-in documents are the generator's output and come first, the
// user's follow, and a device finds its document by name.
#include "control/ControllerFactory.h"
#include "midi/MidiControllerList.h"

#include <MidiControllerDocuments.h>

#include <gtest/gtest.h>

namespace midi
{
namespace
{
// In the order of the built-in list: the test below compares entry i of one with entry i of the
// other.
const char* const builtinControllerFiles[] = { "ApcMini.xml", "BaseIIVelocity.xml", "LaunchpadMk2.xml" };

/** A controller document of kind "midi" with no mappings. */
juce::String listDocument(int32_t id, const juce::String& model, const juce::String& macDevice)
{
    // The values are inserted as they stand, so a device name keeps its outer spaces, and a text
    // with quotes or ampersands would break the XML. Both mapping lists are present but empty.
    return "<main><version major=\"1\" minor=\"0\"/><controller kind=\"midi\"><id ID=\"" + juce::String(id)
           + "\"/><properties Model=\"" + model + "\" Manufacturer=\"Test\" MacDevice=\"" + macDevice
           + "\"/><icon/><mappings><input-mappings/><output-mappings/></mappings></controller></main>";
}

// Owns the text of a document while an entry points into it.
struct ListControllerText
{
    juce::String text;
    BuiltinControllerEntry entry() const
    {
        // The pointer leads into text, so this object must outlive every use of the entry. The
        // size counts UTF-8 bytes and leaves out the terminating null.
        return { text.toRawUTF8(), static_cast<int32_t>(text.getNumBytesAsUTF8()), false };
    }
};

juce::String modelOf(const core::Ref<control::Controller>& controller)
{
    // A missing controller becomes a text of its own, so that a failed lookup can be compared like
    // any other result and null is not dereferenced.
    return controller == nullptr ? juce::String("(none)")
                                 : controller->getDocument().getInfo().getProperty(control::ControllerInfo::model);
}

// The list and the factory are singletons, so each test has to remove them or the next would start
// with its controllers. The list goes before the factory, and the folder last. The JUCE
// initialiser is the first member and is therefore destroyed after all of this.
struct ListTest : ::testing::Test
{
    ~ListTest() override
    {
        deleteMidiControllerList();
        control::ControllerFactory::deleteInstance();
        scratch.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Names a path that is not yet in use, so tests do not share a folder of user documents.
    const juce::File scratch = juce::File::createTempFile("controllers");
};
} // namespace

TEST(MidiControllerDocuments, TheCommittedDocumentsAreTheGeneratorsOutputAndTheCompiledIn)
{
    const juce::File source(TARVELION_MIDI_SOURCE_DIR);
    // Supplies a unique path, which the generator receives as its output folder.
    const juce::TemporaryFile folder;
    juce::ChildProcess generator;
    ASSERT_TRUE(generator.start(
        juce::StringArray { "python3", source.getChildFile("tools/make-controller-documents.py").getFullPathName(),
                            folder.getFile().getFullPathName() }));
    // Reading until the output ends waits for the script, so it has to come before the exit code
    // is asked for. The text is also shown if the script fails.
    const auto output = generator.readAllProcessOutput();
    ASSERT_EQ(generator.getExitCode(), 0u) << output;

    // Five documents are compiled in; the first three are the list's built-ins, the APC 40s are
    // reached by name only.
    const char* const shippedOnly[][2] = { { "Apc40.xml", "APC 40" }, { "Apc40Mk2.xml", "APC 40 mkII" } };
    const auto committed = source.getChildFile("resources/controllers");
    // The loop further down walks the generated files, so a leftover file in the committed folder
    // would go unnoticed without this count.
    EXPECT_EQ(committed.getNumberOfChildFiles(juce::File::findFiles, "*.xml"), 5)
        << "run midi/tools/make-controller-documents.py midi/resources/controllers";
    EXPECT_EQ(folder.getFile().getNumberOfChildFiles(juce::File::findFiles, "*.xml"), 5);
    ASSERT_EQ(midi_controller_documents::namedResourceListSize, 5);
    // Finds the original file name and uses the resource name at the same index to fetch the data.
    // An unknown name gives an empty string, which cannot equal a generated document because those
    // are checked to be non-empty.
    const auto compiledText = [](const char* fileName) {
        for (int i = 0; i < midi_controller_documents::namedResourceListSize; ++i)
            if (juce::String(midi_controller_documents::originalFilenames[i]) == fileName)
            {
                int size = 0;
                const char* data =
                    midi_controller_documents::getNamedResource(midi_controller_documents::namedResourceList[i], size);
                return juce::String::fromUTF8(data, size);
            }
        return juce::String();
    };
    // Compares three copies of each document: freshly generated, committed and compiled in.
    // Generated text is the reference for the other two.
    for (const auto& file : folder.getFile().findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        SCOPED_TRACE(file.getFileName());
        const auto expected = file.loadFileAsString();
        EXPECT_TRUE(expected.isNotEmpty());
        EXPECT_EQ(committed.getChildFile(file.getFileName()).loadFileAsString(), expected);
        EXPECT_EQ(compiledText(file.getFileName().toRawUTF8()), expected);
    }

    const auto compiled = getBuiltinMidiControllers();
    // Guards the indexing below, as builtinControllerFiles has three names.
    ASSERT_EQ(compiled.size(), 3u);
    for (size_t i = 0; i < compiled.size(); ++i)
    {
        SCOPED_TRACE(builtinControllerFiles[i]);
        EXPECT_EQ(juce::String::fromUTF8(compiled[i].data, compiled[i].size), compiledText(builtinControllerFiles[i]));
        EXPECT_FALSE(compiled[i].secondGroup);
    }
    {
        // This test has no fixture, so the block provides the JUCE initialiser itself. The factory
        // is deleted before the block ends, while the initialiser is still alive.
        juce::ScopedJuceInitialiser_GUI gui;
        for (const auto& [fileName, model] : shippedOnly)
        {
            SCOPED_TRACE(fileName);
            const auto text = compiledText(fileName);
            const auto controller = control::ControllerFactory::getInstance().createBuiltinController(
                text.toRawUTF8(), text.getNumBytesAsUTF8());
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(modelOf(controller), model);
            EXPECT_GT(controller->getDocument().getInputMappings()->getNumChildElements(), 80);
        }
        control::ControllerFactory::deleteInstance();
    }
    // The path now holds a folder with files in it, which has to be removed with its contents.
    folder.getFile().deleteRecursively();
}

TEST_F(ListTest, BuiltinsComeFirstInOrderThenTheUsersDocumentsAndTakenIdsAreRenumbered)
{
    EXPECT_EQ(getMidiControllerList(), nullptr);
    EXPECT_TRUE(addControllers(getBuiltinMidiControllers(), false).empty()) << "no list yet";

    auto& factory = control::ControllerFactory::getInstance();
    // Set before the controller is created, so that the user's document goes to the scratch
    // folder.
    factory.setControllersFolder(scratch);
    control::ControllerInfo info;
    info.setProperty(control::ControllerInfo::model, "Mine");
    // Deliberately the device name of a built-in document, to set up the contest checked below.
    info.setProperty(control::ControllerInfo::macDevice, "APC MINI");
    ASSERT_NE(factory.createController(1, info), nullptr);

    createMidiControllerList(getBuiltinMidiControllers(), true);
    auto* list = getMidiControllerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getNumControllers(true), 4);
    // "Mine" was created before the list existed and still comes last, so the order does not
    // follow creation.
    const char* const order[] = { "APC Mini", "Base II (Velocity)", "Launchpad MK2", "Mine" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(modelOf(list->getController(i)), order[i]) << i;
    EXPECT_EQ(list->getController(0)->getId(), 199431154);
    // The id is larger than the highest signed 32-bit value, 2147483647, so it is kept as its
    // wrapped value, -1850146429.
    EXPECT_EQ(list->getController(2)->getId(), static_cast<int32_t>(2444820867u));
    // A user document naming the same device never wins over the built-in one.
    EXPECT_EQ(modelOf(list->findControllerForDevice("APC MINI")), "APC Mini");

    // A second copy of a built-in gets a fresh id and joins its model; removing it leaves the rest.
    const auto added = addControllers({ getBuiltinMidiControllers()[0] }, false);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0]->getId(), 199431154);
    // The copy is a fourth built-in entry but reports index 0, the place of the model it joined,
    // so the index does not count single controllers.
    EXPECT_EQ(list->indexOf(added[0]), 0);
    removeControllers(added);
    EXPECT_EQ(list->getNumControllers(true), 4);
    // The vector still holds a reference, so the controller can be asked about after the list has
    // let it go.
    EXPECT_EQ(list->indexOf(added[0]), -1);

    // The fixture deletes the list once more at its end, so deleting must also work when there is
    // none.
    deleteMidiControllerList();
    EXPECT_EQ(getMidiControllerList(), nullptr);
    removeControllers(added); // no list: nothing
}

TEST_F(ListTest, DevicesFindTheirDocumentExactlyFirstThenWithoutTheirIndex)
{
    // The three texts are named locals because the entries made from them hold pointers into them.
    const ListControllerText exactUser { listDocument(7, "Second APC", "APC MINI (2)") };
    // Spaces around the document's device name do not count either: the cases below find it as
    // "Keys".
    const ListControllerText spaced { listDocument(8, "Spaced", "  Keys  ") };
    // A document with a version but no controller element, passed along to see that the others are
    // still found.
    const ListControllerText bare { "<main><version major=\"1\" minor=\"0\"/></main>" };
    createMidiControllerList({ getBuiltinMidiControllers()[0], spaced.entry(), bare.entry() }, false);
    struct Case
    {
        const char* device;
        const char* model;
    };
    // " APC MINI (2) " is trimmed to "APC MINI (2)", matches no document, loses its index and then
    // finds "APC MINI". The 2 in "APC MINI 2" has no parentheses and is kept, so that name finds
    // nothing.
    const Case cases[] = {
        { "APC MINI", "APC Mini" },       { "APC MINI (3)", "APC Mini" }, // index stripped
        { " APC MINI (2) ", "APC Mini" },                                 // trimmed, then stripped
        { "apc mini", "(none)" },                                         // case-sensitive
        { "APC MINI 2", "(none)" },       { "Keys", "Spaced" },           { "Keys (4)", "Spaced" }, { "", "(none)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelOf(getMidiControllerList()->findControllerForDevice(c.device)), c.model) << c.device;

    // An exact match on a later controller beats an index-stripped one on an earlier controller.
    getMidiControllerList()->addController(control::ControllerFactory::getInstance().createBuiltinController(
                                               exactUser.entry().data, static_cast<size_t>(exactUser.entry().size)),
                                           true, false, false);
    EXPECT_EQ(modelOf(getMidiControllerList()->findControllerForDevice("APC MINI (2)")), "Second APC");
    // The added document answers to its own index alone, and another index still falls back to the
    // plain name.
    EXPECT_EQ(modelOf(getMidiControllerList()->findControllerForDevice("APC MINI (3)")), "APC Mini");
}
} // namespace midi
