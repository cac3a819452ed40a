#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace plinth
{
/** Receives small messages, posted from any thread, on the message thread, in posting order.
    A listener is destroyed on the message thread (or while no delivery runs); its destructor
    withdraws the messages still queued for it, whose completion events are then signalled. */
class MessageListener
{
public:
    /** A message with three integers and a payload; always on the heap, held through Ptr. */
    class Message : public juce::Message
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Message>;

        Message() = default;
        /** A copy shares only the completion event; its count and parameters start at zero. */
        Message(const Message& other) noexcept;
        Message& operator=(const Message&) = delete;

        int intArg1 = 0; // meaning agreed between sender and listener (a kind code)
        int intArg2 = 0;
        int intArg3 = 0;
        void* pointerArg = nullptr; // allocated by the sender, freed by the listener that receives it

        /** The event (not owned) signalled after the message was handled; null for none. A sender
            that stops waiting clears it with setCompletionEvent (nullptr) before destroying the event. */
        void setCompletionEvent(juce::WaitableEvent* event) noexcept;
        bool hasCompletionEvent() const noexcept;
        void signalCompletion() const noexcept;

    private:
        // Guards the event pointer between the delivering message thread and a sender giving up.
        mutable juce::SpinLock eventLock;
        juce::WaitableEvent* completionEvent = nullptr;

        JUCE_LEAK_DETECTOR(Message)
    };

    /** The one queue of the process: collects (message, listener) pairs from any thread and
        delivers them on the message thread, one batch per asynchronous update. */
    class MessagePoster : public juce::AsyncUpdater
    {
    public:
        static MessagePoster& getInstance();

        ~MessagePoster() override;

        /** Any thread: queues one entry and makes sure an update will run. */
        void post(const Message::Ptr& message, MessageListener* listener);
        /** Nulls the listener of every queued entry for it; their events are still signalled at delivery. */
        void withdraw(const MessageListener* listener);

        void handleAsyncUpdate() override;

    private:
        MessagePoster();

        struct Entry
        {
            Message::Ptr message;
            MessageListener* listener = nullptr; // not owned
        };
        using List = std::vector<Entry>;

        juce::CriticalSection lock; // guards both lists' entries and the two list pointers
        List firstList;
        List secondList;
        List* pendingList = &secondList;
        List* deliveryList = &firstList;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MessagePoster)
    };

    MessageListener() = default;
    virtual ~MessageListener();

    /** Called on the message thread once per message posted to this listener. */
    virtual void handleMessage(const Message& message) = 0;

    /** Any thread: posts the message to this listener and returns at once. */
    void postMessage(const Message::Ptr& message);

    /** Handles the message at once on the message thread; elsewhere posts it and waits until it has
        been handled or timeoutMs has passed (-1: no limit). True when the message was handled. */
    bool postMessageAndWait(const Message::Ptr& message, int timeoutMs = -1);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MessageListener)
};
} // namespace plinth
