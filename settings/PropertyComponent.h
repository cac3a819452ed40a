#pragma once

#include "settings/PropertyValue.h"

namespace settings
{
/** Base of every editor component: binds the component to the one value it shows, writes into and
    follows. The value is not owned and must outlive the component. Message thread. */
class PropertyComponent : public PropertyValueListener
{
public:
    /** Starts listening to the value. */
    explicit PropertyComponent(PropertyValue& value);
    /** Stops listening, which also withdraws change messages still on their way to it. */
    ~PropertyComponent() override;

    PropertyValue& getPropertyValue() const noexcept { return *value; }

protected:
    PropertyValue* const value;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PropertyComponent)
};
} // namespace settings
