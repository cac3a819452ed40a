#pragma once

#include "settings/CustomPropertyValue.h"

namespace settings
{
/** Which devices and controller document a controller mapping uses: the input and output device
    names, the controller's document id, whether input and output are used, and whether the
    controller was chosen by hand. Written
    "in:<in> out:<out> useIn:<0|1> useOut:<0|1> forced:<0|1> controllerId:<id>". */
class ControllerMappingPropertyValue : public MonomorphicPropertyValue<ControllerMappingPropertyValue>
{
public:
    static constexpr const char* typeName = "ControllerMapping";

    ControllerMappingPropertyValue(const juce::String& in = {}, const juce::String& out = {}, int controllerId = 0,
                                   bool useIn = false, bool useOut = false, bool forced = false);
    ControllerMappingPropertyValue(const ControllerMappingPropertyValue&) = default;

    CustomPropertyValue* clone() const override { return new ControllerMappingPropertyValue(*this); }
    /** Reads the text form, markers in any case; parsing stops at the first part that is missing,
        and the fields after it keep their values. The older form with " 14bits:<n>" after useOut is
        read too (the 14-bit flag is dropped). */
    void fromString(const juce::String& text) override;
    juce::String toString() const override;
    const CustomPropertyValue& getPrototype() const override;

    const juce::String& getIn() const noexcept { return in; }
    const juce::String& getOut() const noexcept { return out; }
    bool getUseIn() const noexcept { return useIn; }
    bool getUseOut() const noexcept { return useOut; }
    bool isForced() const noexcept { return forced; }
    int getControllerId() const noexcept { return controllerId; }

private:
    juce::String in;
    juce::String out;
    juce::int32 controllerId;
    bool useIn;
    bool useOut;
    bool forced;

    JUCE_LEAK_DETECTOR(ControllerMappingPropertyValue)
};
} // namespace settings
