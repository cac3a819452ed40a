/*
 * Checks the script host from outside, through return codes, result texts and the lines that reach
 * the console. Each test starts from a manager without a script context, loads a script to get
 * one, then runs more code synchronously or queued. Results of queued work show up as console
 * lines, so tests wait for a line before they judge what came earlier. Console lines carry a level
 * number in front: script log output is read at level 1 and script errors at level 4.
 */
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{
using ormolay::GuiActionManager;
using tarvelion::test::pumpUntil;

class ScriptHostTest : public ormolay::test::ConsoleFixture
{
protected:
    // Prepares the manager for a layout but makes no context; that takes a loadScript call, so
    // run() answers -1 until a test loads something.
    ScriptHostTest() { actions().layoutWillBeReInitialized(nullptr, nullptr); }
    // Deleting the shared instance keeps contexts and the timer id counter from leaking into the
    // next test, which is why a test may expect ids to start at 0.
    ~ScriptHostTest() override { GuiActionManager::deleteInstance(); }

    static GuiActionManager& actions() { return GuiActionManager::getInstance(); }

    // Runs synchronously under the name "console", which error reports show as "native:console".
    // An empty return is ambiguous (no context, undefined or a thrown error), so pass code where
    // the difference matters.
    static std::string run(const juce::String& script, int* code = nullptr)
    {
        juce::String result;
        const auto answer = actions().runScript(script, result, "console", 0, true);
        if (code != nullptr)
            *code = answer;
        return result.toStdString();
    }

    // Expects lines of the form "4 Error: boom" and returns "Error: boom". Cutting two characters
    // fits one-digit levels; level 10 would leave a stray space in front.
    static std::vector<std::string> linesAt(int level)
    {
        std::vector<std::string> found;
        for (const auto& line : consoleLines())
            if (line.rfind(std::to_string(level) + " ", 0) == 0)
                found.push_back(line.substr(2));
        return found;
    }

    // Compares whole lines, not parts: "evil" inside a longer logged line does not count as a
    // match.
    static bool logged(const std::string& text)
    {
        const auto lines = linesAt(1);
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    static bool waitForLog(const std::string& text)
    {
        return pumpUntil([&] { return logged(text); }, 10000);
    }
};

// What node itself prints for the expression's string value.
std::string nodeValueOf(const std::string& expression)
{
    // The expression travels as an argument of its own, so quotes and backslashes in it need no
    // shell escaping. With -e there is no script path, hence it sits at argv[1].
    juce::ChildProcess node;
    if (!node.start(juce::StringArray { "node", "-e", "process.stdout.write(String(eval(process.argv[1])))", "--",
                                        juce::String(expression) }))
        return "<node did not start>";
    // Reading comes before waiting: a child whose output pipe is full could not finish.
    const auto output = node.readAllProcessOutput();
    node.waitForProcessToFinish(10000);
    return output.toStdString();
}
} // namespace

TEST_F(ScriptHostTest, NothingRunsWithoutAContextAndALoadMakesOne)
{
    int code = 0;
    EXPECT_EQ(run("6*7", &code), "");
    EXPECT_EQ(code, -1) << "before the first load";
    juce::String ignored;
    EXPECT_EQ(actions().runScript("log('x')", ignored, "", 0, false), -1);

    actions().loadScript("var answer = 6 * 7;", "skin.js");
    EXPECT_EQ(run("answer", &code), "42");
    EXPECT_EQ(code, 0);
    // Same empty text as without a context, but code 0 tells that the script did run.
    EXPECT_EQ(run("undefined", &code), "");
    EXPECT_EQ(code, 0);
    // A queued run answers 1 for accepted, where a finished synchronous one answers 0; without a
    // context both give -1.
    EXPECT_EQ(actions().runScript("log('queued')", ignored, "", 0, false), 1);
    EXPECT_TRUE(waitForLog("queued"));

    actions().resetScripting();
    EXPECT_EQ(run("answer", &code), "");
    EXPECT_EQ(code, -1) << "between a dispose and the next load";
    actions().layoutWillBeReInitialized(nullptr, nullptr);
    EXPECT_EQ(run("1", &code), "");
    EXPECT_EQ(code, -1);
    actions().loadScript("var fresh = 1;", "skin.js");
    EXPECT_EQ(run("typeof answer + ' ' + fresh"), "undefined 1") << "a reload starts from a clean context";
}

TEST_F(ScriptHostTest, ResultsAreTheTextsNodeGives)
{
    // Even an empty script creates the context the expressions need.
    actions().loadScript("", "env");
    const char* expressions[] = { "6*7",
                                  "1/3",
                                  "0.1+0.2",
                                  "2**53+1",
                                  "-0",
                                  "1e21",
                                  "'a'+1",
                                  "[1,[2,3],null,undefined]",
                                  "({a:1})",
                                  "JSON.stringify({a:[1,'x'],b:true})",
                                  "new Date(0).toISOString()",
                                  "'\\u00e9\\u4e2d\\ud83d\\ude00'",
                                  "Symbol('s').toString()",
                                  "(function(){ return typeof this; })()",
                                  "[3,1,2].sort().reverse()",
                                  "null",
                                  "NaN" };
    for (const auto* expression : expressions)
        EXPECT_EQ(run(expression), nodeValueOf(expression)) << expression;
}

TEST_F(ScriptHostTest, ErrorsAreReportedWordForWordAndLaterScriptsStillRun)
{
    actions().loadScript("var broken = ;", "skins/test/main.js");
    actions().loadScript("log('after the broken one')", "skins/test/next.js");
    // Scripts run in load order, so once this line is there the broken script's errors have been
    // written too.
    ASSERT_TRUE(waitForLog("after the broken one"));
    int code = 0;
    EXPECT_EQ(run("var v = 1;\nthrow new Error('boom')", &code), "");
    EXPECT_EQ(code, 0) << "the run ended; its error is the console's";

    EXPECT_EQ(linesAt(4), (std::vector<std::string> {
                              "Script error:SyntaxError: Unexpected token ';'\n",
                              "Filename: skins/test/main.js\n Line: 1\n Exception: SyntaxError: Unexpected token ';'\n "
                              "Source:var broken = ;\n ",
                              "Error: boom",
                              "Filename: native:console\n Line: 2\n Exception: Error: boom\n Source:throw new "
                              "Error('boom')\n ",
                          }));
    EXPECT_EQ(run("6*7"), "42");
}

TEST_F(ScriptHostTest, HandlersReceiveTypedValuesAsThemselves)
{
    actions().loadScript(
        "function show() { var parts = [];"
        " for (var i = 0; i < arguments.length; ++i) parts.push(typeof arguments[i] + ':' + arguments[i]);"
        " log(parts.join(' | ')); return parts.length; }"
        "var holder = { method: show };",
        "skin.js");
    // Escaping just the quotes would turn \' into \\', which ends a JavaScript literal early and
    // lets the log call run. The value must arrive as plain text.
    const juce::String hostile = "it's \\'); log('evil'); //";
    EXPECT_EQ(actions().runHandler("show", { hostile, 0.5, true, 7 }, "test", true), "4");
    EXPECT_TRUE(logged("string:it's \\'); log('evil'); // | number:0.5 | boolean:true | number:7"));
    EXPECT_FALSE(logged("evil"));

    actions().runHandler("holder.method", { "queued", "\"q\"\n" }, "test", false);
    EXPECT_TRUE(waitForLog("string:queued | string:\"q\"\n"));

    EXPECT_EQ(actions().runHandler("missing", { 1 }, "click", true), "");
    const auto errors = linesAt(4);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ReferenceError: missing is not defined");
    EXPECT_EQ(errors[1].rfind("Filename: native:click\n", 0), 0u) << errors[1];
}

TEST_F(ScriptHostTest, DelayedScriptsRunOnceAndTheirIdsCountOnAcrossReloads)
{
    actions().loadScript("var ids = [setTimeout(\"log('first')\", 30), setTimeout(\"log('second')\", 30)];"
                         "log('ids ' + ids.join(','));"
                         "log('zero ' + setTimeout(\"log('at once')\", 0));",
                         "skin.js");
    // The zero-delay call uses up no id: it reports 1, the last one given out, and the first timer
    // after the reload gets 2.
    EXPECT_TRUE(waitForLog("ids 0,1"));
    EXPECT_TRUE(waitForLog("zero 1"));
    EXPECT_TRUE(waitForLog("at once"));
    EXPECT_TRUE(waitForLog("first"));
    EXPECT_TRUE(waitForLog("second"));

    actions().resetScripting();
    actions().layoutWillBeReInitialized(nullptr, nullptr);
    // The timer is due long before the run that set it clears it: a cleared one never runs.
    actions().loadScript("var cleared = setTimeout(\"log('cleared ran')\", 1);"
                         "for (var until = Date.now() + 100; Date.now() < until;) {}"
                         "clearTimeout(cleared);"
                         "log('next ' + cleared);"
                         "setTimeout(\"log('later')\", 200);",
                         "skin.js");
    EXPECT_TRUE(waitForLog("next 2")) << "the counter goes on after a reload";
    EXPECT_TRUE(waitForLog("later"));
    EXPECT_FALSE(logged("cleared ran"));

    // A stopped timer's text is gone: a later tick of the same id finds nothing.
    const auto count = consoleLines().size();
    // Id 0 belongs to the context before the reload, and 3 is the "later" timer, which has fired.
    run("clearTimeout(0); clearTimeout(3)");
    tarvelion::test::pump(50);
    EXPECT_EQ(consoleLines().size(), count) << "clearing ids that already ran does nothing";
}

TEST_F(ScriptHostTest, AResetDropsPendingDelayedScripts)
{
    actions().loadScript("setTimeout(\"log('too late')\", 50);", "skin.js");
    // The synchronous run takes its turn behind the load, so the timer is set before the reset.
    // Otherwise nothing would be pending to drop.
    ASSERT_TRUE(pumpUntil([] {
        juce::String ignored;
        return actions().runScript("1", ignored, "", 0, true) == 0;
    }));
    actions().resetScripting();
    actions().layoutWillBeReInitialized(nullptr, nullptr);
    // With 150 against 50, the dropped timer would have been due well before "kept" appears.
    actions().loadScript("setTimeout(\"log('kept')\", 150);", "skin.js");
    EXPECT_TRUE(waitForLog("kept"));
    EXPECT_FALSE(logged("too late"));
}

TEST_F(ScriptHostTest, ASynchronousRunWaitingBehindABusyScriptIsNotEnded)
{
    // A queued script keeps the engine for longer than a synchronous run may take; the run waits
    // its turn and then runs whole (a busy machine's scripts take seconds).
    actions().loadScript("var done = 0;", "skin.js");
    juce::String ignored;
    // 6500 ms exceeds the 5 s allowed to a synchronous run, so a limit that counted waiting time
    // would end the next call.
    ASSERT_EQ(actions().runScript("var t = Date.now(); while (Date.now() - t < 6500) {} done = 1;", ignored, "busy", 0,
                                  false),
              1);
    juce::String result;
    EXPECT_EQ(actions().runScript("String(done + 1)", result, "click", 0, true), 0);
    // "2" proves the busy script finished first; overtaking it would give "1".
    EXPECT_EQ(result, "2");
    // The streamed front() is evaluated only when the check fails, so it never touches an empty
    // list.
    EXPECT_TRUE(linesAt(4).empty()) << linesAt(4).front();
}

TEST_F(ScriptHostTest, ARunawaySynchronousRunIsEndedAndTheEngineGoesOn)
{
    actions().loadScript("var before = 1;", "skin.js");
    juce::String result = "untouched";
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ(actions().runScript("while (true) {}", result, "onLoad", 0, true), -1);
    // Slightly under 5000 to allow for timer tolerance; the unsigned subtraction stays right if
    // the counter wraps.
    EXPECT_GE(juce::Time::getMillisecondCounter() - started, static_cast<juce::uint32>(4900));
    // An ended run leaves the caller's string as it was, so the code must be checked before the
    // result is used.
    EXPECT_EQ(result, "untouched");
    const auto errors = linesAt(4);
    ASSERT_EQ(errors.size(), 1u) << "a stopped script is no script error";
    EXPECT_EQ(errors[0], "Script stopped: native:onLoad did not end within 5 s");
    // The context survives the stop: before still holds 1.
    EXPECT_EQ(run("before + 1"), "2");
}

TEST_F(ScriptHostTest, OtherThreadsWaitForTheirRunsWithoutLimit)
{
    actions().loadScript("var n = 0;", "skin.js");
    juce::String result;
    bool ended = false;
    std::thread worker([&] {
        // This call takes the full name, while runScript puts "native:" in front itself.
        ended = actions().runScriptAndWait("for (var i = 0; i < 1000; ++i) n += i; n", "native:worker", result);
    });
    tarvelion::test::ThreadJoiner joiner(worker);
    // No messages are pumped during the join, so the worker's run has to complete without them.
    // Both captured variables are read after it, when the worker no longer writes them. The sum 0
    // + 1 + ... + 999 is 499500.
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, "499500");
}

TEST_F(ScriptHostTest, TheDebuggerStaysClosedUnlessTheProgramWasStartedWithIt)
{
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    actions().enableDebugger(true);
    // Equality with a one-element list means the refusal is reported exactly once.
    EXPECT_EQ(linesAt(3), std::vector<std::string> { ormolay::ScriptDebugger::getNotAllowedText().toStdString() });
    EXPECT_TRUE(linesAt(2).empty());
}
