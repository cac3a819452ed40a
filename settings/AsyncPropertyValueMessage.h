#pragma once

#include <juce_events/juce_events.h>

namespace settings
{
class PropertyValue;
class PropertyValueListener;

/** Carries one change notification of a value to the message thread. Every message in flight is
    registered, so that destroying (or unsubscribing) the listener or destroying the value
    withdraws it: its callback then does nothing instead of touching freed objects. Withdrawal is
    exact when the listener or value is destroyed on the message thread, or before delivery. */
class AsyncPropertyValueMessage : public juce::CallbackMessage
{
public:
    AsyncPropertyValueMessage(PropertyValueListener* listener, const PropertyValue* value, int code);
    ~AsyncPropertyValueMessage() override;

    /** Message thread: calls the listener's propertyValueChangedAsync unless withdrawn. */
    void messageCallback() override;

    /** Any thread: withdraws every pending message for the value (null: any value) to the listener
        (null: any listener). */
    static void withdraw(const PropertyValue* value, const PropertyValueListener* listener);
    /** The number of messages posted and neither delivered nor withdrawn yet. */
    static int getNumPending();

private:
    PropertyValueListener* listener; // not owned
    const PropertyValue* value;      // not owned
    int code;
    bool pending = true; // guarded by the registry's lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsyncPropertyValueMessage)
};
} // namespace settings
