/*
 * Guards and converts what pack documents hold: the file names in them are confined to their
 * folder, a file is read only when it is a regular one, and loosely typed values become numbers
 * without an undefined cast. fileInsideFolder settles which path a name may give, readJsonObject
 * turns a path into an object or a reason, and isSetValue, asInteger and asFloat interpret the
 * values inside. The functions share no state, so no call depends on an earlier one.
 */
#include "samples/packs/PackDocumentFiles.h"

#include "foundation/core/DocumentReader.h"
#include "foundation/core/FileKind.h"
#include "samples/TrackFiles.h"

#include <cmath>
#include <limits>

namespace tarvelion_engine::packfiles
{
bool isBareFileName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsChar('/') && !name.containsChar('\\');
}

juce::File fileInsideFolder(const juce::File& folder, const juce::String& name)
{
    if (!isBareFileName(name))
        return {};
    const auto file = folder.getChildFile(name);
    // exists() follows links, so a link whose target is gone counts as not existing; asking
    // isSymbolicLink() too sends it through the check. A name nothing stands at yet is returned as
    // it is, for callers about to create it.
    if (file.exists() || file.isSymbolicLink())
        return samples::trackfiles::liesInside(file, folder) ? file : juce::File();
    return file;
}

juce::String irregularFileReason(const juce::File& file)
{
    // A folder is walked into or named by the caller, not refused as a file.
    const auto kind = core::describeNonRegularFile(file);
    return kind.isEmpty() || kind == "a folder" ? juce::String() : "Not a regular file: " + kind;
}

juce::var readJsonObject(const juce::File& file)
{
    juce::String whyNot;
    return readJsonObject(file, whyNot);
}

juce::var readJsonObject(const juce::File& file, juce::String& whyNot)
{
    whyNot.clear();
    if (!file.existsAsFile())
    {
        whyNot = file.isDirectory() ? "It is a folder, not a document" : "No such file";
        return {};
    }
    // existsAsFile() is true of a named pipe as well, so the kind is settled before readJsonFile
    // opens anything.
    if (const auto irregular = irregularFileReason(file); irregular.isNotEmpty())
    {
        whyNot = irregular;
        return {};
    }
    juce::var parsed;
    if (const auto read = core::readJsonFile(file, parsed); read.failed())
    {
        // A refusal and a file that cannot be read say so themselves; the parser's error names
        // only the place.
        const auto message = read.getErrorMessage();
        whyNot = core::isRefusal(message) || message.startsWith("Cannot read ")
                     ? message
                     : "Not a readable JSON document: " + message;
        return {};
    }
    // The framework counts arrays as objects too; only a JSON object is a document.
    if (parsed.getDynamicObject() != nullptr)
        return parsed;
    whyNot = parsed.isVoid()    ? "The document is empty"
             : parsed.isArray() ? "Its JSON is a list, not an object: no pack, session or track document"
                                : "Its JSON is a single value, not an object: no pack, session or track document";
    return {};
}

bool isSetValue(const juce::var& object, const juce::Identifier& key)
{
    if (!object.hasProperty(key))
        return false;
    const auto value = object[key];
    if (value.isVoid() || value.isUndefined())
        return false;
    if (value.isBool())
        return static_cast<bool>(value);
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value) != 0;
    if (value.isDouble())
        return std::abs(static_cast<double>(value)) > 2.220446049250313e-16;
    // Only emptiness counts for a text: "0" and "false" are set, though the number 0 and the value
    // false are not.
    if (value.isString())
        return value.toString().isNotEmpty();
    return true;
}

juce::int64 asInteger(const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool>(value) ? 1 : 0;
    if (value.isString())
        return value.toString().getLargeIntValue();
    if (value.isDouble())
    {
        // Past the range of a whole number the cast is undefined: the nearest end of the range.
        const double number = static_cast<double>(value);
        if (std::isnan(number))
            return 0;
        // The literal rounds to 2^63, one past the largest juce::int64, so equality must be caught
        // too. NaN was taken out first because it fails both comparisons and would reach the cast.
        if (number >= 9223372036854775807.0)
            return std::numeric_limits<juce::int64>::max();
        if (number <= -9223372036854775808.0)
            return std::numeric_limits<juce::int64>::min();
        return static_cast<juce::int64>(number);
    }
    return static_cast<juce::int64>(value);
}

float asFloat(const juce::var& value)
{
    const double number = static_cast<double>(value);
    if (std::isnan(number))
        return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    // 1e300 becomes about 3.4e38 here; casting it unlimited would be undefined.
    return static_cast<float>(juce::jlimit(-largest, largest, number));
}

juce::String trackDocumentName(const juce::String& mediaName)
{
    const int point = mediaName.lastIndexOfChar('.');
    // "kick.wav" gives "kick.json", "a.b.mp3" gives "a.b.json", and "kick" gives "kickjson".
    return (point < 0 ? mediaName : mediaName.substring(0, point + 1)) + "json";
}

juce::var toJsonObject(const juce::NamedValueSet& values)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& value : values)
        object->setProperty(value.name, value.value);
    return juce::var(object.release());
}

bool writeJsonDocument(const juce::File& file, const juce::var& document)
{
    return file.replaceWithText(juce::JSON::toString(document, false), false, false, "\n");
}
} // namespace tarvelion_engine::packfiles
