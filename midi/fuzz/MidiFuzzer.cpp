// libFuzzer targets of the MIDI mapping documents a user imports or shares:
//   controller-document  a controller document, read as the program reads an imported one
//                        (XmlControllerDocument), whose input and output mappings are then read
//                        into the mapping sets of a MIDI device, each mapping's preset circuit
//                        built from its preset and parameters
//   mapping-preset       a preset's graph document, built into the preset circuit of the mapped
//                        plug-in and handed a few MIDI events
// Any input must read or be refused (mappings dropped) without a crash, a sanitizer report, a
// leak or a stall. One message manager, control centre and preset catalogue serve the process.

#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControllerDocument.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiMappingPreset.h"
#include "midi/MidiOutMappingSet.h"
#include "midi/MidiPresetCatalogue.h"

#include <juce_events/juce_events.h>

namespace
{
using core::fuzzing::Target;

/** The process's message manager (this thread is the message thread), a control centre with its
    alias table, the mapped plug-in and every MIDI preset; they stay to the end of the process. */
struct World
{
    World()
    {
        juce::initialiseJuce_GUI();
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
        if (catalogue.getNumPresets() == 0)
            midi::registerMidiPresets(catalogue);
        centre = new control::ControlCenter();
        aliases = new control::AliasTable();
        centre->setAliasRegistry(aliases);
        centre->finishStartUpRegistration();
        for (int i = 0; i < 100 && centre->isRegistering(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    static World& get()
    {
        static auto* world = new World();
        return *world;
    }

    control::ControlCenter* centre = nullptr;
    control::AliasTable* aliases = nullptr;
};

/** The elements of the tag at any depth (at most 16 of them, 8 levels down). */
void findElements(const juce::XmlElement& element, const char* tag, std::vector<const juce::XmlElement*>& found,
                  int depth = 0)
{
    if (found.size() >= 16 || depth > 8)
        return;
    if (element.hasTagName(tag))
        found.push_back(&element);
    for (const auto* child : element.getChildIterator())
        findElements(*child, tag, found, depth + 1);
}

void readControllerDocument(const uint8_t* data, size_t size)
{
    auto& world = World::get();
    control::XmlControllerDocument document(data, size, false);
    (void) document.getKind();
    (void) document.getDocumentTitle();
    const auto* tree = document.getTree();
    if (tree == nullptr)
        return;
    std::vector<const juce::XmlElement*> inputs, outputs;
    findElements(*tree, "input-mappings", inputs);
    findElements(*tree, "output-mappings", outputs);
    for (const auto* element : inputs)
    {
        midi::MidiEventMappingSet set(*world.centre);
        set.readMappings(*element, world.aliases);
    }
    for (const auto* element : outputs)
    {
        midi::MidiOutMappingSet set(*world.centre);
        set.readMappings(*element, world.aliases);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}

/** A preset of the fuzzer's own whose graph document is the input. */
class DocumentPreset : public midi::MidiMappingPreset
{
public:
    explicit DocumentPreset(const juce::String& document) : MidiMappingPreset("Fuzzed", slyde::Id(7), document) {}
    int getInputKind() const override { return 0; }
    int getActionKind() const override { return 0; }
    int getNumOptions() const override { return 0; }
    void writeOptions(mapping::PresetParameters&) override {}
    void readOptions(const mapping::PresetParameters&) override {}
    mapping::MappingOptionEditor* createOptionEditor(int) override { return nullptr; }
};

void buildPreset(const uint8_t* data, size_t size)
{
    World::get();
    DocumentPreset preset(core::fuzzing::textOf(data, size));
    mapping::PresetParameters parameters;
    parameters.setPreset(&preset);
    midi::MidiPresetCircuit circuit(parameters);
    for (int index = 0; index < 2; ++index)
    {
        circuit.processEvent(midi::MidiEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)),
                                             control::ModifierMask(), midi::MidiEvent::single),
                             index);
        circuit.processEvent(midi::MidiEvent(juce::MidiMessage::controllerEvent(1, 7, 64), control::ModifierMask(),
                                             midi::MidiEvent::single),
                             index);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}

/** The built-in controller documents of the folder, in slices of 24 mappings of each list (and
    without the icon's picture), so that each seed stays small enough to mutate quickly. */
void sliceControllerDocuments(const juce::File& seeds)
{
    const auto folder = core::fuzzing::seedSourceFolder();
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        const auto document = core::readXmlFile(file);
        if (document == nullptr)
            continue;
        // Each slice is the document without its lists' mappings, given the slice's mappings: a copy
        // of the whole document for each slice, its other mappings then removed one by one, took
        // half a minute of the fuzz stage's two cores.
        std::vector<const juce::XmlElement*> lists;
        findElements(*document, "input-mappings", lists);
        findElements(*document, "output-mappings", lists);
        std::vector<std::vector<const juce::XmlElement*>> mappings;
        for (const auto* list : lists)
        {
            mappings.emplace_back();
            for (const auto* child : list->getChildIterator())
                mappings.back().push_back(child);
        }
        juce::XmlElement skeleton(*document);
        std::vector<const juce::XmlElement*> skeletonLists;
        findElements(skeleton, "input-mappings", skeletonLists);
        findElements(skeleton, "output-mappings", skeletonLists);
        for (const auto* list : skeletonLists)
            const_cast<juce::XmlElement*>(list)->deleteAllChildElements();
        constexpr int slice = 24;
        for (int first = 0; first < 2000; first += slice)
        {
            auto copy = std::make_unique<juce::XmlElement>(skeleton);
            std::vector<const juce::XmlElement*> copyLists;
            findElements(*copy, "input-mappings", copyLists);
            findElements(*copy, "output-mappings", copyLists);
            bool any = false;
            for (size_t l = 0; l < copyLists.size() && l < mappings.size(); ++l)
            {
                auto* list = const_cast<juce::XmlElement*>(copyLists[l]);
                const auto& all = mappings[l];
                for (size_t i = static_cast<size_t>(first); i < all.size() && i < static_cast<size_t>(first + slice);
                     ++i)
                    list->addChildElement(new juce::XmlElement(*all[i]));
                any = any || list->getNumChildElements() > 0;
            }
            if (!any)
                break;
            std::vector<const juce::XmlElement*> icons;
            findElements(*copy, "icon", icons);
            for (const auto* icon : icons)
                const_cast<juce::XmlElement*>(icon)->removeAttribute("Data");
            core::fuzzing::writeSeed(seeds, file.getFileNameWithoutExtension() + "-" + juce::String(first / slice),
                                     copy->toString());
        }
    }
}

/** Every document of the folder (the presets' graphs). */
void copyDocuments(const juce::File& seeds)
{
    const auto folder = core::fuzzing::seedSourceFolder();
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        file.copyFileTo(seeds.getChildFile(file.getFileName()));
}

std::vector<Target> midiTargets()
{
    return {
        { "controller-document", Target::Format::xml, readControllerDocument, sliceControllerDocuments,
          [] { World::get(); } },
        { "mapping-preset", Target::Format::xml, buildPreset, copyDocuments, [] { World::get(); } },
    };
}
} // namespace

TARVELION_FUZZ_TARGETS(midiTargets)
