// The "input-mappings" element of a MIDI controller document, read into and written from the
// mapping table.
#include "control/ControlCenter.h"
#include "foundation/core/FailureLog.h"
#include "midi/MidiMappingTable.h"
#include "midi/MidiPresetCatalogue.h"

#include <algorithm>

namespace midi
{
namespace
{
/** "0x" in either case selects hexadecimal (the text after the first "0x"), anything else is decimal. */
int documentNumber(const juce::String& text)
{
    // "0x40" gives 64 and "40" gives 40. Text that does not begin with a number is read as 0.
    const auto hex = text.indexOfIgnoreCase("0x");
    return hex >= 0 ? text.substring(hex + 2).getHexValue32() : text.getIntValue();
}

bool documentFlag(const juce::String& text)
{
    // Just the first character after leading blanks decides: "1", "true" and "Yes" are true, while
    // "on", "0" and empty text are false.
    const auto first = text.trimStart();
    return first.isNotEmpty() && juce::String("1tTyY").containsChar(first[0]);
}

juce::String documentHex(int value) { return "0x" + juce::String::toHexString(value); }

juce::String documentWaitingReason(const juce::String& alias)
{
    // The wording also serves as a key: resolvePendingMappings builds it again to find the
    // matching entry in dropped, so readMapping and that search must both go through this
    // function.
    return "unresolved alias \"" + alias + "\" (kept until its control is known)";
}

/** The resolved control of an alias, when the centre knows it as an input. */
bool documentResolveInput(control::AliasTranslator* aliases, control::ControlCenter& centre, const juce::String& alias,
                          control::ControlAddress& address, bool& unresolved)
{
    // This tells two failures apart. With unresolved true the alias has no address yet and the
    // caller can wait for it; a false result with unresolved false means that the address is known
    // but the centre does not list it as an input, so waiting is not tried.
    unresolved = aliases == nullptr || !aliases->translate(alias, address);
    if (unresolved)
        return false;
    control::ControlDescription description;
    return centre.findControlDescription(address, description) && description.direction.isInput();
}
} // namespace

void MidiMappingTable::drop(const juce::String& name, const juce::String& reason)
{
    // An entry does not have to mean that the whole mapping is lost: readMapping also reports a
    // single unreadable event or control here and carries on with the rest.
    dropped.push_back({ name, reason });
    core::logFailure("Reading the MIDI mappings", juce::Result::fail("mapping \"" + name + "\": " + reason));
}

void MidiMappingTable::readPairs(const juce::XmlElement& table)
{
    // A table without a channel puts its pairs into slot 0, and allChannels later makes
    // getPairsToApply read that slot for all 16 channels.
    int channel = 1;
    if (table.hasAttribute("channel"))
    {
        channel = documentNumber(table.getStringAttribute("channel"));
        if (channel < 1 || channel > 16)
            return; // no table holds such a channel
    }
    else
    {
        allChannels = true;
    }
    // Set before any pair is looked at, so a table without one usable pair still switches off the
    // default pairs of getPairsToApply.
    tableRead = true;
    const auto at = static_cast<size_t>(channel - 1);
    for (const auto* pair : table.getChildWithTagNameIterator("pair"))
    {
        const auto msbText = pair->getStringAttribute("msb");
        const auto lsbText = pair->getStringAttribute("lsb");
        if (msbText.isEmpty() || lsbText.isEmpty())
            continue;
        const int msb = documentNumber(msbText);
        const int lsb = documentNumber(lsbText);
        // The range has to be checked before the casts to uint8_t below, which would turn 256 into
        // controller 0.
        if (msb < 0 || msb > 127 || lsb < 0 || lsb > 127 || msb == lsb)
            continue;
        // A repeated msb replaces the earlier lsb, and the next line replaces its flag too, so
        // both maps describe the same pair.
        pairs[at][static_cast<uint8_t>(msb)] = static_cast<uint8_t>(lsb);
        reverseOrder[at][static_cast<uint8_t>(msb)] = documentFlag(pair->getStringAttribute("reverseOrder"));
    }
}

juce::String MidiMappingTable::readPreset(const juce::XmlElement& presetElement,
                                          mapping::PresetParameters& parameters) const
{
    // An empty result means success; any other text is the reason that readMapping hands to drop.
    // The values must be read before the limiting at the end, which works on them in place.
    if (!parameters.readXml(presetElement))
        return "its preset has no parameters";
    const auto name = presetElement.getStringAttribute("name");
    auto* preset = tarvelion_engine::getMidiPresetCatalogue().findPresetByName(name);
    if (preset == nullptr)
        return "unknown preset \"" + name + "\"";
    parameters.setPreset(preset);
    preset->limitParameters(parameters);
    return {};
}

void MidiMappingTable::readMapping(const juce::XmlElement& element, control::AliasTranslator* aliases,
                                   control::ControlCenter& centre)
{
    const auto name = element.getStringAttribute("name");
    const auto* events = element.getChildByName("events");
    if (events == nullptr)
    {
        drop(name, "it has no events");
        return;
    }
    control::EventMapping record;
    // One prototype for every element: a two-byte message of zeros that matches any value.
    MidiEvent prototype;
    for (const auto* midi : events->getChildWithTagNameIterator("midi"))
    {
        if (prototype.fromXml(*midi))
            record.addEvent(&prototype);
        else
            drop(name,
                 "unreadable event " + midi->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }

    const auto* presetElement = element.getChildByName("preset");
    std::shared_ptr<const juce::XmlElement> documentMapping;
    // Controls are sorted in document order into commands of the record, reported drops, and
    // pending entries that wait for their alias.
    if (const auto* controls = element.getChildByName("controls"))
        for (const auto* control : controls->getChildWithTagNameIterator("control"))
        {
            const auto alias = control->getStringAttribute("alias");
            control::ControlAddress address;
            bool unresolved = false;
            if (documentResolveInput(aliases, centre, alias, address, unresolved))
            {
                record.addCommand(control::ControlCommand(address));
                continue;
            }
            if (!unresolved)
            {
                drop(name, "control \"" + alias + "\" is no input control");
                continue;
            }
            PendingMapping pending;
            pending.name = name;
            // A snapshot of the record at this point: all events, and the commands of the controls
            // before this one that were resolved. resolvePendingMappings later adds this control's
            // own command to it.
            pending.eventMapping = record;
            pending.alias = alias;
            if (presetElement != nullptr)
                pending.presetElement = std::make_unique<juce::XmlElement>(*presetElement);
            if (record.getNumCommands() == 0)
            {
                // Made once per element and then shared, so that entries from the same element can
                // be recognised by comparing the pointer. createXml and resolvePendingMappings
                // both rely on that.
                if (documentMapping == nullptr)
                    documentMapping = std::make_shared<const juce::XmlElement>(element);
                pending.documentMapping = documentMapping;
            }
            pendingMappings.push_back(std::move(pending));
            drop(name, documentWaitingReason(alias));
        }

    if (record.getNumCommands() == 0)
    {
        // Either every control waits now, or there was none to use.
        if (documentMapping == nullptr)
            drop(name, "it has no usable control");
        return;
    }
    // A control that no longer waits for its alias leaves the document mapping to the written mapping.
    for (auto& pending : pendingMappings)
        if (pending.documentMapping != nullptr && pending.documentMapping.get() == documentMapping.get())
            pending.documentMapping.reset();
    if (presetElement == nullptr)
    {
        drop(name, "it has no preset");
        return;
    }
    // A copy, because the renaming edits attributes and the caller's element is const.
    juce::XmlElement preset(*presetElement);
    // The older naming of modifier presets: on a modifier, "Direct Integer Button" is "Direct Modifier
    // Button" and "Inc.-Dec. Button" is "Inc.-Dec. Modifier Button", their "integer" now "modifier".
    const auto presetName = preset.getStringAttribute("name");
    const juce::String incDec = "Inc.-Dec. Button";
    // "Integer" anywhere in the name takes precedence over the prefix. In the prefix case the rest
    // of the name is kept, so "Inc.-Dec. Button 2" becomes "Inc.-Dec. Modifier Button 2".
    if (record.isModifierMapping() && (presetName.contains("Integer") || presetName.startsWith(incDec)))
    {
        preset.setAttribute("name", presetName.contains("Integer")
                                        ? presetName.replace("Integer", "Modifier")
                                        : "Inc.-Dec. Modifier Button" + presetName.substring(incDec.length()));
        if (auto* values = preset.getChildByName("parameters"))
            for (auto* parameter : values->getChildWithTagNameIterator("parameter"))
                if (parameter->getStringAttribute("key") == "integer")
                    parameter->setAttribute("key", "modifier");
    }
    mapping::PresetParameters parameters;
    if (const auto reason = readPreset(preset, parameters); reason.isNotEmpty())
    {
        drop(name, reason);
        return;
    }
    // Index -1 appends to the list of mappings with the same commands, and -1 in setName picks the
    // last of that list. The name therefore reaches the mapping just added, even when others share
    // its commands.
    addMapping(record, -1, parameters);
    setName(record, -1, name);
}

void MidiMappingTable::readXml(const juce::XmlElement& element, control::AliasTranslator* aliases,
                               control::ControlCenter& centre)
{
    allChannels = false;
    bool tablesEnded = false;
    for (const auto* table : element.getChildWithTagNameIterator("fourteenBitsMidiTable"))
    {
        // A table for all channels comes first or not at all: it and everything after it are ignored.
        tablesEnded = tablesEnded || (!table->hasAttribute("channel") && tableRead);
        // With tables for channel 3, for no channel and for channel 5, in that order, just the
        // first is read. A table with a rejected channel such as 17 leaves tableRead alone, so a
        // table without a channel may still follow it.
        if (!tablesEnded)
            readPairs(*table);
    }
    for (const auto* child : element.getChildWithTagNameIterator("mapping"))
        readMapping(*child, aliases, centre);
}

// Turns waiting entries into mappings once their alias is known; each becomes a mapping of its
// own, even when several came from one element. The mode must not be -1, because that value marks
// an entry as still waiting and the next call would add its mapping again.
void MidiMappingTable::resolvePendingMappings(control::AliasTranslator* aliases, control::ControlCenter& centre,
                                              int mode)
{
    for (auto& pending : pendingMappings)
    {
        if (pending.mode != -1 || pending.presetElement == nullptr)
            continue;
        control::ControlAddress address;
        bool unresolved = false;
        // Any failure, here or in readPreset, leaves the entry untouched, so a later call can try
        // it again.
        if (!documentResolveInput(aliases, centre, pending.alias, address, unresolved))
            continue;
        // The command is added to a copy, so a preset that cannot be read does not leave an extra
        // command in the entry.
        auto record = pending.eventMapping;
        record.addCommand(control::ControlCommand(address));
        mapping::PresetParameters parameters;
        if (readPreset(*pending.presetElement, parameters).isNotEmpty())
            continue;
        addMapping(record, -1, parameters);
        setName(record, -1, pending.name);
        // The entry stays in the vector and is only marked as done; erasing it would upset the
        // loop that is running over the vector.
        pending.mode = mode;
        // Erases one entry at most: if the same name and alias were reported twice, the second
        // report stays until its own pending entry is resolved.
        const auto waiting = std::find_if(dropped.begin(), dropped.end(), [&pending](const DroppedMapping& d) {
            return d.name == pending.name && d.reason == documentWaitingReason(pending.alias);
        });
        if (waiting != dropped.end())
            dropped.erase(waiting);
        // The added mapping is written from now on, in place of the document mapping it came from.
        if (const auto source = pending.documentMapping)
            for (auto& other : pendingMappings)
                if (other.documentMapping == source)
                    other.documentMapping.reset();
    }
}

//======================================================================================================

void MidiMappingTable::writePairs(juce::XmlElement& element) const
{
    // Slots count from 0 and the document's channels from 1, so slot 9 is written as channel 10.
    const auto writeTable = [this, &element](size_t channel, bool withChannel) {
        auto* table = element.createNewChildElement("fourteenBitsMidiTable");
        if (withChannel)
            table->setAttribute("channel", static_cast<int>(channel) + 1);
        for (const auto& [msb, lsb] : pairs[channel])
        {
            auto* pair = table->createNewChildElement("pair");
            pair->setAttribute("msb", documentHex(msb));
            pair->setAttribute("lsb", documentHex(lsb));
            // An msb without a stored flag is written as "0", the same reading as in
            // getPairsToApply.
            const auto flag = reverseOrder[channel].find(msb);
            pair->setAttribute("reverseOrder", flag != reverseOrder[channel].end() && flag->second ? "1" : "0");
        }
    };
    // Without a table in the source nothing is written, so reading the result back leads to the
    // default pairs again.
    if (!tableRead)
        return;
    // When allChannels is set but slot 0 is empty, the loop below still writes the channels that
    // hold pairs.
    if (allChannels && !pairs[0].empty())
    {
        writeTable(0, false);
        return;
    }
    for (size_t channel = 0; channel < pairs.size(); ++channel)
        if (!pairs[channel].empty())
            writeTable(channel, true);
}

std::unique_ptr<juce::XmlElement> MidiMappingTable::createXml(control::AliasTranslator* aliases) const
{
    auto element = std::make_unique<juce::XmlElement>("input-mappings");
    writePairs(*element);
    for (const auto& mapping : mappings)
    {
        auto* child = element->createNewChildElement("mapping");
        if (mapping->getName().isNotEmpty())
            child->setAttribute("name", mapping->getName());
        auto* events = child->createNewChildElement("events");
        // The XML parent takes ownership of its children, hence the release().
        for (const auto& event : mapping->getRecord().getEvents())
            events->addChildElement(event->toXml().release());
        auto* controls = child->createNewChildElement("controls");
        // Without a translator each control is still written, with an empty alias, so the number
        // and order of the commands stay visible.
        for (const auto& command : mapping->getRecord().getCommands())
            controls->createNewChildElement("control")->setAttribute(
                "alias", aliases != nullptr ? aliases->aliasOf(command.address) : juce::String());
        const auto parameters = mapping->getParameters();
        auto* preset = child->createNewChildElement("preset");
        preset->setAttribute("name", parameters.getPreset() != nullptr ? parameters.getPresetName() : juce::String());
        preset->addChildElement(parameters.createXml());
    }
    // A document mapping none of whose controls is known yet stays in the user's document.
    std::set<const juce::XmlElement*> written;
    // Two waiting controls of one element share its pointer; insert() reports true for the first
    // alone, so the element is written once. A copy is added because the parent would otherwise
    // own and delete the shared one.
    for (const auto& pending : pendingMappings)
        if (pending.mode == -1 && pending.documentMapping != nullptr
            && written.insert(pending.documentMapping.get()).second)
            element->addChildElement(new juce::XmlElement(*pending.documentMapping));
    return element;
}
} // namespace midi
