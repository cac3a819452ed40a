#pragma once

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/scripting/V8Runtime.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "platform/os/OsPolicy.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace ormolay::test
{
/** One message manager for the whole run (made and ended once: the X connection of a second one
    is not the first's), and the skin layer's process-wide objects end before it, the console
    last (the others log to it); V8 ends after all of them. */
inline std::optional<juce::ScopedJuceInitialiser_GUI> ormolayRunWideJuce;
inline const bool ormolayRunWideObjects = [] {
    using namespace tarvelion::test;
    atStartOfRun([] { ormolayRunWideJuce.emplace(); });
    atEndOfRun(EndStage::objects, [] { ormolayRunWideJuce.reset(); });
    atEndOfRun(EndStage::objects, [] {
        TimedRepainter::deleteInstance();
        ColorIdRegistry::deleteInstance();
        LookAndFeelCatalog::deleteInstance();
        LayoutManager::deleteInstance();
        GuiActionManager::deleteInstance();
        DeveloperConsole::deleteInstance();
    });
    // V8 last: every isolate has gone with the objects above.
    atEndOfRun(EndStage::signalLibrary, [] { v8runtime::shutdown(); });
    return true;
}();

/** The console's lines since the fixture began, as "level text". */
class ConsoleFixture : public testing::Test
{
protected:
    ConsoleFixture() { DeveloperConsole::getInstance().clear(); }
    ~ConsoleFixture() override { platform::setOsPolicy(std::nullopt); }

    static std::vector<std::string> consoleLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : DeveloperConsole::getInstance().getLines())
            lines.push_back(std::to_string(line.level) + " " + line.text.toStdString());
        return lines;
    }
};

/** A folder of its own under the temporary folder (mkdtemp), deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("ormolay-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = juce::File(juce::String(pattern));
    }
    ~TemporaryFolder() { folder.deleteRecursively(false); }
    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile(const juce::String& relative) const { return folder.getChildFile(relative); }
    /** Writes the text to the relative path, folders included; the file. */
    juce::File write(const juce::String& relative, const juce::String& text) const
    {
        auto file = folder.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
        return file;
    }

private:
    juce::File folder;
};
/** Script handlers of a fixture on the process-wide action manager's engine: each named function
    logs "name(its arguments' texts, joined by ', ')" to the console at level 1 and returns the
    answer set for exactly that text (undefined when none). */
class ScriptHandlers
{
public:
    /** A fresh engine with a context holding the handlers. */
    static void load(const juce::StringArray& names)
    {
        auto& actions = GuiActionManager::getInstance();
        actions.layoutWillBeReInitialized(nullptr, nullptr);
        juce::String script = "var answers = {};\n"
                              "function fixtureHandler(name, args) {\n"
                              "  var text = name + '(' + Array.prototype.map.call(args, String).join(', ') + ')';\n"
                              "  log(text);\n"
                              "  return answers[text];\n"
                              "}\n"
                              "function setAnswer(call, answer) { answers[call] = answer; }\n";
        for (const auto& name : names)
            script << "function " << name << "() { return fixtureHandler('" << name << "', arguments); }\n";
        actions.loadScript(script, "fixture.js");
    }
    static void setAnswer(const juce::String& call, const juce::String& answer)
    {
        GuiActionManager::getInstance().runHandler("setAnswer", { call, answer }, "fixture", true);
    }
    /** The handler calls logged since the console was last cleared, once the scripts queued
        before have run. */
    static juce::StringArray calls()
    {
        juce::String ignored;
        GuiActionManager::getInstance().runScript("0", ignored, "fixture", 0, true);
        juce::StringArray texts;
        for (const auto& line : DeveloperConsole::getInstance().getLines())
            if (line.level == 1)
                texts.add(line.text);
        return texts;
    }
    static int count(const juce::String& call) { return countOf(calls(), call); }
    static void clear() { DeveloperConsole::getInstance().clear(); }

private:
    static int countOf(const juce::StringArray& texts, const juce::String& text)
    {
        int found = 0;
        for (const auto& each : texts)
            found += each == text ? 1 : 0;
        return found;
    }
};

/** The first layout component registered under the id (null when none). */
inline LayoutComponent* findLayoutComponent(LayoutManager& manager, const juce::String& id)
{
    return dynamic_cast<LayoutComponent*>(manager.getRegistry().getComponentById(id, false));
}

/** The ids of the component's layout children, in order. */
inline juce::StringArray layoutChildIds(const LayoutComponent& parent)
{
    juce::StringArray ids;
    for (auto* child : parent.getLayoutChildren())
        ids.add(child->getRegistryId());
    return ids;
}
} // namespace ormolay::test
