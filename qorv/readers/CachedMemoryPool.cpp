/*
 * Keeps a few large memory blocks and lends each one whole, so big caches can reuse storage.
 * allocate picks a free block under the lock, adds one while the limit allows, and has it grow if
 * it is too small. release finds the block by its pointer and only clears its in-use mark, on the
 * message thread, so the storage stays for the next borrower.
 */
#include "qorv/readers/CachedMemoryPool.h"

#include "dsp/qdp/VectorOps.h"
#include "foundation/realtime/SharedInstance.h"

#include <juce_events/juce_events.h>

namespace qorv
{
namespace
{
constexpr int releaseMessage = 0;
} // namespace

CachedMemoryPool::DynamicMemoryBlock::DynamicMemoryBlock(uint64_t capacityInBytes)
{
    memory = qdp::allocate(capacityInBytes);
    capacity = memory != nullptr ? capacityInBytes : 0;
}

CachedMemoryPool::DynamicMemoryBlock::~DynamicMemoryBlock() { qdp::free(memory); }

void* CachedMemoryPool::DynamicMemoryBlock::acquire(uint64_t size)
{
    if (capacity < size)
    {
        // The old storage goes before the new is requested, so both are never held together; its
        // contents are lost. If the request fails, capacity becomes 0 and a later acquire tries
        // again.
        qdp::free(memory);
        memory = qdp::allocate(size);
        capacity = memory != nullptr ? size : 0;
    }
    inUse = true;
    return memory;
}

CachedMemoryPool::CachedMemoryPool()
{
    for (int i = 0; i < initialBlocks; ++i)
        blocks.push_back(std::make_unique<DynamicMemoryBlock>(minimumBlockSize));
}

CachedMemoryPool::~CachedMemoryPool() { realtime::SharedInstance<CachedMemoryPool>::forget(this); }

void* CachedMemoryPool::allocate(uint64_t size)
{
    const juce::ScopedLock sl(lock);
    const uint64_t newBlockSize = juce::jmax(size, minimumBlockSize);
    // True on the first call only: it takes the pool from two blocks to three, the third large
    // enough for this request.
    if (blocks.size() <= (size_t) initialBlocks)
        blocks.push_back(std::make_unique<DynamicMemoryBlock>(newBlockSize));

    // The choice may be smaller than size, in which case acquire replaces its storage.
    DynamicMemoryBlock* choice = nullptr;
    for (auto& b : blocks)
    {
        if (b->isInUse())
            continue;
        if (choice == nullptr)
            choice = b.get();
        else if (b->getCapacity() > size ? b->getCapacity() < choice->getCapacity()
                                         : b->getCapacity() > choice->getCapacity())
            choice = b.get();
    }

    if (choice == nullptr)
    {
        // With five blocks all lent the answer is null, and AudioBuffer then turns to
        // qdp::allocate.
        if (blocks.size() >= (size_t) maximumBlocks)
            return nullptr;
        blocks.push_back(std::make_unique<DynamicMemoryBlock>(newBlockSize));
        choice = blocks.back().get();
    }

    void* memory = choice->acquire(size);
    // acquire marks the block as lent even when it got no memory, so the mark is undone here.
    if (memory == nullptr)
        choice->release(); // no storage: lend nothing, keep the block free
    return memory;
}

void CachedMemoryPool::release(void* pointer)
{
    if (pointer == nullptr)
        return;
    // Asks for the message manager without creating one, so a late release does not bring it to
    // life. Off the message thread the block stays marked as lent until the posted message is
    // handled, and allocate cannot hand it out before then.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread())
    {
        plinth::MessageListener::Message::Ptr message = new plinth::MessageListener::Message();
        message->intArg1 = releaseMessage;
        message->pointerArg = pointer;
        postMessage(message);
        return;
    }
    releaseOnMessageThread(pointer);
}

void CachedMemoryPool::handleMessage(const plinth::MessageListener::Message& message)
{
    if (message.intArg1 == releaseMessage)
        releaseOnMessageThread(message.pointerArg);
}

void CachedMemoryPool::releaseOnMessageThread(void* pointer)
{
    const juce::ScopedLock sl(lock);
    // The pointer is enough to find the block, because storage is replaced only in acquire, which
    // allocate calls on free blocks alone.
    for (auto& b : blocks)
        if (b->holds(pointer))
        {
            b->release();
            return;
        }
}

int CachedMemoryPool::getNumBlocks() const
{
    const juce::ScopedLock sl(lock);
    return (int) blocks.size();
}

uint64_t CachedMemoryPool::getBlockCapacity(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, (int) blocks.size()) ? blocks[(size_t) index]->getCapacity() : 0;
}

bool CachedMemoryPool::isBlockInUse(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, (int) blocks.size()) && blocks[(size_t) index]->isInUse();
}

CachedMemoryPool* CachedMemoryPool::getInstance()
{
    return realtime::SharedInstance<CachedMemoryPool>::get([] { return new CachedMemoryPool(); });
}

void CachedMemoryPool::deleteInstance() { realtime::SharedInstance<CachedMemoryPool>::end(); }
} // namespace qorv
