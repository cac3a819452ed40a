#pragma once

#include <juce_core/juce_core.h>

namespace rec
{
/** Names a recording's files: the base, the template with its date and metadata tokens expanded,
    the source's suffix and the extension, inside the recordings folder; an existing file is never
    overwritten (a bracketed number is added instead). */
class RecordingFileName
{
public:
    RecordingFileName(const juce::File& folder, const juce::String& fileNameTemplate);

    void setFolder(const juce::File& newFolder) { folder = newFolder; }
    void setBase(const juce::String& newBase) { base = newBase; }
    void setTemplate(const juce::String& newTemplate) { fileNameTemplate = newTemplate; }
    void setSuffix(const juce::String& newSuffix) { suffix = newSuffix; }
    /** With or without its leading dot. */
    void setExtension(const juce::String& newExtension) { extension = newExtension; }
    const juce::String& getTemplate() const noexcept { return fileNameTemplate; }
    const juce::File& getFolder() const noexcept { return folder; }

    /** A file that does not exist yet, named for time (local time) and metadata (a case-insensitive
        map; its keys join the known keys). */
    juce::File makeFile(juce::Time time, const juce::StringPairArray& metadata) const;

    /** The process-wide list of metadata keys seen so far ("artist", "album" and "set" at first). */
    static juce::StringArray getKnownKeys();
    static void addKnownKey(const juce::String& key);
    /** False when a key's token would be a long date token, or when two keys are equal. */
    static bool validateKeys(const juce::StringArray& keys);
    /** Each short date token's letter mapped to its long token's name ("Y" to "year" ...). */
    static juce::StringPairArray getTokenNames();

private:
    juce::File folder;
    juce::String base;
    juce::String fileNameTemplate;
    juce::String suffix;
    juce::String extension { ".tmp" };
};
} // namespace rec
