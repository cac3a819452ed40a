/*
 * Serves a skin's documents, images and drawings from constant bytes in the program, found through
 * one lookup. Drawings pass through two maps: the first goes from the request to its drawing, the
 * second from the finished SVG text, so different requests that yield the same text share one
 * parsed drawing. Requests that give no SVG fall through to the framework's image reader. One lock
 * guards both maps and the keywords remembered with them.
 */
#include "app/SkinBinaryData.h"

#include "app/SkinResources.h"
#include "foundation/core/DocumentReader.h"

namespace tarvelion_program
{
namespace
{
juce::String skinBackslashed(const juce::String& path) { return path.replaceCharacter('/', '\\'); }
} // namespace

SkinBinaryData::SkinBinaryData(const char* const* resourcePaths, int numResourcePaths, SkinResourceLookup finder,
                               const juce::String& rootDocumentName)
    : ormolay::SkinSource({}, 0), paths(resourcePaths), numPaths(numResourcePaths), lookup(finder),
      rootDocument(rootDocumentName)
{
    builtIn = true;
    // The table and the lookup are set before the body runs, so virtual reading calls made from
    // here already reach this class's overrides.
    loadManifest();
}

SkinBinaryData::~SkinBinaryData() = default;

const char* SkinBinaryData::find(const juce::String& path, int& size) const
{
    size = 0;
    if (lookup == nullptr)
        return nullptr;
    const char* data = lookup(path, size);
    if (data == nullptr)
        size = 0;
    return data;
}

juce::StringArray SkinBinaryData::getFileNames() const
{
    juce::StringArray names;
    names.ensureStorageAllocated(numPaths);
    for (int i = 0; i < numPaths; ++i)
        names.add(juce::String(juce::CharPointer_UTF8(paths[i])));
    return names;
}

juce::String SkinBinaryData::loadText(const juce::String& path)
{
    int size = 0;
    const char* data = find(skinBackslashed(path), size);
    return data == nullptr ? juce::String() : juce::String::createStringFromData(data, size);
}

juce::Image SkinBinaryData::loadImage(const juce::String& path)
{
    // The key is taken before the separators are changed. The image returned shares its pixels
    // with the cached one, so drawing into it would alter what later callers get.
    const auto key = path.hashCode64();
    auto image = juce::ImageCache::getFromHashCode(key);
    if (image.isValid())
        return image;
    int size = 0;
    const char* data = find(skinBackslashed(path), size);
    if (data == nullptr)
        return {};
    image = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
    juce::ImageCache::addImageToCache(image, key);
    return image;
}

namespace
{
std::unique_ptr<juce::Drawable> copyOfDrawing(const juce::Drawable& drawing)
{
    // createCopy does not bring the component's properties along, so the slice map is carried over
    // by hand.
    auto copy = drawing.createCopy();
    if (copy != nullptr && drawing.getProperties().contains("slice-map"))
        copy->getProperties().set("slice-map", drawing.getProperties()["slice-map"]);
    return copy;
}
} // namespace

void SkinBinaryData::releaseUnusedResources()
{
    // Shared drawings already handed out stay alive through their holders' pointers; later
    // requests read the data again.
    const juce::ScopedLock guard(drawingsLock);
    drawings.clear();
    requested.clear();
}

std::shared_ptr<const juce::Drawable> SkinBinaryData::keptDrawing(const juce::String& converted)
{
    {
        const juce::ScopedLock guard(drawingsLock);
        // Changed keywords make the answers by request stale, so that map is emptied. The map by
        // text is kept: its keys already contain the substituted values, so going back to earlier
        // keywords finds the earlier drawings.
        if (requestedKeywords != parameters.keywords.getAllKeys()
            || requestedKeywordValues != parameters.keywords.getAllValues())
        {
            requested.clear();
            requestedKeywords = parameters.keywords.getAllKeys();
            requestedKeywordValues = parameters.keywords.getAllValues();
        }
        if (const auto known = requested.find(converted); known != requested.end())
            return known->second;
    }
    // The lock is not held while the text is made. Two threads may both get here for one request,
    // but the lookup by text gives them the same drawing.
    auto kept = drawingOfText(converted);
    if (kept != nullptr)
    {
        const juce::ScopedLock guard(drawingsLock);
        requested[converted] = kept;
    }
    return kept;
}

std::shared_ptr<const juce::Drawable> SkinBinaryData::drawingOfText(const juce::String& converted)
{
    const auto request = ormolay::SkinPath::parse(converted);
    int size = 0;
    const char* data = find(request.path, size);
    if (data == nullptr)
        return nullptr;
    auto text = juce::String::createStringFromData(data, size);
    // Each pair works on the result of the one before: with a=b and then b=c, an "a" in the text
    // ends as "c".
    for (const auto& [name, value] : request.parameters)
        if (name.isNotEmpty())
            text = text.replace(name, value);
    text = applyKeywords(text, request.path.endsWith("xml"));
    // Held through parsing and storing, so that two threads do not both parse the same text.
    const juce::ScopedLock guard(drawingsLock);
    if (const auto known = drawings.find(text); known != drawings.end())
        return known->second;
    const auto svg = core::readXml(text);
    if (svg == nullptr || !svg->hasTagName("svg"))
        return nullptr;
    std::shared_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG(*svg);
    if (drawable == nullptr)
        return nullptr;
    if (const auto* extra = svg->getChildByName("brennock-data"))
        drawable->getProperties().set("slice-map", extra->getStringAttribute("slice-map"));
    drawings[text] = drawable;
    return drawable;
}

std::unique_ptr<juce::Drawable> SkinBinaryData::imageDrawing(const juce::String& converted) const
{
    // Not an SVG document: the framework's image reader, on the file the whole request names.
    int size = 0;
    const char* bytes = find(converted, size);
    return bytes == nullptr ? nullptr : juce::Drawable::createFromImageData(bytes, static_cast<size_t>(size));
}

std::unique_ptr<juce::Drawable> SkinBinaryData::loadDrawable(const juce::String& pathWithQuery)
{
    const auto converted = skinBackslashed(pathWithQuery);
    if (const auto kept = keptDrawing(converted))
        return copyOfDrawing(*kept);
    return imageDrawing(converted);
}

std::shared_ptr<const juce::Drawable> SkinBinaryData::loadSharedDrawable(const juce::String& pathWithQuery)
{
    const auto converted = skinBackslashed(pathWithQuery);
    if (auto kept = keptDrawing(converted))
        return kept;
    return imageDrawing(converted);
}

std::unique_ptr<juce::InputStream> SkinBinaryData::createInputStream(const juce::String& path)
{
    int size = 0;
    const char* data = find(path, size);
    if (data == nullptr)
        return nullptr;
    // The false makes the stream read the bytes where they are; they are constant data of the
    // program and outlast it.
    return std::make_unique<juce::MemoryInputStream>(data, static_cast<size_t>(size), false);
}

std::unique_ptr<SkinBinaryData> createDefaultSkinSource()
{
    return std::make_unique<SkinBinaryData>(skinResourcePaths, skinResourcePathsCount, getSkinResource,
                                            "application.xml");
}
} // namespace tarvelion_program
