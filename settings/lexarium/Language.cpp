#include "settings/lexarium/Language.h"

#include "plinth/text/StreamUtilities.h"

#include <cstring>

namespace lexarium
{
namespace
{
// One entry per line, in value order. Kept as UTF-8 text so that the names need no escapes.
constexpr const char* codesText = "en\nfr\nde\nes\nit\nnl\nru\npt\nse\ndk\ntr\ngr\nhu\ncz\ncn\ncn\nkr\njp";

constexpr const char* englishNamesText =
    "English\nFrench\nGerman\nSpanish\nItalian\nDutch\nRussian\nPortuguese\nSwedish\nDanish\n"
    "Turkish\nGreek\nHungarian\nCzech\nChinese Simplified\nChinese Traditional\nKorean\nJapanese";

constexpr const char* nativeNamesText =
    "English\nFran\xc3\xa7"
    "ais\nDeutsch\nEspa\xc3\xb1ol\nItaliano\nNederlands\n"
    "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9\nPortugu\xc3\xaas\nSvenska\nDansk\n"
    "T\xc3\xbcrk\xc3\xa7"
    "e\n\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac\nMagyar\n"
    "\xc4\x8d"
    "e\xc5\xa1tina\n\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87\n"
    "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87\n\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4\n"
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";

juce::StringArray linesOf(const char* text)
{
    juce::StringArray lines;
    plinth::addLinesFromUTF8Data(text, std::strlen(text), lines);
    return lines;
}

// Function-local statics: built once, thread-safely, on first use; they live until the process ends.
const juce::StringArray& codes()
{
    static const juce::StringArray list = linesOf(codesText);
    return list;
}

const juce::StringArray& englishNames()
{
    static const juce::StringArray list = linesOf(englishNamesText);
    return list;
}

const juce::StringArray& nativeNames()
{
    static const juce::StringArray list = linesOf(nativeNamesText);
    return list;
}
} // namespace

// StringArray's operator[] answers the empty string for none and for any value outside the list.
juce::String Language::getCode() const { return codes()[value]; }
juce::String Language::getEnglishName() const { return englishNames()[value]; }
juce::String Language::getNativeName() const { return nativeNames()[value]; }
} // namespace lexarium
