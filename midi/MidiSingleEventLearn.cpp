#include "midi/MidiSingleEventLearn.h"

#include "control/ControlCenter.h"

namespace midi
{
namespace
{
/** Asks the mapper to take up the selected preset on the message thread. */
struct SingleLearnPresetMessage : public juce::Message
{
    int kind = 0;
};
} // namespace

bool MidiSingleEventLiveMappingEngineAdapter::getSelectedPreset(mapping::PresetParameters& parameters)
{
    auto* preset = presetListModel.getSelectedPreset();
    if (preset == nullptr)
        return false;
    preset->fillParameters(parameters);
    if (const auto* midiPreset = dynamic_cast<const MidiMappingPreset*>(preset))
        midiPreset->applyAutoMidiOut(parameters);
    return true;
}

void MidiSingleEventLiveMappingEngineAdapter::selectPreferredPreset()
{
    if (auto* preset = presetListModel.findPresetByName(presetName))
        presetListModel.setSelectedPreset(preset);
}

//======================================================================================================

MidiSingleEventLiveMapper::MidiSingleEventLiveMapper(MidiEventMappingSet& set, const control::EventMapping& target,
                                                     int index)
    : LiveMapper(set.getControlCenter()), inputPin(new MidiEventPin(this)), outputPin(new MidiEventPin(this))
{
    addInputPin("input", inputPin, inputPin->getDefaultValueString());
    addOutputPin("output", outputPin);
    presetListModel = std::make_unique<MidiPresetListModel>(set.getControlCenter(), target);
    presetListModel->addListener(this);
    adapter = std::make_unique<MidiSingleEventLiveMappingEngineAdapter>(*presetListModel);
    engine = std::make_unique<control::SingleEventLiveMappingEngine>(*adapter, set, target, index);
    engine->addChangeListener(this);
}

MidiSingleEventLiveMapper::~MidiSingleEventLiveMapper()
{
    cancelPendingUpdate();
    presetListModel->removeListener(this);
    engine->removeChangeListener(this);
    window.reset();
    engine.reset();
    adapter.reset();
    presetListModel.reset();
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
        catalogue.getPreset(i)->deleteOptionEditors();
}

juce::String MidiSingleEventLiveMapper::makeEventLine() const
{
    const auto learnt = engine->getLearntEvent();
    return juce::translate("MIDI event") + juce::translate(":") + " "
           + (learnt != nullptr ? learnt->toDisplayString() : juce::String());
}

juce::AlertWindow* MidiSingleEventLiveMapper::createWindow(control::LookAndFeelSource* lookAndFeelSource)
{
    auto& centre = getControlCenter();
    const auto title =
        juce::translate("MIDI control mapping for") + " \"" + engine->getTarget().getDisplayName(centre) + "\"";
    const auto message =
        engine->getLearntEvent() != nullptr ? makeEventLine() : juce::translate("Please move a MIDI control") + "...";
    control::ChannelList choices;
    centre.fillDeviceChoices(engine->getTarget().getCommands(), choices);
    window = std::make_unique<MidiSingleEventMappingWindow>(*engine, title, message, choices);
    applyLookAndFeel(*window, lookAndFeelSource);
    engine->loadExistingMapping();
    return window.get();
}

void MidiSingleEventLiveMapper::runModal(juce::Component* component)
{
    modalComponent = component;
    if (component != nullptr && component != juce::Component::getCurrentlyModalComponent())
        component->runModalLoop();
}

void MidiSingleEventLiveMapper::inputChanged(mapping::ChipPin* pin)
{
    if (pin != inputPin)
        return;
    const MidiEvent event(inputPin->getEvent());
    {
        const std::lock_guard<std::mutex> guard(latestLock);
        latest = event;
    }
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
    outputPin->pushEvent(event);
}

void MidiSingleEventLiveMapper::handleAsyncUpdate()
{
    MidiEvent event;
    {
        const std::lock_guard<std::mutex> guard(latestLock);
        event = latest;
    }
    engine->eventReceived(event);
}

void MidiSingleEventLiveMapper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (window != nullptr)
        window->showMessage(makeEventLine());
    if (modalComponent != nullptr && modalComponent == juce::Component::getCurrentlyModalComponent())
        modalComponent->exitModalState(1);
}

void MidiSingleEventLiveMapper::presetChanged(const mapping::MappingPreset*)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        postMessage(new SingleLearnPresetMessage());
        return;
    }
    auto* preset = presetListModel->getSelectedPreset();
    if (preset == nullptr)
        return;
    for (int i = 0; i < preset->getNumOptions(); ++i)
        preset->getOrCreateOptionEditor(i);
    if (preset->supportsAutoMidiOut())
        preset->getAutoMidiOutOptionEditor();
    engine->applyPreset();
}

void MidiSingleEventLiveMapper::handleMessage(const juce::Message& message)
{
    if (const auto* preset = dynamic_cast<const SingleLearnPresetMessage*>(&message);
        preset != nullptr && preset->kind == 0)
        presetChanged(nullptr);
}
} // namespace midi
