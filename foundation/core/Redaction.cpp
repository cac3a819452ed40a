#include "foundation/core/Redaction.h"

#include <regex>
#include <string>

namespace core
{
juce::String redactCredentials(const juce::String& text)
{
    static const std::regex userInformation(R"re(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s@?#]+@)re");
    // A field whose name looks like a credential, written name=value, name: value or "name": "value".
    // A file's name is not a field: "/x/y.tmp-pwd3Xq: No space left on device" stays whole.
    static const std::regex credentialField(
        R"re(((?:^|[^A-Za-z0-9_.\-/\\])(?:[A-Za-z0-9_.\-]*(?:token|secret|passw|pwd|api[_\-]?key|authori[sz]|auth_|session|signature|credential|cookie|private[_\-]?key)[A-Za-z0-9_.\-]*|key|sig|pass|code(?==))["']?\s*[=:]\s*["']?)(?:(?:bearer|basic|digest|oauth)\s+)?[^\s&"',;}\])]+)re",
        std::regex::ECMAScript | std::regex::icase);
    static const std::regex authorisationScheme(R"re(\b(bearer|basic|digest|oauth)\s+[^\s,;"'<]+)re",
                                                std::regex::ECMAScript | std::regex::icase);

    std::string s = text.toStdString();
    s = std::regex_replace(s, userInformation, "$1<redacted>@");
    s = std::regex_replace(s, credentialField, "$1<redacted>");
    s = std::regex_replace(s, authorisationScheme, "$1 <redacted>");
    return juce::String(s);
}
} // namespace core
