/*
 * Runs short scripts against objects backed by native state and compares what the script reads
 * with what the native side holds. The first fixture drives an engine directly, on the test's own
 * thread, with objects made by a native function; the second loads a small skin through the layout
 * manager and reaches its components through getComponent and getComponents. Scripts run one after
 * another in one context, so a variable declared in one run is still there in the next, and later
 * expectations build on earlier writes. Work that completes through the message loop, such as
 * layout and queued scripts, has to be pumped before it is checked.
 */
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/scripting/ScriptComponentObject.h"
#include "ormolay/scripting/V8Host.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ormolay
{
namespace
{
using v8host::ObjectCall;
using v8host::ScriptObject;
using v8host::Value;

// --- the host's made objects ------------------------------------------------------------------

/** An engine on the test's thread whose global function "make" returns an object with a counter
    accessor, a method that reports its arguments and a plain property. */
class MadeObjectTest : public testing::Test
{
protected:
    // The isolate has to be running before a context can be made in it. The function given to the
    // context captures this, so the engine must not run scripts once the fixture's members are
    // gone.
    MadeObjectTest()
    {
        engine.startIsolate();
        engine.createContext(
            { { "make", [this](const std::vector<Value>&) {
                   // Each object's slot holds its own shared_ptr to the one counter. That makes
                   // counter.use_count() a count of the live objects plus one for the fixture,
                   // which the lifetime test relies on.
                   auto object = std::make_shared<ScriptObject>();
                   object->slots.push_back(counter);
                   // The accessor pair goes through slot 0 on every read and write, so nothing is
                   // cached in the script object. A write is converted by toInt32, which is why
                   // 7.9 is stored as 7.
                   object->accessors.push_back(
                       { "count",
                         [](const ObjectCall& call) { return Value::ofNumber(*call.getObject().getSlot<int>(0)); },
                         [](const ObjectCall& call, const Value& value) {
                             *call.getObject().getSlot<int>(0) = value.toInt32();
                         } });
                   // The empty third member means there is no setter.
                   object->accessors.push_back(
                       { "readOnly", [](const ObjectCall&) { return Value::ofString("fixed"); }, {} });
                   object->methods.push_back(
                       { "describe", [](const ObjectCall& call, const std::vector<Value>& arguments) {
                            std::string text;
                            Value tag;
                            // The tag is looked up on the receiver at the time of the call, not
                            // remembered from when the object was made. When the script has
                            // deleted it the lookup fails and the text starts without a prefix.
                            if (call.getProperty("tag", tag))
                                text = tag.text + ":";
                            for (const auto& argument : arguments)
                            {
                                // The conditional spans the whole right side: an object adds just
                                // "{" and its text is left out, while any other argument adds "["
                                // and its text. So ({ x: 1 }, 3) gives "{x=1;}[3]".
                                text += argument.isObject ? "{" : "[" + argument.text;
                                for (const auto& [name, property] : argument.properties)
                                    text += name + "=" + property + ";";
                                text += argument.isObject ? "}" : "]";
                            }
                            return Value::ofString(text);
                        } });
                   object->properties.emplace_back("tag", Value::ofString("t"));
                   return Value::ofObject(std::move(object));
               } } });
    }
    // Disposal happens in the destructor's body, while the counter and the other members that the
    // made objects refer to still exist.
    ~MadeObjectTest() override { engine.dispose(); }

    std::string run(const std::string& script)
    {
        const auto result = engine.run(script, "test");
        // A script that does not finish yields its exception in angle brackets, so a failed run
        // shows up in the comparison and cannot pass for an ordinary result. An undefined result
        // comes back as the empty text.
        return result.outcome == v8host::RunResult::Outcome::finished ? result.text : "<" + result.exception + ">";
    }

    // The notification makes V8 do a full collection before it returns, so the tests can check
    // what was released right after it instead of waiting for a collection.
    void collectGarbage() { engine.getIsolate()->LowMemoryNotification(); }

    // Declared before the engine, so it is destroyed after it.
    std::shared_ptr<int> counter = std::make_shared<int>(0);
    v8host::Engine engine;
};

TEST_F(MadeObjectTest, EachCallMakesADistinctObjectOverTheSameNativeState)
{
    EXPECT_EQ(run("var a = make(), b = make(); a === b"), "false");
    // The write through a is seen through b because both slots point at the same int.
    EXPECT_EQ(run("a.count = 7.9; [a.count, b.count].join()"), "7,7");
    EXPECT_EQ(*counter, 7);
    EXPECT_EQ(run("a.readOnly = 'x'; a.readOnly"), "fixed") << "a write without a setter is ignored";
    EXPECT_EQ(run("Object.keys(a).join()"), "count,readOnly,describe,tag") << "accessors enumerate, in order";
    // The sum is 3 from a's own property and 7 from the counter read through b.
    EXPECT_EQ(run("a.other = 3; a.other + b.count"), "10") << "an added property is the script's own";
    EXPECT_EQ(run("delete a.count; a.count"), "") << "accessors are deletable like any property";
    // Deleting the accessor removed it from a alone; b's accessor and the number behind it are
    // untouched.
    EXPECT_EQ(run("b.count"), "7");
}

TEST_F(MadeObjectTest, MethodsSeeObjectArgumentsAndTheReceiversCurrentProperties)
{
    EXPECT_EQ(run("var o = make(); o.describe({ x: 1, y: 'two' }, 3, 'it\\'s')"), "t:{x=1;y=two;}[3][it's]");
    EXPECT_EQ(run("o.tag = 'u'; o.describe()"), "u:");
    EXPECT_EQ(run("delete o.tag; o.describe()"), "");
    // A method taken off its object and called on something else does nothing.
    EXPECT_EQ(run("var f = o.describe; typeof f.call({}) + typeof f()"), "undefinedundefined");
}

TEST_F(MadeObjectTest, ObjectsGoWhenCollectedOrWhenTheContextGoes)
{
    // The count expected next is 50 dropped objects, the kept one and the fixture's own pointer,
    // 52 in all. It holds as long as no collection has run during the loop.
    run("for (var i = 0; i < 50; ++i) make(); var kept = make(); var method = kept.describe;");
    EXPECT_EQ(counter.use_count(), 52);
    collectGarbage();
    EXPECT_EQ(engine.getNumMadeObjects(), 1u) << "the unreachable ones are released";
    EXPECT_EQ(counter.use_count(), 2);
    // Only the method is still reachable now, and holding it must not keep its object alive.
    run("kept = null;");
    collectGarbage();
    EXPECT_EQ(engine.getNumMadeObjects(), 0u);
    // The method outlived its object: calling it reaches nothing that was released.
    EXPECT_EQ(run("typeof method()"), "undefined");

    // Replacing the context has to release its objects by itself: no collection is requested here,
    // and the variable still referred to the object when the context went.
    run("var again = make();");
    engine.createContext({});
    EXPECT_EQ(engine.getNumMadeObjects(), 0u);
    EXPECT_EQ(counter.use_count(), 1);
}

TEST_F(MadeObjectTest, ManyObjectsOfOneShapeDoNotGrowTheHeap)
{
    // Makes and drops the given number of objects, reads an accessor on each, collects, and
    // returns the heap bytes still in use.
    const auto usedAfter = [&](int objects) {
        run("for (var i = 0; i < " + std::to_string(objects) + "; ++i) make().count;");
        collectGarbage();
        v8::HeapStatistics statistics;
        engine.getIsolate()->GetHeapStatistics(&statistics);
        return static_cast<double>(statistics.used_heap_size());
    };
    // The first round of 1000 pays for whatever is set up once, so the difference shows growth per
    // object. The limit of 1 MiB over 30000 objects is about 35 bytes each, less than even a small
    // leftover for every object would take.
    const auto base = usedAfter(1000);
    EXPECT_LT(usedAfter(30000) - base, 1024.0 * 1024.0);
    EXPECT_EQ(engine.getNumMadeObjects(), 0u);
}

// The expected values follow ECMAScript's ToInt32: drop the fraction towards zero, reduce modulo
// 2^32, then read the result as signed. NaN and the infinities give 0.
TEST(ScriptValue, Int32ConversionIsTheEngines)
{
    struct Case
    {
        double number;
        int expected;
    };
    // Worked cases: 2^32 + 5 leaves 5, and 2^31 wraps to the smallest int, written as -2147483647
    // - 1 because 2147483648 does not fit an int. The double -1e300 is a multiple of 2^32, so
    // nothing is left of it.
    for (const auto& [number, expected] : std::vector<Case> { { 7.9, 7 },
                                                              { -7.9, -7 },
                                                              { 4294967296.0 + 5, 5 },
                                                              { 2147483648.0, -2147483647 - 1 },
                                                              { std::nan(""), 0 },
                                                              { INFINITY, 0 },
                                                              { -1e300, 0 } })
        EXPECT_EQ(Value::ofNumber(number).toInt32(), expected) << number;
}

// --- component objects on a loaded skin -------------------------------------------------------

const char* const objectSkin = R"(<application>
  <head><style>
    <page width="400px" height="300px"/>
    <box xPositionning="left" width="100px" height="50px" background-color="ff102030"/>
  </style></head>
  <body class="page">
    <block id="box" class="box" text="hello"/>
    <block id="other" class="box"/>
    <block id="twin" class="box"/><block id="twin" class="box"/>
    <block id="undefined" class="box"/>
    <block id="doomed" class="box"/>
  </body>
</application>)";

/** The fixture skin loaded by the program's layout manager, its scripts given the component
    functions. */
class ComponentObjectTest : public test::ConsoleFixture
{
protected:
    // The order matters: the manager gets its host first, then the script functions, and both skin
    // files are on disk before loadSkin reads the folder. Loading returns 0 on success.
    ComponentObjectTest()
    {
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setExtraScriptFunctions(
            [](GuiActionManager& actions) { return ScriptComponentObject::makeGlobalFunctions(actions); });
        host.setSize(400, 300);
        folder.write("manifest.xml", "<manifest><name>Objects</name></manifest>");
        folder.write("application.xml", objectSkin);
        EXPECT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
    }
    // Runs before the members are destroyed, so the manager goes while the host component it was
    // initialised with still exists.
    ~ComponentObjectTest() override { LayoutManager::deleteInstance(); }

    /** Runs the script synchronously from the message thread, as the console does. */
    std::string run(const juce::String& script) { return manager->runScript(script, "test", 0).toStdString(); }

    // The id must exist on the skin, since the pointer is dereferenced as it comes. A test that
    // expects a component to be missing calls findLayoutComponent itself.
    LayoutComponent& component(const juce::String& id) { return *test::findLayoutComponent(*manager, id); }

    juce::Component host;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};

TEST_F(ComponentObjectTest, LookupGivesFreshObjectsOrUndefined)
{
    EXPECT_EQ(run("var a = getComponent('box'), b = getComponent('box'); a === b"), "false");
    EXPECT_EQ(run("a.text = 'changed'; b.text"), "changed") << "both act on one component";
    EXPECT_EQ(component("box").getText(), "changed");
    EXPECT_EQ(run("typeof getComponent('nothing') + typeof getComponent('')"), "undefinedundefined");
    // A missing argument becomes the text "undefined", and the skin has a block with exactly that
    // id to make the lookup visible.
    run("getComponent().tooltip = 'found'");
    EXPECT_EQ(component("undefined").getTooltip(), "found") << "no argument looks up \"undefined\"";
    juce::StringArray names;
    for (const auto& name : ScriptComponentObject::getPropertyNames())
        names.add(name);
    // Pins the size of the property list; adding or removing a property means changing this number
    // too.
    EXPECT_EQ(names.size(), 47);
    EXPECT_EQ(run("Object.keys(a).join()"), names.joinIntoString(",").toStdString()) << "in declaration order";
}

TEST_F(ComponentObjectTest, WritesReadBackByTheConversionRules)
{
    struct Case
    {
        const char* property;
        const char* written;
        const char* read;
    };
    // The rows run in order on the same box, and each reads back through the object it wrote with.
    // A percentage reads as its bare number, the keywords auto, text and children as -1, -2 and
    // -3, and a colour of six digits gains a full alpha, so 'ff00ff' reads FFFF00FF. Some writes
    // do not show in the read at all, such as value, active and viewportX.
    for (const auto& [property, written, read] : std::vector<Case> {
             { "minX", "'50%'", "50" },
             { "minX", "undefined", "0" },
             { "maxWidth", "'auto'", "-1" },
             { "maxHeight", "'children'", "-3" },
             { "minWidth", "'text'", "-2" },
             { "minY", "12.7", "12" },
             { "marginTop", "'12px'", "12" },
             { "marginBottom", "'wide'", "0" },
             { "marginLeft", "7.9", "7" },
             { "paddingRight", "'-3'", "-3" },
             { "backgroundColor", "'ff0a0b0c'", "FF0A0B0C" },
             { "borderColor", "'80abcdef'", "80ABCDEF" },
             { "backgroundOverlayColorActive", "'ff00ff'", "FFFF00FF" },
             { "backgroundImage", "'pad.png'", "pad.png" },
             { "dropHighlightClass", "'glow'", "" },
             { "tooltip", "42", "42" },
             { "text", "'it\\'s'", "it's" },
             { "enabled", "0", "false" },
             { "visible", "''", "false" },
             { "value", "5", "0" },
             { "active", "true", "false" },
             { "viewportX", "30", "0" },
             { "isOnDesktop", "'0'", "0" },
         })
        EXPECT_EQ(run(juce::String("var c = getComponent('box'); c.") + property + " = " + written + "; c." + property),
                  read)
            << property << " = " << written;

    // The limits and positions: unset by undefined, set by 0, untouched by the empty text.
    const auto& style = component("other").getStyle();
    // Limits and positions differ on undefined: for minX it removes the value, for x it sets 0 px.
    // Hence the checks on isSet() and on the unit, as the script would read 0 either way.
    run("var o = getComponent('other'); o.minX = 0;");
    EXPECT_TRUE(style.minX.isSet());
    run("o.minX = undefined;");
    EXPECT_FALSE(style.minX.isSet());
    run("o.x = ''");
    EXPECT_FALSE(style.x.isSet());
    run("o.x = undefined");
    EXPECT_TRUE(style.x.isSet());
    EXPECT_EQ(style.x.getValue(), 0);
    EXPECT_EQ(style.x.getUnit(), LayoutPosition::px);
    run("o.x = {}");
    EXPECT_EQ(style.x.getUnit(), LayoutPosition::px) << "an object is 0 px, not a text";
}

TEST_F(ComponentObjectTest, GeometryReadsTheLaidOutPixels)
{
    EXPECT_EQ(run("var c = getComponent('box'); [c.x, c.width, c.height].join()"), "0,100,50");
    // The new size is not laid out when run() returns, so the loop is pumped until the displayed
    // style has the width of 80. Reading c.x before that could still give the old pixels.
    run("c.x = '50%'; c.width = 80;");
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([&] { return component("box").getDisplayedStyle().width.getValue() == 80; }));
    EXPECT_EQ(run("[c.x, c.width].join()"), std::to_string(component("box").getX()) + ",80");
    EXPECT_GT(component("box").getX(), 0) << "50% of the page";
    EXPECT_EQ(run("c.minX = '50%'; c.minX"), "50") << "a limit reads what was written";
}

TEST_F(ComponentObjectTest, GroupVisibleFollowsItsIds)
{
    EXPECT_EQ(run("var g = getComponents('twin'); g.ids"), "twin");
    run("g.visible = false;");
    // Both blocks share the id twin, so the write through the group has to reach each of them.
    for (auto* twin : manager->getRegistry().getComponentsById("twin"))
        EXPECT_FALSE(dynamic_cast<LayoutComponent*>(twin)->getStyle().visible.getValue());
    EXPECT_TRUE(component("other").getStyle().visible.getValue());

    // The group looks its components up from ids at the time of the write: after the change it
    // acts on other, although it was made for twin.
    run("g.ids = 'other'; g.visible = false;");
    EXPECT_FALSE(component("other").getStyle().visible.getValue());
    run("delete g.ids; g.visible = true;");
    EXPECT_FALSE(component("other").getStyle().visible.getValue()) << "without ids nothing happens";
    EXPECT_EQ(run("typeof getComponents('nothing').visible"), "boolean");
}

TEST_F(ComponentObjectTest, AnObjectOutlivingItsComponentReadsDefaultsAndWritesNothing)
{
    EXPECT_EQ(run("var kept = getComponent('doomed'); kept.text = 'soon gone'; kept.text"), "soon gone");
    // The script still holds kept when the component goes, and the assertion after this makes sure
    // it really left the skin before the object is used again.
    manager->dismissComponent(&component("doomed"), 0);
    ASSERT_EQ(test::findLayoutComponent(*manager, "doomed"), nullptr);
    // Three writes are tried first, then five reads joined by bars: empty text, 0, false, empty
    // colour, false. The written values must not appear, so the object does not store them itself
    // either.
    EXPECT_EQ(run("kept.text = 'x'; kept.width = 10; kept.backgroundColor = 'ffffffff';"
                  "[kept.text, kept.width, kept.visible, kept.backgroundColor, kept.active].join('|')"),
              "|0|false||false");
}

TEST_F(ComponentObjectTest, QueuedScriptsAreServedByTheMessageLoop)
{
    // Nothing waits on this script: the message loop serves its reads and writes.
    manager->getGuiActionManager()->queueScript(
        "var q = getComponent('box'); q.text = 'queued'; log('read ' + q.text + ' ' + q.width);", "queued");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        // Text logged by a script appears with a leading "1 "; the 100 is the box's width from the
        // skin's style.
        for (const auto& line : consoleLines())
            if (line == "1 read queued 100")
                return true;
        return false;
    }));
}

TEST_F(ComponentObjectTest, BurstsOfWritesFromQueuedScriptsAreServedInOrderBurstAfterBurst)
{
    // The writes are posted, many served by one message of the loop: each burst's read sees its
    // last write, and a burst that comes after the loop has served one is served too.
    auto* actions = manager->getGuiActionManager();
    // The second script is queued only after the first one's line has been waited for, so it meets
    // a loop that has already finished serving a burst.
    for (const auto* name : { "first", "second" })
    {
        actions->queueScript(juce::String("var b = getComponent('box'); for (var i = 0; i < 300; ++i) b.text = '")
                                 + name + "' + i; log('" + name + " ' + b.text);",
                             name);
        // The last write has i at 299, so the first round waits for "1 first first299". Any lost
        // or reordered write at the end of the burst would log another number.
        const auto wanted = std::string("1 ") + name + " " + name + "299";
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
            const auto lines = consoleLines();
            return std::find(lines.begin(), lines.end(), wanted) != lines.end();
        })) << wanted;
        EXPECT_EQ(component("box").getText(), juce::String(name) + "299");
    }
}

} // namespace
} // namespace ormolay
