#pragma once

#include "control/AliasTranslator.h"
#include "ormolay/components/LayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace ormolay
{
class LayoutManager;

/** Binds component events to scripts and control addresses. Until a script engine stands behind
    it, it keeps no script context: it records, in call order, what it was asked to load and run,
    answers synchronous runs from a table of answers, and hands the layout requests (re-layout,
    case switches) on to its layout manager. Message thread, but for getInstance. */
class GuiActionManager : public LayoutComponent::Listener, public juce::ComponentListener
{
public:
    /** One recorded call: "load" (a script loaded under a name), "run" (a script text run under a
        source name), "handler" (a handler called with arguments), "refreshStates", "resetScripting",
        "switchCase" (the text is "switch=case"). */
    struct Call
    {
        juce::String kind, name, text;
        juce::StringArray values; // a handler's argument values, as given
    };

    /** The process-wide action manager, made on first use. */
    static GuiActionManager& getInstance();
    static GuiActionManager* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();
    ~GuiActionManager() override;

    void setLayoutManager(LayoutManager* manager, juce::ApplicationCommandManager* commands);
    LayoutManager* getLayoutManager() const noexcept { return layoutManager; }
    void setAliasTranslator(const control::AliasTranslator* translator);
    const control::AliasTranslator* getAliasTranslator() const noexcept { return aliasTranslator; }

    /** Loads a script under a name. */
    void loadScript(const juce::String& script, const juce::String& name);
    /** Runs a script under "native" or "native:" + name. With a delay the text waits under a new
        id (returned); otherwise it runs at once: synchronously the result comes from the table of
        answers (empty when the table has none), asynchronously it is queued. 0 for a run. */
    int runScript(const juce::String& script, juce::String& result, const juce::String& name, int delayMs,
                  bool synchronous);
    /** Calls a handler with argument values; the result as for runScript. */
    juce::String runHandler(const juce::String& handler, const juce::StringArray& values, const juce::String& name,
                            bool synchronous);
    /** "('text');" with each "'" escaped. */
    static juce::String quoteStringArgument(const juce::String& text);

    /** After a load: the current control and setting states go to the new components. */
    void refreshStates();
    /** Stops the timed scripts, forgets the component bindings and the script context. */
    void resetScripting();
    /** The layout manager lays the component out again (not from the parent, not forced). */
    void updateLayout(LayoutComponent* component, bool animate);
    /** The layout manager shows that case of the switch. */
    void switchCase(const juce::String& switchId, const juce::String& caseId);

    /** The answer a synchronous run of exactly that script text gives. */
    void setAnswer(const juce::String& script, const juce::String& answer);
    const std::vector<Call>& getCalls() const noexcept { return calls; }
    /** The recorded calls of one kind, as "name: text" ("text" when the name is empty). */
    juce::StringArray getCallTexts(const juce::String& kind) const;
    void clearCalls() { calls.clear(); }
    int getNumTimedScripts() const noexcept { return static_cast<int>(timedScripts.size()); }

private:
    GuiActionManager() = default;
    void record(const juce::String& kind, const juce::String& name, const juce::String& text,
                const juce::StringArray& values = {});

    LayoutManager* layoutManager = nullptr;
    juce::ApplicationCommandManager* commandManager = nullptr;
    const control::AliasTranslator* aliasTranslator = nullptr;
    std::vector<Call> calls;
    std::map<juce::String, juce::String> answers;
    std::map<int, juce::String> timedScripts;
    int nextTimedScriptId = 1;
};
} // namespace ormolay
