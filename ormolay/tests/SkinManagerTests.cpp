/*
 * Runs the skin manager against a real layout manager, with small skin packages written to
 * temporary folders, and checks what reaches the settings file, the console, the script log and
 * the component registry. The fixture brackets a program run: startManager opens the settings file
 * and hands it to the layout manager, and endManager tears both down. Calling the pair twice on
 * one file lets a test save in one run and restore in the next. The name conversion test at the
 * end needs none of this and stands outside the fixture.
 */
#include "control/DataSourceRegistry.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/ProgramSettingsSupport.h"
#include "ormolay/tools/SkinParameterRows.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <functional>

namespace ormolay
{
namespace
{
namespace ids = tarvelion_engine::settingIds;

// The argument is pasted unescaped after the four fixed parameters, so it must be empty or hold
// well-formed elements. The fixed script parameters cover a number, plain text and a name that
// cannot be a function name.
juce::String skinManifestWith(const juce::String& extraParameter)
{
    return R"(<manifest><name>Params</name><description>With parameters</description><parameters>
  <keyword displayName="Accent" paramName="{{accent}}" defaultParamValue="222529" paramEditorType="color"/>
  <script paramName="speed" defaultParamValue="2"/>
  <script paramName="mode" defaultParamValue="plain"/>
  <script paramName="a;b" defaultParamValue="x"/>
  )" + extraParameter
           + "</parameters></manifest>";
}

class SkinManagerTest : public test::ConsoleFixture
{
protected:
    SkinManagerTest()
    {
        skin.write("manifest.xml", skinManifestWith({}));
        // Each function logs its name, the JavaScript type and the value, so a test can tell the
        // number 5 ("speed number 5") from the text 5 ("speed string 5").
        skin.write("application.xml", R"(<application><head><script>)"
                                      R"(function speed(v) { log(['speed', typeof v, v].join(' ')); })"
                                      R"(function mode(v) { log(['mode', typeof v, v].join(' ')); })"
                                      R"(</script></head><body><block id="only"/></body></application>)");
    }
    // Runs even when an ASSERT leaves a test early, so the singletons do not reach the next test.
    // The members, host and folders included, still exist while the body runs.
    ~SkinManagerTest() override { endManager(); }

    /** The program's settings file (loaded) and a fresh layout manager keeping its state there. */
    void startManager()
    {
        // The settings come first because the layout manager gets only a raw pointer to them.
        // Opening the file anew is what makes a second run see what the first one saved.
        program = test::openProgramSettings(settingsFile, folder.get());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, program.get(), ids::ormolayInternalSettings, -1, false, true);
    }
    void endManager()
    {
        // The settings store goes last, after its users. The manager pointer is not reset here, so
        // it must not be used again before startManager.
        LayoutManager::deleteInstance();
        DataSourceRegistry::deleteInstance(); // it keeps the settings store
        program.reset();
    }

    // Reads the file with xmllint, independently of the settings classes. The name lands inside
    // double quotes in a single-quoted shell argument, so it must contain neither kind of quote. A
    // missing entry gives empty text, and error output is merged in so that a failed check can
    // print it.
    juce::String storedValue(const juce::String& name) const
    {
        const auto expression =
            "string(/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]/*/VALUE[@name=\"" + name + "\"]/@val)";
        return juce::String(tarvelion::test::runAndRead("xmllint --xpath '" + expression.toStdString() + "' '"
                                                        + settingsFile.getFullPathName().toStdString() + "' 2>&1"));
    }

    test::TemporaryFolder folder;
    test::TemporaryFolder skin;
    // Must stay declared after folder, which its initialiser uses.
    juce::File settingsFile = folder.getChildFile("tarvelion.settings");
    std::unique_ptr<settings::SettingsFile> program;
    juce::Component host;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(SkinManagerTest, ParametersAreSavedNestedAndRestoredOverTheDeclaredDefaults)
{
    juce::String identifier;
    {
        startManager();
        ASSERT_EQ(manager->loadSkin(new SkinSourceFile(skin.get().getFullPathName(), 0), 0, true, true, true, nullptr),
                  0);
        auto* source = SkinManager::getInstance().getSkinSource();
        identifier = source->getIdentifier();
        source->setKeywordParameter("{{accent}}", "AA0000");
        source->setScriptParameter("speed", "5");
        // This text would end a call early if it were pasted into script source. The later check
        // expects it to arrive whole, as one string.
        source->setScriptParameter("mode", "1);evil(");
        // Both steps are needed before reading back: saveState passes the state to the settings
        // object, and saveNow writes that to the disk, where storedValue looks.
        manager->saveState();
        program->saveNow();
        endManager();
    }
    // The entry's value is a document of its own with the two parameter maps inside.
    const auto entry = juce::parseXML(storedValue(identifier));
    ASSERT_NE(entry, nullptr) << storedValue(identifier);
    EXPECT_EQ(entry->getTagName(), SkinManager::toXmlName(identifier));
    juce::StringPairArray nested;
    for (auto* value : entry->getChildWithTagNameIterator("VALUE"))
        nested.set(value->getStringAttribute("name"), value->getStringAttribute("val"));
    // The comparison covers order and count too, so a third nested value would fail it. Each map
    // is XML text held in an attribute, hence one more parse below.
    ASSERT_EQ(nested.getAllKeys(), juce::StringArray("keyword", "script"));
    const auto keywords = juce::parseXML(nested["keyword"]);
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(keywords->getChildByAttribute("name", "{{accent}}")->getStringAttribute("val"), "AA0000");

    // A parameter declared since keeps its default; the saved ones come back.
    skin.write("manifest.xml", skinManifestWith(R"(<keyword paramName="{{added}}" defaultParamValue="new"/>)"));
    startManager();
    ASSERT_EQ(manager->loadSkin(new SkinSourceFile(skin.get().getFullPathName(), 0), 0, true, true, true, nullptr), 0);
    const auto restored = SkinManager::getInstance().getSkinSource()->getParameters();
    EXPECT_EQ(restored.keywords["{{accent}}"], "AA0000");
    EXPECT_EQ(restored.keywords["{{added}}"], "new");
    EXPECT_EQ(restored.scripts["speed"], "5");

    // Script parameters reach their functions as values: numbers as numbers, other text as a
    // string; a name that is no function name is refused.
    const auto calls = test::ScriptHandlers::calls();
    EXPECT_TRUE(calls.contains("speed number 5")) << calls.joinIntoString("\n");
    EXPECT_TRUE(calls.contains("mode string 1);evil(")) << calls.joinIntoString("\n");
    // Joining the calls makes this a substring search; contains on the array itself would match
    // only whole entries.
    EXPECT_FALSE(calls.joinIntoString("\n").contains("a;b"));
    const auto lines = consoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3 Skin parameter, not a function name: a;b"), lines.end());
}

TEST_F(SkinManagerTest, TheListShowsBuiltInThenUserSkins)
{
    startManager();
    auto& skins = SkinManager::getInstance();
    test::TemporaryFolder builtIn, other;
    // One package with two roots fills two list positions, 0 and 1, so user skins start at 2.
    builtIn.write("manifest.xml", R"(<manifest hasMultipleSkins="true">
  <skin><relativeRootPath>one/</relativeRootPath></skin><skin><relativeRootPath>two/</relativeRootPath></skin>
</manifest>)");
    builtIn.write("one/manifest.xml", "<skin default=\"true\"><name>One</name></skin>");
    builtIn.write("one/application.xml", "<application><body/></application>");
    builtIn.write("two/manifest.xml", "<skin><name>Two</name><description>Second</description></skin>");
    other.write("manifest.xml", "<manifest><name>Other</name></manifest>");
    skins.setDefaultSkinSource(std::make_unique<SkinSourceFile>(builtIn.get().getFullPathName(), -1));
    EXPECT_TRUE(skins.addUserSkin(skin.get().getFullPathName()));
    EXPECT_TRUE(skins.addUserSkin(other.get().getFullPathName()));
    // Adding a listed folder again still returns true but creates no second entry: two built-in
    // and two user skins make 4.
    EXPECT_TRUE(skins.addUserSkin(other.get().getFullPathName()));

    ASSERT_EQ(skins.getNumSkins(), 4);
    juce::StringArray names;
    // Runs one position past the end on purpose, to get the "Invalid Skin" answer.
    for (int position = 0; position <= 4; ++position)
        names.add(skins.getSkinName(position));
    EXPECT_EQ(names, juce::StringArray("One", "Two", "Params", "Other", "Invalid Skin"));
    EXPECT_EQ(skins.getSkinDescription(1), "Second");
    // Position 3 exists, but its manifest has no description. The same text therefore stands for a
    // missing description as well as for a bad position.
    EXPECT_EQ(skins.getSkinDescription(3), "Invalid Skin");
    EXPECT_FALSE(skins.isUserSkin(1));
    EXPECT_TRUE(skins.isUserSkin(2));
    // Position 0 is built in and 4 is past the end; both are refused.
    EXPECT_FALSE(skins.removeUserSkin(0));
    EXPECT_FALSE(skins.removeUserSkin(4));

    ASSERT_TRUE(skins.selectSkin(2));
    EXPECT_EQ(skins.getCurrentSkinListIndex(), 2);
    EXPECT_EQ(skins.getCurrentSkinPath(), skin.get().getFullPathName());
    EXPECT_TRUE(skins.isUsingCustomSkin());
    // A folder that is not listed has no list position.
    skins.setSkin(folder.get().getFullPathName(), 0);
    EXPECT_EQ(skins.getCurrentSkinListIndex(), -1);

    // The compiled-in package has no files to export: nothing is added.
    test::TemporaryFolder exported;
    skins.setCurrentSkin(new SkinSourceBinaryData(), 0);
    EXPECT_FALSE(skins.saveCurrentSkinAsUserSkin(exported.get()));
    EXPECT_EQ(skins.getNumSkins(), 4);
    EXPECT_TRUE(skins.removeUserSkin(3));
    EXPECT_EQ(skins.getNumSkins(), 3);
}

TEST_F(SkinManagerTest, AUserSkinThatFailsToLoadGivesWayToTheDefaultSkin)
{
    startManager();
    auto& skins = SkinManager::getInstance();
    test::TemporaryFolder builtIn, damaged;
    builtIn.write("manifest.xml", "<manifest><name>Built in</name></manifest>");
    builtIn.write("application.xml", R"(<application><body><block id="builtIn"/></body></application>)");
    damaged.write("manifest.xml", "<manifest><name>Damaged</name></manifest>");
    damaged.write("application.xml", R"(<application><head><style source="deep.xml"/></head>)"
                                     R"(<body><block id="damaged"/></body></application>)");
    // The depth of 100000 is far beyond the limit of 64. The tags are also never closed, yet the
    // expected message is the one about nesting.
    damaged.write("deep.xml", "<sheet>" + juce::String::repeatedString("<a>", 100000));
    skins.setDefaultSkinSource(std::make_unique<SkinSourceFile>(builtIn.get().getFullPathName(), -1));
    ASSERT_TRUE(skins.addUserSkin(damaged.get().getFullPathName()));

    const std::vector<std::string> lines { "4 deep.xml, Refused as damaged: nested deeper than 64 levels",
                                           "4 The skin did not load: the default skin is loaded instead" };
    // Two routes to the same failure: by list position, where 0 is the built-in skin and 1 the
    // damaged one, and by path followed by an explicit load.
    const std::function<bool()> loads[] = { [&] { return skins.selectSkin(1); },
                                            [&] {
                                                skins.setSkin(damaged.get().getFullPathName(), 0);
                                                return skins.loadCurrentSkin();
                                            } };
    for (const auto& load : loads)
    {
        // Without this the second pass would also see the two lines of the first.
        DeveloperConsole::getInstance().clear();
        // False reports that the requested skin failed, although a skin, the default one, is
        // loaded afterwards.
        EXPECT_FALSE(load());
        EXPECT_EQ(consoleLines(), lines);
        EXPECT_EQ(skins.getSkinSource(), skins.getDefaultSkinSource());
        EXPECT_TRUE(manager->isSkinLoaded());
        // Still 1 on the second pass, so the fallback replaces the earlier layout and does not add
        // to it.
        EXPECT_EQ(manager->getRegistry().getComponentsById("builtIn").size(), 1);
        EXPECT_EQ(manager->getRegistry().getComponentsById("damaged").size(), 0);
    }
}

TEST_F(SkinManagerTest, IconsAreCachedForTheCurrentSkinOnly)
{
    startManager();
    auto& skins = SkinManager::getInstance();
    EXPECT_EQ(skins.getCachedIcon("erase"), nullptr); // no skin yet
    skins.setDefaultSkinSource(std::make_unique<SkinSourceBinaryData>());
    skins.selectInitialSkin();
    // Sets up two different misses: "gone" is declared but its file is absent, while "unknown" is
    // not declared at all.
    LookAndFeelCatalog::getInstance().load(
        R"(<lookAndFeels><lookAndFeel name="plain"><icons active="true"><erase icon="erase.svg"/>)"
        R"(<gone icon="missing.svg"/></icons></lookAndFeel></lookAndFeels>)");
    auto* icon = skins.getCachedIcon("erase");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getDrawable(), nullptr);
    EXPECT_EQ(skins.getCachedIcon("erase"), icon);
    // The cache key is the 64-bit hash of the icon name, not of its file name.
    EXPECT_EQ(skins.findCachedDrawable(juce::String("erase").hashCode64()), icon);
    EXPECT_EQ(skins.getCachedIcon("gone"), nullptr);
    EXPECT_EQ(skins.getCachedIcon("unknown"), nullptr);
    auto own = skins.getIconDrawable("erase");
    EXPECT_NE(own.get(), icon->getDrawable());

    // The same source and index again keep the cache; another skin empties it.
    skins.setCurrentSkin(skins.getSkinSource(), skins.getCurrentSkinIndex());
    EXPECT_EQ(skins.findCachedDrawable(juce::String("erase").hashCode64()), icon);
    // From here on icon may dangle, so it is not used again. The lookup by hash is used because
    // getCachedIcon would fill the cache.
    skins.setSkin(skin.get().getFullPathName(), 0);
    EXPECT_EQ(skins.findCachedDrawable(juce::String("erase").hashCode64()), nullptr);
    // endManager does not touch this singleton, so the test empties it itself.
    LookAndFeelCatalog::getInstance().clear();
}

TEST(SkinManagerNames, IdentifiersBecomeValidElementNames)
{
    // Slashes and spaces become underscores one for one. A leading digit or hyphen is replaced,
    // not prefixed, though both are kept further in, as in "dark_0". Names are thus not unique:
    // "0skin" and "-skin" both give "_skin". The last case is two bytes but one character, so it
    // yields one underscore.
    const std::pair<const char*, const char*> cases[] = {
        { "srv-t-skins-dark_0", "srv-t-skins-dark_0" },
        { "/home/me/My Skins/dark_0", "_home_me_My_Skins_dark_0" },
        { "0skin", "_skin" },
        { "-skin", "_skin" },
        { "caf\xc3\xa9", "caf_" },
    };
    for (const auto& [identifier, expected] : cases)
    {
        EXPECT_EQ(SkinManager::toXmlName(juce::String::fromUTF8(identifier)), expected) << identifier;
        // Lets the XML parser itself confirm that the result works as an element name.
        EXPECT_NE(juce::parseXML("<" + SkinManager::toXmlName(juce::String::fromUTF8(identifier)) + "/>"), nullptr);
    }
}
} // namespace ormolay
