/*
 * Fills the {{...}} placeholders of a row's script with the row's values. substituteRowScript
 * copies the script while tracking whether it is inside a quoted string: there a value goes in
 * through escapeForScriptString, elsewhere only if isPlainScriptNumber accepts it.
 */
#include "samples/browser/RowScripts.h"

#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/style/TemplatedString.h"

namespace samples
{
juce::String escapeForScriptString(const juce::String& text)
{
    juce::String escaped;
    escaped.preallocateBytes(text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '\\': escaped << "\\\\"; break;
            case '\'': escaped << "\\'"; break;
            case '"': escaped << "\\\""; break;
            case '`': escaped << "\\`"; break;
            // In a backtick string a bare ${ would start an expression.
            case '$': escaped << "\\$"; break;
            case '\n': escaped << "\\n"; break;
            case '\r': escaped << "\\r"; break;
            case 0x2028: escaped << "\\u2028"; break;
            case 0x2029: escaped << "\\u2029"; break;
            default:
                if (c < 0x20)
                    escaped << "\\u" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 4);
                else
                    escaped << juce::String::charToString(c);
        }
    }
    return escaped;
}

// Takes an optional minus, digits and, after a point, more digits: "-3.5" passes, while "", ".5",
// "5.", "+1" and "1e5" do not.
bool isPlainScriptNumber(const juce::String& text)
{
    const auto body = text.startsWithChar('-') ? text.substring(1) : text;
    if (body.isEmpty())
        return false;
    const int point = body.indexOfChar('.');
    const auto whole = point < 0 ? body : body.substring(0, point);
    const auto fraction = point < 0 ? juce::String() : body.substring(point + 1);
    if (whole.isEmpty() || !whole.containsOnly("0123456789"))
        return false;
    return point < 0 || (fraction.isNotEmpty() && fraction.containsOnly("0123456789"));
}

juce::String substituteRowScript(const juce::String& script, const juce::StringPairArray& arguments,
                                 const juce::String& sourceName)
{
    juce::String result;
    juce::juce_wchar quote = 0; // the open string's quote, 0 outside strings
    const int length = script.length();
    int i = 0;
    while (i < length)
    {
        if (script.substring(i, i + 2) == "{{")
        {
            // The placeholder with everything nested in it.
            int depth = 0, end = i;
            // depth counts the open pairs of braces, so in {{a{{b}}}} the first }} lowers it from
            // 2 to 1 and the second ends the placeholder. One that is never closed runs to the end
            // of the script.
            while (end < length)
            {
                if (script.substring(end, end + 2) == "{{")
                {
                    ++depth;
                    end += 2;
                }
                else if (script.substring(end, end + 2) == "}}")
                {
                    end += 2;
                    if (--depth == 0)
                        break;
                }
                else
                    ++end;
            }
            const auto placeholder = script.substring(i, end);
            const auto value = ormolay::TemplatedString::substituteArguments(placeholder, arguments);
            // A value refused outside quotes leaves nothing in the result, only a log entry.
            if (quote != 0)
                result << escapeForScriptString(value);
            else if (isPlainScriptNumber(value))
                result << value;
            else
                ormolay::DeveloperConsole::getInstance().log(
                    sourceName + ": " + placeholder + " is not a number in an unquoted place of " + script, 3);
            // Goes on after the placeholder, so quotes in a value never change the quote state.
            i = end;
            continue;
        }
        const auto c = script[i];
        result << juce::String::charToString(c);
        if (quote != 0)
        {
            // Copies a backslash together with the character after it, so that in 'it\'s' the
            // middle quote does not close the string.
            if (c == '\\' && i + 1 < length)
            {
                result << juce::String::charToString(script[i + 1]);
                i += 2;
                continue;
            }
            if (c == quote)
                quote = 0;
        }
        else if (c == '\'' || c == '"' || c == '`')
            quote = c;
        ++i;
    }
    return result;
}
} // namespace samples
