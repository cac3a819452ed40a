#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <v8.h>

namespace ormolay::v8host
{
struct ScriptObject;

/** A value passed between the host and a script: the host's arguments to a handler, a script's
    arguments to a native function (with the engine's own conversions filled in), a native
    function's result. */
struct Value
{
    enum class Kind
    {
        undefined,
        boolean,
        number,
        string
    };
    Kind kind = Kind::undefined;
    bool boolean = false;
    double number = 0.0;
    std::string text; // the engine's string conversion for arguments; the text itself for strings

    // Arguments: an object (functions and arrays included) arrives as a string whose text is its
    // string conversion; isObject tells it from a true string, and properties holds its enumerable
    // properties, names and values as text, in the engine's order.
    bool isObject = false;
    bool isNull = false; // arguments: null (whose kind is string, its text "null")
    std::vector<std::pair<std::string, std::string>> properties;

    // Results: when set, the script receives a new object made from this description (the other
    // fields are not read).
    std::shared_ptr<const ScriptObject> object;

    static Value ofBoolean(bool value);
    static Value ofNumber(double value);
    static Value ofString(std::string value);
    static Value ofObject(std::shared_ptr<const ScriptObject> description);

    /** The engine's 32-bit integer conversion of the number: the fraction dropped, taken modulo
        2^32 into the signed range; not a number and the infinities give 0. */
    int toInt32() const noexcept;
};

/** What a native accessor or method of a made object is told about the object it was called on.
    Valid only during the call. */
class ObjectCall
{
public:
    ObjectCall(const ScriptObject& made, v8::Isolate* isolate, v8::Local<v8::Object> receiver)
        : object(made), isolate(isolate), receiver(receiver)
    {
    }

    /** The description the object was made from. */
    const ScriptObject& getObject() const noexcept { return object; }
    /** The object's property of that name, its own or inherited (a plain property that the
        script may have changed or deleted), with the argument conversions; false without one. */
    bool getProperty(const std::string& name, Value& value) const;

private:
    const ScriptObject& object;
    v8::Isolate* const isolate;
    v8::Local<v8::Object> receiver;
};

/** A script object that a native function hands to the script (Value::ofObject). Each result
    makes a fresh object from a template of its own, so two calls give two distinct objects.
    The object keeps the description (and so its slots) until the engine collects it or the
    context is disposed; its accessors and methods run on the engine's thread. */
struct ScriptObject
{
    /** A named property handled by native code, declared on the template with default attributes.
        A missing getter reads undefined; a missing setter ignores writes. */
    struct Accessor
    {
        std::string name;
        std::function<Value(const ObjectCall&)> get;
        std::function<void(const ObjectCall&, const Value&)> set;
    };
    /** A function property: its arguments as for global functions. */
    struct Method
    {
        std::string name;
        std::function<Value(const ObjectCall&, const std::vector<Value>&)> function;
    };

    /** The object's internal slots, in order: native state its accessors and methods share. What a
        slot refers to is the owner's business: the object only releases its references. */
    std::vector<std::shared_ptr<void>> slots;
    std::vector<Accessor> accessors; // declared in this order
    std::vector<Method> methods;
    std::vector<std::pair<std::string, Value>> properties; // plain data properties, set in this order

    template <typename Slot>
    Slot* getSlot(size_t index) const noexcept
    {
        return index < slots.size() ? static_cast<Slot*>(slots[index].get()) : nullptr;
    }
};

/** A native function on the global object: its arguments in, its return value out (a made object
    included, see ScriptObject). */
struct GlobalFunction
{
    std::string name;
    std::function<Value(const std::vector<Value>&)> function;
};

/** How a run ended. */
struct RunResult
{
    enum class Outcome
    {
        finished,    // ran to its end; text holds its value unless it was undefined
        failed,      // did not compile or threw: see the error fields
        terminated,  // ended from outside before its end, or not started (Engine::endRuns)
        timedOut,    // ran past its time limit and was ended
        outOfMemory, // filled the isolate's heap and was ended
        noContext    // nothing ran
    };
    Outcome outcome = Outcome::noContext;
    bool hasValue = false; // false for undefined
    std::string text;

    bool compileError = false;
    std::string exception, resourceName, sourceLine;
    int line = 0;

    /** outOfMemory: what the scripts still kept once the run had unwound was more than a skin may
        keep, so the context was let go (as dispose() would, the isolate kept). */
    bool contextReleased = false;
    size_t keptBytes = 0; // outOfMemory: the heap's use once the run had unwound
};

/** One isolate with one context, used by one thread at a time (the thread that started it enters
    the isolate and keeps it entered until dispose). endRuns is the one call for other threads.

    Every run is bounded: a watchdog thread ends a run that goes on past its time limit (the time
    the thread spends waiting outside the script, see WaitOutsideScript, left out), and a run that
    fills the heap (v8runtime::heapLimitBytes) is ended with a little more room given for its
    unwinding. Either way the engine takes scripts again once the run has unwound. */
class Engine
{
public:
    /** The time limit of a run unless its caller gives another: many times what a skin's script
        takes on a busy machine, short enough that a script that never ends gives the engine back. */
    static constexpr int defaultRunLimitMs = 10000;

    Engine();
    ~Engine();

    /** A fresh isolate, entered on this thread. V8 must have been started. */
    void startIsolate();
    bool hasIsolate() const;
    /** A new global object carrying the functions, and the context made from it. */
    void createContext(std::vector<GlobalFunction> functions);
    bool hasContext() const;
    /** Forgets the context and the functions, leaves and disposes of the isolate. */
    void dispose();

    /** Compiles the text under the source name and runs it, for at most limitMs. */
    RunResult run(const std::string& text, const std::string& sourceName, int limitMs = defaultRunLimitMs);
    /** Calls the handler (a function's name or an expression giving a function) with the values as
        typed arguments; the handler text is compiled once per context. */
    RunResult call(const std::string& handler, const std::vector<Value>& arguments, const std::string& sourceName,
                   int limitMs = defaultRunLimitMs);
    /** Does the host's work that may run the isolate's scripts (the debugger's protocol messages,
        its evaluations among them) as one run, with a run's bounds: finished, timedOut or
        outOfMemory. After endRuns the work is still done, any script in it ended at once. */
    RunResult runHostWork(const std::function<void()>& work, int limitMs = defaultRunLimitMs);

    /** Any thread: the script running now, if any, is ended, and no run starts until the next
        dispose() (the scripts of a skin that is going away). */
    void endRuns();

    /** What an observer is told, on the engine's thread, inside a handle scope of the isolate. */
    enum class Event
    {
        contextCreated,   // the context exists; no script has run in it yet
        contextDisposing, // the context is about to be forgotten
        isolateDisposing  // the isolate is about to be disposed (context is empty)
    };
    using Observer = std::function<void(Event, v8::Isolate*, v8::Local<v8::Context> context)>;
    /** One observer (the script debugger); set before the first isolate starts. */
    void setObserver(Observer observer);
    /** The engine's thread: the isolate, null when none. */
    v8::Isolate* getIsolate() const;

    /** How many made objects the engine still keeps (for the tests of their release). */
    size_t getNumMadeObjects() const;

    struct State;

private:
    template <typename Work>
    RunResult bounded(int limitMs, bool enginesOwn, Work&& work);
    void forgetMadeObjects();
    void forgetContext();
    std::unique_ptr<State> state;
};

/** Script thread, during a run: while it lives, the thread waits outside the script (for the
    message thread, for the debugger's client at a breakpoint), and that time does not count
    against the run's time limit. Nothing on a thread that has no engine's isolate entered. */
class WaitOutsideScript
{
public:
    WaitOutsideScript();
    ~WaitOutsideScript();
    WaitOutsideScript(const WaitOutsideScript&) = delete;
    WaitOutsideScript& operator=(const WaitOutsideScript&) = delete;

private:
    Engine::State* state = nullptr;
};
/** One frame of the running script's stack, innermost first. */
struct StackFrame
{
    std::string functionName; // empty for an anonymous function
    std::string scriptName;
    int line = 0;
    int column = 0;
};

/** From a native function: the calling script's stack, at most maxFrames frames. */
std::vector<StackFrame> currentStack(int maxFrames);
} // namespace ormolay::v8host
