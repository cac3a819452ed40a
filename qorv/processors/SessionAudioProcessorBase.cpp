/*
 * Keeps a process-wide pointer in one atomic slot that construction fills, destruction clears and
 * setInstance overwrites; its release stores pair with the acquire load in getInstance.
 */
#include "qorv/processors/SessionAudioProcessorBase.h"

#include <atomic>

namespace qorv
{
namespace
{
std::atomic<SessionAudioProcessorBase*> registered { nullptr };
} // namespace

SessionAudioProcessorBase::SessionAudioProcessorBase() { registered.store(this, std::memory_order_release); }

SessionAudioProcessorBase::~SessionAudioProcessorBase()
{
    // Only the registered one clears the slot; a later processor's registration stays.
    SessionAudioProcessorBase* self = this;
    // A failed exchange writes the slot's current value into its first argument, so that has to be
    // a local copy of this.
    registered.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

SessionAudioProcessorBase* SessionAudioProcessorBase::getInstance() noexcept
{
    return registered.load(std::memory_order_acquire);
}

void SessionAudioProcessorBase::setInstance(SessionAudioProcessorBase* processor) noexcept
{
    registered.store(processor, std::memory_order_release);
}
} // namespace qorv
