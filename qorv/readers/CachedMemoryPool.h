#pragma once

#include "plinth/events/MessageListener.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qorv
{
/** A few very large blocks kept for the life of the program and lent whole, one per sample store.
    allocate may run on any thread; release completes on the message thread. */
class CachedMemoryPool : public plinth::MessageListener
{
public:
    /** One block of storage from qdp::allocate; its capacity only grows. */
    class DynamicMemoryBlock
    {
    public:
        explicit DynamicMemoryBlock(uint64_t capacityInBytes);
        virtual ~DynamicMemoryBlock();

        /** Grows the storage to size bytes when smaller, marks the block lent and returns it. */
        void* acquire(uint64_t size);
        void release() noexcept { inUse = false; }
        bool isInUse() const noexcept { return inUse; }
        void* getMemory() const noexcept { return memory; }
        uint64_t getCapacity() const noexcept { return capacity; }
        bool holds(const void* pointer) const noexcept { return pointer != nullptr && pointer == memory; }

    private:
        void* memory = nullptr;
        uint64_t capacity = 0;
        bool inUse = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DynamicMemoryBlock)
    };

    static constexpr uint64_t minimumBlockSize = 104857600; // bytes (100 MiB)
    static constexpr int initialBlocks = 2;
    static constexpr int maximumBlocks = 5;

    CachedMemoryPool();
    ~CachedMemoryPool() override;

    /** Lends a whole block of at least size bytes, or null when all blocks are lent (or storage failed). */
    void* allocate(uint64_t size);
    /** Gives lent storage back; from another thread the release is posted to the message thread.
        A pointer no block holds is ignored. */
    void release(void* pointer);

    void handleMessage(const plinth::MessageListener::Message& message) override;

    int getNumBlocks() const;
    /** Capacity of block index (0 for an index out of range). */
    uint64_t getBlockCapacity(int index) const;
    bool isBlockInUse(int index) const;

    /** The process-wide pool, created on first use; null during a nested creation. */
    static CachedMemoryPool* getInstance();
    /** Shut-down: deletes the pool (freeing every block, lent or not) and clears the pointer. */
    static void deleteInstance();

private:
    void releaseOnMessageThread(void* pointer);

    // Guards blocks: allocations from background threads against releases on the message thread.
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<DynamicMemoryBlock>> blocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CachedMemoryPool)
};
} // namespace qorv
