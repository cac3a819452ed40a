#include "app/src/CreditTexts.h"

#include "app/ProductResources.h"

namespace tarvelion_program
{
juce::String getCreditText(const juce::String& fileName)
{
    int size = 0;
    const char* data = getProductResource(fileName, size);
    if (data == nullptr)
        return {};
    // fromUTF8 keeps a byte-order mark as a character of the text.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
        return juce::String::fromUTF8(data + 3, size - 3);
    return juce::String::fromUTF8(data, size);
}
} // namespace tarvelion_program
