/*
 * Turns a name into a picture: the name picks an SVG text held in the program, which is parsed to
 * XML and then built into a juce::Drawable. Nothing is read from disk or cached, so each
 * successful call to create() parses again and gives its caller a separate object to own.
 */
#include "engine/store/StoreImages.h"

namespace tarvelion_engine::store_images
{
namespace
{
// Matches the name exactly, case included. The pointer is to a string literal, which lives as long
// as the program, so the caller does not free it.
const char* storeImageSource(const juce::String& name)
{
    if (name == "store_soundpack_header")
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="1136" height="176" viewBox="0 0 1136 176">)"
               R"(<rect x="0" y="0" width="1136" height="176" fill="#FE3824"/>)"
               R"(<g fill="none" stroke="#FFFFFF" stroke-width="6"><rect x="60" y="48" width="80" height="80" rx="8"/>)"
               R"(<circle cx="100" cy="88" r="22"/><circle cx="100" cy="88" r="5" fill="#FFFFFF"/></g></svg>)";
    if (name == "store_play")
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="28" height="32" viewBox="0 0 28 32">)"
               R"(<path d="M0 0 L28 16 L0 32 Z" fill="#FFFFFF"/></svg>)";
    if (name == "store_stop")
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="28" height="28" viewBox="0 0 28 28">)"
               R"(<rect x="0" y="0" width="28" height="28" fill="#0076FF"/></svg>)";
    if (name == "bpm_grey")
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="26" height="34" viewBox="0 0 26 34">)"
               R"(<path d="M8 1 L18 1 L25 33 L1 33 Z" fill="none" stroke="#8C8C8C" stroke-width="2"/>)"
               R"(<path d="M13 26 L21 6" stroke="#8C8C8C" stroke-width="2"/><rect x="4" y="24" width="18" height="2" fill="#8C8C8C"/></svg>)";
    // The path element runs over two literals, which join with nothing between them: the space
    // before fill keeps the attributes apart.
    if (name == "samplename_treblekey_off")
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="11" height="28" viewBox="0 0 11 28">)"
               R"(<path d="M6 27 C2 27 2 23 5 23 M6 27 L6 2 C9 4 9 8 5 11 C1 14 0 18 3 20 C6 22 10 20 10 17 C10 14 6 13 4 15")"
               R"( fill="none" stroke="#8C8C8C" stroke-width="1.5"/></svg>)";
    return nullptr;
}
} // namespace

std::unique_ptr<juce::Drawable> create(const juce::String& name)
{
    const char* source = storeImageSource(name);
    if (source == nullptr)
        return nullptr;
    const auto xml = juce::XmlDocument::parse(juce::String(source));
    if (xml == nullptr)
        return nullptr;
    return juce::Drawable::createFromSVG(*xml);
}
} // namespace tarvelion_engine::store_images
