#include "ormolay/scripting/GuiActionManager.h"

#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/ScriptText.h"
#include "ormolay/scripting/V8Runtime.h"

#include <atomic>

namespace ormolay
{
using GuiActionManagerHolder = realtime::SharedInstance<GuiActionManager>;

namespace
{
juce::String sourceNameFor(const juce::String& name)
{
    return name.isEmpty() ? juce::String("native") : "native:" + name;
}

std::string utf8(const juce::String& text) { return text.toStdString(); }

std::atomic<int> guiScriptRunLimitMs { v8host::Engine::defaultRunLimitMs };

v8host::Value toScriptValue(const juce::var& value)
{
    if (value.isBool())
        return v8host::Value::ofBoolean(static_cast<bool>(value));
    if (value.isInt() || value.isInt64() || value.isDouble())
        return v8host::Value::ofNumber(static_cast<double>(value));
    if (value.isVoid() || value.isUndefined())
        return {};
    return v8host::Value::ofString(utf8(value.toString()));
}
} // namespace

// --- calls on the message thread ----------------------------------------------------------------

/** The work other threads wait to have run on the message thread, in the order it came. */
class GuiActionManager::MessageThreadCalls
{
public:
    struct Call
    {
        explicit Call(std::function<void()> task) : work(std::move(task)) {}
        const std::function<void()> work; // a copy: a posted call outlives its caller's
        juce::WaitableEvent done { true };
        bool ran = false;
    };

    /** False once closed. When no message of the message loop is on its way to serve the calls
        yet, needsMessage is set: the caller posts one (a script posts calls by the thousand at a
        skin's load, and one message serves them all). */
    bool add(const std::shared_ptr<Call>& call, bool& needsMessage)
    {
        {
            const juce::ScopedLock guard(lock);
            if (closed)
                return false;
            pending.push_back(call);
            needsMessage = !messageOnItsWay;
            messageOnItsWay = true;
        }
        arrived.signal();
        return true;
    }

    /** Message thread: the message loop's serve. A call added from now on posts a message again. */
    void serveFromMessage()
    {
        {
            const juce::ScopedLock guard(lock);
            messageOnItsWay = false;
        }
        serve();
    }

    /** Message thread: runs every waiting call, those that come meanwhile included. */
    void serve()
    {
        for (;;)
        {
            std::shared_ptr<Call> call;
            {
                const juce::ScopedLock guard(lock);
                if (pending.empty())
                    return;
                call = pending.front();
                pending.pop_front();
            }
            call->work();
            call->ran = true;
            call->done.signal();
        }
    }

    /** True when a call came within the time (or came before and was not yet seen). */
    bool waitForCall(int timeoutMs) { return arrived.wait(timeoutMs); }

    /** Runs nothing more: the waiting callers and later ones return without their work done. */
    void close()
    {
        std::deque<std::shared_ptr<Call>> dropped;
        {
            const juce::ScopedLock guard(lock);
            closed = true;
            dropped.swap(pending);
        }
        for (auto& call : dropped)
            call->done.signal();
    }

private:
    juce::CriticalSection lock;
    std::deque<std::shared_ptr<Call>> pending;
    bool closed = false;
    bool messageOnItsWay = false; // a message posted to serve the calls has not started serving yet
    juce::WaitableEvent arrived;
};

bool GuiActionManager::callOnMessageThread(const std::function<void()>& work)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
    {
        flushDeferredRelayouts();
        work();
        return true;
    }
    if (messages == nullptr)
        return false;
    // A question sees the layout that what was posted before it gives.
    auto call = std::make_shared<MessageThreadCalls::Call>([this, work] {
        flushDeferredRelayouts();
        work();
    });
    bool needsMessage = false;
    if (!messageThreadCalls->add(call, needsMessage))
        return false;
    // The message loop serves it when the message thread waits on nothing of ours.
    if (needsMessage)
        juce::MessageManager::callAsync([calls = messageThreadCalls] { calls->serveFromMessage(); });
    // A script's wait for the message thread is not the script's time.
    const v8host::WaitOutsideScript outside;
    call->done.wait(-1);
    return call->ran;
}

void GuiActionManager::postToMessageThread(std::function<void()> work)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
    {
        work();
        return;
    }
    // In the same queue as the calls waited for, so that a later question sees what was posted.
    // The relayouts that posted calls ask for are done together, before the next question or
    // once the message loop has handled what waits.
    auto deferred = [this, task = std::move(work)] {
        const LayoutManager::RelayoutDeferral deferral(layoutManager);
        task();
    };
    bool needsMessage = false;
    if (messages == nullptr
        || !messageThreadCalls->add(std::make_shared<MessageThreadCalls::Call>(std::move(deferred)), needsMessage))
        return;
    if (needsMessage)
        juce::MessageManager::callAsync([calls = messageThreadCalls] { calls->serveFromMessage(); });
}

void GuiActionManager::serveMessageThreadCalls()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && messages->isThisTheMessageThread())
        messageThreadCalls->serve();
}

bool GuiActionManager::waitForJob(juce::ThreadPoolJob& job, int queueLimitMs)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
        return pool.waitForJobToFinish(&job, -1);
    double queued = 0.0;
    auto last = juce::Time::getMillisecondCounterHiRes();
    while (pool.contains(&job))
    {
        const bool called = messageThreadCalls->waitForCall(2);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The wait behind the scripts queued before it, its user's time at a breakpoint left out;
        // once the job runs, the engine bounds it.
        if ((debugger == nullptr || !debugger->isPaused()) && !pool.isJobRunning(&job))
            queued += now - last;
        if (called)
            messageThreadCalls->serve();
        // What the scripts asked of the message thread is not their time either.
        last = juce::Time::getMillisecondCounterHiRes();
        if (queueLimitMs >= 0 && queued >= queueLimitMs && !pool.isJobRunning(&job) && pool.removeJob(&job, false, 0))
            return false;
    }
    // The caller reads what the script's posted calls did, and the layout they gave.
    messageThreadCalls->serve();
    flushDeferredRelayouts();
    return true;
}

void GuiActionManager::flushDeferredRelayouts()
{
    if (layoutManager != nullptr)
        layoutManager->flushDeferredRelayouts();
}

// --- jobs ---------------------------------------------------------------------------------------

/** A job of this manager's pool, so that the script thread can be told from the others. */
class ManagerJob : public juce::ThreadPoolJob
{
public:
    ManagerJob(const juce::String& name, GuiActionManager* owner) : juce::ThreadPoolJob(name), manager(owner) {}
    GuiActionManager* const manager;
};

class GuiActionManager::InitV8Job : public ManagerJob
{
public:
    explicit InitV8Job(GuiActionManager* owner) : ManagerJob("InitV8Job", owner) {}
    JobStatus runJob() override
    {
        manager->engine.startIsolate();
        return jobHasFinished;
    }
};

class GuiActionManager::CreateV8ContextJob : public ManagerJob
{
public:
    explicit CreateV8ContextJob(GuiActionManager* owner) : ManagerJob("CreateV8ContextJob", owner) {}
    JobStatus runJob() override
    {
        if (!manager->engine.hasIsolate())
            manager->engine.startIsolate();
        manager->engine.createContext(manager->makeGlobalFunctions());
        return jobHasFinished;
    }
};

class GuiActionManager::DisposeV8Job : public ManagerJob
{
public:
    explicit DisposeV8Job(GuiActionManager* owner) : ManagerJob("DisposeV8Job", owner) {}
    JobStatus runJob() override
    {
        manager->engine.dispose();
        return jobHasFinished;
    }
};

class GuiActionManager::ExecuteV8Job : public ManagerJob
{
public:
    ExecuteV8Job(GuiActionManager* owner, juce::String text, juce::String source, bool queued)
        : ManagerJob("ExecuteV8Job", owner), script(std::move(text)), sourceName(std::move(source)),
          asynchronous(queued)
    {
    }

    JobStatus runJob() override
    {
        started = true;
        const auto run = handler.isEmpty() ? manager->engine.run(utf8(script), utf8(sourceName), limitMs)
                                           : manager->engine.call(utf8(handler), arguments, utf8(sourceName), limitMs);
        manager->report(run, sourceName, limitMs);
        finished = run.outcome == v8host::RunResult::Outcome::finished;
        ended = run.outcome == v8host::RunResult::Outcome::timedOut
                || run.outcome == v8host::RunResult::Outcome::outOfMemory
                || run.outcome == v8host::RunResult::Outcome::terminated;
        if (finished && run.hasValue)
            result = fromUtf8(run.text);
        return jobHasFinished;
    }

    const juce::String script, sourceName;
    juce::String handler; // when set, called with the arguments instead of running the script
    std::vector<v8host::Value> arguments;
    int limitMs = scriptRunLimitMs();
    juce::String result;
    bool finished = false;
    bool ended = false; // by its bounds or by endRuns, before its end
    bool started = false;
    const bool asynchronous;
};

class GuiActionManager::DelayedScriptJob : public ManagerJob
{
public:
    DelayedScriptJob(GuiActionManager* owner, juce::int64 timerId) : ManagerJob("DelayedScriptJob", owner), id(timerId)
    {
    }

    // The text is taken only here, on the script thread, after the run that set the timer has ended:
    // a clearTimeout in that run (or any run queued before this one) wins over a timer that fired.
    JobStatus runJob() override
    {
        const auto script = manager->takeDelayedScript(id);
        if (script.isEmpty())
            return jobHasFinished;
        const auto sourceName = sourceNameFor("timerCallback");
        manager->report(manager->engine.run(utf8(script), utf8(sourceName), scriptRunLimitMs()), sourceName,
                        scriptRunLimitMs());
        return jobHasFinished;
    }

    const juce::int64 id;
};

class GuiActionManager::EnableDebuggerJob : public ManagerJob
{
public:
    EnableDebuggerJob(GuiActionManager* owner, bool on) : ManagerJob("EnableDebuggerJob", owner), enable(on) {}
    JobStatus runJob() override
    {
        manager->switchDebugger(enable);
        return jobHasFinished;
    }
    const bool enable;
};

class GuiActionManager::ProcessDebugMessagesJob : public ManagerJob
{
public:
    explicit ProcessDebugMessagesJob(GuiActionManager* owner) : ManagerJob("ProcessDebugMessagesJob", owner) {}
    // The debugger's waiting client messages, served between two script runs: each is a run of its
    // own, what the client evaluates bounded as any script.
    JobStatus runJob() override
    {
        if (manager->debugger != nullptr)
            manager->debugger->processMessages([this](const std::function<void()>& dispatch) {
                manager->report(manager->engine.runHostWork(dispatch, scriptRunLimitMs()), "debugger evaluation",
                                scriptRunLimitMs());
            });
        return jobHasFinished;
    }
};

// --- life ---------------------------------------------------------------------------------------

GuiActionManager& GuiActionManager::getInstance()
{
    return *GuiActionManagerHolder::get([] { return new GuiActionManager(); });
}

GuiActionManager* GuiActionManager::getInstanceWithoutCreating() noexcept
{
    return GuiActionManagerHolder::getWithoutCreating();
}

void GuiActionManager::deleteInstance() { GuiActionManagerHolder::end(); }

int GuiActionManager::scriptRunLimitMs() noexcept { return guiScriptRunLimitMs.load(std::memory_order_relaxed); }

void GuiActionManager::setScriptRunLimitMs(int ms) noexcept
{
    guiScriptRunLimitMs.store(ms > 0 ? ms : v8host::Engine::defaultRunLimitMs, std::memory_order_relaxed);
}

GuiActionManager::GuiActionManager()
    : LayoutManagerListener(false), messageThreadCalls(std::make_shared<MessageThreadCalls>())
{
    debugger = std::make_unique<ScriptDebugger>([this] { triggerAsyncUpdate(); });
    // The debugger learns of every context before its scripts compile, and lets an isolate go
    // before it is disposed.
    engine.setObserver([this](v8host::Engine::Event event, v8::Isolate*, v8::Local<v8::Context> context) {
        switch (event)
        {
            case v8host::Engine::Event::contextCreated: debugger->contextCreated(context, {}); break;
            case v8host::Engine::Event::contextDisposing: debugger->contextDestroyed(context); break;
            case v8host::Engine::Event::isolateDisposing: debugger->detach(); break;
        }
    });
    setControlCenter(control::ControlCenter::getProgramControlCenter());
    displayChanged();
    // The framework tells no display changes: the desktop's displays are compared twice a second.
    displayWatch.startTimer(500);
    // A poll rather than a request: applying the states may run a loop of its own, and the relay's
    // ticks inside it go on (AudioToMessageRelay::Mode::everyTick).
    stateTick = std::make_unique<realtime::AudioToMessageRelay::Client>(
        [this] {
            if (statesQueued.exchange(false, std::memory_order_acq_rel))
                processChangedStates();
        },
        realtime::AudioToMessageRelay::Mode::everyTick);
}

GuiActionManager::~GuiActionManager()
{
    stateTick.reset();
    // A script waiting on the message thread gives up, so that its job can end.
    messageThreadCalls->close();
    selectionWatchers.clear();
    displayWatch.stopTimer();
    setControlCenter(nullptr);
    setSettingsManager(nullptr);
    cancelPendingUpdate();
    {
        const juce::ScopedLock guard(delayedLock);
        for (const auto& entry : delayedScripts)
            juce::MultiTimer::stopTimer(static_cast<int>(entry.first));
        delayedScripts.clear();
    }
    // Whatever still runs is ended: the engine goes with the manager.
    engine.endRuns();
    pool.removeAllJobs(false, -1);
    DisposeV8Job dispose(this);
    runOnPoolAndWait(dispose);
    // The isolate has gone: the debugger closes its port and its client.
    debugger.reset();
    cancelPendingUpdate();
    if (layoutManager != nullptr)
        layoutManager->removeListener(this);
    {
        const juce::ScopedLock guard(stateLock);
        stateQueueA.clear();
        stateQueueB.clear();
    }
    GuiActionManagerHolder::forget(this);
}

void GuiActionManager::setLayoutManager(LayoutManager* manager, juce::ApplicationCommandManager* commands)
{
    if (layoutManager != manager)
    {
        if (layoutManager != nullptr)
            layoutManager->removeListener(this);
        if (manager != nullptr)
            manager->addListener(this);
    }
    layoutManager = manager;
    commandManager = commands;
}

void GuiActionManager::setAliasTranslator(const control::AliasTranslator* translator)
{
    {
        const juce::ScopedLock guard(handlerLock);
        if (aliasTranslator == translator)
            return;
        aliasTranslator = translator;
    }
    resolvePendingCommandHandlers();
    flushPendingDispatches();
    refreshStates();
}

bool GuiActionManager::isScriptThread() const
{
    const auto* job = dynamic_cast<const ManagerJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob());
    return job != nullptr && job->manager == this;
}

void GuiActionManager::runOnPoolAndWait(juce::ThreadPoolJob& job)
{
    pool.addJob(&job, false);
    // A script queued before it may still ask the message thread for something.
    waitForJob(job, -1);
}

// --- running scripts ----------------------------------------------------------------------------

void GuiActionManager::loadScript(const juce::String& script, const juce::String& sourceName)
{
    if (!engine.hasContext())
    {
        CreateV8ContextJob create(this);
        runOnPoolAndWait(create);
    }
    queueScript(script, sourceName);
}

void GuiActionManager::queueScript(const juce::String& script, const juce::String& sourceName)
{
    pool.addJob(new ExecuteV8Job(this, script, sourceName, true), true);
}

bool GuiActionManager::runScriptAndWait(const juce::String& script, const juce::String& sourceName,
                                        juce::String& result)
{
    ExecuteV8Job job(this, script, sourceName, false);
    pool.addJob(&job, false);
    const bool ended = waitForJob(job, -1);
    result = job.result;
    return ended;
}

int GuiActionManager::runScript(const juce::String& script, juce::String& result, const juce::String& name, int delayMs,
                                bool synchronous)
{
    if (!engine.hasContext())
        return -1;
    if (delayMs != 0)
        return runDelayed(script, delayMs);
    const auto text = script + "\n";
    if (!synchronous)
    {
        queueScript(text, sourceNameFor(name));
        return 1;
    }
    ExecuteV8Job job(this, text, sourceNameFor(name), false);
    return runAndWait(job, result);
}

juce::String GuiActionManager::runHandler(const juce::String& handler, const juce::Array<juce::var>& arguments,
                                          const juce::String& name, bool synchronous)
{
    if (handler.trim().isEmpty() || !engine.hasContext())
        return {};
    auto job = std::make_unique<ExecuteV8Job>(this, juce::String(), sourceNameFor(name), !synchronous);
    job->handler = handler;
    for (const auto& argument : arguments)
        job->arguments.push_back(toScriptValue(argument));
    if (!synchronous)
    {
        pool.addJob(job.release(), true);
        return {};
    }
    juce::String result;
    runAndWait(*job, result);
    return result;
}

int GuiActionManager::runAndWait(ExecuteV8Job& job, juce::String& result)
{
    // The script thread would wait for itself.
    if (isScriptThread())
        return -1;
    const bool messageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    // The interface waits on a run from the message thread: it has the shorter limit.
    if (messageThread)
        job.limitMs = messageThreadRunLimitMs;
    pool.addJob(&job, false);
    if (!messageThread)
        pool.waitForJobToFinish(&job, -1);
    else if (!waitForJob(job, messageThreadQueueLimitMs) && !job.started)
    {
        DeveloperConsole::getInstance().log("Script not run: " + job.sourceName + " waited "
                                                + juce::String(messageThreadQueueLimitMs / 1000)
                                                + " s for the scripts before it",
                                            4);
        return -1;
    }
    if (job.ended || (!job.finished && !job.handler.isEmpty()))
        return -1;
    if (job.finished)
        result = job.result;
    return 0;
}

void GuiActionManager::report(const v8host::RunResult& run, const juce::String& sourceName, int limitMs)
{
    using Outcome = v8host::RunResult::Outcome;
    auto& console = DeveloperConsole::getInstance();
    if (run.outcome == Outcome::timedOut)
        console.log("Script stopped: " + sourceName + " did not end within " + juce::String(limitMs / 1000) + " s", 4);
    if (run.outcome == Outcome::outOfMemory)
    {
        console.log("Script stopped: " + sourceName + " ran out of script memory ("
                        + juce::String(static_cast<int>(v8runtime::heapLimitBytes >> 20)) + " MB)",
                    4);
        if (run.contextReleased)
            console.log("Scripts stopped: the skin's scripts keep "
                            + juce::String(static_cast<int>(run.keptBytes >> 20))
                            + " MB, more than their memory allows; they run again when the skin is loaded again",
                        4);
    }
    if (run.outcome != Outcome::failed)
        return;
    const auto exception = fromUtf8(run.exception);
    console.log(run.compileError ? "Script error:" + exception + "\n" : exception, 4);
    console.log("Filename: " + fromUtf8(run.resourceName) + "\n Line: " + juce::String(run.line)
                    + "\n Exception: " + exception + "\n Source:" + fromUtf8(run.sourceLine) + "\n ",
                4);
}

// --- delayed scripts -----------------------------------------------------------------------------

int GuiActionManager::runDelayed(const juce::String& script, int delayMs)
{
    const juce::ScopedLock guard(delayedLock);
    const auto id = nextDelayedScriptId++;
    delayedScripts[id] = script + "\n";
    juce::MultiTimer::startTimer(static_cast<int>(id), juce::jmax(1, delayMs));
    return static_cast<int>(id);
}

void GuiActionManager::stopDelayedScript(int id)
{
    const juce::ScopedLock guard(delayedLock);
    juce::MultiTimer::stopTimer(id);
    for (auto entry = delayedScripts.begin(); entry != delayedScripts.end(); ++entry)
        if (static_cast<int>(entry->first) == id)
        {
            delayedScripts.erase(entry);
            break;
        }
}

juce::String GuiActionManager::takeDelayedScript(juce::int64 id)
{
    const juce::ScopedLock guard(delayedLock);
    const auto entry = delayedScripts.find(id);
    if (entry == delayedScripts.end())
        return {};
    auto script = entry->second;
    delayedScripts.erase(entry);
    return script;
}

void GuiActionManager::timerCallback(int timerId)
{
    {
        const juce::ScopedLock guard(delayedLock);
        juce::MultiTimer::stopTimer(timerId);
        if (delayedScripts.count(timerId) == 0)
            return;
    }
    if (engine.hasContext())
        pool.addJob(new DelayedScriptJob(this, timerId), true);
}

// --- engine life ---------------------------------------------------------------------------------

void GuiActionManager::resetScripting()
{
    {
        const juce::ScopedLock guard(delayedLock);
        for (const auto& entry : delayedScripts)
            juce::MultiTimer::stopTimer(static_cast<int>(entry.first));
        delayedScripts.clear();
    }
    {
        const juce::ScopedLock guard(handlerLock);
        keyPressHandlers.clear();
        commandHandlers.clear();
        ++commandHandlersVersion;
        pendingCommandHandlers.clear();
        settingHandlers.clear();
        selectionHandlers.clear();
    }
    // The skin's scripts go with it: the one running now is ended, those queued do not run.
    engine.endRuns();
    DisposeV8Job dispose(this);
    runOnPoolAndWait(dispose);
}

void GuiActionManager::layoutWillBeReInitialized(const LayoutManager*, SkinSource*)
{
    DisposeV8Job dispose(this);
    runOnPoolAndWait(dispose);
    InitV8Job init(this);
    runOnPoolAndWait(init);
}

// --- debugger -----------------------------------------------------------------------------------

void GuiActionManager::enableDebugger(bool enable)
{
    // Only the person starting the program opens the debugger's port; no skin or script can.
    if (enable && !ScriptDebugger::isAllowedByEnvironment())
    {
        DeveloperConsole::getInstance().log(ScriptDebugger::getNotAllowedText(), 3);
        return;
    }
    pool.addJob(new EnableDebuggerJob(this, enable), true);
}

void GuiActionManager::switchDebugger(bool enable)
{
    if (debugger == nullptr)
        return;
    if (enable)
    {
        // Without an isolate yet, the debugger attaches to the next one's context.
        debugger->enable(engine.getIsolate(), ScriptDebugger::defaultPort);
    }
    else if (debugger->isEnabled())
        debugger->disable();
}

bool GuiActionManager::isDebuggerEnabled() const noexcept { return debugger != nullptr && debugger->isEnabled(); }

void GuiActionManager::handleAsyncUpdate() { pool.addJob(new ProcessDebugMessagesJob(this), true); }

void GuiActionManager::debugMessageDispatchHandler()
{
    if (auto* manager = getInstanceWithoutCreating())
        manager->triggerAsyncUpdate();
}

// --- layout requests -----------------------------------------------------------------------------

void GuiActionManager::refreshStates()
{
    if (controlCenter != nullptr)
        controlCenter->broadcastAllStates();
    if (settingsManager != nullptr)
        settingsManager->notifyAllSettingsTo(this);
}

void GuiActionManager::updateLayout(LayoutComponent* component, bool animate)
{
    if (layoutManager != nullptr)
        layoutManager->updateLayout(component, animate, false, false, juce::Time::getMillisecondCounter());
}

void GuiActionManager::switchCase(const juce::String& switchId, const juce::String& caseId)
{
    postToMessageThread([this, switchId, caseId] {
        if (layoutManager != nullptr)
            layoutManager->switchCase(switchId, caseId);
    });
}

namespace
{
LayoutComponent* firstComponent(LayoutManager& manager, const juce::String& id)
{
    const auto components = manager.getRegistry().getComponentsById(id);
    return components.isEmpty() ? nullptr : dynamic_cast<LayoutComponent*>(components.getFirst());
}
} // namespace

void GuiActionManager::updateLayoutById(const juce::String& id, bool animate)
{
    postToMessageThread([this, id, animate] {
        if (layoutManager == nullptr)
            return;
        auto* component = id.isEmpty() || id == "undefined" ? nullptr : firstComponent(*layoutManager, id);
        layoutManager->updateLayout(component, animate, false, false, juce::Time::getMillisecondCounter());
    });
}

void GuiActionManager::updateWholeLayout()
{
    postToMessageThread([this] {
        if (layoutManager != nullptr)
            layoutManager->updateBodyLayout(juce::Time::getMillisecondCounter(), false);
    });
}

void GuiActionManager::setComponentVisible(const juce::String& id, bool visible, bool animate)
{
    postToMessageThread([this, id, visible, animate] {
        if (layoutManager != nullptr)
            if (auto* component = firstComponent(*layoutManager, id))
                layoutManager->setComponentVisibility(component, visible, animate);
    });
}

void GuiActionManager::setComponentActive(const juce::String& id, bool active)
{
    postToMessageThread([this, id, active] {
        if (layoutManager != nullptr)
            if (auto* component = firstComponent(*layoutManager, id))
                component->setComponentValue({}, control::ControlValue(active));
    });
}

void GuiActionManager::setTemplateArgument(const juce::String& id, const juce::String& name, const juce::String& value)
{
    postToMessageThread([this, id, name, value] {
        if (layoutManager != nullptr)
            layoutManager->setTemplateArgument(id, name, value);
    });
}

void GuiActionManager::moveComponent(const juce::String& id, const juce::String& newParentId,
                                     const juce::String& afterId, const juce::String& beforeId)
{
    postToMessageThread([this, id, newParentId, afterId, beforeId] {
        if (layoutManager != nullptr)
            layoutManager->moveComponent(id, newParentId, afterId, beforeId);
    });
}

void GuiActionManager::scrollComponentTo(const juce::String& id, int x, int y, int durationMs,
                                         const juce::String& onEnd)
{
    postToMessageThread([this, id, x, y, durationMs, onEnd] {
        if (layoutManager == nullptr)
            return;
        if (auto* component = firstComponent(*layoutManager, id); component != nullptr && component->hasViewport())
        {
            component->setViewportX(x, durationMs, onEnd);
            component->setViewportY(y, durationMs, onEnd);
        }
    });
}

void GuiActionManager::editStyleClass(const juce::String& className, const juce::String& property,
                                      const juce::String& value)
{
    postToMessageThread([this, className, property, value] {
        if (layoutManager != nullptr)
            layoutManager->editStyleClass(className, property, value);
    });
}

void GuiActionManager::preventLayoutUpdate(bool prevent)
{
    postToMessageThread([this, prevent] {
        if (layoutManager != nullptr)
            layoutManager->preventLayoutUpdate(prevent);
    });
}

void GuiActionManager::preventComponentMotion(bool prevent)
{
    postToMessageThread([this, prevent] {
        if (layoutManager != nullptr)
            layoutManager->preventComponentMotion(prevent);
    });
}

void GuiActionManager::setActiveTouchbar(const juce::String& name)
{
    postToMessageThread([this, name] {
        if (layoutManager != nullptr)
            layoutManager->setActiveTouchbar(name);
    });
}

bool GuiActionManager::hasClass(const juce::String& id, const juce::String& className)
{
    return askMessageThread<bool>(
        [this, id, className] { return layoutManager != nullptr && layoutManager->hasClass(id, className); }, false);
}

bool GuiActionManager::isMouseOver(const juce::String& id)
{
    return askMessageThread<bool>([this, id] { return layoutManager != nullptr && layoutManager->isMouseOver(id); },
                                  false);
}

juce::String GuiActionManager::getActiveTouchbar()
{
    return askMessageThread<juce::String>(
        [this] { return layoutManager != nullptr ? layoutManager->getActiveTouchbar() : juce::String(); }, {});
}
} // namespace ormolay
