#include "ormolay/scripting/GuiActionManager.h"

#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay
{
using GuiActionManagerHolder = realtime::SharedInstance<GuiActionManager>;

GuiActionManager& GuiActionManager::getInstance()
{
    return *GuiActionManagerHolder::get([] { return new GuiActionManager(); });
}

GuiActionManager* GuiActionManager::getInstanceWithoutCreating() noexcept
{
    return GuiActionManagerHolder::getWithoutCreating();
}

void GuiActionManager::deleteInstance() { GuiActionManagerHolder::end(); }

GuiActionManager::~GuiActionManager() { GuiActionManagerHolder::forget(this); }

void GuiActionManager::setLayoutManager(LayoutManager* manager, juce::ApplicationCommandManager* commands)
{
    layoutManager = manager;
    commandManager = commands;
}

void GuiActionManager::setAliasTranslator(const control::AliasTranslator* translator) { aliasTranslator = translator; }

void GuiActionManager::record(const juce::String& kind, const juce::String& name, const juce::String& text,
                              const juce::StringArray& values)
{
    calls.push_back({ kind, name, text, values });
}

void GuiActionManager::loadScript(const juce::String& script, const juce::String& name)
{
    record("load", name, script);
}

int GuiActionManager::runScript(const juce::String& script, juce::String& result, const juce::String& name, int delayMs,
                                bool synchronous)
{
    result = {};
    const auto sourceName = name.isEmpty() ? juce::String("native") : "native:" + name;
    if (delayMs > 0)
    {
        const int id = nextTimedScriptId++;
        timedScripts[id] = script + "\n";
        record("timed", sourceName, script);
        return id;
    }
    record("run", sourceName, script);
    if (synchronous)
    {
        const auto answer = answers.find(script);
        if (answer != answers.end())
            result = answer->second;
    }
    return 0;
}

juce::String GuiActionManager::runHandler(const juce::String& handler, const juce::StringArray& values,
                                          const juce::String& name, bool synchronous)
{
    const auto text = handler + "(" + values.joinIntoString(", ") + ")";
    record("handler", name, text, values);
    if (synchronous)
    {
        const auto answer = answers.find(text);
        if (answer != answers.end())
            return answer->second;
    }
    return {};
}

juce::String GuiActionManager::quoteStringArgument(const juce::String& text)
{
    return "('" + text.replace("'", "\\'") + "');";
}

void GuiActionManager::refreshStates() { record("refreshStates", {}, {}); }

void GuiActionManager::resetScripting()
{
    timedScripts.clear();
    record("resetScripting", {}, {});
}

void GuiActionManager::updateLayout(LayoutComponent* component, bool animate)
{
    if (layoutManager != nullptr)
        layoutManager->updateLayout(component, animate, false, false, juce::Time::getMillisecondCounter());
}

void GuiActionManager::switchCase(const juce::String& switchId, const juce::String& caseId)
{
    record("switchCase", {}, switchId + "=" + caseId);
    if (layoutManager != nullptr)
        layoutManager->switchCase(switchId, caseId);
}

void GuiActionManager::setAnswer(const juce::String& script, const juce::String& answer) { answers[script] = answer; }

juce::StringArray GuiActionManager::getCallTexts(const juce::String& kind) const
{
    juce::StringArray texts;
    for (const auto& call : calls)
        if (call.kind == kind)
            texts.add(call.name.isEmpty() ? call.text : call.name + ": " + call.text);
    return texts;
}
} // namespace ormolay
