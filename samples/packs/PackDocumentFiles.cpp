#include "samples/packs/PackDocumentFiles.h"

#include "foundation/core/DocumentReader.h"
#include "samples/TrackFiles.h"

#include <cmath>
#include <limits>
#include <sys/stat.h>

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
    if (file.exists() || file.isSymbolicLink())
        return samples::trackfiles::liesInside(file, folder) ? file : juce::File();
    return file;
}

bool isRegularFile(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

juce::String irregularFileReason(const juce::File& file)
{
    struct stat info;
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return "Not a regular file: a named pipe";
    if (S_ISSOCK(info.st_mode))
        return "Not a regular file: a socket";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "Not a regular file: a device";
    return "Not a regular file";
}

juce::var readJsonObject(const juce::File& file)
{
    juce::var parsed;
    if (!isRegularFile(file) || core::readJsonFile(file, parsed).failed())
        return {};
    // The framework counts arrays as objects too; only a JSON object is a document.
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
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
    return static_cast<float>(juce::jlimit(-largest, largest, number));
}

juce::String trackDocumentName(const juce::String& mediaName)
{
    const int point = mediaName.lastIndexOfChar('.');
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
