#pragma once

#include "control/AliasTranslator.h"
#include "control/ControlCenter.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/TickTimer.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/ScriptDebugger.h"
#include "ormolay/scripting/V8Host.h"
#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ormolay
{
class DataSourceBase;
class LayoutManager;
class GuiActionManager;

/** Binds component events to the skin's scripts and control addresses, and hosts the skin's
    JavaScript: one V8 isolate and context, used only by the one thread of its pool, where every
    script runs in the order it was queued. Event handlers are queued and return at once; the
    layout manager and the console run scripts and wait for their results. Message thread unless
    a function says otherwise. */
class GuiActionManager : public juce::KeyListener,
                         public control::StateChangeListener,
                         public control::ControlCenter::TakeOverListener,
                         public settings::SettingsListener,
                         public juce::ComponentListener,
                         public juce::Button::Listener,
                         public juce::Slider::Listener,
                         public juce::TextEditor::Listener,
                         public StylableImageButtonComponent::Listener,
                         public LayoutComponent::Listener,
                         public LayoutManagerListener,
                         public control::ControlCenter::RegisterControllableListener,
                         private juce::MultiTimer,
                         private juce::AsyncUpdater
{
public:
    /** The longest a synchronous run started on the message thread may take before it is ended: the
        interface waits on it. */
    static constexpr int messageThreadRunLimitMs = 5000;
    /** The longest any other run may take before it is ended (the engine's watchdog ends it):
        v8host::Engine::defaultRunLimitMs unless setScriptRunLimitMs gave another. */
    static int scriptRunLimitMs() noexcept;
    /** Sets that limit for the runs started after it (any thread); 0 or less brings back the
        default. For a test whose script must meet another bound first on a slow build. */
    static void setScriptRunLimitMs(int ms) noexcept;
    /** The longest such a run may wait behind other scripts before it is given up (not run): a busy
        machine's scripts take seconds, and each of them ends within its own limit. */
    static constexpr int messageThreadQueueLimitMs = 30000;

    /** The process-wide action manager, made on first use. */
    static GuiActionManager& getInstance();
    static GuiActionManager* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();
    ~GuiActionManager() override;

    void setLayoutManager(LayoutManager* manager, juce::ApplicationCommandManager* commands);
    LayoutManager* getLayoutManager() const noexcept { return layoutManager; }
    void setAliasTranslator(const control::AliasTranslator* translator);
    const control::AliasTranslator* getAliasTranslator() const noexcept { return aliasTranslator; }

    /** Any thread. Creates the context first when there is none (and the engine, when it has not
        started), then queues the script under the source name as given. */
    void loadScript(const juce::String& script, const juce::String& sourceName);
    /** Any thread but the script thread for synchronous runs. The source name is "native", or
        "native:" + name. -1 when no context exists. With a delay: the script runs once from a
        timer, and the id for stopDelayedScript comes back. Without: queued (1), or run and waited
        for (0, result set; -1 when the run did not finish: from the message thread a run is ended
        after messageThreadRunLimitMs, from elsewhere after scriptRunLimitMs). */
    int runScript(const juce::String& script, juce::String& result, const juce::String& name, int delayMs,
                  bool synchronous);
    /** Calls a handler (a function's name or an expression giving one) with typed arguments:
        booleans, numbers and texts reach the script as such, never as source text. The source
        name as for runScript. Synchronously the result text; queued, empty. */
    juce::String runHandler(const juce::String& handler, const juce::Array<juce::var>& arguments,
                            const juce::String& name, bool synchronous);
    /** Any thread: queues the script (source name as given). */
    void queueScript(const juce::String& script, const juce::String& sourceName);
    /** Runs the script after every job queued before it and waits for it without limit; whether
        it finished. Not on the script thread. */
    bool runScriptAndWait(const juce::String& script, const juce::String& sourceName, juce::String& result);
    /** Any thread: the delayed script of that id does not run. */
    void stopDelayedScript(int id);
    /** Any thread: the remote script debugger on or off. */
    void enableDebugger(bool enable);
    /** Whether the debugger's port is open. */
    bool isDebuggerEnabled() const noexcept;

    /** After a load: the current control and setting states go to the new components. */
    void refreshStates();
    /** Stops the delayed scripts, forgets the handlers and disposes of the engine: the script running
        now is ended and those queued do not run. */
    void resetScripting();
    /** The layout manager lays the component out again (not from the parent, not forced). */
    void updateLayout(LayoutComponent* component, bool animate);
    /** The layout manager shows that case of the switch. */
    void switchCase(const juce::String& switchId, const juce::String& caseId);

    /** The control centre the events' commands go to (the program's when the manager is made). */
    void setControlCenter(control::ControlCenter* centre);
    control::ControlCenter* getControlCenter() const noexcept { return controlCenter; }

    // Events of the holders and their widgets: scripts queued, commands performed at once.
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void buttonClicked(juce::Button* button) override;
    void buttonValueChanged(StylableImageButtonComponent* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    /** A user's move sends and runs; a state applied to the slider runs the script alone. */
    void handleSliderValue(juce::Slider* slider, bool runScript, bool sendControl);
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void leftButtonDown(LayoutComponent* holder) override;
    void leftButtonUp(LayoutComponent* holder) override;
    void rightButtonDown(LayoutComponent* holder) override;
    void rightButtonUp(LayoutComponent* holder) override;
    void mouseEntered(LayoutComponent* holder) override;
    void mouseExited(LayoutComponent* holder) override;
    void mouseDoubleClicked(LayoutComponent* holder) override;
    void mouseDragged(LayoutComponent* holder) override;
    void itemDragEntered(LayoutComponent* holder) override;
    void itemDragExited(LayoutComponent* holder) override;

    // The scripts' control functions (script thread). Without an alias translator the dispatches
    // wait, in tables, for its arrival; the queries give neutral values.
    void dispatchLogicControl(const juce::String& address, bool value);
    void dispatchStringControl(const juce::String& address, const juce::String& value);
    void dispatchIntegerControl(const juce::String& address, int value);
    void dispatchRealControl(const juce::String& address, double value);
    void dispatchTriggerControl(const juce::String& address);
    void dispatchNormalControl(const juce::String& address, double value);
    void dispatchAppControl(const juce::String& address);
    void toggleLogicControl(const juce::String& address);
    double getNormalControlState(const juce::String& address);
    bool getLogicControlState(const juce::String& address);
    juce::String getStringControlState(const juce::String& address);
    int getIntegerControlState(const juce::String& address);

    // Handler registrations (script thread; the tables are read on the message thread).
    void registerKeyPressHandler(const juce::String& keyText, const juce::String& handler);
    void unregisterKeyPressHandler(const juce::String& keyText, const juce::String& handler);
    void registerSettingHandler(const juce::String& key, const juce::String& handler);
    void unregisterSettingHandler(const juce::String& key, const juce::String& handler);
    void registerDatasourceSelectionHandler(const juce::String& uri, const juce::String& handler);
    void unregisterDatasourceSelectionHandler(const juce::String& uri, const juce::String& handler);
    void registerCommandHandler(const juce::String& address, const juce::String& handler);
    void unregisterCommandHandler(const juce::String& address, const juce::String& handler);
    /** The handlers registered for the resolved address, in registration order. */
    juce::StringArray getCommandHandlers(const control::ControlAddress& address) const;
    juce::StringArray getSettingHandlers(const juce::String& key) const;

    // The way back: control states to the bound components and the scripts' command handlers.
    /** Any thread: off the message thread the state is queued for it; on it, applied. States of a
        full broadcast with origin flag 1, and every state before the alias translator, are ignored. */
    void stateChanged(const control::ControlCenter* source, const control::ControlState& state) override;
    /** Message thread: applies every queued state, in delivery order. */
    void processChangedStates();
    void takeOverChanged(const control::ControlAddress& address, const control::ControlValue& value,
                         const control::ControlValue& previous) override;
    void controllablesRegistered() override;
    /** The program's settings the setting handlers follow (only those the skin may read). */
    void setSettingsManager(settings::SettingsManager* settings);
    void settingChanged(const settings::SettingsManager* settings, int id) override;
    int getMonitorCount() const noexcept { return monitorCount.load(); }

    // LayoutManagerListener: a fresh engine for every skin load.
    void layoutWillBeReInitialized(const LayoutManager*, SkinSource*) override;

    /** True on the script thread. */
    bool isScriptThread() const;

    /** Any thread: runs the work on the message thread and waits until it has run (at once on the
        message thread). The message loop serves it, or, while the message thread waits on a script
        (a synchronous run, a load, the engine's jobs), that wait does, its time limit paused, so a
        script can read the interface and show dialogs while the interface waits on it. False, the
        work not run, once the manager is going away. */
    bool callOnMessageThread(const std::function<void()>& work);
    /** Any thread: the work runs on the message thread after the calls handed over before it, and
        this returns at once (on the message thread it runs at once). Dropped once the manager is
        going away. */
    void postToMessageThread(std::function<void()> work);
    /** Message thread: runs the calls handed over so far (and those that come meanwhile) now,
        rather than when the message loop reaches them. */
    void serveMessageThreadCalls();
    /** The question's answer from the message thread, or the fallback when it did not run. */
    template <typename Answer>
    Answer askMessageThread(const std::function<Answer()>& question, Answer fallback)
    {
        auto answer = std::make_shared<Answer>(fallback);
        if (!callOnMessageThread([answer, &question] { *answer = question(); }))
            return fallback;
        return *answer;
    }

    using ScriptFunctionMaker = std::function<std::vector<v8host::GlobalFunction>(GuiActionManager&)>;
    /** Functions for every context made from now on, after the manager's own ones (a test's or a
        tool's additions; a later one of the same name wins). */
    void setExtraScriptFunctions(ScriptFunctionMaker maker) { extraScriptFunctions = std::move(maker); }

    // The layout operations the scripts ask for, on the message thread (posted from elsewhere);
    // an id names the first component registered under it, and an unknown one does nothing.
    /** Lays out the component of the id again, or the whole body when the id is empty or unknown. */
    void updateLayoutById(const juce::String& id, bool animate);
    void updateWholeLayout();
    void setComponentVisible(const juce::String& id, bool visible, bool animate);
    /** The component shows itself active or not (a Logic value with no control address). */
    void setComponentActive(const juce::String& id, bool active);
    void setTemplateArgument(const juce::String& id, const juce::String& name, const juce::String& value);
    void moveComponent(const juce::String& id, const juce::String& newParentId, const juce::String& afterId,
                       const juce::String& beforeId);
    /** The viewport of the component to x, then y; an animated scroll ends with the script. */
    void scrollComponentTo(const juce::String& id, int x, int y, int durationMs, const juce::String& onEnd);
    void editStyleClass(const juce::String& className, const juce::String& property, const juce::String& value);
    void preventLayoutUpdate(bool prevent);
    void preventComponentMotion(bool prevent);
    void setActiveTouchbar(const juce::String& name);
    // Queries, answered by the message thread.
    bool hasClass(const juce::String& id, const juce::String& className);
    bool isMouseOver(const juce::String& id);
    juce::String getActiveTouchbar();

    /** Message thread: the selection handlers of the URI are called with it and the source's first
        selected index. */
    void datasourceSelectionChanged(const juce::String& uri, DataSourceBase& source);

private:
    class InitV8Job;
    class CreateV8ContextJob;
    class ExecuteV8Job;
    class DelayedScriptJob;
    class DisposeV8Job;
    class EnableDebuggerJob;
    class ProcessDebugMessagesJob;
    class MessageThreadCalls;
    class SelectionWatcher;

    GuiActionManager();

    /** The global object's functions; the one place where script functions are registered. */
    std::vector<v8host::GlobalFunction> makeGlobalFunctions();
    int runDelayed(const juce::String& script, int delayMs);
    /** Script thread: the delayed script's text, taken out; empty when it was cleared. */
    juce::String takeDelayedScript(juce::int64 id);
    int runAndWait(ExecuteV8Job& job, juce::String& result);
    void runOnPoolAndWait(juce::ThreadPoolJob& job);
    /** The console's lines for a run that failed or was ended by its bounds (nothing for others). */
    void report(const v8host::RunResult& run, const juce::String& sourceName, int limitMs);
    void switchDebugger(bool enable);
    /** Waits for the job. On the message thread the calls of callOnMessageThread are served
        meanwhile, and with a queue limit (ms, -1 for none) false comes once the job has waited that
        long without starting, the time spent serving and paused in the debugger left out: the job
        is then taken out of the pool and never runs. */
    bool waitForJob(juce::ThreadPoolJob& job, int queueLimitMs);
    /** Message thread: the relayouts the posted calls left waiting, done now. */
    void flushDeferredRelayouts();
    /** Message thread: one watcher per URI calls the selection handlers. */
    void watchSelection(const juce::String& uri);

    struct KeyCodeOrder
    {
        bool operator()(const juce::KeyPress& a, const juce::KeyPress& b) const
        {
            return a.getKeyCode() < b.getKeyCode();
        }
    };

    control::ControlAddress resolve(const juce::String& text) const;
    control::ControlAddress translate(const juce::String& text) const;
    int valueTypeOf(const control::ControlAddress& address) const;
    void perform(const control::ControlAddress& address, const control::ControlAction& action,
                 control::CommandOrigin origin = control::CommandOrigin::userInterface);
    void performMouseOutput(const juce::String& addressText, bool down);
    void sendSelectedIndex(int index, const control::ControlAddress& address);
    void sendEditorText(LayoutComponent& holder);
    void queueText(const juce::String& text, const juce::String& name);
    void queueHandler(const juce::String& handler, const juce::Array<juce::var>& arguments, const juce::String& name);
    void queueSubmitLike(const juce::String& handler, const juce::String& text, const juce::String& name);
    void resolvePendingCommandHandlers();
    void flushPendingDispatches();
    /** Under the handler lock: without a translator yet, runs hold (which keeps the dispatch for
        later) and answers true; else false. */
    bool heldForTranslator(const std::function<void()>& hold);

    void timerCallback(int timerId) override;
    void displayChanged();
    void applyState(const control::ControlState& state);
    /** Shared with the table, which a state's delivery may clear: no copy of the list per state. */
    using BoundHolders = std::shared_ptr<const juce::Array<LayoutComponent*>>;
    BoundHolders holdersBoundTo(const control::ControlAddress& address) const;
    void handleAsyncUpdate() override;
    static void debugMessageDispatchHandler();

    LayoutManager* layoutManager = nullptr;
    /** The holders bound to each address a state came for, as the registry listed them at its
        version: a state looks its holders up without writing its address as text. */
    struct AddressHash
    {
        size_t operator()(const control::ControlAddress& address) const noexcept;
    };
    mutable std::unordered_map<control::ControlAddress, BoundHolders, AddressHash> boundHolders;
    mutable juce::uint64 boundHoldersVersion = 0;
    /** Each such address as text, which no version of the registry changes: a pack's load moves
        the registry on between its states, and writing the text was most of a state's look-up. */
    const juce::String& textOf(const control::ControlAddress& address) const;
    mutable std::unordered_map<control::ControlAddress, juce::String, AddressHash> addressTexts;
    /** The command handlers of each address a state came for, as read from their table at its
        version (which every change of the table moves on): message thread. */
    juce::StringArray handlersFor(const control::ControlAddress& address) const;
    std::atomic<juce::uint64> commandHandlersVersion { 1 };
    mutable std::unordered_map<control::ControlAddress, juce::StringArray, AddressHash> handlersByAddress;
    mutable juce::uint64 handlersByAddressVersion = 0;
    juce::ApplicationCommandManager* commandManager = nullptr;
    const control::AliasTranslator* aliasTranslator = nullptr;
    control::ControlCenter* controlCenter = nullptr;
    settings::SettingsManager* settingsManager = nullptr;

    // The handler tables: written by scripts on the script thread, read on the message thread.
    juce::CriticalSection handlerLock;
    std::multimap<juce::KeyPress, juce::String, KeyCodeOrder> keyPressHandlers;
    std::multimap<juce::String, juce::String> settingHandlers;
    std::multimap<control::ControlAddress, juce::String> commandHandlers;
    std::multimap<juce::String, juce::String> pendingCommandHandlers;
    std::multimap<juce::String, juce::String> selectionHandlers;
    // Dispatches made before the alias translator came, in the order they are flushed.
    std::multimap<juce::String, bool> pendingLogicDispatches;
    std::multimap<juce::String, juce::String> pendingStringDispatches;
    std::multimap<juce::String, int> pendingIntegerDispatches;
    std::multimap<juce::String, double> pendingRealDispatches;
    std::multimap<juce::String, bool> pendingTriggerDispatches;
    std::multimap<juce::String, double> pendingNormalDispatches;
    juce::StringArray pendingAppDispatches;

    // The states queued by the centre's thread: it fills one queue while the message thread drains
    // the other; the two change places under the lock.
    juce::CriticalSection stateLock;
    std::deque<control::ControlState> stateQueueA, stateQueueB;
    std::deque<control::ControlState>* drainingStates = &stateQueueA;
    std::deque<control::ControlState>* fillingStates = &stateQueueB;
    // Raised with a queued state; the relay's tick on the message thread applies the queue (in the
    // pass the window's refresh runs in, rather than a wake-up of the message thread of its own).
    std::atomic<bool> statesQueued { false };
    std::unique_ptr<realtime::AudioToMessageRelay::Client> stateTick;
    // The desktop's displays, counted again twice a second on the relay's ticks.
    realtime::TickTimer displayWatch { [this] { displayChanged(); } };
    std::atomic<int> monitorCount { 0 };

    v8host::Engine engine; // touched only by the pool's thread, but for terminateRunning
    // The remote debugger: its isolate work on the pool's thread, its socket on a thread of its own.
    std::unique_ptr<ScriptDebugger> debugger;

    juce::CriticalSection delayedLock; // delayedScripts and nextDelayedScriptId: set by scripts, read by timers
    juce::int64 nextDelayedScriptId = 0;
    std::map<juce::int64, juce::String> delayedScripts;

    ScriptFunctionMaker extraScriptFunctions;
    std::shared_ptr<MessageThreadCalls> messageThreadCalls; // shared with the messages posted to serve them
    std::map<juce::String, std::shared_ptr<SelectionWatcher>> selectionWatchers; // message thread

    juce::ThreadPool pool { 1 };
};
} // namespace ormolay
