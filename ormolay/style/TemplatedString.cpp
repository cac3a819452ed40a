/*
 * Turns a text with {{name}} placeholders into the text to show. set() collects the placeholder
 * names, keeps the raw text as sourceText when it finds any, and stores the substituted text.
 * setTemplateArguments() starts again from sourceText, so new values replace the old ones instead
 * of meeting an already filled text. The array class hands arguments on to its entries and
 * compares them by their substituted text.
 */
#include "ormolay/style/TemplatedString.h"

#include <cmath>

namespace ormolay
{
namespace
{
const char* const templateFunctionKeys[] = { "APP_friendlyDuration:", "APP_friendlyNumber:", "APP_friendlyDate:",
                                             "APP_friendlyFilesize:", "APP_isEmpty:",        "APP_isNotEmpty:" };

bool isTemplateFunctionKey(const juce::String& key)
{
    for (const auto* functionKey : templateFunctionKeys)
        if (key == functionKey)
            return true;
    return false;
}

juce::String templateFriendlyNumber(const juce::String& operand)
{
    if (operand.contains("."))
    {
        const double value = operand.getDoubleValue();
        if (value == -1.0)
            return "~";
        // To the nearest tenth with halves away from zero (the stream formatting would round a
        // binary-exact 120.25 to the even 120.2).
        double rounded = std::floor(std::abs(value) * 10.0 + 0.5) / 10.0;
        // Rounding works on the magnitude, so the sign goes back on last, and not onto zero:
        // -120.25 gives 1203 / 10 and then -120.3, while -0.04 gives 0.0 and not -0.0.
        if (value < 0.0 && rounded != 0.0)
            rounded = -rounded;
        return juce::String(rounded, 1);
    }
    const int value = operand.getIntValue();
    return value == -1 ? juce::String("~") : juce::String(value);
}

// The last return serves whatever key is left, so a new entry in templateFunctionKeys needs its
// own branch before it.
juce::String templateFunctionResult(const juce::String& key, const juce::String& operand)
{
    if (key == "APP_friendlyDuration:")
    {
        // Integer division drops the part second: 90500 ms counts as 90 seconds, and 999 ms as 0.
        const juce::int64 seconds = operand.getLargeIntValue() / 1000;
        return seconds == 0 ? juce::String("0 secs")
                            : juce::RelativeTime(static_cast<double>(seconds)).getDescription("0 secs");
    }
    if (key == "APP_friendlyNumber:")
        return templateFriendlyNumber(operand);
    if (key == "APP_friendlyDate:")
        return juce::Time(operand.getLargeIntValue() * 1000).toString(true, true, true, false);
    if (key == "APP_friendlyFilesize:")
        return juce::File::descriptionOfSizeInBytes(operand.getLargeIntValue());
    if (key == "APP_isEmpty:")
        return operand.isEmpty() ? "true" : "false";
    return operand.isNotEmpty() ? "true" : "false";
}

/** Every "{{" + key + operand + "}}" replaced by the function's result; ends at a placeholder
    without its closing braces. */
juce::String applyTemplateFunction(juce::String text, const juce::String& key)
{
    const juce::String opening = "{{" + key;
    for (;;)
    {
        const int start = text.indexOf(opening);
        if (start < 0)
            break;
        const int operandStart = start + opening.length();
        const int end = text.indexOf(operandStart, "}}");
        if (end < 0)
            break;
        const auto operand = text.substring(operandStart, end);
        // Replaces all equal placeholders at once; the next pass finds those with another operand.
        // The loop ends because no function result contains the opening; a function that handed
        // its operand back could break that.
        text = text.replace(opening + operand + "}}", templateFunctionResult(key, operand));
    }
    return text;
}
} // namespace

TemplatedString::TemplatedString(const juce::String& newText) { set(newText, false); }

TemplatedString::TemplatedString(const char* newText) : TemplatedString(juce::String(newText)) {}

bool TemplatedString::containsTemplate(const juce::String& candidate)
{
    return candidate.isNotEmpty() && candidate.contains("{{") && candidate.contains("}}");
}

bool TemplatedString::extractTemplateArgumentNames(const juce::String& source, juce::StringArray& names)
{
    juce::String rest = source;
    bool found = false;
    while (rest.isNotEmpty() && rest.contains("{{") && rest.contains("}}"))
    {
        // The last "{{" belongs to an innermost placeholder. "{{APP_isEmpty:{{size}}}}" gives
        // "size" first; cutting that out leaves "{{APP_isEmpty:}}", which gives "APP_isEmpty:",
        // the exact form of a function key. A name that occurs twice is added twice.
        const int start = rest.lastIndexOf("{{");
        const int end = rest.indexOf(start + 2, "}}");
        if (end < 0)
            break; // the last "{{" is never closed: the names found so far are all there are
        names.add(rest.substring(start + 2, end));
        rest = rest.substring(0, start) + rest.substring(end + 2);
        found = true;
    }
    return found;
}

juce::String TemplatedString::substituteArguments(const juce::String& source, const juce::StringPairArray& args)
{
    if (source.isEmpty() || args.size() == 0)
        return source;
    // A value may itself hold a placeholder, which is filled when the entry for that name comes
    // later in the set.
    juce::String result = source;
    const auto& keys = args.getAllKeys();
    const auto& values = args.getAllValues();
    // Plain placeholders first, so that a function's operand is complete whatever the order of
    // the entries ({{APP_friendlyFilesize:{{size}}}} with the function's entry first).
    for (int i = 0; i < keys.size(); ++i)
        if (!isTemplateFunctionKey(keys[i]))
            result = result.replace("{{" + keys[i] + "}}", values[i]);
    // The entry only switches its function on; the value stored with it is not read.
    for (int i = 0; i < keys.size(); ++i)
        if (isTemplateFunctionKey(keys[i]))
            result = applyTemplateFunction(result, keys[i]);
    return result;
}

bool TemplatedString::set(const juce::String& newText, bool force)
{
    if (!force && newText == text)
        return false;
    // newText may be sourceText itself, handed over by setTemplateArguments(), so it is read here
    // before sourceText is assigned or emptied.
    text = newText;
    argumentNames.clear();
    if (extractTemplateArgumentNames(text, argumentNames))
    {
        sourceText = text;
        text = substituteArguments(text, arguments);
    }
    else
    {
        sourceText = {};
    }
    resolved = !text.contains("{{") && !text.contains("}}");
    return true;
}

TemplatedString& TemplatedString::operator=(const juce::String& newText)
{
    set(newText, false);
    return *this;
}

bool TemplatedString::setTemplateArguments(const juce::StringPairArray& newArguments)
{
    arguments = newArguments;
    // Forced, because a text whose placeholders are still unfilled equals its source and would
    // otherwise be turned away as unchanged.
    if (sourceText.isNotEmpty())
        return set(sourceText, true);
    resolved = true;
    return false;
}

int TemplatedStringArray::addTokens(const juce::String& source, bool preserveQuotedStrings)
{
    return addTokens(source, " \n\r\t", preserveQuotedStrings ? "\"" : "");
}

int TemplatedStringArray::addTokens(const juce::String& source, const juce::String& breakCharacters,
                                    const juce::String& quoteCharacters)
{
    juce::StringArray tokens;
    const int count = tokens.addTokens(source, breakCharacters, quoteCharacters);
    for (const auto& token : tokens)
        add(TemplatedString(token));
    return count;
}

void TemplatedStringArray::removeString(const juce::String& textToRemove, bool ignoreCase)
{
    // Runs backwards, since remove() moves the later entries down by one place.
    for (int i = size(); --i >= 0;)
    {
        const auto& entry = getReference(i).getText();
        if (ignoreCase ? entry.equalsIgnoreCase(textToRemove) : entry == textToRemove)
            remove(i);
    }
}

// An entry "btn-{{kind}}" whose kind is "ok" matches "btn-ok", not its raw text.
bool TemplatedStringArray::contains(const juce::String& textToFind) const
{
    for (const auto& entry : *this)
        if (entry.getText() == textToFind)
            return true;
    return false;
}

bool TemplatedStringArray::setTemplateArguments(const juce::StringPairArray& arguments)
{
    bool any = false;
    // The call stands before the ||, so that it runs for every entry; the other way round, the
    // first true would keep the later entries from getting the arguments.
    for (auto& entry : *this)
        any = entry.setTemplateArguments(arguments) || any;
    return any;
}

juce::StringArray TemplatedStringArray::getTemplateArgumentNames() const
{
    juce::StringArray names;
    for (const auto& entry : *this)
        names.addArray(entry.getTemplateArgumentNames());
    return names;
}
} // namespace ormolay
