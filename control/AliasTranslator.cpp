/*
 * Builds the alias text of a control from the last field its address defines, falling back to a
 * fixed text for the rest.
 */
#include "control/AliasTranslator.h"

namespace control
{
const char* const AliasTranslator::noAlias = "[nil]";

juce::String AliasTranslator::makeAlias(const ControlAddress& address, const juce::String& name,
                                        const juce::String& familyName)
{
    switch (address.getLastDefinedField())
    {
        case ControlAddress::appField: return "app(" + name + ")";
        case ControlAddress::modField: return "mod(" + name + ")";
        case ControlAddress::regField: return "reg(" + name + ")";
        // The device is written in hexadecimal without padding: device 10 of family F gives
        // fam(F)[0xa].name.
        case ControlAddress::ctlField:
            return "fam(" + familyName + ")[0x" + juce::String::toHexString(static_cast<int>(address.getDevice()))
                   + "]." + name;
        default: return noAlias;
    }
}
} // namespace control
