/*
 * Checks how style classes are read from XML, kept in a table, merged along their inheritance
 * lists and applied to a component's style. Markup is parsed by styleXml and goes either straight
 * into a LayoutComponentStyle or through readStyleSheet into a StyleClassTable, from which
 * setClassNames resolves a list of names and merges the classes it finds. Several tests compare
 * the console lines as well as the values, so an extra or missing message fails them too. Product
 * features, OS policy and program services are shared by the whole process: a test that switches
 * one has to put it back, because conditions in later tests read them.
 */
#include "ormolay/style/LayoutComponentStyle.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/Setting.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsProvider.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ormolay
{
namespace
{
using StyleSheetTest = test::ConsoleFixture;

// A parse failure is recorded together with the text but does not stop the test, while the callers
// dereference the result at once, so the text passed in has to be well formed.
std::unique_ptr<juce::XmlElement> styleXml(const char* text)
{
    auto xml = juce::parseXML(juce::String(text));
    EXPECT_NE(xml, nullptr) << text;
    return xml;
}

/** The table after the container, read as a skin's first style sheet is. */
void readFirstStyleSheet(StyleClassTable& table, const juce::XmlElement& container)
{
    // The list of names is dropped on return, which suits a table that gets a single sheet. A test
    // that reads several sheets into one table keeps its own list and passes it on each time.
    juce::StringArray order;
    table.readStyleSheet(container, order);
}

// The parsed element is gone at the end of the reading statement, so what a test looks at
// afterwards is the style's own state. The element's tag name plays no part here.
LayoutComponentStyle styleOfClass(const char* element)
{
    LayoutComponentStyle style;
    style.readStyleClass(*styleXml(element));
    return style;
}

/** The edition's features for the test's length. */
class ScopedStyleFeatures
{
public:
    // Saves the present features, then changes the one flag on a copy so that the others stay as
    // they were. Scopes may be nested: each restores what it found, the inner one first.
    explicit ScopedStyleFeatures(bool sorrelcast)
        : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        auto features = previous;
        features.sorrelcast = sorrelcast;
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~ScopedStyleFeatures() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous); }

private:
    // Held by value and initialised before the constructor's body runs, so it still has the old
    // flags when the destructor writes them back.
    const tarvelion_engine::ProductFeatures previous;
};

/** A plug-in build: its "PluginSupport" switch on, with the program's "Activate Video" setting. */
class PluginBuildServices : public tarvelion_program::TestProgramServices
{
public:
    // Answers true to this one name only, so a condition such as "feature=Drumming" fails while
    // these services are installed.
    bool hasFeature(const juce::String& name) const override { return name == "PluginSupport"; }
};

// Offers a single hidden setting with id 1 that starts as false. The count and the ids filled in
// have to agree, so a second setting needs a change in both methods.
class ActivateVideoSetting : public settings::SettingsProvider
{
public:
    int getNumSettings() override { return 1; }
    void getSettingIds(juce::Array<int>& ids) override { ids.add(1); }
    void defineSetting(int, settings::Setting& setting) override { setting.defineHidden("Activate Video", false); }
};

// Entries are joined by a bar, which makes empty ones visible: a list of "a" and an empty entry
// gives "a|".
juce::String classTexts(const LayoutComponentStyle& style)
{
    juce::StringArray texts;
    for (const auto& entry : style.classes)
        texts.add(entry.getText());
    return texts.joinIntoString("|");
}
} // namespace

TEST_F(StyleSheetTest, ShorthandsAndSidesApplyInAttributeOrder)
{
    // The shorthand writes the four sides when its turn comes, so the later attribute wins: 2 and
    // then 5 leaves the top at 5 and the left at 2, while the reverse order leaves the top at 2.
    const auto sidesAfter = styleOfClass("<a border=\"2\" border-top=\"5\"/>");
    EXPECT_EQ(sidesAfter.borderTop.getValue(), 5);
    EXPECT_EQ(sidesAfter.borderLeft.getValue(), 2);
    const auto sidesBefore = styleOfClass("<a border-top=\"5\" border=\"2\"/>");
    EXPECT_EQ(sidesBefore.borderTop.getValue(), 2);
    EXPECT_EQ(sidesBefore.borderRight.getValue(), 2);

    // "4px" is read as 4. The word "solid" is no number, yet the margin sides count as set; and a
    // radius must not mark the border widths as set, though the names begin alike.
    const auto radius = styleOfClass("<a border-radius=\"4px\" padding=\"3\" margin=\"solid\"/>");
    for (const auto* corner : { &radius.borderRadiusTopLeft, &radius.borderRadiusBottomLeft,
                                &radius.borderRadiusTopRight, &radius.borderRadiusBottomRight })
        EXPECT_EQ(corner->getValue(), 4);
    EXPECT_EQ(radius.paddingBottom.getValue(), 3);
    EXPECT_TRUE(radius.marginLeft.isSet());
    EXPECT_FALSE(radius.borderTop.isSet());
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(StyleSheetTest, UnknownNamesAreLoggedAndMarkedNamesIgnored)
{
    LayoutComponentStyle style;
    // Names are matched with their case, so the capital makes this one unknown: false is returned
    // and one line logged. An underscore at either end makes a name accepted without a message.
    EXPECT_FALSE(style.setProperty("Opacity", "0.5"));
    EXPECT_TRUE(style.setProperty("_opacity", "0.5"));
    EXPECT_TRUE(style.setProperty("opacity_", "0.5"));
    EXPECT_TRUE(style.setProperty("background-drawable", "x.svg"));
    EXPECT_TRUE(style.setProperty("opacity", "0.25"));
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "3 Unsupported style property: Opacity" });
    EXPECT_FLOAT_EQ(style.opacity.getValue(), 0.25f);

    // Every name of the list is taken, and only its own member becomes set.
    EXPECT_EQ(LayoutComponentStyle::getPropertyNames().size(), 93);
    for (const auto& name : LayoutComponentStyle::getPropertyNames())
    {
        // A fresh style for each name keeps the count from adding up over the loop. The visitor is
        // generic because the member pointers it gets are of differing types.
        LayoutComponentStyle one;
        EXPECT_TRUE(one.setProperty(name, "1")) << name;
        int set = 0;
        LayoutComponentStyle::visitProperties([&](const char*, auto member) { set += (one.*member).isSet() ? 1 : 0; });
        // A name that reached no member would give 0 here, and one wired to two members 2. A
        // shorthand such as "border", which sets four, therefore cannot stand in the list of
        // names.
        EXPECT_EQ(set, 1) << name;
    }
    // Still just the line for "Opacity": the text "1" was accepted for each listed name without a
    // message.
    EXPECT_EQ(consoleLines().size(), 1u);
}

TEST_F(StyleSheetTest, UnsetPropertiesKeepTheirDefaultsAndComparisonIgnoresMarks)
{
    LayoutComponentStyle style;
    EXPECT_FLOAT_EQ(style.opacity.getValue(), 1.0f);
    EXPECT_EQ(style.textElipsis.getValue(), 1);
    EXPECT_EQ(style.cursor.toString(), "NormalCursor");
    EXPECT_EQ(style.backgroundAlign.getValue(), LayoutPlacement::centerCenter);
    EXPECT_TRUE(style.visible.getValue());
    EXPECT_TRUE(style.buttonSliceHorizontal.getValue());

    LayoutComponentStyle other;
    // This writes the value that is the default anyway. The two styles then differ only in whether
    // "visible" is marked as set, and equality looks at values alone.
    other.setProperty("visible", "true");
    EXPECT_EQ(style, other);
    other.setProperty("opacity", "0.5");
    EXPECT_NE(style, other);

    // With false, the marks are cleared but the values stay, so opacity reads 0.5 although it no
    // longer counts as set. Code that asks only for the value cannot tell the difference.
    other.reset(false);
    EXPECT_FALSE(other.opacity.isSet());
    EXPECT_FLOAT_EQ(other.opacity.getValue(), 0.5f);
}

TEST_F(StyleSheetTest, ClassesMergeInListOrderAndMoveTheirAncestorsInFront)
{
    StyleClassTable table;
    readFirstStyleSheet(table, *styleXml("<style><column width=\"10\" height=\"20\"/><H25 height=\"25\"/>"
                                         "<P width=\"1\" x=\"7\"/><C inherit-from=\"P\" width=\"2\"/></style>"));

    LayoutComponentStyle style;
    // Later names win where both set a property: "column" gives 10 by 20, then "H25" replaces the
    // height with 25 and leaves the width.
    style.setClassNames("column H25", table, true);
    EXPECT_EQ(style.width.getValue(), 10);
    EXPECT_EQ(style.height.getValue(), 25);

    // Naming the ancestor after its heir does not let it win: the heir's merge moves it in front.
    LayoutComponentStyle heir;
    heir.setClassNames("C P", table, true);
    EXPECT_EQ(heir.width.getValue(), 2);
    EXPECT_EQ(heir.x.getValue(), 7);
    EXPECT_EQ(classTexts(heir), "P|C");

    // An unknown class is logged on each application and the known ones still apply; an empty
    // entry (two blanks) and an unresolved one are skipped.
    LayoutComponentStyle mixed;
    // The list splits into four entries: "nosuch", an empty one, "H25" and the placeholder. They
    // all stay in the style's list, whether or not a class could be applied for them.
    mixed.setClassNames("nosuch  H25 size_{{n}}", table, true);
    EXPECT_EQ(mixed.height.getValue(), 25);
    mixed.applyClasses(table);
    // One line comes from setClassNames and one from applyClasses. The empty entry and the
    // placeholder log nothing in either pass.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "3 Using unknown style class: nosuch",
                                                          "3 Using unknown style class: nosuch" }));
    EXPECT_EQ(mixed.classes.size(), 4);
}

TEST_F(StyleSheetTest, AChainDefinedOutOfOrderCompletesWithTheNextContainer)
{
    StyleClassTable table;
    juce::StringArray order;
    table.readStyleSheet(*styleXml("<style><C inherit-from=\"B\" x=\"3\"/><B inherit-from=\"A\" y=\"2\"/>"
                                   "<A width=\"1\" x=\"1\" y=\"1\"/></style>"),
                         order);
    // C is rebuilt first and finds B with only its own y, so it gets y 2 but no width. B is
    // rebuilt after that and takes width 1 from A, too late for C.
    const auto* c = table.find("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x.getValue(), 3);
    EXPECT_EQ(c->y.getValue(), 2);
    EXPECT_FALSE(c->width.isSet()); // B as it stood before its own rebuild
    EXPECT_EQ(table.find("B")->width.getValue(), 1);

    // The new class has nothing to do with the chain; reading another container is enough to
    // rebuild C, this time from the finished B. The same list of names is passed on, as it carries
    // C and B over from the first sheet.
    table.readStyleSheet(*styleXml("<style><other/></style>"), order);
    // Looked up again, since the pointer taken earlier dates from before the table was changed.
    c = table.find("C");
    EXPECT_EQ(c->width.getValue(), 1);
    EXPECT_EQ(c->x.getValue(), 3);
    EXPECT_EQ(c->y.getValue(), 2);
    // The inheritance list has to outlive the rebuild, or a later sheet could not rebuild the
    // class once more.
    EXPECT_TRUE(c->inheritFrom.isSet());
    EXPECT_EQ(table.getNames(), juce::StringArray({ "C", "B", "A", "other" }));
}

TEST_F(StyleSheetTest, RebuildingWhatEachSheetChangedGivesWhatRebuildingEveryClassGives)
{
    // Sheets as a skin's style documents come, each set into the table and followed by the rebuild
    // of every inheriting class read so far; the reference rebuilds each of them every time.
    struct Sheet
    {
        const char* classes;
        bool sorrelcast;
    };
    // The sheets build on each other, so their order matters: a new row belongs at the end unless
    // the values checked after the loop are worked out again.
    const Sheet sheets[] = {
        { R"(<heir inherit-from="middle" x="3"/><middle inherit-from="base" y="2"/><base width="1" x="1" y="1"/>)",
          false },                                                  // a chain out of order
        { R"(<other height="4"/>)", false },                        // it completes
        { R"(<base width="5" height="6" opacity="0.5"/>)", false }, // an ancestor redefined
        { R"(<middle inherit-from="base other" y="7"/>)", false },  // the middle one too
        { R"(<self inherit-from="self" x="8"/><lost inherit-from="nosuch" x="9"/>)", false },
        { R"(<big min-width="99"/><switched inherit-from="base feature=Sorrelcast:big" y="10"/>)", false },
        { R"(<unrelated x="11"/>)", true }, // the condition holds now
        { R"(<unrelated x="12"/>)", false },
        { R"(<late inherit-from="heir" visible="false"/>)", false },
    };
    const auto missesLogged = [] {
        const auto lines = consoleLines();
        return std::count(lines.begin(), lines.end(), std::string("3 Using unknown style class: nosuch"));
    };
    StyleClassTable table, reference;
    juce::StringArray order;
    for (const auto& sheet : sheets)
    {
        SCOPED_TRACE(sheet.classes);
        // Has to cover both the table's reading and the reference's rebuild below, because
        // conditions are evaluated in each. It ends with the loop's pass, so the next sheet starts
        // from the original features.
        const ScopedStyleFeatures features(sheet.sorrelcast);
        const auto xml = styleXml((std::string("<style>") + sheet.classes + "</style>").c_str());
        for (const auto* element : xml->getChildIterator())
        {
            LayoutComponentStyle style;
            style.readStyleClass(*element);
            // Replaces whatever the reference had under this name, inherited values included,
            // before any rebuild takes place.
            reference.set(element->getTagName(), style);
        }
        const auto before = missesLogged();
        table.readStyleSheet(*xml, order);
        const auto logged = missesLogged() - before;
        // The names come from the table's own reading just above, which is why the reference can
        // be rebuilt only after it. The list grows over the sheets and so includes classes from
        // earlier ones.
        for (const auto& name : order)
        {
            const auto* own = reference.find(name);
            if (own == nullptr || !own->inheritFrom.isSet())
                continue;
            LayoutComponentStyle rebuilt;
            rebuilt.setClassNames(own->inheritFrom.getValue(), reference, true);
            // The class's own values go over the inherited ones, and they include what earlier
            // rebuilds gave it. The heir gets width 1 from the base by way of the middle class in
            // the second sheet, so the base's later width 5 does not reach it.
            rebuilt.mergeProperties(*own);
            reference.set(name, rebuilt);
        }
        // The console holds the table's lines first and the reference's after them. Taking the
        // starting count and the table's share from the total leaves what the reference logged for
        // this sheet.
        EXPECT_EQ(logged, missesLogged() - before - logged) << "a missing ancestor is logged as often";
        // Fatal on purpose: the lookups below are dereferenced without a check, which is sound
        // only while both tables hold the same names.
        ASSERT_EQ(table.getNames(), reference.getNames());
        for (const auto& name : reference.getNames())
        {
            const auto& expected = *reference.find(name);
            const auto& got = *table.find(name);
            EXPECT_EQ(got, expected) << name;
            // Equality compares values and passes over the marks, so the overriding visibility and
            // each property's set state are compared on their own. A wrong mark would otherwise
            // show up only in a later merge.
            EXPECT_EQ(got.visible.isOverridden(), expected.visible.isOverridden()) << name;
            LayoutComponentStyle::visitProperties([&](const char* property, auto member) {
                EXPECT_EQ((got.*member).isSet(), (expected.*member).isSet()) << name << "." << property;
            });
        }
    }
    // What the sheets made of the chain: the heir keeps what it had and takes what its ancestors
    // gave later (the height of the class the middle one took up); the switched class took its
    // condition's class while the condition held.
    const auto& heir = *table.find("heir");
    EXPECT_EQ(heir.x.getValue(), 3);
    EXPECT_EQ(heir.width.getValue(), 1);
    EXPECT_EQ(heir.height.getValue(), 4);
    EXPECT_FLOAT_EQ(heir.opacity.getValue(), 0.5f);
    // The condition was met for one sheet only, but the width taken then became one of the class's
    // own values, and the rebuilds for the later sheets keep it.
    EXPECT_TRUE(table.find("switched")->minWidth.isSet());
    EXPECT_EQ(table.find("switched")->minWidth.getValue(), 99);
    EXPECT_FALSE(table.find("late")->visible.getValue());
}

TEST_F(StyleSheetTest, ALongInheritedListResolvesAsAShortOneDoes)
{
    // 2,000 heirs of one base, and a class inheriting from all of them (about 11,000 characters).
    constexpr int heirs = 2000;
    // The names are joined with a blank after each, the last included. That blank ends the
    // inheritance list and also separates "all" when it is appended further down.
    std::string sheet = "<style><base width=\"1\" height=\"2\"/>", names;
    juce::StringArray expected;
    for (int i = 0; i < heirs; ++i)
    {
        const auto name = "c" + std::to_string(i);
        sheet += "<" + name + " inherit-from=\"base\" x=\"" + std::to_string(i) + "\"/>";
        names += name + " ";
        expected.add(name);
    }
    sheet += "<all inherit-from=\"" + names + "\" y=\"5\"/></style>";
    StyleClassTable table;
    readFirstStyleSheet(table, *styleXml(sheet.c_str()));

    // The base moves in front of each heir in turn and stays in front of the last; the list's
    // closing blank is an empty entry.
    expected.insert(heirs - 1, "base");
    expected.add("");
    const auto* all = table.find("all");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(classTexts(*all), expected.joinIntoString("|"));
    // Each heir sets x to its own index, so the last one merged shows: 1999. The width can only
    // have come from the base.
    EXPECT_EQ(all->x.getValue(), heirs - 1);
    EXPECT_EQ(all->width.getValue(), 1);
    EXPECT_EQ(all->y.getValue(), 5);

    // Naming "all" after the classes it inherits from must not repeat them: the resolved list is
    // the one above with a single entry added after the empty one.
    LayoutComponentStyle style;
    style.setClassNames(juce::String(names) + "all", table, true);
    expected.add("all");
    EXPECT_EQ(classTexts(style), expected.joinIntoString("|"));
    EXPECT_EQ(style.x.getValue(), heirs - 1);
    EXPECT_EQ(style.height.getValue(), 2);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(StyleSheetTest, MovedAncestorsShiftTheWalkOfTheList)
{
    // Classes with their ancestor lists as a container leaves them; "self" names itself. Only
    // "mid" gives a height: it is set when the walk reached "mid".
    StyleClassTable table;
    // Fills the ancestor list directly instead of using "inherit-from", so the table holds exactly
    // the lists written here and no rebuild touches them.
    const auto add = [&table](const char* name, int width, const char* ancestors) {
        LayoutComponentStyle style;
        style.setProperty("width", juce::String(width));
        if (std::strcmp(name, "mid") == 0)
            style.setProperty("height", "5");
        if (*ancestors != 0)
            style.classes.addTokens(ancestors, true);
        table.set(name, style);
    };
    // Each class has a width of its own, so the width a style ends up with tells which class was
    // merged last.
    add("base", 1, "");
    add("mid", 2, "base");
    add("top", 3, "base mid");
    add("self", 4, "self base");
    add("big", 9, "");

    struct Row
    {
        const char* list;
        const char* classes;
        int width;
        bool midWalked;
    };
    // A row gives the names passed in, the list left afterwards, the final width and whether "mid"
    // was merged. Being in the list is not the same as having been merged: the last row ends with
    // "big" in place, yet its width is 2 from "mid" and not 9.
    const Row rows[] = {
        { "top", "base|mid|top", 3, true },      // the moved ancestors are walked, then top again
        { "top base", "base|mid|top", 3, true }, // the ancestor named after it has moved
        { "top feature=Drumming:mid big", "base|mid|top|mid|big", 9, true }, // a condition met after a move
        { "self big", "big|base|self", 4, false },                           // the class moved off its own name
        { "base base base mid big", "base|mid|big", 2, true }, // three entries moved from behind: big is passed
    };
    for (const auto& row : rows)
    {
        LayoutComponentStyle style;
        style.setClassNames(row.list, table, true);
        EXPECT_EQ(classTexts(style), row.classes) << row.list;
        EXPECT_EQ(style.width.getValue(), row.width) << row.list;
        EXPECT_EQ(style.height.isSet(), row.midWalked) << row.list;
    }
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(StyleSheetTest, TextThatIsNotUtf8IsReadAsWindows1252)
{
    // 0x89 continues no sequence: splitting the list at it once ended a token before its start,
    // and copying minus one bytes wrote past the heap block.
    const auto text = [](const char* bytes) { return juce::String(juce::CharPointer_UTF8(bytes)); };
    StyleClassTable table;
    readFirstStyleSheet(table, *juce::parseXML(text("<style><a width=\"1\"/><n inherit-from=\"a\x89\" "
                                                    "button-map=\"1\x89 2\"/></style>")));
    const auto* n = table.find("n");
    ASSERT_NE(n, nullptr);
    // In Windows-1252 the byte 0x89 is the per mille sign, U+2030, which takes the three bytes e2
    // 80 b0 in UTF-8. It stays part of the name, so this is not the class "a".
    EXPECT_EQ(classTexts(*n), juce::String::fromUTF8("a\xe2\x80\xb0"));
    EXPECT_EQ(n->buttonMap.toString(), "1, 2");

    LayoutComponentStyle style;
    style.setClassNames(text("\x89 a"), table, true);
    EXPECT_EQ(classTexts(style), juce::String::fromUTF8("\xe2\x80\xb0|a"));
    EXPECT_EQ(style.width.getValue(), 1);
    // The first line comes from reading the sheet, where "n" names an ancestor that does not
    // exist, the second from the list given to setClassNames.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "3 Using unknown style class: a\xe2\x80\xb0",
                                                          "3 Using unknown style class: \xe2\x80\xb0" }));

    // An overlong form ("P" in two bytes), which the framework's own check passes, is no UTF-8 either.
    LayoutComponentStyle overlong;
    overlong.setClassNames(text("\xc1\x90xyz a"), table, true);
    // Each byte is taken by itself: c1 becomes U+00C1, written c3 81, and 90 becomes U+0090,
    // written c2 90. The class "a" behind them is still found as an entry of its own.
    EXPECT_EQ(classTexts(overlong), juce::String::fromUTF8("\xc3\x81\xc2\x90xyz|a"));
}

TEST_F(StyleSheetTest, ConditionalClassesApplyWhileTheirConditionHolds)
{
    StyleClassTable table;
    readFirstStyleSheet(table, *styleXml("<style><invisible visible=\"false\"/><big width=\"99\"/></style>"));

    const ScopedStyleFeatures audioEdition(false);
    LayoutComponentStyle style;
    // With the feature off, the first condition fails and the negated one holds. The second fails
    // because of its small letter, so the width of 99 comes from the third entry.
    style.setClassNames("feature=Sorrelcast:invisible feature=drumming:big !feature=Sorrelcast:big", table, true);
    EXPECT_TRUE(style.visible.getValue());
    EXPECT_EQ(style.width.getValue(), 99);
    // A condition that holds is replaced by the bare class name. One that fails keeps its whole
    // text, so that a later applyClasses can test it again.
    EXPECT_EQ(classTexts(style), "feature=Sorrelcast:invisible|feature=drumming:big|big");

    {
        const ScopedStyleFeatures videoEdition(true);
        style.reset(false);
        style.applyClasses(table);
        EXPECT_FALSE(style.visible.getValue());
        // The feature is on now, so the first entry has lost its condition too. "big" stays
        // although its negated condition would fail by now: the prefix went when it first held.
        EXPECT_EQ(classTexts(style), "invisible|feature=drumming:big|big");
    }
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("feature=drumming")); // names keep their case
    EXPECT_TRUE(LayoutComponentStyle::isConditionTrue("feature=Drumming"));
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("plugin-video"));
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("win"));
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(StyleSheetTest, PluginVideoNeedsThePluginSwitchAndTheActivatedVideo)
{
    settings::SettingsManager manager;
    ActivateVideoSetting provider;
    manager.addProvider(provider);
    PluginBuildServices services;
    services.setSettings(&manager);
    tarvelion_program::setProgramServices(&services);
    // The plug-in switch is on, but the setting still has its default of false, and the condition
    // needs both.
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("plugin-video"));
    manager.setValue(juce::String("Activate Video"), settings::PropertyValue(true));
    EXPECT_TRUE(LayoutComponentStyle::isConditionTrue("plugin-video"));
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("feature=Drumming"));
    // The services and the manager are locals, so the global pointer has to be cleared before they
    // go out of scope. The checks above do not end the test on failure, so this line is reached.
    tarvelion_program::setProgramServices(nullptr);
    EXPECT_FALSE(LayoutComponentStyle::isConditionTrue("plugin-video"));
}

TEST_F(StyleSheetTest, OsConditionsHoldUnderTheMacOsPolicyOnly)
{
    struct Row
    {
        const char* condition;
        bool onLinux, onMac10_8;
    };
    // A version condition asks for at least that release: under 10.8 the texts for 10.5 and 10.8
    // hold and the one for 10.9 does not. "macosx" is not a known condition and holds nowhere.
    const Row rows[] = {
        { "osx", false, true },     { "osx10.8", false, true }, { "osx10.9", false, false }, { "osx10.5", false, true },
        { "osxlion", false, true }, { "macosx", false, false }, { "win", false, false },
    };
    for (const auto& row : rows)
    {
        platform::setOsPolicy(std::nullopt);
        EXPECT_EQ(LayoutComponentStyle::isConditionTrue(row.condition), row.onLinux) << row.condition;
        platform::setOsPolicy(platform::OsPolicy::macOs(8));
        EXPECT_EQ(LayoutComponentStyle::isConditionTrue(row.condition), row.onMac10_8) << row.condition;
    }

    StyleClassTable table;
    readFirstStyleSheet(table, *styleXml("<style><invisible visible=\"false\"/></style>"));
    // Relies on the policy left by the loop's last pass, which is macOS 10.8.
    LayoutComponentStyle mac;
    mac.setClassNames("osx:invisible", table, true);
    EXPECT_FALSE(mac.visible.getValue());
    // Needed for the next check, and it also leaves no policy behind for the tests that follow.
    platform::setOsPolicy(std::nullopt);
    LayoutComponentStyle elsewhere;
    elsewhere.setClassNames("osx:invisible", table, true);
    EXPECT_TRUE(elsewhere.visible.getValue());

    // "osx" in an element's feature is an OS condition that is never exactly "osx".
    EXPECT_FALSE(isElementEnabled(*styleXml("<block feature=\"osx\"/>")));
    EXPECT_TRUE(isElementEnabled(*styleXml("<block notFeature=\"osx\"/>")));
    // Both attributes have to agree: the element counts as enabled when its "feature" holds and
    // its "notFeature" does not.
    EXPECT_TRUE(isElementEnabled(*styleXml("<block feature=\"Drumming\" notFeature=\"Sorrelcast\"/>")));
}

TEST_F(StyleSheetTest, MergingOnlyCopiesWhatIsSetAndKeepsAnOverridingVisibility)
{
    LayoutComponentStyle base;
    // The exclamation mark makes the value an overriding one, so the plain "true" merged further
    // down does not replace it.
    base.setProperty("visible", "false!");
    base.setProperty("width", "10");
    LayoutComponentStyle empty;
    // Class names are carried over by a merge even when the style they come from has no property
    // set.
    empty.classes.addTokens("tag", true);
    base.mergeFrom(empty, {});
    EXPECT_EQ(base.width.getValue(), 10);
    EXPECT_EQ(classTexts(base), "tag");

    LayoutComponentStyle shown;
    shown.setProperty("visible", "true");
    base.mergeFrom(shown, {});
    EXPECT_FALSE(base.visible.getValue());

    // The width keeps its value of 10 but loses its mark. The merge after it must mark the height
    // alone and leave the width as it is.
    base.reset(false);
    LayoutComponentStyle height;
    height.setProperty("height", "3");
    base.mergeFrom(height, {});
    EXPECT_EQ(base.width.getValue(), 10);
    EXPECT_FALSE(base.width.isSet());
    EXPECT_TRUE(base.height.isSet());
}
} // namespace ormolay
