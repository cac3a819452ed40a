/*
 * Tracks change notifications on their way to a listener, so that one can be silenced when its
 * value or listener goes away. The constructor enters a message into a process-wide set, and
 * delivery, withdrawal or destruction takes it out. One mutex guards both the set and the pending
 * flags.
 */
#include "settings/AsyncPropertyValueMessage.h"

#include "settings/PropertyValue.h"

#include <mutex>
#include <unordered_set>

namespace settings
{
namespace
{
struct Registry
{
    std::mutex lock;
    std::unordered_set<AsyncPropertyValueMessage*> messages; // posted, not yet delivered or withdrawn
};

Registry& getRegistry()
{
    // Never destroyed: messages still queued when the process ends unregister themselves late.
    static auto* registry = new Registry();
    return *registry;
}
} // namespace

AsyncPropertyValueMessage::AsyncPropertyValueMessage(PropertyValueListener* l, const PropertyValue* v, int c)
    : listener(l), value(v), code(c)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    registry.messages.insert(this);
}

AsyncPropertyValueMessage::~AsyncPropertyValueMessage()
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    // Does nothing if delivery or withdrawal has already taken the message out.
    registry.messages.erase(this);
}

void AsyncPropertyValueMessage::messageCallback()
{
    {
        auto& registry = getRegistry();
        const std::lock_guard<std::mutex> guard(registry.lock);
        if (!pending)
            return;
        // Cleared under the lock, so a message is either claimed for delivery or withdrawn, never
        // both.
        pending = false;
        registry.messages.erase(this);
    }
    // Not under the registry's lock: the listener may change values, which posts messages.
    listener->propertyValueChangedAsync(value, code);
}

void AsyncPropertyValueMessage::withdraw(const PropertyValue* v, const PropertyValueListener* l)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    for (auto it = registry.messages.begin(); it != registry.messages.end();)
    {
        auto* message = *it;
        if ((v == nullptr || message->value == v) && (l == nullptr || message->listener == l))
        {
            // The message is not deleted here, since its callback may still come; the cleared flag
            // makes that return early. Passing null twice withdraws everything.
            message->pending = false;
            it = registry.messages.erase(it);
        }
        else
            ++it;
    }
}

int AsyncPropertyValueMessage::getNumPending()
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    return static_cast<int>(registry.messages.size());
}
} // namespace settings
