#include "app/FontChain.h"

#include <fontconfig/fontconfig.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TARVELION_FONT_CHAIN_LEAK_CHECKS 1
#endif
#endif

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvelion_program
{
namespace
{
// A glyph number of the face in use is a character code or a font's glyph index, both below 2^22;
// a chain face's glyph carries the face's number (1 and up) in the bits above.
constexpr int faceShift = 22;
constexpr int glyphMask = (1 << faceShift) - 1;
constexpr int maxFaceNumber = (1 << (31 - faceShift)) - 1;

std::mutex& chainLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::pair<int, juce::String>>& fontChainEntries()
{
    static std::vector<std::pair<int, juce::String>> entries;
    return entries;
}

/** Loads fontconfig's configuration once, before any look-up. Its loader leaves a few blocks of
    what it parsed unreferenced; they are the library's own, made once, and are not reported. */
void loadFontconfig()
{
    static std::once_flag once;
    std::call_once(once, [] {
#if TARVELION_FONT_CHAIN_LEAK_CHECKS
        const __lsan::ScopedDisabler loaderBlocks;
#endif
        FcInit();
    });
}

/** The best fontconfig match for a family, or null; the caller destroys it. */
FcPattern* matchFamily(const juce::String& name, const juce::String& style)
{
    if (name.isEmpty())
        return nullptr;
    loadFontconfig();
    auto* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.toRawUTF8()));
    if (style.isNotEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.toRawUTF8()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    auto* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

/** The characters a match has glyphs for, kept; the caller destroys it. Null when it lists none. */
FcCharSet* coverageOf(FcPattern* match)
{
    FcCharSet* coverage = nullptr;
    if (match == nullptr || FcPatternGetCharSet(match, FC_CHARSET, 0, &coverage) != FcResultMatch
        || coverage == nullptr)
        return nullptr;
    return FcCharSetCopy(coverage);
}

/** The framework's faces give a character they lack the font's empty-box glyph, with a width, so
    what a face has comes from fontconfig's list of its characters; without one (a face fontconfig
    does not know by that name), a zero width or a missing glyph is all there is to go by. */
bool covers(const FcCharSet* coverage, juce::juce_wchar c)
{
    return coverage == nullptr || FcCharSetHasChar(coverage, static_cast<FcChar32>(c)) != FcFalse;
}

/** A face of the chain. The framework's faces load their glyphs as they are first asked for, which
    is not safe from two threads at once: every use of one goes through `use`. */
struct ChainFace
{
    ~ChainFace()
    {
        if (coverage != nullptr)
            FcCharSetDestroy(coverage);
    }

    juce::Typeface::Ptr face; // null when the name gave no usable face
    FcCharSet* coverage = nullptr;
    std::mutex use;
};

/** The chain faces made so far, numbered from 1 in the order they were made; a number, once
    given, keeps naming the same face until the framework shuts down. Guarded by chainLock(). */
class ChainFaces : private juce::DeletedAtShutdown
{
public:
    ~ChainFaces() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON(ChainFaces, false)

    std::map<juce::String, int> numberOfName;
    std::vector<std::unique_ptr<ChainFace>> faces; // [number - 1]
};

JUCE_IMPLEMENT_SINGLETON(ChainFaces)

/** The file of a match; none for a null match or one without a file. */
juce::File fileOf(FcPattern* match)
{
    FcChar8* path = nullptr;
    if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || path == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(path)));
}

std::unique_ptr<ChainFace> makeFace(const juce::String& name)
{
    auto made = std::make_unique<ChainFace>();
    auto* match = matchFamily(name, {});
    const auto file = fileOf(match);
    juce::MemoryBlock data;
    if (file != juce::File() && file.loadFileAsData(data) && !data.isEmpty())
    {
        made->face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        made->coverage = coverageOf(match);
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    return made;
}

/** The face at `position` in the chain and its number, made now if this is the first use of its
    name; null past the chain's end. */
ChainFace* chainFaceAt(size_t position, int& number)
{
    const std::lock_guard<std::mutex> guard(chainLock());
    const auto& entries = fontChainEntries();
    if (position >= entries.size())
        return nullptr;
    auto& made = *ChainFaces::getInstance();
    const auto& name = entries[position].second;
    auto found = made.numberOfName.find(name);
    if (found == made.numberOfName.end())
    {
        made.faces.push_back(makeFace(name));
        found = made.numberOfName.emplace(name, static_cast<int>(made.faces.size())).first;
    }
    number = found->second;
    return made.faces[static_cast<size_t>(number - 1)].get();
}

ChainFace* chainFaceNumbered(int number)
{
    const std::lock_guard<std::mutex> guard(chainLock());
    const auto& faces = ChainFaces::getInstance()->faces;
    if (number < 1 || static_cast<size_t>(number) > faces.size())
        return nullptr;
    return faces[static_cast<size_t>(number - 1)].get();
}

/** The face in use, with the chain behind it for the characters it has no glyph for. */
class ChainedTypeface final : public juce::Typeface
{
public:
    explicit ChainedTypeface(juce::Typeface::Ptr face)
        : juce::Typeface(face->getName(), face->getStyle()), primary(std::move(face))
    {
        // Made once per face and font the framework caches, not per paint.
        auto* match = matchFamily(getName(), getStyle());
        FcChar8* family = nullptr;
        for (int i = 0; match != nullptr && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        {
            if (getName().equalsIgnoreCase(juce::String::fromUTF8(reinterpret_cast<const char*>(family))))
            {
                coverage = coverageOf(match);
                break;
            }
        }
        if (match != nullptr)
            FcPatternDestroy(match);
    }

    ~ChainedTypeface() override
    {
        if (coverage != nullptr)
            FcCharSetDestroy(coverage);
    }

    bool isSuitableForFont(const juce::Font& font) const override { return primary->isSuitableForFont(font); }
    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return primary->isHinted(); }

    float getStringWidth(const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        {
            const std::lock_guard<std::mutex> guard(primaryUse);
            primary->getGlyphPositions(text, glyphs, offsets);
            if (!isOneGlyphPerCharacter(text, glyphs, offsets))
                return primary->getStringWidth(text);
        }
        float width = 0.0f;
        auto character = text.getCharPointer();
        for (int i = 0; i < glyphs.size(); ++i)
        {
            const auto c = character.getAndAdvance();
            auto glyphWidth = offsets[i + 1] - offsets[i];
            if (glyphWidth == 0.0f || !covers(coverage, c))
                widthFromChain(c, glyphWidth);
            width += glyphWidth;
        }
        return width;
    }

    void getGlyphPositions(const juce::String& text, juce::Array<int>& resultGlyphs,
                           juce::Array<float>& xOffsets) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        {
            const std::lock_guard<std::mutex> guard(primaryUse);
            primary->getGlyphPositions(text, glyphs, offsets);
        }
        if (!isOneGlyphPerCharacter(text, glyphs, offsets))
        {
            resultGlyphs.addArray(glyphs);
            xOffsets.addArray(offsets);
            return;
        }
        float x = 0.0f;
        xOffsets.add(x);
        auto character = text.getCharPointer();
        for (int i = 0; i < glyphs.size(); ++i)
        {
            const auto c = character.getAndAdvance();
            auto glyph = glyphs[i];
            auto glyphWidth = offsets[i + 1] - offsets[i];
            if (glyph == 0 || !covers(coverage, c))
                glyphFromChain(c, glyph, glyphWidth);
            x += glyphWidth;
            resultGlyphs.add(glyph);
            xOffsets.add(x);
        }
    }

    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override
    {
        const auto number = glyphNumber >> faceShift;
        if (number == 0)
        {
            const std::lock_guard<std::mutex> guard(primaryUse);
            return primary->getOutlineForGlyph(glyphNumber, path);
        }
        auto* chainFace = chainFaceNumbered(number);
        if (chainFace == nullptr || chainFace->face == nullptr)
            return false;
        const std::lock_guard<std::mutex> guard(chainFace->use);
        return chainFace->face->getOutlineForGlyph(glyphNumber & glyphMask, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override
    {
        const auto number = glyphNumber >> faceShift;
        if (number == 0)
        {
            const std::lock_guard<std::mutex> guard(primaryUse);
            return primary->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
        }
        auto* chainFace = chainFaceNumbered(number);
        if (chainFace == nullptr || chainFace->face == nullptr)
            return nullptr;
        const std::lock_guard<std::mutex> guard(chainFace->use);
        return chainFace->face->getEdgeTableForGlyph(glyphNumber & glyphMask, transform, fontHeight);
    }

private:
    static bool isOneGlyphPerCharacter(const juce::String& text, const juce::Array<int>& glyphs,
                                       const juce::Array<float>& offsets)
    {
        return glyphs.size() == text.length() && offsets.size() == glyphs.size() + 1;
    }

    /** The first chain face with the character and a width for it; what is passed in stays when none has. */
    static void widthFromChain(juce::juce_wchar c, float& width)
    {
        const auto single = juce::String::charToString(c);
        int number = 0;
        for (size_t position = 0; auto* chainFace = chainFaceAt(position, number); ++position)
        {
            if (chainFace->face == nullptr || !covers(chainFace->coverage, c))
                continue;
            const std::lock_guard<std::mutex> guard(chainFace->use);
            if (const auto found = chainFace->face->getStringWidth(single); found != 0.0f)
            {
                width = found;
                return;
            }
        }
    }

    /** The first chain face with a glyph for the character; what is passed in stays when none has. */
    static void glyphFromChain(juce::juce_wchar c, int& glyph, float& width)
    {
        const auto single = juce::String::charToString(c);
        int number = 0;
        for (size_t position = 0; auto* chainFace = chainFaceAt(position, number); ++position)
        {
            if (chainFace->face == nullptr || !covers(chainFace->coverage, c) || number > maxFaceNumber)
                continue;
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            {
                const std::lock_guard<std::mutex> guard(chainFace->use);
                chainFace->face->getGlyphPositions(single, glyphs, offsets);
            }
            if (glyphs.size() == 1 && offsets.size() == 2 && glyphs[0] != 0 && (glyphs[0] & ~glyphMask) == 0)
            {
                glyph = (number << faceShift) | glyphs[0];
                width = offsets[1] - offsets[0];
                return;
            }
        }
    }

    const juce::Typeface::Ptr primary;
    std::mutex primaryUse; // as ChainFace::use
    FcCharSet* coverage = nullptr;
};
} // namespace

void FontChain::setUp()
{
    add("Arial", 0);
    add("Osaka", 1);
    add("LiHei Pro", 2);
}

void FontChain::add(const juce::String& name, int priority)
{
    const std::lock_guard<std::mutex> guard(chainLock());
    auto& entries = fontChainEntries();
    if (name.isEmpty())
        return;
    for (const auto& entry : entries)
        if (entry.second == name)
            return;
    auto position = entries.begin();
    while (position != entries.end() && position->first <= priority)
        ++position;
    entries.insert(position, { priority, name });
}

juce::StringArray FontChain::getNames()
{
    const std::lock_guard<std::mutex> guard(chainLock());
    juce::StringArray names;
    for (const auto& entry : fontChainEntries())
        names.add(entry.second);
    return names;
}

void FontChain::clear()
{
    const std::lock_guard<std::mutex> guard(chainLock());
    fontChainEntries().clear();
    if (auto* made = ChainFaces::getInstanceWithoutCreating())
        made->numberOfName.clear();
}

juce::Typeface::Ptr FontChain::withFallback(juce::Typeface::Ptr face)
{
    if (face == nullptr || dynamic_cast<ChainedTypeface*>(face.get()) != nullptr)
        return face;
    return new ChainedTypeface(std::move(face));
}

juce::File FontChain::resolveFile(const juce::String& name)
{
    auto* match = matchFamily(name, {});
    const auto file = fileOf(match);
    if (match != nullptr)
        FcPatternDestroy(match);
    return file;
}
} // namespace tarvelion_program
