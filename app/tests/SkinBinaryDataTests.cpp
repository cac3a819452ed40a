// The compiled-in skin packages: the shipped default skin (only what any package has) and the tests'
// own small package, compiled by the same generator, for the reading rules.
#include "app/SkinBinaryData.h"
#include "app/SkinResources.h"
#include "app/tests/FixtureSkin.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{
// The path is compiled in, so the tests that use it read the source tree at run time: it must
// still be there, with its app/skin folder and the Python tool.
const juce::File skinDataSourceDir() { return juce::File(TARVELION_SOURCE_DIR); }

// Each call builds a new skin from the generated tables (the paths, their count and the function
// that gives a path's bytes), so a test can change keywords or release drawings on an object of
// its own.
std::unique_ptr<tarvelion_program::SkinBinaryData> makeFixtureSkin()
{
    return std::make_unique<tarvelion_program::SkinBinaryData>(skin_fixture::fixtureSkinPaths,
                                                               skin_fixture::fixtureSkinPathsCount,
                                                               skin_fixture::getFixtureSkinResource, "application.xml");
}

/** The drawing painted at its own size onto a transparent image; the pixel's colour as RRGGBB. */
juce::String skinDataPixel(const juce::Drawable& drawable, int x, int y)
{
    // The canvas is 40 x 20, so the points the tests probe, (10, 10) and (30, 10), lie in its left
    // and right halves. The returned text leaves alpha out: a pixel that nothing painted reads as
    // 000000.
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        // The inner scope ends the graphics context before the pixel is read, because a context
        // may hold drawing back until it is destroyed.
        juce::Graphics g(image);
        drawable.draw(g, 1.0f);
    }
    return image.getPixelAt(x, y).toDisplayString(false);
}

// Reads from the stream's current position to its end, so a second call on the same stream would
// give an empty block.
juce::MemoryBlock skinDataRead(juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes);
    return bytes;
}
} // namespace

TEST(SkinBinaryData, TheDefaultSkinListsEveryFileOfItsFolderApplicationFirstWithItsBytes)
{
    // Declared before the skin so that it is destroyed after it: images and drawings need the
    // framework's GUI side for as long as they live.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto skin = tarvelion_program::createDefaultSkinSource();
    const auto names = skin->getFileNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names[0], "application.xml");
    EXPECT_EQ(skin->getRootDocumentName(), "application.xml");
    EXPECT_TRUE(skin->isBuiltIn());

    const auto folder = skinDataSourceDir().getChildFile("app/skin");
    juce::StringArray expected;
    // Paths are taken relative to the skin folder and given the package's separator, so
    // images/a.svg is expected as images\a.svg. Files whose own name starts with a dot are no part
    // of the skin.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
        if (!file.getFileName().startsWith("."))
            expected.add(file.getRelativePathFrom(folder).replaceCharacter('/', '\\'));
    // The folder search promises no order, so both lists are sorted before they are compared. The
    // copy leaves names in the package's order, of which only the first entry is fixed here.
    auto sorted = names;
    sorted.sort(false);
    expected.sort(false);
    EXPECT_EQ(sorted, expected);

    for (const auto& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        juce::MemoryBlock source;
        ASSERT_TRUE(folder.getChildFile(name.replaceCharacter('\\', '/')).loadFileAsData(source));
        const auto stream = skin->createInputStream(name);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(skinDataRead(*stream), source);
    }
    // The manifest's parameters reach the documents.
    EXPECT_FALSE(skin->getApplicationDocument().contains("{{backgroundColor}}"));

    // The lookup's hash is the framework's string hash, the generator's (python3) too.
    EXPECT_EQ(juce::String("application.xml").hashCode(), -1248356743);
    // The hash multiplies by 31 and adds the next character: 97 * 31 + 98 = 3105, then 3105 * 31 +
    // 99 = 96354. Longer names wrap at 32 bits and can come out negative, so the generator has to
    // wrap and sign its result in the same way.
    EXPECT_EQ(juce::String("abc").hashCode(), 96354);
    const auto tool = skinDataSourceDir().getChildFile("app/tools/make-resource-lookup.py").getFullPathName();
    // The tool's file name has hyphens, which an import statement cannot take, so the script loads
    // it by its path. With -c, sys.argv[1] is the first argument after the script.
    const char* const script = "import importlib.util, sys\n"
                               "found = importlib.util.spec_from_file_location('lookup', sys.argv[1])\n"
                               "tool = importlib.util.module_from_spec(found)\n"
                               "found.loader.exec_module(tool)\n"
                               "print(tool.name_hash('application.xml'), tool.name_hash('abc'))\n";
    uint32_t code = 0;
    const auto output = tarvelion::test::runProgram({ "python3", "-c", script, tool }, code);
    EXPECT_EQ(code, 0u) << output;
    EXPECT_EQ(output.trim(), "-1248356743 96354");
}

TEST(SkinBinaryData, TextAcceptsEitherSeparatorAndStreamsOnlyTheStoredOne)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto skin = makeFixtureSkin();
    // The table's order: the application document, then the paths in order, as stored.
    EXPECT_EQ(skin->getFileNames(),
              juce::StringArray("application.xml", "images\\dot.png", "images\\knob.svg", "images\\plain.svg",
                                "manifest.xml", "modules\\module.session.xml"));
    EXPECT_EQ(skin->getSkinInfo(0)->name, "Fixture");

    const auto text = skin->loadText("modules/module.session.xml");
    EXPECT_EQ(text, juce::String::fromUTF8("<block class=\"session\" text=\"a \xc3\xa9 b\"/>\n"));
    EXPECT_EQ(skin->loadText("modules\\module.session.xml"), text);

    // A stream is looked up by the name exactly as stored, unlike text. Code that holds a path
    // with slashes has to convert it before it asks for a stream.
    const auto stream = skin->createInputStream("modules\\module.session.xml");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(skinDataRead(*stream).toString(), text);
    EXPECT_EQ(skin->createInputStream("modules/module.session.xml"), nullptr);

    // Nothing of a path that names no file, and nothing said about it.
    for (const auto* missing : { "modules/none.xml", "", "images\\knob.svg\\" })
    {
        // The last case is a stored path with a separator added: it must not be taken for the file
        // itself. A miss shows as an empty string, an invalid image or a null pointer, so callers
        // have to check for these.
        SCOPED_TRACE(missing);
        EXPECT_EQ(skin->loadText(missing), "");
        EXPECT_FALSE(skin->loadImage(missing).isValid());
        EXPECT_EQ(skin->loadDrawable(missing), nullptr);
        EXPECT_EQ(skin->createInputStream(missing), nullptr);
    }
}

TEST(SkinBinaryData, DrawingsAreRecolouredByTheirQueryAndKeepTheirSliceMap)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto skin = makeFixtureSkin();

    const auto plainKnob = skin->loadDrawable("images/knob.svg");
    ASSERT_NE(plainKnob, nullptr);
    // The left point shows the colour that the queries below replace, the right one the colour
    // that comes from the manifest's keyword. Probing both shows that a query changes its own
    // colour and leaves the other.
    EXPECT_EQ(skinDataPixel(*plainKnob, 10, 10), "4E5053");
    // The manifest's keyword is the skin's parameter: written in before the SVG is read.
    EXPECT_EQ(skinDataPixel(*plainKnob, 30, 10), "00FF00");
    EXPECT_EQ(plainKnob->getProperties()["slice-map"].toString(), "80, 160, 240, 320, 80, 160, 240, 320");

    const auto white = skin->loadDrawable("images/knob.svg?#4E5053=#FFFFFF");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(skinDataPixel(*white, 10, 10), "FFFFFF");
    EXPECT_EQ(skinDataPixel(*white, 30, 10), "00FF00");
    EXPECT_EQ(white->getProperties()["slice-map"].toString(), "80, 160, 240, 320, 80, 160, 240, 320");

    // Pairs in the order written, URL-decoded; a name nobody uses changes nothing.
    const auto both = skin->loadDrawable("images\\knob.svg?%234E5053=%23FF0000&nothing=here&#FF0000=#0000FF");
    ASSERT_NE(both, nullptr);
    // The first pair decodes to #4E5053=#FF0000 and turns the grey red; the last then turns that
    // red blue. Applied in the opposite order, the pair for red would find nothing to change and
    // the pixel would end as FF0000.
    EXPECT_EQ(skinDataPixel(*both, 10, 10), "0000FF");

    const auto plain = skin->loadDrawable("images/plain.svg");
    ASSERT_NE(plain, nullptr);
    // The property is absent altogether, not present and empty, so code can ask with contains
    // whether a drawing has a slice map.
    EXPECT_FALSE(plain->getProperties().contains("slice-map"));

    // Not an SVG: the framework's image reader.
    const auto dot = skin->loadDrawable("images/dot.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getDrawableBounds().toNearestInt(), juce::Rectangle<int>(0, 0, 3, 2));
    // With a query the same PNG gives null, not the picture with the query ignored.
    EXPECT_EQ(skin->loadDrawable("images/dot.png?a=b"), nullptr);
}

TEST(SkinBinaryData, PaintedDrawingsAreTheKeptOneAndCopiesStayApart)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto skin = makeFixtureSkin();

    // Either separator and the same query name one kept drawing; another query another.
    const auto shared = skin->loadSharedDrawable("images/knob.svg?#4E5053=#FFFFFF");
    ASSERT_NE(shared, nullptr);
    // These comparisons are of pointers: equal means the same drawing object, not one that merely
    // looks the same.
    EXPECT_EQ(skin->loadSharedDrawable("images\\knob.svg?#4E5053=#FFFFFF"), shared);
    EXPECT_NE(skin->loadSharedDrawable("images/knob.svg"), shared);
    EXPECT_EQ(shared->getProperties()["slice-map"].toString(), "80, 160, 240, 320, 80, 160, 240, 320");

    // A drawable to change is a copy: changing it leaves the kept one as it was.
    const auto copy = skin->loadDrawable("images/knob.svg?#4E5053=#FFFFFF");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), shared.get());
    // Replaces white with black in the copy only. If the two shared any child shapes, the pixel
    // read from the kept drawing below would turn black too.
    copy->replaceColour(juce::Colour(0xffffffff), juce::Colour(0xff000000));
    EXPECT_EQ(skinDataPixel(*copy, 10, 10), "000000");
    EXPECT_EQ(skinDataPixel(*shared, 10, 10), "FFFFFF");

    // Forgotten drawings stay alive with their painters; the next reading keeps a new one.
    skin->releaseUnusedResources();
    EXPECT_EQ(skinDataPixel(*shared, 10, 10), "FFFFFF");
    // The old drawing is still held here, so its address cannot be used again and a different
    // pointer does mean a new object.
    EXPECT_NE(skin->loadSharedDrawable("images/knob.svg?#4E5053=#FFFFFF"), shared);

    // A keyword changed: the same request is read again with the keyword's new value, and
    // changed back it finds the drawing made with the old one.
    const auto green = skin->loadSharedDrawable("images/knob.svg");
    ASSERT_NE(green, nullptr);
    // The value is the bare hex digits, without a number sign. It affects the right point, the one
    // at x = 30.
    skin->setKeywordParameter("{{passiveColor}}", "0000FF");
    const auto blue = skin->loadSharedDrawable("images/knob.svg");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(skinDataPixel(*blue, 30, 10), "0000FF");
    skin->setKeywordParameter("{{passiveColor}}", "00FF00");
    // Getting the same pointer back shows that the keyword's value is part of what a kept drawing
    // is found by: the change to blue added a drawing and did not replace the green one.
    EXPECT_EQ(skin->loadSharedDrawable("images/knob.svg"), green);

    // Not an SVG: a new drawing of the framework's image reader at each reading.
    const auto dot = skin->loadSharedDrawable("images/dot.png");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getDrawableBounds().toNearestInt(), juce::Rectangle<int>(0, 0, 3, 2));
}

TEST(SkinBinaryData, ImagesAreCachedUnderThePathAsAskedFor)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto skin = makeFixtureSkin();
    const auto first = skin->loadImage("images/dot.png");
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getWidth(), 3);
    EXPECT_EQ(first.getPixelAt(1, 1).toDisplayString(false), "FF0000");
    // Image equality tests whether both refer to the same pixel data, not whether their colours
    // match, so a second decoding of the same file would compare unequal.
    EXPECT_EQ(skin->loadImage("images/dot.png"), first) << "the cached image";
    const auto other = skin->loadImage("images\\dot.png");
    ASSERT_TRUE(other.isValid());
    EXPECT_NE(other, first) << "a second entry, decoded again";
    // An SVG has no pixels to decode, so it gives an invalid image here although loadDrawable
    // reads the same path.
    EXPECT_FALSE(skin->loadImage("images/knob.svg").isValid());
}

TEST(SkinBinaryData, TheGeneratorRefusesTwoPathsOfOneHashAndListsThePathsInOrder)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // This only picks an unused name and creates nothing; createDirectory below makes the folder
    // together with its parents.
    const auto folder = juce::File::createTempFile("skin-table");
    ASSERT_TRUE(folder.getChildFile("skin/images").createDirectory());
    struct Remover
    {
        juce::File folder;
        // A failed ASSERT returns from the test early, so the clean-up sits in a destructor that
        // runs on that way out too.
        ~Remover() { folder.deleteRecursively(); }
    } remover { folder };
    const auto skin = folder.getChildFile("skin");
    // Aa and BB collide under the hash: 65 * 31 + 97 and 66 * 31 + 66 are both 2112. With the same
    // text before and after them, the whole paths collide as well.
    for (const auto* file : { "application.xml", "images/Aa.svg", "images/BB.svg" })
        ASSERT_TRUE(skin.getChildFile(file).replaceWithText("<svg/>"));
    const auto output = folder.getChildFile("out");
    // This is the list that must succeed: it leaves out Aa.svg, which the colliding run adds at
    // its end. That order is also why the message names BB.svg first.
    const juce::StringArray common {
        "python3",          skinDataSourceDir().getChildFile("app/tools/make-resource-lookup.py").getFullPathName(),
        "--output-dir",     output.getFullPathName(),
        "--base",           "Skin",
        "--namespace",      "n",
        "--function",       "f",
        "--data-namespace", "d",
        "--root",           skin.getFullPathName(),
        "--separator",      "\\",
        "--names-array",    "paths",
        "--file",           skin.getChildFile("application.xml").getFullPathName(),
        "--file",           skin.getChildFile("images/BB.svg").getFullPathName(),
    };
    uint32_t code = 0;
    auto colliding = common;
    colliding.addArray({ "--file", skin.getChildFile("images/Aa.svg").getFullPathName() });
    const auto message = tarvelion::test::runProgram(colliding, code);
    EXPECT_EQ(code, 1u) << message;
    EXPECT_TRUE(message.contains("\"images\\BB.svg\" and \"images\\Aa.svg\" have the same hash")) << message;
    // The refused run has to come before the good one: both use the same output folder, so
    // afterwards Skin.cpp would exist anyway.
    EXPECT_FALSE(output.getChildFile("Skin.cpp").exists());

    EXPECT_EQ(tarvelion::test::runProgram(common, code), "");
    EXPECT_EQ(code, 0u);
    const auto generated = output.getChildFile("Skin.cpp").loadFileAsString();
    // Only files passed with --file are listed, so Aa.svg is missing although it lies in the
    // folder. The generated source escapes the backslash, and this literal escapes it again, hence
    // four for one in the path.
    EXPECT_TRUE(
        generated.contains("const char* const paths[] = {\n    \"application.xml\",\n    \"images\\\\BB.svg\",\n};"))
        << generated;
    EXPECT_TRUE(generated.contains("const int pathsCount = 2;"));
}
