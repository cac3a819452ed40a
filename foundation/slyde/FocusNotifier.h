#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"

#include <deque>
#include <map>
#include <vector>

namespace slyde
{
class FocusNotifier;

class FocusListener
{
public:
    virtual ~FocusListener() = default;
    virtual void focusGained(const FocusNotifier* notifier) = 0;
    virtual void focusLost(const FocusNotifier* notifier) = 0;
};

/** Tells its listeners that whatever publishes it gained or lost the keyboard focus. */
class FocusNotifier : public core::RefCounted, public core::Notifier<FocusNotifier, FocusListener>
{
public:
    void notifyFocusGained();
    void notifyFocusLost();

private:
    JUCE_LEAK_DETECTOR(FocusNotifier)
};

/** Focus notifiers by name, and listeners subscribed to a name whether or not a notifier stands
    under it yet: a notifier registered under a name gets that name's listeners. The program makes
    one at start-up and deletes it at shut-down; getInstance hands it out. Message thread only. */
class FocusNotifierRegistry
{
public:
    FocusNotifierRegistry();
    ~FocusNotifierRegistry();

    /** The registry the program made, or null. */
    static FocusNotifierRegistry* getInstance() noexcept;

    /** Keeps the notifier under the name and adds the name's listeners to it; nothing when it is
        registered already. */
    void registerNotifier(const juce::String& name, const core::Ref<FocusNotifier>& notifier);
    /** Drops the notifier and removes the name's listeners from it; nothing when it is not
        registered. */
    void unregisterNotifier(const juce::String& name, const core::Ref<FocusNotifier>& notifier);
    /** Subscribes the listener to the name (again, when it is already). */
    void addFocusListener(const juce::String& name, FocusListener* listener);
    /** Removes one subscription of the listener under the name. */
    void removeFocusListener(const juce::String& name, FocusListener* listener);

private:
    std::deque<core::Ref<FocusNotifier>> notifiers; // in registration order
    std::map<juce::String, FocusNotifier*> byName;
    std::map<const FocusNotifier*, juce::String> nameOf;
    std::map<juce::String, std::vector<FocusListener*>> subscriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusNotifierRegistry)
};
} // namespace slyde
