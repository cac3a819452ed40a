/*
 * Turns look-and-feel XML into records of resolved colours and fonts plus one shared icon list,
 * and pushes a record's colours and font into the juce::LookAndFeel objects bound to its name.
 * Colour names in a document are resolved through the registry, so providers have to be registered
 * before load() runs. Binding and loading may happen in either order: applyColours() remembers the
 * name even without a record, and load() serves the bound objects after each record. Records are
 * appended and name lookups return the first match, so replacing a record of the same name needs
 * clear() first.
 */
#include "ormolay/style/LookAndFeelCatalog.h"

#include "foundation/core/DocumentReader.h"
#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/style/LayoutProperties.h"
#include "platform/os/OsPolicy.h"

namespace ormolay
{
using ColorIdRegistryHolder = realtime::SharedInstance<ColorIdRegistry>;
using LookAndFeelCatalogHolder = realtime::SharedInstance<LookAndFeelCatalog>;

ColorIdRegistry& ColorIdRegistry::getInstance()
{
    // The lambda is written inside a member function, which lets it reach the private constructor.
    return *ColorIdRegistryHolder::get([] { return new ColorIdRegistry(); });
}

void ColorIdRegistry::deleteInstance() { ColorIdRegistryHolder::end(); }

ColorIdRegistry::~ColorIdRegistry() { ColorIdRegistryHolder::forget(this); }

void ColorIdRegistry::registerProvider(ColorIdProvider& provider)
{
    // Asked for before the lock is taken: the mutex is not recursive, so a provider that used the
    // registry while building its map would otherwise block on itself.
    const auto& ids = provider.getColourIds();
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& [hash, id] : ids)
        colourIds[hash] = id;
}

bool ColorIdRegistry::findColourId(int nameHash, int& colourId) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = colourIds.find(nameHash);
    if (found == colourIds.end())
        return false;
    colourId = found->second;
    return true;
}

LookAndFeelCatalog& LookAndFeelCatalog::getInstance()
{
    return *LookAndFeelCatalogHolder::get([] { return new LookAndFeelCatalog(); });
}

void LookAndFeelCatalog::deleteInstance() { LookAndFeelCatalogHolder::end(); }

LookAndFeelCatalog::~LookAndFeelCatalog() { LookAndFeelCatalogHolder::forget(this); }

void LookAndFeelCatalog::load(const juce::String& documentText)
{
    const auto root = core::readXml(documentText);
    // A document that gives no root leaves the records and icons of earlier loads as they were.
    if (root == nullptr)
        return;
    auto& registry = ColorIdRegistry::getInstance();
    const auto fontPlatforms = platform::getOsPolicy().fontPlatformNames;
    bool anyColour = false;
    for (auto* element : root->getChildWithTagNameIterator("lookAndFeel"))
    {
        Record record;
        record.name = element->getStringAttribute("name");
        record.id = element->getStringAttribute("id");
        const auto derives = element->getStringAttribute("derives");
        if (derives.isNotEmpty())
        {
            // Only records already stored are searched, so a base has to come earlier in this
            // document or in a previous one. With no match the record starts empty.
            for (const auto& base : records)
            {
                if (base.id == derives)
                {
                    record.colourDefinitions = base.colourDefinitions;
                    // Inherited colours go in first. The record's own are appended behind them,
                    // and applyColours() sets them in order, so for the same colour id the
                    // record's own value is the one that stays.
                    record.colours = base.colours;
                    break;
                }
            }
        }
        // Parts are handled in document order, so definitions have to precede the colours and
        // icons that refer to them; a reference met too early resolves to opaque black.
        for (auto* part : element->getChildIterator())
        {
            const auto tag = part->getTagName();
            if (tag == "colorDefinitions")
            {
                for (auto* definition : part->getChildIterator())
                {
                    record.colourDefinitions.emplace_back(
                        ("colorDefinitions:" + definition->getStringAttribute("name")).hashCode(),
                        LayoutColor::parseColour(definition->getStringAttribute("value")));
                    anyColour = true;
                }
            }
            else if (tag == "fonts")
            {
                // When several entries match the platform, the last one wins.
                for (auto* font : part->getChildIterator())
                    if (fontPlatforms.contains(font->getStringAttribute("platform")))
                        record.fonts = font->getAllSubText();
            }
            else if (tag == "colors")
            {
                for (auto* colourElement : part->getChildIterator())
                {
                    int colourId = 0;
                    // A name that no provider has registered is skipped, and the rest of the
                    // element is still read.
                    if (!registry.findColourId(colourElement->getTagName().hashCode(), colourId))
                        continue;
                    const auto text = colourElement->getStringAttribute("color");
                    // References are resolved here, so the stored colours are final values and
                    // applying them needs no further lookup.
                    const auto colour =
                        text.startsWith("colorDefinitions:") ? getColour(record, text) : LayoutColor::parseColour(text);
                    record.colours.emplace_back(colourId, colour);
                    anyColour = true;
                }
            }
            else if (tag == "icons" && part->getBoolAttribute("active", false))
            {
                for (auto* icon : part->getChildIterator())
                {
                    auto path = icon->getStringAttribute("icon");
                    // With accent defined as orange, "a?fill=colorDefinitions:accent&w=2" yields
                    // the reference "colorDefinitions:accent" and becomes "a?fill=FF8800&w=2".
                    // Without an "&" the reference runs to the end of the path. The loop ends
                    // because the six hex digits, written without alpha, never contain the prefix
                    // again.
                    while (path.contains("colorDefinitions:"))
                    {
                        const auto reference = path.fromFirstOccurrenceOf("colorDefinitions:", true, false)
                                                   .upToFirstOccurrenceOf("&", false, false);
                        const auto colour = getColour(record, reference);
                        path = path.replace(reference, colour.toDisplayString(false));
                    }
                    icons.emplace_back(icon->getTagName().hashCode(), path);
                }
            }
        }
        // Copied out because the record is moved from on the next line. The record has to be
        // stored before reapplying, which finds it by name; the refresh is left to one call after
        // the loop.
        const auto name = record.name;
        records.push_back(std::move(record));
        reapplyColours(name, false);
    }
    if (anyColour)
        refreshBody();
}

void LookAndFeelCatalog::applyColours(juce::LookAndFeel& lookAndFeel, const juce::String& recordName, bool refresh)
{
    bool bound = false;
    for (auto& entry : boundLookAndFeels)
    {
        if (entry.first == &lookAndFeel)
        {
            entry.second = recordName;
            bound = true;
        }
    }
    // An object has one entry at most; binding it again only changes the name above.
    if (!bound)
        boundLookAndFeels.emplace_back(&lookAndFeel, recordName);
    const auto* record = findRecordByName(recordName);
    if (record == nullptr)
        return;
    for (const auto& [id, colour] : record->colours)
        lookAndFeel.setColour(id, colour);
    lookAndFeel.setDefaultSansSerifTypefaceName(record->fonts);
    if (!record->colours.empty() && refresh)
        refreshBody();
}

bool LookAndFeelCatalog::reapplyColours(const juce::String& recordName, bool refresh)
{
    bool found = false;
    const auto bound = boundLookAndFeels; // applyColours rewrites the entries
    for (const auto& [lookAndFeel, name] : bound)
    {
        if (name == recordName)
        {
            applyColours(*lookAndFeel, name, false);
            found = true;
        }
    }
    if (found && refresh)
        refreshBody();
    return found;
}

// The list holds plain pointers that reapplyColours() dereferences, so an object has to be
// unregistered before it is destroyed.
void LookAndFeelCatalog::unregister(juce::LookAndFeel& lookAndFeel)
{
    boundLookAndFeels.erase(std::remove_if(boundLookAndFeels.begin(), boundLookAndFeels.end(),
                                           [&lookAndFeel](const auto& entry) { return entry.first == &lookAndFeel; }),
                            boundLookAndFeels.end());
}

juce::Colour LookAndFeelCatalog::getColour(const Record& record, const juce::String& definition) const
{
    // The hash covers the whole text including the "colorDefinitions:" prefix, as load() stored
    // it; a bare name would not match.
    const int hash = definition.hashCode();
    for (const auto& [definitionHash, colour] : record.colourDefinitions)
        if (definitionHash == hash)
            return colour;
    DeveloperConsole::getInstance().log("Unknown color definition: " + definition, 4);
    return juce::Colour(0xff000000);
}

juce::Colour LookAndFeelCatalog::getColour(const juce::String& recordName, const juce::String& definition) const
{
    const auto* record = findRecordByName(recordName);
    return record == nullptr ? juce::Colour(0xff000000) : getColour(*record, definition);
}

const std::vector<std::pair<int, juce::Colour>>* LookAndFeelCatalog::getColours(const juce::String& recordName) const
{
    const auto* record = findRecordByName(recordName);
    // The pointer leads into the stored records, so it must not be kept across load() or clear(),
    // which can move or destroy them.
    return record == nullptr ? nullptr : &record->colours;
}

juce::String LookAndFeelCatalog::getIcon(const juce::String& iconName) const
{
    const int hash = iconName.hashCode();
    // Icons belong to no record: the list spans all loaded documents, and the first entry of a
    // name wins.
    for (const auto& [iconHash, path] : icons)
        if (iconHash == hash)
            return path;
    return {};
}

void LookAndFeelCatalog::clear()
{
    records.clear();
    icons.clear();
}

const LookAndFeelCatalog::Record* LookAndFeelCatalog::findRecordByName(const juce::String& name) const
{
    for (const auto& record : records)
        if (record.name == name)
            return &record;
    return nullptr;
}

void LookAndFeelCatalog::refreshBody() const
{
    // Fetched without creating, so loading styles before any layout exists does not bring a
    // manager into being; there is then nothing to refresh.
    auto* manager = LayoutManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    if (auto* body = manager->getBodyComponent())
        if (auto* top = body->getTopLevelComponent())
            top->sendLookAndFeelChange();
}
} // namespace ormolay
