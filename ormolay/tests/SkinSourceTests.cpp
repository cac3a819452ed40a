/*
 * Runs the three kinds of skin source, a folder, a zip archive and the built-in package, against
 * real files and checks what they list, read, substitute, draw and export. The folder and zip
 * tests first write the same small package with two skins into a temporary folder, then build a
 * source on it and choose a skin before asking for documents by paths relative to that skin. A
 * second temporary folder stands for the world outside the package: it holds archives, exports and
 * the files that a skin must not reach. Expected texts follow from the constants at the top, so a
 * change there moves many expectations below.
 */
#include "ormolay/layout/SkinSource.h"

#include "foundation/core/DocumentReader.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/ScopedFailureLog.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ormolay
{
namespace
{
// The first skin gives no manifest path, so its manifest.xml is looked up in its own folder; the
// second names a file with another name. The stray other element must not count as a skin: the
// tests expect two.
const char* const skinRootManifest = R"xml(<manifest hasMultipleSkins="true">
  <skin><relativeRootPath>dark/</relativeRootPath></skin>
  <skin><relativeRootPath>light/</relativeRootPath><manifestPath>light/about.xml</manifestPath></skin>
  <other/>
</manifest>)xml";

// The other element inside the preset is there to be skipped, so the preset has one entry and not
// two. The keyword is hidden and the script savable, so that each flag is seen to differ from its
// neighbour's.
const char* const skinDarkManifest = R"xml(<skin default="true">
  <name>Dark</name><description>Dark skin</description><version>2.1</version><preview>preview.png</preview>
  <parameters>
    <keyword displayName="Accent" paramName="{{accent}}" defaultParamValue="#FF0000" paramEditorType="color"
             visible="false"/>
    <script paramName="speed" defaultParamValue="2" savable="true"/>
    <preset presetName="blue"><keyword paramName="{{accent}}" paramValue="#0000FF"/><other/></preset>
  </parameters>
</skin>)xml";

// The same red is written once in capitals and once in small letters, which lets the recolouring
// test tell whether a colour is matched by its exact text.
const char* const skinKnob = R"xml(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
  <rect x="0" y="0" width="5" height="5" fill="#FF0000"/>
  <rect x="5" y="5" width="5" height="5" fill="#ff0000"/>
</svg>)xml";

/** The package the tests read: a root manifest naming two skins, each in a folder of its own. */
void writeSkinPackage(const test::TemporaryFolder& folder)
{
    folder.write("manifest.xml", skinRootManifest);
    folder.write("dark/manifest.xml", skinDarkManifest);
    // The plus sign here and the one in main.js below form a pair: the XML document shows it
    // escaped when read, the script shows it unchanged.
    folder.write("dark/application.xml", "<application><head accent=\"{{accent}}\" sum=\"a+b\"/></application>");
    folder.write("dark/scripts/main.js", "var sum = a+b;");
    // These two placeholders are no keywords of the skin, so they stay in the text until a request
    // supplies them. One stands for an element's name, which means the file is not well-formed XML
    // before substitution.
    folder.write("dark/styles/module.xml", "<style><{{name}} color=\"{{colour}}\"/></style>");
    folder.write("dark/images/knob.svg", skinKnob);
    // A dot file is easily missed when a folder is listed; the comparison after the export would
    // show it as missing.
    folder.write("dark/.hidden", "kept");
    // The root element is called about and not skin, yet the name and parameters must still be
    // found in it.
    folder.write("light/about.xml",
                 "<about><name>Light</name><parameters>"
                 "<keyword paramName=\"{{accent}}\" defaultParamValue=\"#00FF00\"/></parameters></about>");
    folder.write("light/application.xml", "<application/>");
}

/** The fill colours of the drawing's shapes, in drawing order. */
void collectSkinFills(const juce::Component& component, juce::StringArray& fills)
{
    // Asking for the shape base class covers rectangles and paths alike. The false leaves alpha
    // out, so opaque red reads as FF0000 and not FFFF0000.
    if (const auto* shape = dynamic_cast<const juce::DrawableShape*>(&component))
        fills.add(shape->getFill().colour.toDisplayString(false));
    for (const auto* child : component.getChildren())
        collectSkinFills(*child, fills);
}

// Packs the folder and returns what the shell printed. The quiet option makes that an empty string
// on success, and the redirected error output makes any failure show up in the comparison.
juce::String skinPackageZip(const test::TemporaryFolder& folder, const juce::File& archive)
{
    // Changing into the folder first makes the entry names relative to the package, such as
    // dark/images/knob.svg, which is how the source has to find them.
    return tarvelion::test::runAndRead("cd '" + folder.get().getFullPathName().toStdString() + "' && zip -qr '"
                                       + archive.getFullPathName().toStdString() + "' . 2>&1");
}

// GoogleTest builds a new fixture for each test, so both folders start empty and no test sees
// another's files.
class SkinSourceTest : public test::ConsoleFixture
{
protected:
    test::TemporaryFolder package;
    test::TemporaryFolder outside;
};
} // namespace

// Follows one folder source through its life: listing, reading under the default skin, a preset, a
// change of skin and the identifier. The steps build on each other, so their order matters.
TEST_F(SkinSourceTest, AFolderListsTheSkinsOfItsManifestWithTheirDefaults)
{
    writeSkinPackage(package);
    // The second argument is the index of the skin to start with; it comes back as the number at
    // the end of the identifier, as the last lines of this test show.
    SkinSourceFile source(package.get().getFullPathName(), 0);
    ASSERT_EQ(source.getNumSkins(), 2);
    const auto* dark = source.getSkinInfo(0);
    EXPECT_TRUE(dark->isDefault && dark->fromManifest);
    EXPECT_EQ(dark->name, "Dark");
    EXPECT_EQ(dark->version, "2.1");
    EXPECT_EQ(dark->relativeRootPath, "dark/");
    ASSERT_EQ(dark->parameters.size(), 2u);
    EXPECT_FALSE(dark->parameters[0].visible);
    EXPECT_TRUE(dark->parameters[1].savable);
    ASSERT_EQ(dark->presets.size(), 1u);
    EXPECT_EQ(dark->presets[0].entries.size(), 1u);
    EXPECT_EQ(source.getSkinInfo(1)->name, "Light");
    EXPECT_EQ(source.getSkinInfo(1)->relativeRootPath, "light/");
    // These values are readable before any call of setCurrentSkin: the source already works with
    // the dark skin's defaults.
    EXPECT_EQ(source.getKeywordValue("{{accent}}"), "#FF0000");
    EXPECT_EQ(source.getParameterValue("speed"), "2");
    EXPECT_EQ(source.getDefaultSkinIndex(), 0);

    EXPECT_TRUE(source.setCurrentSkin(0));
    // A plus sign is escaped in XML documents only; keywords reach every document.
    EXPECT_EQ(source.getApplicationDocument(), "<application><head accent=\"#FF0000\" sum=\"a%2Bb\"/></application>");
    EXPECT_EQ(source.getDocument("scripts/main.js"), "var sum = a+b;");
    source.applyPreset("blue");
    // The keyword was declared in small letters and is asked for in capitals, so the lookup
    // ignores case. The preset has replaced the default #FF0000.
    EXPECT_EQ(source.getKeywordValue("{{ACCENT}}"), "#0000FF");

    EXPECT_TRUE(source.setCurrentSkin(1));
    // Changing the skin swaps the whole set of parameters. Neither the preset's blue nor the dark
    // skin's speed may remain.
    EXPECT_EQ(source.getKeywordValue("{{accent}}"), "#00FF00");
    EXPECT_FALSE(source.hasParameter("speed"));
    // The answer is true even for an index that is out of range, so it does not tell whether the
    // skin changed; the current index does.
    EXPECT_TRUE(source.setCurrentSkin(7)); // ignored: the current index stays valid
    EXPECT_EQ(source.getCurrentSkinIndex(), 1);
    // The path loses its leading slash and has the others turned into dashes, then come the skin's
    // root and its index. A package in /tmp/x with the light skin would give tmp-xlight-_1.
    EXPECT_EQ(source.getIdentifier(),
              package.get().getFullPathName().replace("/", "-").trimCharactersAtStart("-") + "light-_1");

    // A folder that holds no package yields no skins, but still an identifier made from the path
    // and the index alone.
    SkinSourceFile elsewhere("/srv/t/skins/dark", 0);
    EXPECT_EQ(elsewhere.getNumSkins(), 0);
    EXPECT_EQ(elsewhere.getIdentifier(), "srv-t-skins-dark_0");
}

// Substitution by request: the query's names are the complete placeholders, braces included, and
// the same document is asked for again and again with other names and values.
TEST_F(SkinSourceTest, EvaluatedDocumentsSubstituteEachRequestsOwnNames)
{
    writeSkinPackage(package);
    SkinSourceFile source(package.get().getFullPathName(), 0);
    source.setCurrentSkin(0);
    EXPECT_EQ(source.getEvaluatedDocument("styles/module.xml?{{name}}=row&{{colour}}=red"),
              "<style><row color=\"red\"/></style>");
    // The colour's hash sign is sent as %23, and must be decoded before it is put into the text.
    EXPECT_EQ(source.getEvaluatedDocument("styles/module.xml?{{name}}=column&{{colour}}=%23000000"),
              "<style><column color=\"#000000\"/></style>");
    // A request with other names is substituted with its own, not the first request's positions.
    EXPECT_EQ(source.getEvaluatedDocument("styles/module.xml?{{name}}=cell"),
              "<style><cell color=\"{{colour}}\"/></style>");
    // The names come in the opposite order to the document's, so a value has to be matched by its
    // name and not by its position.
    EXPECT_EQ(source.getEvaluatedDocument("styles/module.xml?{{colour}}=blue&{{name}}=x"),
              "<style><x color=\"blue\"/></style>");

    struct Row
    {
        const char* value;
        const char* expected;
    };
    // The closing percent sign may be missing. An empty expression is left as it was written, and
    // 7/2 gives 3.5 because scripts divide as floating point.
    const Row rows[] = {
        { "%eval(1+2)%", "3" },     { "%eval(1+2)", "3" },       { "%eval(7/2)%", "3.5" },
        { "%eval()%", "%eval()%" }, { "%eval('a'+'b')%", "ab" },
    };
    // The value has to be escaped first, since it contains percent and plus signs that decoding
    // the query would otherwise change. The sum 1+2 travels as 1%2B2 and arrives intact.
    for (const auto& row : rows)
        EXPECT_EQ(source.getEvaluatedDocument(juce::String("styles/module.xml?{{name}}=n&{{colour}}=")
                                              + juce::URL::addEscapeChars(row.value, true)),
                  juce::String("<style><n color=\"") + row.expected + "\"/></style>")
            << row.value;

    // A script that never ends is stopped after its time and answers with the engine's error.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The loop has no end, so this call returns only if the source itself breaks the script off.
    const auto endless = source.getEvaluatedDocument("styles/module.xml?{{name}}=n&{{colour}}="
                                                     + juce::URL::addEscapeChars("%eval(while(1){})%", true));
    // A minute is a generous bound for slow machines; it proves that the call ends, not how soon.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 60000.0);
    EXPECT_TRUE(endless.startsWith("<style><n color=\"")) << endless;
    // The surrounding document must survive, and the expression must have been replaced by
    // something, whatever the wording of the error.
    EXPECT_FALSE(endless.contains("%eval")) << endless;
}

// Compares two ways to the same result. The short way hands out an element with the values already
// in place; the long way evaluates the text and parses it. Where the short way declines, it must
// leave the caller's variables untouched, so that the caller can take the long way.
TEST_F(SkinSourceTest, AnElementCopiedWithItsValuesIsWhatReadingTheEvaluatedTextGives)
{
    writeSkinPackage(package);
    // The skin's keyword {{accent}} is #FF0000, and "+" is written "%2B" in XML documents.
    struct Row
    {
        const char* document;
        const char* query;
        bool copied; // else the caller reads the text
    };
    // Two rows worth tracing: with {{a}} as "{{ac" and {{b}} as "cent}}", the attribute {{a}}{{b}}
    // becomes {{accent}}, which is itself a keyword and ends as #FF0000. In the row with
    // overlapping names, "a}}" is also the tail of "{{a}}", so the outcome depends on which name
    // is replaced first, and both ways must agree on it.
    const Row rows[] = {
        { R"(<m><pad id="pad{{c}}L{{l}}" class="a {{c}}"><t>pad {{c}}</t></pad><pad id="p{{l}}"/></m>)",
          "{{c}}=3&{{l}}=12", true },
        { R"(<m x="{{c}}{{c}}{{cc}}" y="{{c}}}}">{{c}} &amp; {{c}}<!-- none here --></m>)", "{{c}}=1&{{cc}}=2", true },
        { R"(<m a="{{a}}" b="x{{b}}"/>)", "{{a}}=1%2B2&{{b}}={{accent}}", true }, // a keyword in a value
        { R"(<m a="{{a}}{{b}}" b="{{b}}"/>)", "{{a}}={{ac&{{b}}=cent}}", true },  // one made of two
        { R"(<m x="{{a}}a}}a}}"/>)", "{{a}}=1&a}}=2", true },                     // overlapping names
        { R"(<m>{{a}}<n/> </m>)", "{{a}}=v", true },
        { R"(<m a="x"/>)", "{{a}}=1", true },                           // no occurrence: the document as it is
        { R"(<m><!-- {{a}} --><n a="{{a}}"/></m>)", "{{a}}=1", false }, // one in a comment
        { R"(<m{{a}} b="{{a}}"/>)", "{{a}}=1", false },                 // one in a name
        { R"(<m b="{{a}}"/>)", "{{a}}=%3Cn%2F%3E", false },             // markup in the value
        { R"(<m b="{{a}}"/>)", "{{a}}=x%22y", false },
        { R"(<m b="&#123;{a}}"/>)", "{{a}}=1", false },            // a character reference
        { R"(<m><n>{{a}}</n></m>)", "{{a}}=%20", false },          // a text made blank
        { R"(<m b="{{a}}" b="2"/>)", "{{a}}=1", false },           // two attributes of one name
        { R"(<m b="{{a}}"/>)", "{{a}}=%25eval(1%2B2)%25", false }, // evaluated with the text
        { R"(<m b="{{a}}">)", "{{a}}=1", false },                  // not well formed
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.document) + " ? " + row.query);
        // Each row gets a file of its own, m0.xml, m1.xml and so on, so no row can be answered
        // from an earlier row's document.
        const juce::String name = "dark/modules/m" + juce::String(index++) + ".xml";
        package.write(name, row.document);
        SkinSourceFile source(package.get().getFullPathName(), 0);
        source.setCurrentSkin(0);
        // Requests are relative to the current skin's folder, so dark/modules/m3.xml is asked for
        // as modules/m3.xml.
        const auto url = name.fromFirstOccurrenceOf("dark/", false, false) + "?" + row.query;
        // Twice: the second request copies the kept document.
        for (int request = 0; request < 2; ++request)
        {
            std::unique_ptr<juce::XmlElement> element;
            // A size that no document can have. If it is still there after a declined request, the
            // source has not written to it.
            juce::int64 bytes = -1;
            const bool copied = source.getEvaluatedElement(url, element, bytes);
            EXPECT_EQ(copied, row.copied);
            if (!copied)
            {
                EXPECT_EQ(element, nullptr);
                EXPECT_EQ(bytes, -1);
                continue;
            }
            const auto text = source.getEvaluatedDocument(url);
            const auto read = core::readXml(text);
            ASSERT_NE(read, nullptr) << text;
            ASSERT_NE(element, nullptr);
            // Both sides are written out again by the same code, so differences in quoting or
            // spacing inside the tags of the source text do not count.
            EXPECT_EQ(element->toString(), read->toString());
            // The size reported is that of the evaluated text in UTF-8, not that of the file on
            // disk.
            EXPECT_EQ(bytes, static_cast<juce::int64>(text.getNumBytesAsUTF8()));
        }
    }

    // A document changed on disk is read again.
    package.write("dark/modules/m0.xml", R"(<m id="changed{{c}}"/>)");
    SkinSourceFile source(package.get().getFullPathName(), 0);
    source.setCurrentSkin(0);
    std::unique_ptr<juce::XmlElement> element;
    juce::int64 bytes = 0;
    // This request leaves a kept copy behind, without which the next one would prove nothing.
    ASSERT_TRUE(source.getEvaluatedElement("modules/m0.xml?{{c}}=1", element, bytes));
    package.write("dark/modules/m0.xml", R"(<m id="again{{c}}"/>)");
    ASSERT_TRUE(source.getEvaluatedElement("modules/m0.xml?{{c}}=2", element, bytes));
    // Only the new text together with the new value gives again2; a stale document would give
    // changed2.
    EXPECT_EQ(element->getStringAttribute("id"), "again2");
}

// Tries the ways out of a package: a relative path that climbs, an absolute path and a symbolic
// link that lies inside. Documents and drawings are refused in every case tried here, while images
// have one exception.
TEST_F(SkinSourceTest, PathsLeadingOutOfThePackageReadNothing)
{
    writeSkinPackage(package);
    const auto secret = outside.write("out.xml", "<secret/>");
    // The link's own path lies inside the skin's folder, so a check of the path's text alone would
    // let it pass; the link has to be resolved.
    ASSERT_EQ(::symlink(secret.getFullPathName().toRawUTF8(),
                        package.getChildFile("dark/leak.xml").getFullPathName().toRawUTF8()),
              0);
    juce::Image picture(juce::Image::ARGB, 4, 4, true);
    const auto artwork = outside.getChildFile("artwork.png");
    {
        // The inner scope closes the stream, which writes the rest of the picture to disk before a
        // source reads it.
        juce::FileOutputStream stream(artwork);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, stream));
    }

    SkinSourceFile source(package.get().getFullPathName(), 0);
    source.setCurrentSkin(0);
    // The first step up leaves dark, the second leaves the package. This depends on both temporary
    // folders having the same parent.
    const auto relativeOut = "../../" + outside.get().getFileName() + "/out.xml";
    EXPECT_EQ(source.getDocument(relativeOut), "");
    EXPECT_EQ(source.getDocument(secret.getFullPathName()), "");
    EXPECT_EQ(source.getDocument("leak.xml"), "");
    EXPECT_EQ(source.getEvaluatedDocument(relativeOut + "?a=b"), "");
    EXPECT_EQ(source.getDrawable("../../" + outside.get().getFileName() + "/out.xml"), nullptr);
    const auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 4u); // one per document; drawings are not reported
    // The third line belongs to the link. It is reported as a missing file, under its path from
    // the package's root.
    EXPECT_EQ(lines[2], "4 Element not found: dark/leak.xml does not exist.");

    // Library artwork is still shown by its absolute path; placeholders read nothing.
    EXPECT_TRUE(source.getImage(artwork.getFullPathName(), -1).isValid());
    EXPECT_FALSE(source.getImage("images/{{name}}.png", -1).isValid());
    // The very file that was shown by its absolute path is refused when a relative path climbs to
    // it.
    EXPECT_FALSE(source.getImage("../../" + outside.get().getFileName() + "/artwork.png", -1).isValid());
}

// The zip source has to answer like the folder source and, in addition, unpack into a private
// folder that goes away with it. The second half gives it an archive with an entry that points
// above that folder.
TEST_F(SkinSourceTest, AZipArchiveListsRecoloursAndExportsItsSkins)
{
    writeSkinPackage(package);
    // The archive is written outside the package, so it does not become part of what it packs.
    const auto archive = outside.getChildFile("skins.zip");
    ASSERT_EQ(skinPackageZip(package, archive), "");
    // Only the file name of this path is used below. The process id keeps two runs at the same
    // time from seeing each other's file.
    const auto leaked = package.get().getParentDirectory().getChildFile("ormolay-escape-" + juce::String(::getpid()));
    // Declared out here because it is checked again after the source has been destroyed.
    juce::File extracted;
    {
        SkinSourceZip source(archive.getFullPathName(), 0);
        ASSERT_EQ(source.getNumSkins(), 2);
        EXPECT_EQ(source.getSkinInfo(1)->name, "Light");
        EXPECT_EQ(source.getKeywordValue("{{accent}}"), "#FF0000");
        source.setCurrentSkin(0);
        EXPECT_TRUE(source.getApplicationDocument().contains("accent=\"#FF0000\""));

        const auto drawable = source.getDrawable("images/knob.svg?#FF0000=#00FF00");
        ASSERT_NE(drawable, nullptr);
        juce::StringArray fills;
        collectSkinFills(*drawable, fills);
        // The query's #FF0000 matches the first rectangle only; the second, written #ff0000, stays
        // red.
        EXPECT_EQ(fills, juce::StringArray({ "00FF00", "FF0000" }));

        EXPECT_TRUE(source.getAllFiles().contains("dark/images/knob.svg"));
        const auto exported = outside.getChildFile("exported");
        ASSERT_TRUE(exported.createDirectory());
        EXPECT_TRUE(source.exportSkin(0, exported));
        // The tool prints nothing when two trees are equal. The export therefore holds the files
        // as they were packed, with placeholders unreplaced and the dot file included.
        EXPECT_EQ(tarvelion::test::runAndRead("diff -r '" + exported.getFullPathName().toStdString() + "' '"
                                              + package.getChildFile("dark").getFullPathName().toStdString()
                                              + "' 2>&1"),
                  "");

        extracted = source.getExtractionFolder();
        EXPECT_TRUE(extracted.isDirectory());
        struct stat info
        {
        };
        ASSERT_EQ(::stat(extracted.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: everything for the owner,
        // nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(extracted.exists()); // deleted with the source

    // An archive whose entry climbs out writes nothing there; its other entries still read.
    const tarvelion::test::ScopedFailureLog failures;
    const auto climbing = outside.getChildFile("climbing.zip");
    // Python's zipfile stores the entry name as it is given, with the leading "../". The script
    // uses single quotes throughout because the shell command wraps it in double quotes.
    const auto script =
        "import zipfile\nz = zipfile.ZipFile('" + climbing.getFullPathName().toStdString() + "', 'w')\nz.writestr('../"
        + leaked.getFileName().toStdString()
        + ".xml', '<x/>')\nz.writestr('manifest.xml', '<manifest><name>Z</name></manifest>')\nz.close()";
    tarvelion::test::runAndRead("python3 -c \"" + script + "\"");
    // Without this check, a Python that failed to run would make the test look at an archive that
    // is not there.
    ASSERT_TRUE(climbing.existsAsFile());
    SkinSourceZip source(climbing.getFullPathName(), 0);
    // A root manifest that lists no skins but has a name counts as one skin.
    EXPECT_EQ(source.getNumSkins(), 1);
    // The folder above the extraction folder is where "../" would have put the file.
    EXPECT_FALSE(
        source.getExtractionFolder().getParentDirectory().getChildFile(leaked.getFileName() + ".xml").exists());
    EXPECT_EQ(failures.lines().size(), 1);
}

// The built-in package needs no files. Its resources are found by name, and it is readable without
// a current skin.
TEST_F(SkinSourceTest, TheBuiltInPackageIsFoundByItsResourceNames)
{
    // Starts at a value that neither outcome leaves behind, so both the hit and the miss are seen
    // to set it.
    int size = -1;
    const auto* application = getNamedResource("application.xml", size);
    ASSERT_NE(application, nullptr);
    EXPECT_GT(size, 0);
    // Resource names are matched with their case, and a miss sets the size to zero besides
    // returning null.
    EXPECT_EQ(getNamedResource("Application.xml", size), nullptr);
    EXPECT_EQ(size, 0);

    SkinSourceBinaryData source;
    EXPECT_TRUE(source.isBuiltIn());
    ASSERT_EQ(source.getNumSkins(), 1);
    EXPECT_EQ(source.getSkinInfo(0)->name, "Ormolay");
    EXPECT_FALSE(source.getSkinInfo(0)->isDefault);
    EXPECT_TRUE(source.getApplicationDocument().contains("id=\"reloadLayoutAndStyle\""));
    EXPECT_EQ(source.getCurrentSkinIndex(), -1);
    // With no path and no chosen skin, only the separator and the index -1 are left.
    EXPECT_EQ(source.getIdentifier(), "_-1");
    for (const char* icon : { "debug.svg", "erase.svg", "collapse.svg" })
        EXPECT_NE(source.getDrawable(icon), nullptr) << icon;
    const auto exported = outside.getChildFile("none");
    // The answer is true although nothing is written, so a caller cannot take it to mean that
    // files exist.
    EXPECT_TRUE(source.exportSkin(0, exported));
    EXPECT_FALSE(exported.exists());

    // The built-in style classes read as a style container.
    const auto document = juce::parseXML(source.getApplicationDocument());
    ASSERT_NE(document, nullptr);
    // This count is tied to the built-in application document: adding or removing a style class
    // there means changing it here.
    EXPECT_EQ(document->getChildByName("head")->getChildByName("style")->getNumChildElements(), 6);
}
} // namespace ormolay
