#pragma once

#include <algorithm>
#include <vector>

namespace core
{
/** One kind of change, delivered to one listener. Lives on the notifying caller's stack. */
template <typename Subject, typename Listener>
class Notification
{
public:
    virtual ~Notification() = default;
    virtual void call(const Subject* subject, Listener* listener) const = 0;
};

template <typename Subject, typename Listener, void (Listener::*Member)(const Subject*)>
class NullaryNotification final : public Notification<Subject, Listener>
{
public:
    void call(const Subject* subject, Listener* listener) const override { (listener->*Member)(subject); }
};

template <typename Subject, typename Listener, typename Arg, void (Listener::*Member)(const Subject*, Arg)>
class UnaryNotification final : public Notification<Subject, Listener>
{
public:
    explicit UnaryNotification(Arg a) : arg(a) {}
    void call(const Subject* subject, Listener* listener) const override { (listener->*Member)(subject, arg); }

private:
    Arg arg; // a reference when Arg is a reference type
};

template <typename Subject, typename Listener, typename First, typename Second,
          void (Listener::*Member)(const Subject*, First, Second)>
class BinaryNotification final : public Notification<Subject, Listener>
{
public:
    BinaryNotification(First f, Second s) : first(f), second(s) {}
    void call(const Subject* subject, Listener* listener) const override
    {
        (listener->*Member)(subject, first, second);
    }

private:
    First first;
    Second second;
};

/** A subject's listeners. Delivery is synchronous, in registration order; additions and removals
    made during a notification take effect when the outermost notification ends. Not thread-safe:
    one thread at a time. */
template <typename Subject, typename Listener, typename NotificationType = Notification<Subject, Listener>>
class Notifier
{
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    virtual ~Notifier() = default;

    void addListener(Listener* l)
    {
        if (depth > 0)
        {
            appendOnce(pendingAdditions, l);
            return;
        }
        appendOnce(listeners, l);
        listenerAdded(l);
    }

    void removeListener(Listener* l)
    {
        if (depth > 0)
        {
            // Whatever was requested last wins: a removal cancels an addition made earlier in the
            // same notification, while an addition after a removal re-adds at the end.
            erase(pendingAdditions, l);
            appendOnce(pendingRemovals, l);
            return;
        }
        erase(listeners, l);
        listenerRemoved(l);
    }

    void notify(const Subject* subject, const NotificationType& n)
    {
        ++depth;
        for (size_t i = 0; i < listeners.size(); ++i)
        {
            Listener* l = listeners[i];
            if (l == nullptr || contains(pendingRemovals, l))
                continue;
            n.call(subject, l);
        }
        if (--depth > 0)
            return;

        // Apply what was asked during the walk; the hooks may ask again, so take the lists first.
        auto removals = std::move(pendingRemovals);
        pendingRemovals.clear();
        for (auto* l : removals)
        {
            erase(listeners, l);
            listenerRemoved(l);
        }
        auto additions = std::move(pendingAdditions);
        pendingAdditions.clear();
        for (auto* l : additions)
        {
            appendOnce(listeners, l);
            listenerAdded(l);
        }
    }

    bool isListening(const Listener* l) const { return contains(listeners, l); }
    int getNumListeners() const { return static_cast<int>(listeners.size()); }
    /** The listener at a registration position (null past the end). */
    Listener* getListener(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < listeners.size() ? listeners[static_cast<size_t>(index)]
                                                                           : nullptr;
    }
    /** Room for this many listeners without reallocation, for subjects that many components follow. */
    void reserveListeners(size_t count) { listeners.reserve(count); }

protected:
    virtual void listenerAdded(Listener*) {}
    virtual void listenerRemoved(Listener*) {}

private:
    using List = std::vector<Listener*>;

    static bool contains(const List& list, const Listener* l)
    {
        return std::find(list.begin(), list.end(), l) != list.end();
    }
    static void appendOnce(List& list, Listener* l)
    {
        if (!contains(list, l))
            list.push_back(l);
    }
    static void erase(List& list, Listener* l) { list.erase(std::remove(list.begin(), list.end(), l), list.end()); }

    int depth = 0;
    List listeners;
    List pendingAdditions;
    List pendingRemovals;
};
} // namespace core
