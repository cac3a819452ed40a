#include "media/recorder/RecordingFileName.h"

#include <functional>

namespace rec
{
namespace
{
struct FileNameDateToken
{
    const char* letter;
    const char* name;
    std::function<juce::String(const juce::Time&)> value;
};

juce::String fileNameTwoDigits(int value) { return juce::String(value).paddedLeft('0', 2); }

const std::vector<FileNameDateToken>& fileNameDateTokens()
{
    static const char* const months[] = { "January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December" };
    static const char* const days[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    static const std::vector<FileNameDateToken> tokens = {
        { "Y", "year", [](const juce::Time& t) { return juce::String(t.getYear()); } },
        { "y", "shortyear", [](const juce::Time& t) { return juce::String(t.getYear()).substring(2, 4); } },
        { "M", "monthnum", [](const juce::Time& t) { return fileNameTwoDigits(t.getMonth() + 1); } },
        { "m", "month", [](const juce::Time& t) { return TRANS(months[t.getMonth()]); } },
        { "D", "daynum", [](const juce::Time& t) { return fileNameTwoDigits(t.getDayOfMonth()); } },
        { "d", "day", [](const juce::Time& t) { return TRANS(days[t.getDayOfWeek()]); } },
        { "H", "hour24", [](const juce::Time& t) { return fileNameTwoDigits(t.getHours()); } },
        { "h", "hour",
          [](const juce::Time& t) { return fileNameTwoDigits(t.getHours() % 12 == 0 ? 12 : t.getHours() % 12); } },
        { "i", "minute", [](const juce::Time& t) { return fileNameTwoDigits(t.getMinutes()); } },
        { "s", "second", [](const juce::Time& t) { return fileNameTwoDigits(t.getSeconds()); } },
    };
    return tokens;
}

juce::CriticalSection& fileNameKeysLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::StringArray& fileNameKnownKeys()
{
    static juce::StringArray keys { "artist", "album", "set" };
    return keys;
}
} // namespace

RecordingFileName::RecordingFileName(const juce::File& recordingsFolder, const juce::String& newTemplate)
    : folder(recordingsFolder), fileNameTemplate(newTemplate)
{
}

juce::File RecordingFileName::makeFile(juce::Time time, const juce::StringPairArray& metadata) const
{
    // Date tokens first, then metadata tokens, then "%%" to "%": a date token inside a metadata
    // value stays as written, and "%%Y" reads as "%" followed by the year.
    juce::String text = fileNameTemplate;
    for (const auto& token : fileNameDateTokens())
    {
        const juce::String shortToken = juce::String("%") + token.letter;
        const juce::String longToken = juce::String("%{") + token.name + "}";
        if (text.contains(shortToken))
            text = text.replace(shortToken, token.value(time));
        if (text.contains(longToken))
            text = text.replace(longToken, token.value(time));
    }
    for (const auto& key : metadata.getAllKeys())
    {
        const juce::String token = "%{" + key.toLowerCase() + "}";
        juce::String value = metadata[key];
        addKnownKey(key);
        if (value.isEmpty())
            value = "Unknown " + key;
        if (text.contains(token))
            text = text.replace(token, value);
        if (text.contains(token.toUpperCase()))
            text = text.replace(token.toUpperCase(), value.toUpperCase());
    }
    text = text.replace("%%", "%");

    // One blank between the expanded template and the suffix when both bring one ("%Y %m %D - "
    // and " Master Mix").
    if (text.endsWithChar(' ') && suffix.startsWithChar(' '))
        text = text.trimEnd();
    juce::String name = base + text + suffix;
    if (!extension.startsWithChar('.'))
        name << ".";
    name << extension;
    name = juce::File::createLegalFileName(name);

    const juce::File file(juce::File::createLegalPathName(folder.getFullPathName()) + juce::File::getSeparatorString()
                          + name);
    return file.getNonexistentSibling(true);
}

juce::StringArray RecordingFileName::getKnownKeys()
{
    const juce::ScopedLock sl(fileNameKeysLock());
    return fileNameKnownKeys();
}

void RecordingFileName::addKnownKey(const juce::String& key)
{
    const juce::ScopedLock sl(fileNameKeysLock());
    fileNameKnownKeys().addIfNotAlreadyThere(key);
}

bool RecordingFileName::validateKeys(const juce::StringArray& keys)
{
    for (int i = 0; i < keys.size(); ++i)
    {
        const juce::String token = "%{" + keys[i] + "}";
        for (const auto& dateToken : fileNameDateTokens())
            if (token == juce::String("%{") + dateToken.name + "}")
                return false;
        for (int j = i + 1; j < keys.size(); ++j)
            if (keys[i] == keys[j])
                return false;
    }
    return true;
}

juce::StringPairArray RecordingFileName::getTokenNames()
{
    juce::StringPairArray names(true);
    for (const auto& token : fileNameDateTokens())
        names.set(token.letter, token.name);
    return names;
}
} // namespace rec
