/*
 * Holds bookmark data by path in memory and converts it to and from an XML property list. Paths
 * and data sit in two parallel arrays where one index means one entry, so both must grow together.
 * Reading fills the object through the same set call that other code uses, which keeps each path
 * unique even when the text repeats one. No file is touched here: text comes in and goes out.
 */
#include "foundation/machine/SecurityBookmarks.h"

#include "foundation/core/DocumentReader.h"

namespace machine
{
namespace
{
constexpr const char* rootKey = "SecurityBookmarks";

// Dictionaries of a property list are <key> elements each followed by their value element.
const juce::XmlElement* findValue(const juce::XmlElement& dict, const juce::String& key)
{
    // A key that is the last element gives null, just as a missing key does, so one null test
    // covers both.
    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->hasTagName("key") && child->getAllSubText() == key)
            return child->getNextElement();
    return nullptr;
}
} // namespace

const juce::MemoryBlock* SecurityBookmarks::find(const juce::String& path) const
{
    // The match is case-sensitive. The pointer returned leads into the vector, so it must not be
    // kept across a set that adds a path.
    const auto index = paths.indexOf(path);
    return index >= 0 ? &data[static_cast<size_t>(index)] : nullptr;
}

void SecurityBookmarks::set(const juce::String& path, const juce::MemoryBlock& bookmarkData)
{
    if (const auto index = paths.indexOf(path); index >= 0)
    {
        data[static_cast<size_t>(index)] = bookmarkData;
        return;
    }
    paths.add(path);
    data.push_back(bookmarkData);
}

juce::String SecurityBookmarks::toPropertyList() const
{
    juce::XmlElement plist("plist");
    plist.setAttribute("version", "1.0");
    auto* root = plist.createNewChildElement("dict");
    root->createNewChildElement("key")->addTextElement(rootKey);
    auto* dict = root->createNewChildElement("dict");
    for (int i = 0; i < paths.size(); ++i)
    {
        dict->createNewChildElement("key")->addTextElement(paths[i]);
        const auto& block = data[static_cast<size_t>(i)];
        dict->createNewChildElement("data")->addTextElement(juce::Base64::toBase64(block.getData(), block.getSize()));
    }
    juce::XmlElement::TextFormat format;
    format.dtd =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    return plist.toString(format);
}

std::optional<SecurityBookmarks> SecurityBookmarks::fromPropertyList(const juce::String& text, juce::String& error)
{
    error.clear();
    juce::String parseError;
    const auto plist = core::readXml(text, &parseError);
    if (plist == nullptr || !plist->hasTagName("plist") || plist->getChildByName("dict") == nullptr)
    {
        error = plist == nullptr ? parseError : juce::String("not a property list");
        // An empty error means a missing bookmark dictionary to the caller, so this failure must
        // always carry some text.
        if (error.isEmpty())
            error = "empty document";
        return std::nullopt;
    }
    const auto* dict = findValue(*plist->getChildByName("dict"), rootKey);
    if (dict == nullptr || !dict->hasTagName("dict"))
        return std::nullopt;

    SecurityBookmarks bookmarks;
    // Steps over every element, not in pairs, so a key without its value cannot shift the rest: in
    // key A, key B, data, A is skipped and B still gets its data.
    for (auto* key = dict->getFirstChildElement(); key != nullptr; key = key->getNextElement())
    {
        if (!key->hasTagName("key"))
            continue;
        const auto* value = key->getNextElement();
        if (value == nullptr || !value->hasTagName("data"))
            continue;
        // Property-list writers wrap long data in lines and indent it.
        const auto base64 = value->getAllSubText().removeCharacters(" \t\r\n");
        juce::MemoryOutputStream decoded;
        // Text that fails to decode loses only its own entry.
        if (juce::Base64::convertFromBase64(decoded, base64))
            bookmarks.set(key->getAllSubText(), decoded.getMemoryBlock());
    }
    return bookmarks;
}
} // namespace machine
