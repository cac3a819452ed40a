#include "plinth/events/MessageListener.h"

namespace plinth
{
MessageListener::Message::Message(const Message& other) noexcept
{
    const juce::SpinLock::ScopedLockType sl(other.eventLock);
    completionEvent = other.completionEvent;
}

void MessageListener::Message::setCompletionEvent(juce::WaitableEvent* event) noexcept
{
    const juce::SpinLock::ScopedLockType sl(eventLock);
    completionEvent = event;
}

bool MessageListener::Message::hasCompletionEvent() const noexcept
{
    const juce::SpinLock::ScopedLockType sl(eventLock);
    return completionEvent != nullptr;
}

void MessageListener::Message::signalCompletion() const noexcept
{
    // Signalled under the lock, so a sender that clears the event afterwards knows we are done with it.
    const juce::SpinLock::ScopedLockType sl(eventLock);
    if (completionEvent != nullptr)
        completionEvent->signal();
}

MessageListener::MessagePoster& MessageListener::MessagePoster::getInstance()
{
    static MessagePoster instance;
    return instance;
}

MessageListener::MessagePoster::MessagePoster()
{
    // Creates the messages' leak counter before this poster exists, so that it outlives the poster
    // and messages released at exit are not reported as leaks.
    const Message warmUp;
    juce::ignoreUnused(warmUp);
}

MessageListener::MessagePoster::~MessagePoster()
{
    // At exit: queued messages are released without being delivered or signalled.
    cancelPendingUpdate();
    const juce::ScopedLock sl(lock);
    for (auto* list : { &firstList, &secondList })
        list->clear();
}

void MessageListener::MessagePoster::post(const Message::Ptr& message, MessageListener* listener)
{
    {
        const juce::ScopedLock sl(lock);
        pendingList->push_back({ message, listener });
    }
    if (!isUpdatePending())
        triggerAsyncUpdate();
}

void MessageListener::MessagePoster::withdraw(const MessageListener* listener)
{
    const juce::ScopedLock sl(lock);
    for (auto* list : { &firstList, &secondList })
        for (auto& entry : *list)
            if (entry.listener == listener)
                entry.listener = nullptr;
}

void MessageListener::MessagePoster::handleAsyncUpdate()
{
    // Message thread. Posts made from here on, also from inside handleMessage, go to the other
    // list and are delivered by the update their post triggers.
    List* delivering = nullptr;
    {
        const juce::ScopedLock sl(lock);
        std::swap(pendingList, deliveryList);
        delivering = deliveryList;
    }

    for (size_t i = 0;; ++i)
    {
        Message::Ptr message; // holds the message for the duration of its delivery
        MessageListener* listener = nullptr;
        {
            // Read under the lock: a listener's destructor may withdraw its entries meanwhile.
            const juce::ScopedLock sl(lock);
            if (i >= delivering->size())
                break;
            message = (*delivering)[i].message;
            listener = (*delivering)[i].listener;
        }
        if (message == nullptr)
            continue;
        if (listener != nullptr)
            listener->handleMessage(*message);
        message->signalCompletion();
    }

    // Released from the last entry to the first; the storage is kept for the next batch, so steady
    // traffic allocates nothing for the queue. The lock is recursive: a message's destructor may post.
    const juce::ScopedLock sl(lock);
    for (size_t i = delivering->size(); i-- > 0;)
        (*delivering)[i].message = nullptr;
    delivering->clear();
}

MessageListener::~MessageListener() { MessagePoster::getInstance().withdraw(this); }

void MessageListener::postMessage(const Message::Ptr& message) { MessagePoster::getInstance().post(message, this); }

bool MessageListener::postMessageAndWait(const Message::Ptr& message, int timeoutMs)
{
    if (message == nullptr)
        return false;

    // Waiting on the message thread would block the very thread that delivers.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        handleMessage(*message);
        return true;
    }

    juce::WaitableEvent done;
    message->setCompletionEvent(&done);
    postMessage(message);
    const bool delivered = done.wait(timeoutMs);
    // Detach before the event goes out of scope; this also waits for a signal in progress.
    message->setCompletionEvent(nullptr);
    return delivered;
}
} // namespace plinth
