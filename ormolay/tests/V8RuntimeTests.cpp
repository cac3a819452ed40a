/*
 * Checks that starting V8 a second time does no harm and that scripts then run in isolates made on
 * threads other than the one that started it. Each script comes back as text, either its value or
 * "threw: " and the exception.
 */
#include "ormolay/scripting/V8Runtime.h"
#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>
#include <libplatform/libplatform.h>

#include <string>
#include <thread>

namespace
{
// Runs a script in a fresh isolate and context on a thread of its own, as the script thread does.
std::string evaluateOnOwnThread(const char* source)
{
    std::string result;
    std::thread worker([&] {
        auto* isolate = ormolay::v8runtime::newIsolate();
        {
            // These scopes sit in a block of their own because the isolate must be left, with its
            // handles gone, before Dispose.
            v8::Isolate::Scope isolateScope(isolate);
            v8::HandleScope handles(isolate);
            auto context = v8::Context::New(isolate);
            v8::Context::Scope contextScope(context);
            v8::TryCatch tryCatch(isolate);
            auto text = v8::String::NewFromUtf8(isolate, source).ToLocalChecked();
            v8::Local<v8::Script> script;
            v8::Local<v8::Value> value;
            if (v8::Script::Compile(context, text).ToLocal(&script) && script->Run(context).ToLocal(&value))
                result = *v8::String::Utf8Value(isolate, value);
            else
                result = "threw: " + std::string(*v8::String::Utf8Value(isolate, tryCatch.Exception()));
            // Runs the tasks still queued for this isolate, one a call until none is left, while
            // it is still alive.
            while (v8::platform::PumpMessageLoop(ormolay::v8runtime::getPlatform(), isolate))
                ;
        }
        isolate->Dispose();
    });
    // The worker writes result by reference, so it may be read only after the join.
    worker.join();
    return result;
}
} // namespace

TEST(V8Runtime, StartsOnceAndRunsScriptsInIsolatesOfAnyThread)
{
    ormolay::v8runtime::initialise();
    ormolay::v8runtime::initialise();
    ASSERT_TRUE(ormolay::v8runtime::isInitialised());
    ASSERT_NE(ormolay::v8runtime::getPlatform(), nullptr);
    EXPECT_EQ(evaluateOnOwnThread("6*7"), "42");
    EXPECT_EQ(evaluateOnOwnThread("[1,2,3].map(x => x * 2).join('|')"), "2|4|6");
    EXPECT_EQ(evaluateOnOwnThread("throw new Error('no')"), "threw: Error: no");
}
