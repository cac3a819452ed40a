// The product resources' lookup: every name the generator listed finds its own bytes, the libraries'
// blobs are reached through their own symbols, and the shipped files are well formed.
#include "app/ProductResources.h"
#include "control/ControllerDocument.h"
#include "control/ControllerFactory.h"
#include "control/KeyboardControllerMapping.h"
#include "tests/XTools.h"

#include <MetronomeSounds.h>
#include <MidiControllerDocuments.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace
{
// The path is fixed when the tests are compiled but read when they run, so the source tree must
// still be where it was built.
const juce::File resourcesSourceFolder() { return juce::File(TARVELION_SOURCE_DIR).getChildFile("app/resources"); }

// One name stands on each line of the list; blank lines are dropped here, so the size of the
// result is the number of names.
juce::StringArray listedResourceNames()
{
    juce::StringArray names;
    names.addLines(juce::File(PRODUCT_RESOURCE_NAMES).loadFileAsString());
    names.removeEmptyStrings();
    return names;
}

// An unknown name gives an empty block, the same as a resource of no bytes, so a caller that must
// tell the two apart has to call the lookup itself. The size is used only once the data is known
// not to be null.
juce::MemoryBlock productResourceBytes(const juce::String& name)
{
    int size = -1;
    const char* data = tarvelion_program::getProductResource(name, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock(data, static_cast<size_t>(size));
}

/** A folder of the test's own, deleted with what it holds. */
struct ProductScratchFolder
{
    // The temp file call only picks an unused path and creates nothing, so the folder has to be
    // made before a test can write into it.
    ProductScratchFolder() { folder.createDirectory(); }
    ~ProductScratchFolder() { folder.deleteRecursively(); }
    const juce::File& getFile() const { return folder; }

    const juce::File folder = juce::File::createTempFile("product-resources");
};

} // namespace

// The lookup trusts the hash and does not compare names, so it is right only while the listed
// names have distinct hashes. The test therefore checks three things: the list is exactly the set
// of source files, each name gives its file's bytes, and an independent hash finds no collision.
TEST(ProductResources, EveryListedNameFindsItsFileAndPythonFindsNoTwoHashesAlike)
{
    const auto names = listedResourceNames();
    // Every file under app/resources and every file of the two blobs, named by its file name.
    std::map<juce::String, juce::File> expected;
    // This search goes into subfolders but keys by the bare file name, so two files of one name in
    // different subfolders would count as one entry. Names that begin with a dot are passed over.
    for (const auto& file : resourcesSourceFolder().findChildFiles(juce::File::findFiles, true))
        if (!file.getFileName().startsWith("."))
            expected[file.getFileName()] = file;
    // Only the top level of these two folders is searched, and dot files are not skipped here: one
    // placed there would be expected in the list.
    for (const char* folder : { "engine/audio/sounds", "midi/resources/controllers" })
        for (const auto& file :
             juce::File(TARVELION_SOURCE_DIR).getChildFile(folder).findChildFiles(juce::File::findFiles, false))
            expected[file.getFileName()] = file;
    std::set<juce::String> expectedNames;
    for (const auto& [name, file] : expected)
        expectedNames.insert(name);
    // Turning the list into a set hides a name listed twice; the pointer check in the loop below
    // catches that, since both would give one address.
    EXPECT_EQ(std::set<juce::String>(names.begin(), names.end()), expectedNames);
    EXPECT_GE(names.size(), 30);

    // The set compares addresses, not contents, so two resources with equal bytes in separate
    // arrays still pass.
    std::set<const char*> pointers;
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        int size = -1;
        const char* data = tarvelion_program::getProductResource(name, size);
        // This must end the test on null, because the comparison below builds a block from the
        // pointer.
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(pointers.insert(data).second) << "shares its bytes with another name";
        juce::MemoryBlock source;
        if (const auto file = expected.find(name); file != expected.end())
            file->second.loadFileAsData(source);
        EXPECT_EQ(juce::MemoryBlock(data, static_cast<size_t>(size)), source);
    }

    // The hash recomputed apart from the generator, over the code points of the listed names.
    const char* const script = "import sys\n"
                               "names = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
                               "hashes = set()\n"
                               "for n in names:\n"
                               "    h = 0\n"
                               "    for c in n:\n"
                               "        h = (31 * h + ord(c)) % 2**32\n"
                               "    hashes.add(h - 2**32 if h >= 2**31 else h)\n"
                               "print(len(names), len(hashes))\n";
    uint32_t code = 0;
    // The script prints the number of names and the number of distinct hashes: 40 names without a
    // collision print "40 40", with one pair alike "40 39". It drops what follows the last
    // newline, so the list has to end with one or the last name goes uncounted.
    const auto output = tarvelion::test::runProgram({ "python3", "-c", script, PRODUCT_RESOURCE_NAMES }, code);
    EXPECT_EQ(code, 0u) << output;
    EXPECT_EQ(output.trim(), juce::String(names.size()) + " " + juce::String(names.size()));
}

TEST(ProductResources, UnknownNamesGiveNullAndZeroAndANameOfTheSameHashTheSameResource)
{
    // These are near misses: wrong case, no extension, a trailing space. The last is a single
    // non-ASCII character in UTF-8, which is why the names pass through fromUTF8 below.
    for (const char* name : { "", "nothing.svg", "preferencesgeneral.svg", "PreferencesGeneral", "Apc40.xml ",
                              "MetronomeClick0.WAV", "\xc3\xa9" })
    {
        SCOPED_TRACE(name);
        // Starting from a value other than zero shows that the lookup itself writes the zero for
        // an unknown name.
        int size = 99;
        EXPECT_EQ(tarvelion_program::getProductResource(juce::String::fromUTF8(name), size), nullptr);
        EXPECT_EQ(size, 0);
    }

    // "Qs" hashes as "Pr" does (31 * 'Q' + 'S' = 31 * 'P' + 'r'): the name itself is not compared.
    int size = 0;
    const char* data = tarvelion_program::getProductResource("PreferencesGeneral.svg", size);
    ASSERT_NE(data, nullptr);
    int otherSize = 0;
    // 31 * 81 + 83 and 31 * 80 + 114 are both 2594, and the same letters follow, so the hashes
    // stay equal to the end. A null result thus tells that a name is unknown, but a found resource
    // does not prove that the name was listed.
    EXPECT_EQ(tarvelion_program::getProductResource("QSeferencesGeneral.svg", otherSize), data);
    EXPECT_EQ(otherSize, size);
}

TEST(ProductResources, TheLibrariesBlobsAreReachedThroughTheirOwnSymbols)
{
    const struct
    {
        const char* name;
        const char* data;
        int size;
    } blobs[] = {
        { "MetronomeClick0.wav", metronome_sounds::MetronomeClick0_wav, metronome_sounds::MetronomeClick0_wavSize },
        { "MetronomeClick3.wav", metronome_sounds::MetronomeClick3_wav, metronome_sounds::MetronomeClick3_wavSize },
        { "MetronomeAccent2.wav", metronome_sounds::MetronomeAccent2_wav, metronome_sounds::MetronomeAccent2_wavSize },
        { "ApcMini.xml", midi_controller_documents::ApcMini_xml, midi_controller_documents::ApcMini_xmlSize },
        { "Apc40Mk2.xml", midi_controller_documents::Apc40Mk2_xml, midi_controller_documents::Apc40Mk2_xmlSize },
    };
    for (const auto& blob : blobs)
    {
        SCOPED_TRACE(blob.name);
        int size = 0;
        // Both sides are char pointers, so this compares addresses: a second copy of the same
        // bytes embedded elsewhere would fail.
        EXPECT_EQ(tarvelion_program::getProductResource(blob.name, size), blob.data);
        EXPECT_EQ(size, blob.size);
    }
}

TEST(ProductResources, TheDrawingsAreWellFormedAndReadAsDrawings)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto names = listedResourceNames();
    // The loop below takes whatever drawings the list holds and would not notice a missing page,
    // so these names are asked for one by one, as "PreferencesAudio.svg" for "Audio".
    for (const char* page : { "General", "Audio", "Autopilot", "Recording", "Keyboard", "Midi", "Video" })
        EXPECT_TRUE(names.contains("Preferences" + juce::String(page) + ".svg")) << page;

    // The outside programs need a path, so each drawing is written over the last in this one file,
    // which is deleted at the end of the test.
    const juce::TemporaryFile scratch(".svg");
    int drawings = 0;
    for (const auto& name : names)
    {
        if (!name.endsWith(".svg"))
            continue;
        SCOPED_TRACE(name.toStdString());
        ++drawings;
        const auto bytes = productResourceBytes(name);
        ASSERT_TRUE(scratch.getFile().replaceWithData(bytes.getData(), bytes.getSize()));
        uint32_t code = 0;
        const auto output =
            tarvelion::test::runProgram({ "xmllint", "--noout", scratch.getFile().getFullPathName() }, code);
        EXPECT_EQ(code, 0u) << output;
        // This goes beyond the XML check: a well-formed file may still hold nothing JUCE can read
        // as a drawing, which gives null, or nothing visible, which gives empty bounds.
        const auto drawing = juce::Drawable::createFromImageData(bytes.getData(), bytes.getSize());
        ASSERT_NE(drawing, nullptr);
        EXPECT_FALSE(drawing->getDrawableBounds().isEmpty());
    }
    // Without a minimum the loop would pass with no drawing in the list.
    EXPECT_GE(drawings, 18);

    // The splash as ImageMagick reads it (its SVG coder comes with libmagickcore's extra package).
    const auto splash = productResourceBytes("Splash.svg");
    ASSERT_TRUE(scratch.getFile().replaceWithData(splash.getData(), splash.getSize()));
    uint32_t code = 0;
    const auto size =
        tarvelion::test::runProgram({ "identify", "-format", "%w x %h", scratch.getFile().getFullPathName() }, code);
    EXPECT_EQ(code, 0u) << size;
    EXPECT_EQ(size.trim(), "400 x 304");
}

TEST(ProductResources, TranslationHeadersAreTheFilesHeaderBlockInCrLfLines)
{
    const char* const headers[][3] = { { "TranslationEnglish.txt", "Tarvelion", "uk us" },
                                       { "TranslationFrench.txt", "French", "fr be mc ch lu" },
                                       { "TranslationGerman.txt", "German", "de ch at" },
                                       { "TranslationSpanish.txt", "Spanish", "sp" },
                                       { "TranslationItalian.txt", "Italian", "it" } };
    for (const auto& [name, language, countries] : headers)
    {
        SCOPED_TRACE(name);
        const juce::String lines[] = { "@code",
                                       "",
                                       "#### Don't modify this ! ####",
                                       "",
                                       juce::String("    language: ") + language,
                                       juce::String("    countries: ") + countries,
                                       "",
                                       juce::String::repeatedString("#", 29),
                                       "",
                                       "@endcode" };
        juce::MemoryOutputStream expected;
        // The byte order mark goes out as three raw bytes, ahead of the text.
        expected.write("\xef\xbb\xbf", 3);
        for (const auto& line : lines)
            expected << line << "\r\n";
        // The whole resource is compared, not just its start, so a single line added after
        // "@endcode" or a bare line feed fails here.
        EXPECT_EQ(productResourceBytes(name), expected.getMemoryBlock());
    }
}

// TARVELION_WRITE_RESOURCES=1 writes the keyboard documents anew after a change of the key table.
TEST(ProductResources, ThePcKeyboardDocumentsAreTheKeyTablesAndLoadAsKeyboards)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const struct
    {
        const char* name;
        int layout;
        const char* model;
    } keyboards[] = { { "PcQwerty.xml", 2, "PC QWERTY" }, { "PcAzerty.xml", 3, "PC AZERTY" } };
    for (const auto& keyboard : keyboards)
    {
        SCOPED_TRACE(keyboard.name);
        const auto text = control::makeBuiltinKeyboardDocument(keyboard.layout);
        // Only the presence of the variable counts, so setting it to 0 also writes the files. The
        // lookup below still returns the bytes built into the program, so after a change of the
        // table the comparison fails until the tests are built again.
        if (std::getenv("TARVELION_WRITE_RESOURCES") != nullptr)
        {
            ASSERT_TRUE(resourcesSourceFolder()
                            .getChildFile("keyboards")
                            .getChildFile(keyboard.name)
                            .replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
        const auto bytes = productResourceBytes(keyboard.name);
        EXPECT_EQ(bytes.toString(), text) << "TARVELION_WRITE_RESOURCES=1 writes it anew";

        const auto controller = control::ControllerFactory::getInstance().createBuiltinController(
            static_cast<const char*>(bytes.getData()), bytes.getSize());
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->getDocument().getInfo().getProperty(control::ControllerInfo::model), keyboard.model);
        EXPECT_EQ(controller->getDocument().getKind(), control::XmlControllerDocument::keyboard);
        // Both layouts must map the same number of keys, so a key added to or taken from the table
        // changes this number too.
        EXPECT_EQ(controller->getDocument().getInputMappings()->getNumChildElements(), 85);
    }
    control::ControllerFactory::deleteInstance();
}

TEST(ProductResources, TheGeneratorRefusesTwoNamesOfOneHash)
{
    const ProductScratchFolder folder;
    // "Aa" and "BB" hash alike, and so do the names that go on alike after them.
    ASSERT_TRUE(folder.getFile().getChildFile("Aa.svg").replaceWithText("<svg/>"));
    // 31 * 65 + 97 and 31 * 66 + 66 are both 2112, and ".svg" follows in both names.
    ASSERT_TRUE(folder.getFile().getChildFile("BB.svg").replaceWithText("<svg/>"));
    const auto tool = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/tools/make-resource-lookup.py");
    const auto output = folder.getFile().getChildFile("out");
    uint32_t code = 0;
    // This is a complete, valid command for one file. The two failing runs each add a second file
    // to a copy of it, so that file alone is the cause of the refusal.
    const juce::StringArray common { "python3",          tool.getFullPathName(),
                                     "--output-dir",     output.getFullPathName(),
                                     "--base",           "Lookup",
                                     "--namespace",      "n",
                                     "--function",       "f",
                                     "--data-namespace", "d",
                                     "--file",           folder.getFile().getChildFile("Aa.svg").getFullPathName() };
    auto colliding = common;
    colliding.addArray({ "--file", folder.getFile().getChildFile("BB.svg").getFullPathName() });
    const auto message = tarvelion::test::runProgram(colliding, code);
    EXPECT_EQ(code, 1u) << message;
    EXPECT_TRUE(message.contains("\"Aa.svg\" and \"BB.svg\" have the same hash")) << message;
    // This has to be checked before the successful run at the end, which writes that very file to
    // the same folder.
    EXPECT_FALSE(output.getChildFile("Lookup.cpp").exists());

    // A repeated name would also have a repeated hash, yet it must be reported as a duplicate name
    // and not as a collision.
    auto twice = common;
    twice.addArray({ "--file", folder.getFile().getChildFile("Aa.svg").getFullPathName() });
    EXPECT_TRUE(tarvelion::test::runProgram(twice, code).contains("two resources are named \"Aa.svg\""));
    EXPECT_EQ(code, 1u);

    // The unchanged command succeeds without printing anything. The file name comes from "--base"
    // and the function's name from "--function".
    EXPECT_EQ(tarvelion::test::runProgram(common, code), "");
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(output.getChildFile("Lookup.cpp")
                    .loadFileAsString()
                    .contains("const char* f(const juce::String& name, int& size)"));
}
