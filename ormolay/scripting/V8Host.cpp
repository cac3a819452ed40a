#include "ormolay/scripting/V8Host.h"

#include "ormolay/scripting/V8Runtime.h"

#include <libplatform/libplatform.h>
#include <v8.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace ormolay::v8host
{
Value Value::ofBoolean(bool value)
{
    Value result;
    result.kind = Kind::boolean;
    result.boolean = value;
    result.number = value ? 1.0 : 0.0;
    result.text = value ? "true" : "false";
    return result;
}

Value Value::ofNumber(double value)
{
    Value result;
    result.kind = Kind::number;
    result.number = value;
    result.boolean = value != 0.0;
    return result;
}

Value Value::ofString(std::string value)
{
    Value result;
    result.kind = Kind::string;
    result.text = std::move(value);
    return result;
}

Value Value::ofObject(std::shared_ptr<const ScriptObject> description)
{
    Value result;
    result.object = std::move(description);
    return result;
}

int Value::toInt32() const noexcept
{
    if (!std::isfinite(number))
        return 0;
    constexpr double twoTo32 = 4294967296.0;
    auto wrapped = std::fmod(std::trunc(number), twoTo32);
    if (wrapped < 0.0)
        wrapped += twoTo32;
    const auto bits = static_cast<std::uint32_t>(wrapped);
    return static_cast<std::int32_t>(bits);
}

namespace
{
struct MadeObject;
struct StoredFunction;
// The isolate's data slot that leads from the isolate to its engine's state.
constexpr uint32_t engineDataSlot = 0;
} // namespace

struct Engine::State
{
    using Clock = std::chrono::steady_clock;
    // Why the run under way is being ended.
    enum class Stop
    {
        none,
        fromOutside, // endRuns
        timeLimit,
        memoryLimit
    };

    // Guards what the watchdog, endRuns and the heap's callback share with the engine's thread:
    // the isolate and the run under way.
    mutable std::mutex lock;
    std::condition_variable watchdogWake; // a run began or ended, its deadline moved, or the end
    v8::Isolate* isolate = nullptr;
    int runDepth = 0; // a run inside a run keeps to the outer one's bounds
    bool refusing = false;
    Stop stop = Stop::none;
    Clock::time_point deadline;
    int outsideWaits = 0;
    Clock::time_point outsideSince;
    bool watchdogEnds = false;
    std::thread watchdog;

    v8::Global<v8::ObjectTemplate> globalTemplate;
    v8::Global<v8::Context> context;
    std::vector<std::unique_ptr<StoredFunction>> functions;
    std::map<std::string, v8::Global<v8::Function>> handlers;
    // The objects made for scripts and not yet collected: each weakly held, its description kept.
    std::map<MadeObject*, std::unique_ptr<MadeObject>> madeObjects;
    std::map<std::string, v8::Global<v8::ObjectTemplate>> objectTemplates; // by shape
    bool contextMade = false;
    Engine::Observer observer;
};

namespace
{
struct MadeObject
{
    std::shared_ptr<const ScriptObject> description;
    v8::Global<v8::Object> handle;
    Engine::State* state = nullptr;
};

// A global function with the engine state its made objects go to.
struct StoredFunction
{
    GlobalFunction function;
    Engine::State* state = nullptr;
};

v8::Local<v8::String> toV8(v8::Isolate* isolate, const std::string& text)
{
    return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()))
        .ToLocalChecked();
}

std::string textOf(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    if (value.IsEmpty())
        return {};
    const v8::String::Utf8Value utf8(isolate, value);
    return *utf8 != nullptr ? std::string(*utf8, static_cast<size_t>(utf8.length())) : std::string();
}

v8::Local<v8::Value> makeObject(Engine::State& state, v8::Isolate* isolate,
                                const std::shared_ptr<const ScriptObject>& description);

v8::Local<v8::Value> toV8(v8::Isolate* isolate, const Value& value, Engine::State* state = nullptr)
{
    if (value.object != nullptr)
        return state != nullptr ? makeObject(*state, isolate, value.object) : v8::Undefined(isolate).As<v8::Value>();
    switch (value.kind)
    {
        case Value::Kind::boolean: return v8::Boolean::New(isolate, value.boolean);
        case Value::Kind::number: return v8::Number::New(isolate, value.number);
        case Value::Kind::string: return toV8(isolate, value.text);
        case Value::Kind::undefined: break;
    }
    return v8::Undefined(isolate);
}

Value fromV8(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value)
{
    Value result;
    if (value->IsBoolean())
        result.kind = Value::Kind::boolean;
    else if (value->IsNumber())
        result.kind = Value::Kind::number;
    else if (value->IsString())
        result.kind = Value::Kind::string;
    else if (!value->IsUndefined())
        result.kind = Value::Kind::string; // objects and the rest arrive as their text
    result.boolean = value->BooleanValue(isolate);
    result.number = value->NumberValue(context).FromMaybe(0.0);
    v8::Local<v8::String> text;
    if (value->ToString(context).ToLocal(&text))
        result.text = textOf(isolate, text);
    result.isNull = value->IsNull();
    if (value->IsObject())
    {
        result.isObject = true;
        const auto object = value.As<v8::Object>();
        v8::Local<v8::Array> names;
        if (object->GetPropertyNames(context).ToLocal(&names))
            for (uint32_t index = 0; index < names->Length(); ++index)
            {
                v8::Local<v8::Value> name, property;
                if (!names->Get(context, index).ToLocal(&name) || !object->Get(context, name).ToLocal(&property))
                    continue;
                v8::Local<v8::String> propertyText;
                result.properties.emplace_back(textOf(isolate, name), property->ToString(context).ToLocal(&propertyText)
                                                                          ? textOf(isolate, propertyText)
                                                                          : std::string());
            }
    }
    return result;
}

// The made object a native accessor or method was called on, or null: the receiver must carry
// the record in its last internal field, and the record must still be alive.
MadeObject* madeObjectOf(Engine::State& state, v8::Local<v8::Value> receiver);

void getAccessor(v8::Local<v8::String>, const v8::PropertyCallbackInfo<v8::Value>& info);
void setAccessor(v8::Local<v8::String>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info);
void callMethod(const v8::FunctionCallbackInfo<v8::Value>& info);

void forgetMadeObject(const v8::WeakCallbackInfo<MadeObject>& info)
{
    auto* made = info.GetParameter();
    made->handle.Reset();
    made->state->madeObjects.erase(made);
}

v8::Local<v8::Value> makeObject(Engine::State& state, v8::Isolate* isolate,
                                const std::shared_ptr<const ScriptObject>& description)
{
    v8::EscapableHandleScope handles(isolate);
    const auto context = isolate->GetCurrentContext();
    // The state rides along in every callback's data, the member's index beside it; the object
    // itself is found from the receiver, so that nothing outlives what it points to.
    const auto stateData = v8::External::New(isolate, &state);
    const auto dataFor = [&](size_t index) {
        const auto data = v8::Array::New(isolate, 2);
        data->Set(context, 0, stateData).Check();
        data->Set(context, 1, v8::Integer::NewFromUnsigned(isolate, static_cast<uint32_t>(index))).Check();
        return data;
    };
    const auto slotCount = static_cast<int>(description->slots.size());
    // Objects of one shape share a template: the engine keeps every template it instantiated for
    // as long as the context lives, so one per call would grow without bound.
    std::string shape = std::to_string(slotCount);
    for (const auto& accessor : description->accessors)
        shape += "\n" + accessor.name;
    shape += "\n(";
    for (const auto& method : description->methods)
        shape += "\n" + method.name;
    auto& cached = state.objectTemplates[shape];
    if (cached.IsEmpty())
    {
        const auto made = v8::ObjectTemplate::New(isolate);
        made->SetInternalFieldCount(slotCount + 1);
        // The engine lists a template's accessors last declared first.
        for (auto index = description->accessors.size(); index-- > 0;)
            made->SetAccessor(toV8(isolate, description->accessors[index].name), getAccessor, setAccessor,
                              dataFor(index));
        for (size_t index = 0; index < description->methods.size(); ++index)
            made->Set(toV8(isolate, description->methods[index].name),
                      v8::FunctionTemplate::New(isolate, callMethod, dataFor(index)));
        cached.Reset(isolate, made);
    }
    const auto objectTemplate = cached.Get(isolate);
    v8::Local<v8::Object> object;
    if (!objectTemplate->NewInstance(context).ToLocal(&object))
        return handles.Escape(v8::Undefined(isolate).As<v8::Value>());
    auto made = std::make_unique<MadeObject>();
    made->description = description;
    made->state = &state;
    for (int index = 0; index < slotCount; ++index)
        object->SetAlignedPointerInInternalField(index, description->slots[static_cast<size_t>(index)].get());
    object->SetAlignedPointerInInternalField(slotCount, made.get());
    for (const auto& property : description->properties)
        object->Set(context, toV8(isolate, property.first), toV8(isolate, property.second, &state)).Check();
    made->handle.Reset(isolate, object);
    made->handle.SetWeak(made.get(), forgetMadeObject, v8::WeakCallbackType::kParameter);
    auto* key = made.get();
    state.madeObjects.emplace(key, std::move(made));
    return handles.Escape(object);
}

template <typename Info>
std::vector<Value> argumentsOf(v8::Isolate* isolate, v8::Local<v8::Context> context, const Info& info)
{
    std::vector<Value> arguments;
    arguments.reserve(static_cast<size_t>(info.Length()));
    for (int index = 0; index < info.Length(); ++index)
        arguments.push_back(fromV8(isolate, context, info[index]));
    return arguments;
}

void callGlobalFunction(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    auto* isolate = info.GetIsolate();
    const auto* stored = static_cast<const StoredFunction*>(info.Data().As<v8::External>()->Value());
    const auto context = isolate->GetCurrentContext();
    const auto result = stored->function.function(argumentsOf(isolate, context, info));
    info.GetReturnValue().Set(toV8(isolate, result, stored->state));
}

// The state and the member's index from a callback's data.
std::pair<Engine::State*, size_t> memberOf(v8::Isolate* isolate, v8::Local<v8::Value> data)
{
    const auto context = isolate->GetCurrentContext();
    const auto pair = data.As<v8::Array>();
    v8::Local<v8::Value> state, index;
    if (!pair->Get(context, 0).ToLocal(&state) || !pair->Get(context, 1).ToLocal(&index))
        return { nullptr, 0 };
    return { static_cast<Engine::State*>(state.As<v8::External>()->Value()),
             static_cast<size_t>(index.As<v8::Integer>()->Value()) };
}

void getAccessor(v8::Local<v8::String>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    auto* isolate = info.GetIsolate();
    const auto [state, index] = memberOf(isolate, info.Data());
    auto* made = state != nullptr ? madeObjectOf(*state, info.Holder()) : nullptr;
    if (made == nullptr || index >= made->description->accessors.size())
        return;
    const auto description = made->description; // kept while the getter runs
    const auto& accessor = description->accessors[index];
    if (!accessor.get)
        return;
    const ObjectCall call(*description, isolate, info.Holder());
    info.GetReturnValue().Set(toV8(isolate, accessor.get(call), state));
}

void setAccessor(v8::Local<v8::String>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info)
{
    auto* isolate = info.GetIsolate();
    const auto [state, index] = memberOf(isolate, info.Data());
    auto* made = state != nullptr ? madeObjectOf(*state, info.Holder()) : nullptr;
    if (made == nullptr || index >= made->description->accessors.size())
        return;
    const auto description = made->description;
    const auto& accessor = description->accessors[index];
    if (!accessor.set)
        return;
    const ObjectCall call(*description, isolate, info.Holder());
    accessor.set(call, fromV8(isolate, isolate->GetCurrentContext(), value));
}

void callMethod(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    auto* isolate = info.GetIsolate();
    const auto [state, index] = memberOf(isolate, info.Data());
    auto* made = state != nullptr ? madeObjectOf(*state, info.This()) : nullptr;
    if (made == nullptr || index >= made->description->methods.size())
        return;
    const auto description = made->description;
    const auto& method = description->methods[index];
    if (!method.function)
        return;
    const ObjectCall call(*description, isolate, info.This());
    const auto result = method.function(call, argumentsOf(isolate, isolate->GetCurrentContext(), info));
    info.GetReturnValue().Set(toV8(isolate, result, state));
}

MadeObject* madeObjectOf(Engine::State& state, v8::Local<v8::Value> receiver)
{
    if (receiver.IsEmpty() || !receiver->IsObject())
        return nullptr;
    const auto object = receiver.As<v8::Object>();
    const auto fields = object->InternalFieldCount();
    if (fields < 1)
        return nullptr;
    auto* candidate = static_cast<MadeObject*>(object->GetAlignedPointerFromInternalField(fields - 1));
    // An object of another kind with internal fields holds something else there.
    return state.madeObjects.count(candidate) > 0 ? candidate : nullptr;
}

void fillError(v8::Isolate* isolate, v8::Local<v8::Context> context, const v8::TryCatch& tryCatch, bool compiling,
               RunResult& result)
{
    result.outcome = RunResult::Outcome::failed;
    result.compileError = compiling;
    result.exception = textOf(isolate, tryCatch.Exception());
    const auto message = tryCatch.Message();
    if (message.IsEmpty())
        return;
    result.resourceName = textOf(isolate, message->GetScriptResourceName());
    result.line = message->GetLineNumber(context).FromMaybe(0);
    v8::Local<v8::String> source;
    if (message->GetSourceLine(context).ToLocal(&source))
        result.sourceLine = textOf(isolate, source);
}

void pump(v8::Isolate* isolate)
{
    if (auto* platform = v8runtime::getPlatform())
        while (v8::platform::PumpMessageLoop(platform, isolate))
            ;
}

// The watchdog's thread: ends the run under way once it is past its deadline. The deadline moves
// on by the time the engine's thread waits outside the script, which does not count.
void watchRuns(Engine::State& state)
{
    pthread_setname_np(pthread_self(), "ScriptWatchdog");
    std::unique_lock<std::mutex> guard(state.lock);
    while (!state.watchdogEnds)
    {
        if (state.runDepth == 0 || state.stop != Engine::State::Stop::none || state.outsideWaits > 0)
            state.watchdogWake.wait(guard);
        else if (Engine::State::Clock::now() < state.deadline)
            state.watchdogWake.wait_until(guard, state.deadline);
        else
        {
            state.stop = Engine::State::Stop::timeLimit;
            state.isolate->TerminateExecution();
        }
    }
}

// V8 is about to reach the heap's limit: the run under way is ended, and the heap is given room for
// its unwinding (more when a single object already took it past the limit). A run told to end that
// comes back here has not taken its end: it is inside one call of a built-in function, which looks
// for it only when it returns (a fill of a long array adds its elements one by one, each step a
// larger table), so the call gets all the room at once. Within four times the limit: what one call
// builds past that, V8 is left to end.
size_t nearHeapLimit(void* data, size_t currentLimit, size_t initialLimit)
{
    auto& state = *static_cast<Engine::State*>(data);
    v8::Isolate* isolate = nullptr;
    bool endIgnored = false;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        isolate = state.isolate;
        if (isolate == nullptr)
            return currentLimit + initialLimit / 4;
        endIgnored = state.runDepth > 0 && state.stop != Engine::State::Stop::none;
        if (state.runDepth > 0 && state.stop == Engine::State::Stop::none)
        {
            state.stop = Engine::State::Stop::memoryLimit;
            isolate->TerminateExecution();
        }
    }
    if (endIgnored)
        return std::max(currentLimit, initialLimit * 4);
    v8::HeapStatistics statistics;
    isolate->GetHeapStatistics(&statistics);
    const auto raised = std::max(currentLimit, statistics.used_heap_size()) + initialLimit / 4;
    return std::max(currentLimit, std::min(raised, initialLimit * 4));
}
} // namespace

bool ObjectCall::getProperty(const std::string& name, Value& value) const
{
    const auto context = isolate->GetCurrentContext();
    const auto key = toV8(isolate, name);
    if (!receiver->Has(context, key).FromMaybe(false))
        return false;
    v8::Local<v8::Value> property;
    if (!receiver->Get(context, key).ToLocal(&property))
        return false;
    value = fromV8(isolate, context, property);
    return true;
}

Engine::Engine() : state(std::make_unique<State>()) {}

Engine::~Engine() { dispose(); }

void Engine::startIsolate()
{
    dispose();
    v8runtime::initialise();
    auto* isolate = v8runtime::newIsolate();
    if (isolate == nullptr)
        return;
    isolate->Enter();
    isolate->SetData(engineDataSlot, state.get());
    isolate->AddNearHeapLimitCallback(nearHeapLimit, state.get());
    // Once a stopped run's garbage has gone, the heap is held to its limit again.
    isolate->AutomaticallyRestoreInitialHeapLimit(0.5);
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->isolate = isolate;
        state->refusing = false;
        state->watchdogEnds = false;
    }
    state->watchdog = std::thread([this] { watchRuns(*state); });
}

void Engine::setObserver(Observer observer) { state->observer = std::move(observer); }

v8::Isolate* Engine::getIsolate() const
{
    const std::lock_guard<std::mutex> guard(state->lock);
    return state->isolate;
}

bool Engine::hasIsolate() const
{
    const std::lock_guard<std::mutex> guard(state->lock);
    return state->isolate != nullptr;
}

bool Engine::hasContext() const
{
    const std::lock_guard<std::mutex> guard(state->lock);
    return state->contextMade;
}

void Engine::createContext(std::vector<GlobalFunction> functions)
{
    auto* isolate = state->isolate;
    if (isolate == nullptr)
        return;
    state->handlers.clear();
    forgetMadeObjects();
    state->context.Reset();
    state->globalTemplate.Reset();
    state->functions.clear();
    const v8::HandleScope handles(isolate);
    const auto global = v8::ObjectTemplate::New(isolate);
    for (auto& function : functions)
    {
        state->functions.push_back(
            std::make_unique<StoredFunction>(StoredFunction { std::move(function), state.get() }));
        auto* stored = state->functions.back().get();
        global->Set(toV8(isolate, stored->function.name),
                    v8::FunctionTemplate::New(isolate, callGlobalFunction, v8::External::New(isolate, stored)));
    }
    state->globalTemplate.Reset(isolate, global);
    const auto context = v8::Context::New(isolate, nullptr, global);
    state->context.Reset(isolate, context);
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->contextMade = true;
    }
    // Announced before any script compiles in it, so that a debugger knows every script.
    if (state->observer)
        state->observer(Event::contextCreated, isolate, context);
}

size_t Engine::getNumMadeObjects() const { return state->madeObjects.size(); }

void Engine::forgetMadeObjects()
{
    // No script of the context can reach them any more: their descriptions go now.
    for (auto& made : state->madeObjects)
        made.second->handle.Reset();
    state->madeObjects.clear();
    state->objectTemplates.clear();
}

void Engine::forgetContext()
{
    auto* isolate = state->isolate;
    if (state->observer && !state->context.IsEmpty())
    {
        const v8::HandleScope handles(isolate);
        state->observer(Event::contextDisposing, isolate, state->context.Get(isolate));
    }
    state->handlers.clear();
    forgetMadeObjects();
    state->context.Reset();
    state->globalTemplate.Reset();
    const std::lock_guard<std::mutex> guard(state->lock);
    state->contextMade = false;
}

void Engine::dispose()
{
    auto* isolate = state->isolate;
    if (isolate == nullptr)
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->refusing = false;
        return;
    }
    forgetContext();
    if (state->observer)
    {
        const v8::HandleScope handles(isolate);
        state->observer(Event::isolateDisposing, isolate, {});
    }
    // What the scripts left for the platform (a finalisation registry's callbacks) is a run too.
    bounded(defaultRunLimitMs, true, [&] {
        pump(isolate);
        return RunResult {};
    });
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->isolate = nullptr;
        state->refusing = false;
        state->watchdogEnds = true;
    }
    state->watchdogWake.notify_all();
    if (state->watchdog.joinable())
        state->watchdog.join();
    isolate->RemoveNearHeapLimitCallback(nearHeapLimit, 0);
    isolate->SetData(engineDataSlot, nullptr);
    isolate->Exit();
    isolate->Dispose();
    state->functions.clear();
}

void Engine::endRuns()
{
    const std::lock_guard<std::mutex> guard(state->lock);
    state->refusing = true;
    if (state->runDepth > 0 && state->isolate != nullptr)
    {
        state->stop = State::Stop::fromOutside;
        state->isolate->TerminateExecution();
    }
}

// The work as one run: refused after endRuns (the work done only when it is the engine's own, and
// then ended at once), watched by the watchdog, and its outcome told by what ended it.
template <typename Work>
RunResult Engine::bounded(int limitMs, bool enginesOwn, Work&& work)
{
    auto* isolate = state->isolate;
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        if (state->refusing && !enginesOwn)
        {
            RunResult refused;
            refused.outcome = RunResult::Outcome::terminated;
            return refused;
        }
        if (state->runDepth++ == 0)
        {
            state->stop = State::Stop::none;
            state->deadline = State::Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
            if (state->refusing)
            {
                state->stop = State::Stop::fromOutside;
                isolate->TerminateExecution();
            }
        }
    }
    state->watchdogWake.notify_all();
    RunResult result = work();
    auto stop = State::Stop::none;
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        if (--state->runDepth == 0)
        {
            stop = state->stop;
            state->stop = State::Stop::none;
            // The run has unwound: the engine takes scripts again.
            isolate->CancelTerminateExecution();
        }
    }
    state->watchdogWake.notify_all();
    // A run that passed a bound is told as such even when it came to its end: the microtasks a
    // handler queued ran (and were ended) after its value was made.
    if (stop == State::Stop::none
        || (stop == State::Stop::fromOutside && result.outcome == RunResult::Outcome::finished))
        return result;
    result = RunResult {};
    result.outcome = stop == State::Stop::timeLimit     ? RunResult::Outcome::timedOut
                     : stop == State::Stop::memoryLimit ? RunResult::Outcome::outOfMemory
                                                        : RunResult::Outcome::terminated;
    if (stop == State::Stop::memoryLimit)
    {
        // What the stopped run made is garbage now, unless the context keeps it: a context that
        // keeps more than a skin may is let go, or every later run would fill the heap again.
        isolate->LowMemoryNotification();
        v8::HeapStatistics statistics;
        isolate->GetHeapStatistics(&statistics);
        result.keptBytes = statistics.used_heap_size();
        if (result.keptBytes > v8runtime::heapLimitBytes / 4 * 3 && !state->context.IsEmpty())
        {
            forgetContext();
            isolate->LowMemoryNotification();
            result.contextReleased = true;
        }
    }
    return result;
}

RunResult Engine::run(const std::string& text, const std::string& sourceName, int limitMs)
{
    return call({}, { Value::ofString(text) }, sourceName, limitMs);
}

RunResult Engine::runHostWork(const std::function<void()>& work, int limitMs)
{
    RunResult done;
    done.outcome = RunResult::Outcome::finished;
    if (state->isolate == nullptr)
    {
        work();
        return done;
    }
    // The host's work is done even after endRuns, any script in it ended at once.
    return bounded(limitMs, true, [&] {
        work();
        pump(state->isolate);
        return done;
    });
}

RunResult Engine::call(const std::string& handler, const std::vector<Value>& arguments, const std::string& sourceName,
                       int limitMs)
{
    auto* isolate = state->isolate;
    if (isolate == nullptr || state->context.IsEmpty())
        return {};
    return bounded(limitMs, false, [&] {
        RunResult result;
        {
            const v8::Isolate::Scope isolateScope(isolate);
            const v8::HandleScope handles(isolate);
            const auto context = v8::Local<v8::Context>::New(isolate, state->context);
            const v8::Context::Scope contextScope(context);
            const v8::TryCatch tryCatch(isolate);
            v8::ScriptOrigin origin(isolate, toV8(isolate, sourceName));
            const auto compile = [&](const std::string& source, v8::Local<v8::Value>& value) {
                v8::Local<v8::Script> script;
                if (!v8::Script::Compile(context, toV8(isolate, source), &origin).ToLocal(&script))
                {
                    fillError(isolate, context, tryCatch, true, result);
                    return false;
                }
                if (!script->Run(context).ToLocal(&value))
                {
                    if (tryCatch.HasTerminated())
                        result.outcome = RunResult::Outcome::terminated;
                    else
                        fillError(isolate, context, tryCatch, false, result);
                    return false;
                }
                return true;
            };

            v8::Local<v8::Value> value;
            bool ran = false;
            if (handler.empty())
                ran = compile(arguments.front().text, value);
            else
            {
                v8::Local<v8::Function> function;
                const auto known = state->handlers.find(handler);
                if (known != state->handlers.end())
                    function = known->second.Get(isolate);
                else
                {
                    v8::Local<v8::Value> made;
                    if (compile("(function(...a){ return " + handler + "(...a); })", made) && made->IsFunction())
                    {
                        function = made.As<v8::Function>();
                        state->handlers[handler].Reset(isolate, function);
                    }
                }
                if (!function.IsEmpty())
                {
                    std::vector<v8::Local<v8::Value>> argv;
                    for (const auto& argument : arguments)
                        argv.push_back(toV8(isolate, argument));
                    if (function->Call(context, v8::Undefined(isolate), static_cast<int>(argv.size()), argv.data())
                            .ToLocal(&value))
                        ran = true;
                    else if (tryCatch.HasTerminated())
                        result.outcome = RunResult::Outcome::terminated;
                    else
                        fillError(isolate, context, tryCatch, false, result);
                }
            }
            if (ran)
            {
                result.outcome = RunResult::Outcome::finished;
                if (!value->IsUndefined())
                {
                    result.hasValue = true;
                    result.text = textOf(isolate, value);
                }
            }
        }
        // The microtasks ran with the script; the platform's tasks it left run within its bounds.
        pump(isolate);
        return result;
    });
}

WaitOutsideScript::WaitOutsideScript()
{
    auto* isolate = v8::Isolate::TryGetCurrent();
    state = isolate != nullptr ? static_cast<Engine::State*>(isolate->GetData(engineDataSlot)) : nullptr;
    if (state == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(state->lock);
    if (state->outsideWaits++ == 0)
        state->outsideSince = Engine::State::Clock::now();
}

WaitOutsideScript::~WaitOutsideScript()
{
    if (state == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        if (--state->outsideWaits == 0)
            state->deadline += Engine::State::Clock::now() - state->outsideSince;
    }
    state->watchdogWake.notify_all();
}
std::vector<StackFrame> currentStack(int maxFrames)
{
    std::vector<StackFrame> frames;
    auto* isolate = v8::Isolate::GetCurrent();
    if (isolate == nullptr || maxFrames <= 0 || !isolate->InContext())
        return frames;
    const v8::HandleScope handles(isolate);
    const auto trace = v8::StackTrace::CurrentStackTrace(isolate, maxFrames, v8::StackTrace::kDetailed);
    for (int index = 0; index < trace->GetFrameCount() && index < maxFrames; ++index)
    {
        const auto frame = trace->GetFrame(isolate, index);
        StackFrame entry;
        entry.functionName = textOf(isolate, frame->GetFunctionName());
        entry.scriptName = textOf(isolate, frame->GetScriptName());
        entry.line = frame->GetLineNumber();
        entry.column = frame->GetColumn();
        frames.push_back(std::move(entry));
    }
    return frames;
}
} // namespace ormolay::v8host
