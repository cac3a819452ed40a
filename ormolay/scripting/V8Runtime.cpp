#include "ormolay/scripting/V8Runtime.h"

#include <libplatform/libplatform.h>

#include <memory>
#include <mutex>

namespace ormolay::v8runtime
{
namespace
{
std::mutex runtimeLock;
std::unique_ptr<v8::Platform> platform;
std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
bool started = false;
bool ended = false;
} // namespace

void initialise()
{
    const std::lock_guard<std::mutex> guard(runtimeLock);
    if (started || ended)
        return;
    platform = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(platform.get());
    v8::V8::Initialize();
    allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    started = true;
}

bool isInitialised() noexcept
{
    const std::lock_guard<std::mutex> guard(runtimeLock);
    return started;
}

v8::Platform* getPlatform() noexcept
{
    const std::lock_guard<std::mutex> guard(runtimeLock);
    return platform.get();
}

v8::Isolate* newIsolate()
{
    v8::Isolate::CreateParams params;
    {
        const std::lock_guard<std::mutex> guard(runtimeLock);
        if (!started)
            return nullptr;
        params.array_buffer_allocator = allocator.get();
    }
    return v8::Isolate::New(params);
}

void shutdown()
{
    const std::lock_guard<std::mutex> guard(runtimeLock);
    if (!started)
        return;
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
    platform.reset();
    allocator.reset();
    started = false;
    ended = true;
}
} // namespace ormolay::v8runtime
