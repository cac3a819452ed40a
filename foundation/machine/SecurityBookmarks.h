// SecurityBookmarks is the record of paths asked for, by path; the name is fixed by its callers.
#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace machine
{
/** The stored access grants: bookmark data by path, in the order the paths were first stored.
    Kept on disk as an XML property list whose root dictionary holds this dictionary under
    "SecurityBookmarks". */
class SecurityBookmarks
{
public:
    SecurityBookmarks() = default;

    int size() const noexcept { return paths.size(); }
    bool isEmpty() const noexcept { return paths.isEmpty(); }
    const juce::String& getPath(int index) const { return paths.getReference(index); }
    const juce::MemoryBlock& getData(int index) const { return data.at(static_cast<size_t>(index)); }
    /** The data stored under the path, or null. */
    const juce::MemoryBlock* find(const juce::String& path) const;
    /** Stores data under the path, replacing older data in its place. */
    void set(const juce::String& path, const juce::MemoryBlock& bookmarkData);

    /** The XML property list text of the file. */
    juce::String toPropertyList() const;
    /** Reads the file's text; none (with error set) when it is no property list, or none without
        an error when it holds no "SecurityBookmarks" dictionary. Entries that hold no data are
        skipped. */
    static std::optional<SecurityBookmarks> fromPropertyList(const juce::String& text, juce::String& error);

private:
    juce::StringArray paths;
    std::vector<juce::MemoryBlock> data;

    JUCE_LEAK_DETECTOR(SecurityBookmarks)
};
} // namespace machine
