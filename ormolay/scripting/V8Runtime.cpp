/*
 * Runs one V8 engine for the process, with a single start and a single end, and hands out isolates
 * that share one bounded array buffer allocator. A mutex guards the platform, the allocator and
 * the two state flags, so a caller on another thread sees a start or an end whole. After the end,
 * a new start does nothing and no isolate is given out.
 */
#include "ormolay/scripting/V8Runtime.h"

#include <libplatform/libplatform.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace ormolay::v8runtime
{
namespace
{
// V8's own allocator, with the bytes every isolate's array buffers hold counted against a bound.
class BoundedArrayBufferAllocator final : public v8::ArrayBuffer::Allocator
{
public:
    void* Allocate(size_t length) override
    {
        return reserve(length) ? allocated(inner->Allocate(length), length) : nullptr;
    }
    void* AllocateUninitialized(size_t length) override
    {
        return reserve(length) ? allocated(inner->AllocateUninitialized(length), length) : nullptr;
    }
    void Free(void* data, size_t length) override
    {
        inner->Free(data, length);
        if (data != nullptr)
            held.fetch_sub(length);
    }

private:
    bool reserve(size_t length)
    {
        // held stays within the limit, so this subtraction cannot wrap, while now + length could
        // for a huge length. A failed exchange reloads now and the bound is tested again. With 200
        // MiB held, 56 MiB more passes and 57 MiB is refused.
        auto now = held.load();
        do
            if (length > arrayBufferLimitBytes - now)
                return false;
        while (!held.compare_exchange_weak(now, now + length));
        return true;
    }
    void* allocated(void* data, size_t length)
    {
        // Returns the reservation when the inner allocator fails, since Free counts nothing back
        // for null.
        if (data == nullptr)
            held.fetch_sub(length);
        return data;
    }

    const std::unique_ptr<v8::ArrayBuffer::Allocator> inner { v8::ArrayBuffer::Allocator::NewDefaultAllocator() };
    std::atomic<size_t> held { 0 };
};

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
    allocator = std::make_unique<BoundedArrayBufferAllocator>();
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
    params.constraints.set_max_old_generation_size_in_bytes(heapLimitBytes);
    return v8::Isolate::New(params);
}

void shutdown()
{
    const std::lock_guard<std::mutex> guard(runtimeLock);
    if (!started)
        return;
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
    // V8 uses the platform until DisposePlatform returns, so the object is freed only here.
    platform.reset();
    allocator.reset();
    started = false;
    ended = true;
}
} // namespace ormolay::v8runtime
