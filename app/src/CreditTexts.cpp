#include "app/src/CreditTexts.h"

#include <CreditResources.h>

namespace tarvelion_program
{
namespace
{
// h = 31 h + c over the name's code points, wrapping in 32 bits: the names' one compiled-in key.
uint32_t creditNameHash(const juce::String& name)
{
    uint32_t h = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        h = 31u * h + static_cast<uint32_t>(*p);
    return h;
}
} // namespace

const char* getCreditResource(const juce::String& fileName, int& size)
{
    const auto wanted = creditNameHash(fileName);
    for (int i = 0; i < credit_resources::namedResourceListSize; ++i)
        if (creditNameHash(credit_resources::originalFilenames[i]) == wanted
            && fileName == credit_resources::originalFilenames[i])
            return credit_resources::getNamedResource(credit_resources::namedResourceList[i], size);
    size = 0;
    return nullptr;
}

juce::String getCreditText(const juce::String& fileName)
{
    int size = 0;
    const char* data = getCreditResource(fileName, size);
    if (data == nullptr)
        return {};
    // fromUTF8 keeps a byte-order mark as a character of the text.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
        return juce::String::fromUTF8(data + 3, size - 3);
    return juce::String::fromUTF8(data, size);
}
} // namespace tarvelion_program
