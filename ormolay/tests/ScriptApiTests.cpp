/*
 * Runs scripts as console commands against a loaded skin and checks what the script functions
 * return, log and change. The fixture builds a settings store on a small provider, hands it to the
 * LayoutManager singleton, opens two of the settings to the skin and loads the skin from a
 * temporary folder. Return values come back as text from run; other effects are read from the
 * console, the settings file, the data source registry or the components. Layout changes and
 * handler calls arrive through the message loop, so the tests pump it until the effect is visible
 * before they go on.
 */
#include "control/DataSourceRegistry.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/scripting/ScriptApi.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsProvider.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <regex>

namespace ormolay
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

/** A secret, an open number, a setting the skin is not given, and the skin's own store. */
class ApiTestSettings : public settings::SettingsProvider
{
public:
    int getNumSettings() override { return 4; }
    void getSettingIds(juce::Array<int>& ids) override { ids.addArray({ 1, 2, 3, 4 }); }
    void defineSetting(int id, settings::Setting& setting) override
    {
        switch (id)
        {
            // This setting is on the fixture's list of allowed keys as well, so a refusal to read
            // or write it can only come from its being secret. Setting 3 is the opposite case: not
            // secret, but not on the list.
            case 1:
                setting.defineHidden("Service Token", juce::String("token-1234"));
                setting.setSecret(true);
                break;
            case 2: setting.defineHidden("Skin Volume", 3); break;
            case 3: setting.defineHidden("Not Open", false); break;
            default: setting.defineHidden("skin internal", juce::String()); break;
        }
    }
};

// The tests rely on this layout: first and second start in list with the class cell, other starts
// empty as the target for moves and added children, and no component has the class mark. The
// picked function logs the type of its index too, which shows that handlers get a number and not a
// text.
const char* const apiApplication = R"(<?xml version="1.0"?>
<application>
  <head>
    <style>
      <page width="400px" height="300px"/>
      <row yPositionning="top" width="300px" height="20px"/>
      <cell xPositionning="left" width="50px" height="10px"/>
      <mark width="70px"/>
    </style>
    <script>
      function picked(uri, index) { log('picked', uri, typeof index, index); }
    </script>
  </head>
  <body class="page">
    <block id="list" class="row"><block id="first" class="cell"/><block id="second" class="cell"/></block>
    <block id="other" class="row"/>
  </body>
</application>)";

/** A loaded skin whose scripts run as console commands do, with the program's settings behind it. */
class ScriptApiTest : public test::ConsoleFixture
{
protected:
    // The provider is added before the store loads, and the allowed keys are set before the skin
    // does, so the scripts find both in place. The skin is loaded through a method of its own
    // because googletest's ASSERT macros return from the function they are in, which a constructor
    // does not allow.
    ScriptApiTest()
    {
        store.addProvider(provider);
        store.load(false, false);
        store.load(true, true);
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, &store, 4, -1, false, true);
        manager->getInternalSettings().setAllowedProgramSettingKeys({ "Service Token", "Skin Volume" });
        folder.write("manifest.xml", "<manifest><name>Api</name></manifest>");
        folder.write("application.xml", apiApplication);
        load();
    }
    ~ScriptApiTest() override
    {
        // The destructor body runs before the members are destroyed, so host and store, which the
        // manager was given by pointer, still exist while it is deleted.
        LayoutManager::deleteInstance();
        // The sources the scripts made go with the registry: the next test starts without them.
        DataSourceRegistry::deleteInstance();
    }

    void load()
    {
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
    }

    // Asked of the manager on each call, so no test holds on to a pointer across a reload of the
    // skin.
    GuiActionManager& actions() { return *manager->getGuiActionManager(); }

    std::string run(const juce::String& script)
    {
        // The return code of runScript is not looked at: a script that fails shows up as a result
        // text other than the expected one.
        juce::String result;
        actions().runScript(script, result, "console", 0, true);
        return result.toStdString();
    }

    /** The console's entries of that level, made since the last clear. */
    static std::vector<std::string> entriesAt(int level)
    {
        // In these tests level 1 holds what scripts log, level 3 the warnings and level 4 the
        // errors.
        std::vector<std::string> found;
        for (const auto& line : DeveloperConsole::getInstance().getLines())
            if (line.level == level)
                found.push_back(line.text.toStdString());
        return found;
    }

    static void clearConsole() { DeveloperConsole::getInstance().clear(); }

    LayoutComponent* component(const juce::String& id)
    {
        const auto found = manager->getRegistry().getComponentsById(id);
        // Null for an id nobody has. The tests look a component up again on each use, since moving
        // and removing children can make an earlier pointer stale.
        return found.isEmpty() ? nullptr : dynamic_cast<LayoutComponent*>(found.getFirst());
    }

    juce::Component host;
    ApiTestSettings provider;
    test::TemporaryFolder folder;
    // Members are initialised in the order of their declaration: the folder has to come before
    // this path inside it, and the path before the store that is built on it.
    const juce::File settingsFile = folder.getChildFile("api.settings");
    settings::SettingsFile store { juce::PropertySet(), settingsFile };
    LayoutManager* manager = nullptr;
};

// The frames node reports for the script text with MARK as a call taking the frame count: the
// function names and the line/column pairs, one "name line/column" each.
std::vector<std::string> nodeFrames(const juce::String& scriptWithMark, int frames)
{
    // The helper is appended after the script, so the script's own line numbers stay as they are,
    // and function hoisting lets MARK call it all the same. Both replacements for MARK begin at
    // the same column, so their different lengths do not disturb the comparison. slice(1, 1 + n)
    // drops the frame of __frames itself, and replacing prepareStackTrace gives call site objects
    // in place of a formatted text.
    const auto script = scriptWithMark.replace("MARK", "__frames(" + juce::String(frames) + ")")
                        + "\nfunction __frames(n) { Error.prepareStackTrace = (e, f) => f;"
                          " const f = new Error().stack.slice(1, 1 + n);"
                          " process.stdout.write(f.map(x => (x.getFunctionName() || '') + ' ' + x.getLineNumber()"
                          " + '/' + x.getColumnNumber()).join('\\n')); }\n";
    juce::ChildProcess node;
    if (!node.start(juce::StringArray { "node", "-e", script }))
        return { "<node did not start>" };
    // Reads to the end of the output before waiting, so node cannot block on a full pipe.
    const auto output = node.readAllProcessOutput();
    node.waitForProcessToFinish(10000);
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines(output))
        lines.push_back(line.toStdString());
    return lines;
}
} // namespace

TEST_F(ScriptApiTest, HelpListsEveryFunctionOnceInTableOrderAlsoAfterAReload)
{
    for (int load = 0; load < 2; ++load)
    {
        clearConsole();
        run("help()");
        const auto lines = entriesAt(1);
        // 75 lines are the heading and 74 functions.
        ASSERT_EQ(lines.size(), 75u) << "load " << load;
        EXPECT_EQ(lines.front(), "Availlable functions:");
        EXPECT_EQ(lines[1], " help");
        EXPECT_EQ(lines[20], " getComponent");
        EXPECT_EQ(lines[22], " createDatasource");
        EXPECT_EQ(lines.back(), " setComponentsActive");
        // Starts at the second line to leave out the heading; a name listed twice would make the
        // set smaller than 74.
        std::set<std::string> distinct(lines.begin() + 1, lines.end());
        EXPECT_EQ(distinct.size(), 74u) << "each function once";
        // The loop variable hides the method of the same name, hence the explicit this.
        this->load();
    }
    EXPECT_EQ(getScriptFunctionHelp().size(), 74u);
    // Every registered name is a function of the context.
    EXPECT_EQ(run("var missing = []; ['help','alert','prompt','logStack','setComponentsActive','getComponents']"
                  ".forEach(function(n){ if (typeof this[n] !== 'function') missing.push(n); }); missing.join()"),
              "");

    clearConsole();
    run("help('alert'); help('nothingLikeIt'); help(undefined)");
    const auto lines = entriesAt(1);
    // The last call logs the whole list, so there are far more than four lines; the check only
    // protects the indexing below.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "alert help :");
    EXPECT_EQ(lines[1], " alert, void alert(msg)\n   Display an alert box containing a message.");
    EXPECT_EQ(lines[2], "nothingLikeIt help :") << "an unknown name logs the query alone";
    EXPECT_EQ(lines[3], "Availlable functions:") << "undefined is no query";
}

TEST_F(ScriptApiTest, LogJoinsItsArgumentsAndDbgDoesNothing)
{
    clearConsole();
    run("log(1, 'a', true); log(); log({}, null, undefined, 0.5)");
    // Each call makes one entry, with its arguments joined by single spaces. A call without
    // arguments still makes an entry, an empty one.
    EXPECT_EQ(entriesAt(1), (std::vector<std::string> { "1 a true", "", "[object Object] null undefined 0.5" }));
    EXPECT_EQ(run("typeof dbg('x')"), "undefined");
}

TEST_F(ScriptApiTest, LogStackGivesTheFramesNodeReportsAndKeepsToItsDepth)
{
    // The three frames are inner at 1/31, outer at 3/3 and the top level at 5/1, which has no
    // function name.
    const juce::String script = "function inner() { var a = 1; MARK; }\n"
                                "function outer() {\n"
                                "  inner();\n"
                                "}\n"
                                "outer();";
    clearConsole();
    run(script.replace("MARK", "logStack(3)"));
    const auto entries = entriesAt(1);
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries.front();
    ASSERT_EQ(entry.rfind("Ormolay Script CallStack:\n", 0), 0u) << entry;
    std::vector<std::string> ours;
    // The groups are the frame's index, the function name, the script's name, the line and the
    // column, as in " 0 inner(native:console:1/31)". The function name may be empty, as it is for
    // the top level.
    const std::regex frame(R"( (\d+) (\w*)\(([^:]*:[^:]*):(\d+)/(\d+)\)\n)");
    for (std::sregex_iterator match(entry.begin(), entry.end(), frame), end; match != end; ++match)
    {
        // The size before the push is the number of frames matched so far, so the indices have to
        // run 0, 1, 2 without a gap.
        EXPECT_EQ((*match)[1].str(), std::to_string(ours.size()));
        EXPECT_EQ((*match)[3].str(), "native:console");
        ours.push_back((*match)[2].str() + " " + (*match)[4].str() + "/" + (*match)[5].str());
    }
    EXPECT_EQ(ours, nodeFrames(script, 3));
    // Guards against both lists being equal but too short, for instance when neither side gave a
    // frame.
    EXPECT_EQ(ours.size(), 3u);

    // Depths: none or 0 give 8, 500 and negative ones 100, others as truncated.
    const std::pair<const char*, int> depths[] = { { "", 8 },    { "0", 8 },   { "500", 100 }, { "-1", 100 },
                                                   { "2.9", 2 }, { "99", 99 }, { "'x'", 8 } };
    // deep(150) leaves 151 calls and the top level on the stack, more than the limit of 100, so
    // the number of logged frames depends on the argument alone.
    for (const auto& [argument, expected] : depths)
    {
        clearConsole();
        run(juce::String("function deep(n) { if (n > 0) return deep(n - 1); logStack(") + argument
            + "); }\ndeep(150);");
        const auto logged = entriesAt(1);
        ASSERT_EQ(logged.size(), 1u) << argument;
        // Two of the lines are not frames: the heading and the empty one after the last line
        // break. A depth of 2.9 gives 4 lines, so 2 frames.
        EXPECT_EQ(juce::StringArray::fromLines(logged.front()).size() - 2, expected) << "logStack(" << argument << ")";
    }
}

TEST_F(ScriptApiTest, AFailedAssertionLogsItsStackAsAnErrorAndGoesOn)
{
    clearConsole();
    // Of the three assertions only the one without an argument fails, and the script's last value
    // comes back, so the failure did not throw.
    EXPECT_EQ(run("function check() { assert(); } check(); assert(true); assert(1 == 1); 'went on'"), "went on");
    const auto errors = entriesAt(4);
    ASSERT_EQ(errors.size(), 1u);
    // A search with rfind at position 0 compares the beginning only, so whatever follows the first
    // frame is left open. Column 20 is where assert stands within check.
    EXPECT_EQ(errors.front().rfind("Assertion faillure:\n 0 check(native:console:1/20)\n", 0), 0u) << errors.front();
    // Its box does not block; it is shown on the message thread.
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(pumpUntil([&] { return modal.getNumModalComponents() == 1; }));
    auto* box = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Assertion faillure");
    EXPECT_EQ(run("isModalComponentPresent()"), "true");
    // Closes the box, which would otherwise stay modal after this test.
    run("exitModalState()");
    EXPECT_TRUE(pumpUntil([&] { return modal.getNumModalComponents() == 0; }));
    EXPECT_EQ(run("isModalComponentPresent()"), "false");
}

TEST_F(ScriptApiTest, SkinSettingsKeepTypedValuesAndProgramSettingsOnlyTheOpenOnes)
{
    EXPECT_EQ(run("setSettingValue('k', 3); getSettingValue('k')"), "3");
    // Each of these calls would replace the 3 stored above if it were accepted.
    EXPECT_EQ(run("setSettingValue('k', ''); setSettingValue('k', {a: 1}); setSettingValue('k', null);"
                  " setSettingValue('k'); getSettingValue('k')"),
              "3")
        << "empty texts, objects, null and undefined store nothing";
    EXPECT_EQ(run("setSettingValue('t', 'it\\'s'); getSettingValue('t')"), "it's");
    EXPECT_EQ(run("getSettingValue('absent', 'x')"), "x");
    EXPECT_EQ(run("getSettingValue('absent')"), "");
    // The same store seen from the C++ side, where the number reads as text.
    EXPECT_EQ(manager->getInternalSettings().getString("k"), "3");

    clearConsole();
    run("setProgramSettingValue('Skin Volume', 9)");
    EXPECT_EQ(store.getValue("Skin Volume").toString(), "9");
    EXPECT_EQ(run("getProgramSettingValue('Skin Volume')"), "9");
    store.saveNow();
    // Read after the save, so that it holds the accepted change of the volume to 9 and any later
    // difference must come from the refused writes.
    const auto written = settingsFile.loadFileAsString();
    run("setProgramSettingValue('Service Token', 'stolen'); setProgramSettingValue('Not Open', true)");
    store.saveNow();
    EXPECT_EQ(settingsFile.loadFileAsString(), written) << "the refused writes leave the file as it was";
    const auto stored =
        tarvelion::test::runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"Not Open\"]/@val)' '"
                                    + settingsFile.getFullPathName().toStdString() + "'");
    // The saved file holds false as 0; an accepted write of true would show here.
    EXPECT_EQ(juce::String(stored).trim(), "0");
    EXPECT_EQ(store.getValue("Service Token").getStringValue(), "token-1234") << "a secret is never written";
    EXPECT_FALSE(store.getValue("Not Open").getBoolValue()) << "nor one the skin was not given";
    // A refused read gives an empty text, so only the bar between the two remains.
    EXPECT_EQ(run("getProgramSettingValue('Service Token') + '|' + getProgramSettingValue('Not Open')"), "|");
    const auto warnings = entriesAt(3);
    // Two refused writes and two refused reads since the console was cleared give at least four
    // warnings.
    EXPECT_GE(warnings.size(), 4u);
    for (const auto& warning : warnings)
        EXPECT_EQ(warning.rfind("Program setting not open to the skin: ", 0), 0u) << warning;
}

TEST_F(ScriptApiTest, DataSourceObjectsFillTheRegisteredSourceAndSelectionsReachTheirHandlers)
{
    auto& registry = DataSourceRegistry::getInstance();
    // Two entries are left at the end: the text 'no' is not an object and adds nothing, entry 0
    // becomes uno, and index 7 is past the end and changes nothing.
    run("var list = createDatasource('data://api/list');"
        "list.addEntry({ default: 'one', n: 1 }); list.addEntry({ default: 'two' }); list.addEntry('no');"
        "list.replaceEntry(0, { default: 'uno' }); list.replaceEntry(7, { default: 'none' });");
    auto* source = dynamic_cast<DataSource*>(registry.getDataSource("data://api/list"));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->getNumItems(), 2);
    EXPECT_EQ(source->getItemText(0), "uno");
    EXPECT_EQ(source->getItemText(0, "n"), "") << "a replaced entry is emptied first";
    // Index 2 is one past the last entry and gives an empty text rather than an error.
    EXPECT_EQ(run("getDataSourceStringAt('data://api/list', 1) + '|' + getDataSourceStringAt('data://api/list', 2)"),
              "two|");

    // A taken URI keeps its source: the object fills that one.
    DataSource taken("data://api/taken", 0, 0);
    ASSERT_TRUE(registry.registerDataSource(&taken, false));
    // The registry holds a pointer to a local object, so it has to be taken out again on every way
    // out of the test, also when an ASSERT returns early. Being declared after taken, this guard
    // is destroyed before it.
    struct Unregister
    {
        DataSource& source;
        ~Unregister() { DataSourceRegistry::getInstance().unregisterDataSource(&source); }
    } unregister { taken };
    const int sources = registry.getNumDataSources();
    run("createDatasource('data://api/taken').addEntry({ default: 'b' })");
    // An unchanged count shows that no second source was registered beside the existing one.
    EXPECT_EQ(registry.getNumDataSources(), sources);
    EXPECT_EQ(registry.getDataSource("data://api/taken"), &taken);
    ASSERT_EQ(taken.getNumItems(), 1);
    EXPECT_EQ(taken.getItemText(0), "b");

    clearConsole();
    EXPECT_EQ(run("registerDatasourceSelectionHandler('data://api/list', 'picked')"), "true");
    pump(50);
    run("setDataSourceSelectedIndex('data://api/list', 1)");
    EXPECT_EQ(run("getFirstSelectedIndexFromDataSource('data://api/list')"), "1");
    ASSERT_TRUE(pumpUntil([] { return !entriesAt(1).empty(); }));
    run("setDataSourceSelectedIndex('data://api/list', -1, true)");
    // Waiting for each handler call before the next change keeps the entries in a known order,
    // with one for each step.
    ASSERT_TRUE(pumpUntil([] { return entriesAt(1).size() >= 2; }));
    run("setDataSourceStringAt('data://api/list', 0, 'default', 'eins'); setDataSourceStringAt('data://api/list', 9,"
        " 'default', 'x')");
    // Changing an entry's text calls the handler as well, with the selection as it stands, here
    // -1. The write to index 9 is out of range and adds no entry of its own.
    ASSERT_TRUE(pumpUntil([] { return entriesAt(1).size() >= 3; }));
    EXPECT_EQ(source->getItemText(0), "eins");
    EXPECT_EQ(run("unregisterDatasourceSelectionHandler('data://api/list', 'picked')"), "true");
    run("setDataSourceSelectedIndex('data://api/list', 0)");
    // There is no event to wait for when nothing should happen, so a fixed pause gives a stray
    // handler call time to arrive; it would appear as a fourth entry in the exact comparison
    // below.
    pump(200);
    run("0");
    EXPECT_EQ(entriesAt(1),
              (std::vector<std::string> { "picked data://api/list number 1", "picked data://api/list number -1",
                                          "picked data://api/list number -1" }));
    // An unknown source gives -1, the same answer as a source with nothing selected.
    EXPECT_EQ(run("getFirstSelectedIndexFromDataSource('data://api/nobody')"), "-1");
}

TEST_F(ScriptApiTest, LayoutFunctionsActOnTheMessageThreadAndUnknownIdsChangeNothing)
{
    ASSERT_NE(component("first"), nullptr);
    // An id without a component is passed over and does not keep the others in the list from
    // changing.
    run("setComponentsVisibility(['first', 'second', 'nobody'], false)");
    ASSERT_TRUE(pumpUntil([&] { return !component("first")->isVisible() && !component("second")->isVisible(); }));
    // Takes a single id as well as a list; the empty list must not be read as all components, so
    // second stays hidden.
    run("setComponentsVisibility('first', true); setComponentsVisibility([], true)");
    ASSERT_TRUE(pumpUntil([&] { return component("first")->isVisible(); }));
    EXPECT_FALSE(component("second")->isVisible());

    EXPECT_EQ(run("hasClass('first', 'mark')"), "false");
    run("addClass('first', 'mark mark', false)");
    ASSERT_TRUE(pumpUntil([&] { return run("hasClass('first', 'mark')") == "true"; }));
    juce::StringArray classes;
    for (const auto& name : component("first")->getStyle().classes)
        classes.add(name.getText());
    EXPECT_EQ(classes.joinIntoString(" "), "cell mark") << "a class named twice is added once";
    // The second argument names the classes to remove and the third those to add.
    run("modifyClasses('first', 'mark', 'row')");
    ASSERT_TRUE(pumpUntil([&] { return run("hasClass('first', 'row') && !hasClass('first', 'mark')") == "true"; }));
    EXPECT_EQ(run("hasClass('nobody', 'row')"), "false");

    run("moveComponent('first', 'other')");
    ASSERT_TRUE(pumpUntil([&] { return component("first")->getParentComponent() == component("other"); }));
    // Tries an unknown component and then an unknown target. Neither has an effect to wait for, so
    // a short pause comes before the check that first is still in other.
    run("moveComponent('nobody', 'list'); moveComponent('first', 'nobody')");
    pump(50);
    EXPECT_EQ(component("first")->getParentComponent(), component("other"));

    // The second call passes markup that breaks off; the child from the first call must still
    // arrive.
    run("appendChild('other', '<block id=\"added\" class=\"cell\"/>'); appendChild('other', '<block')");
    ASSERT_TRUE(pumpUntil([&] { return component("added") != nullptr; }));
    run("removeChild('added', 0)");
    ASSERT_TRUE(pumpUntil([&] { return component("added") == nullptr; }));

    EXPECT_EQ(run("isMouseOver('first') + ' ' + isMouseOver('nobody')"), "false false");
    EXPECT_EQ(run("setActiveTouchbar('touchbar_tune'); getActiveTouchbar()"), ""); // the skin has no such page
    run("preventLayoutUpdate(true); preventComponentMotion(true)");
    ASSERT_TRUE(pumpUntil([&] { return manager->isLayoutUpdatePrevented() && manager->isComponentMotionPrevented(); }));
    // These calls mainly have to run without harm, also with a case id the skin lacks; the
    // released layout flag is the result waited for.
    run("preventLayoutUpdate(false); preventComponentMotion(false); updateLayout(false); updateLayout(false, 'list');"
        " updateWholeLayout(); switchCase('nobody', 'nothing'); scrollComponentTo('list', 5, 5, 300, 'log(1)')");
    ASSERT_TRUE(pumpUntil([&] { return !manager->isLayoutUpdatePrevented(); }));
}

TEST_F(ScriptApiTest, EnvironmentAndHandlerFunctionsAnswerAsTheirRowsSay)
{
    // The first answer depends on the program, so the expected text is taken from the same
    // service. The lower case name and the missing argument must give false in any case, as names
    // are compared with their case.
    EXPECT_EQ(run("hasFeature('Drumming') + ' ' + hasFeature('drumming') + ' ' + hasFeature()"),
              std::string(tarvelion_program::getProgramServices().hasFeature("Drumming") ? "true" : "false")
                  + " false false");
    const auto temporary = juce::String(run("getTempFilePath('txt')"));
    EXPECT_TRUE(temporary.startsWith(juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName()));
    EXPECT_TRUE(std::regex_match(juce::File(temporary).getFileName().toStdString(), std::regex("temp_[0-9a-f]+\\.txt")))
        << temporary;
    // The function only makes up a path and creates no file.
    EXPECT_FALSE(juce::File(temporary).exists());
    EXPECT_TRUE(run("getTempFilePath('.log')").find(".log") != std::string::npos);
    EXPECT_EQ(run("getMonitorCount() >= 1"), "true");
    EXPECT_EQ(run("isCopyModifierKeyDown()"), "false");
    // Each registration is paired with its removal, so no handler is left behind.
    EXPECT_EQ(run("[registerKeyPressHandler('escape', 'picked'), unregisterKeyPressHandler('escape', 'picked'),"
                  " registerSettingHandler('k', 'picked'), unregisterSettingHandler('k', 'picked'),"
                  " registerCommandHandler('a', 'picked'), unregisterCommandHandler('a', 'picked')].join()"),
              "true,true,true,true,true,true");
    // An array has the type object in JavaScript; a single component that is not found gives
    // undefined.
    EXPECT_EQ(run("typeof getComponents('list') + ' ' + typeof getComponent('nobody') + ' '"
                  " + typeof invokeMethod('list', 'click') + ' ' + typeof giveAwayFocus()"),
              "object undefined undefined undefined");
}
} // namespace ormolay
