#include "engine/audio/HostParameterMirror.h"

namespace tarvelion_engine
{
bool HostParameterMirror::takeHostValue(float& value)
{
    if (host == nullptr)
        return false;
    const float hostValue = host->getValue();
    if (hostValue == seenHost)
        return false;
    seenHost = hostValue;
    inStep = hostValue;
    value = hostValue;
    return true;
}

bool HostParameterMirror::push(float value)
{
    if (host == nullptr || value == inStep)
        return false;
    inStep = value;
    host->setValue(value);
    // Seen as the host reads it back (its range may round it), so that is not taken for a change of
    // the host's.
    seenHost = host->getValue();
    pushPending.store(true, std::memory_order_release);
    return true;
}

void HostParameterMirror::notifyHostOfPush()
{
    if (host != nullptr && pushPending.exchange(false, std::memory_order_acq_rel))
        host->sendValueChangedMessageToListeners(host->getValue());
}
} // namespace tarvelion_engine
