/*
 * Lets the user map a key combination to a control by pressing it while a window is open. Events
 * from the input pin go to the learning engine and then on to the output pin; when the engine
 * reports a change, the window shows the learnt key. The engine works on the adapter, which reads
 * the chosen preset from the list model.
 */
#include "control/KeyboardLiveMapper.h"

#include "control/ControlCenter.h"

namespace control
{
// Without a selected preset the parameters are left as they were.
bool KeyboardSingleEventLiveMappingEngineAdapter::getSelectedPreset(mapping::PresetParameters& parameters)
{
    auto* preset = model->getSelectedPreset();
    if (preset == nullptr)
        return false;
    preset->fillParameters(parameters);
    return true;
}

KeyboardLiveMapper::KeyboardLiveMapper(EventMappingSet& set, const EventMapping& mapping, int index)
    : LiveMapper(set.getControlCenter()), input(new KeyboardEventPin(this)), output(new KeyboardEventPin(this))
{
    addInputPin("input", input, input->getDefaultValueString());
    addOutputPin("output", output);
    model = std::make_unique<KeyboardPresetListModel>(set.getControlCenter(), mapping);
    adapter = std::make_unique<KeyboardSingleEventLiveMappingEngineAdapter>(model.get());
    engine = std::make_unique<SingleEventLiveMappingEngine>(*adapter, set, mapping, index);
    engine->addChangeListener(this);
}

KeyboardLiveMapper::~KeyboardLiveMapper()
{
    // Listening ends first, then the parts go in reverse order of their dependence: the window
    // refers to the engine, the engine to the adapter and the adapter to the model.
    engine->removeChangeListener(this);
    window.reset();
    engine.reset();
    adapter.reset();
    model.reset();
    getKeyboardPresetCatalogue().deleteOptionEditors();
}

juce::String KeyboardLiveMapper::makeEventLine() const
{
    const auto learnt = engine->getLearntEvent();
    const auto* key = dynamic_cast<const KeyboardEvent*>(learnt.get());
    return juce::translate("Keyboard event") + juce::translate(":") + " "
           + (key != nullptr ? key->toDisplayString(true) : juce::String());
}

juce::AlertWindow* KeyboardLiveMapper::createWindow(LookAndFeelSource* lookAndFeelSource)
{
    auto& centre = getControlCenter();
    const auto title =
        juce::translate("Keyboard control mapping for") + " \"" + engine->getTarget().getDisplayName(centre) + "\"";
    const auto message = engine->getLearntEvent() != nullptr
                             ? makeEventLine()
                             : juce::translate("Please press a key combination") + "...";
    ChannelList choices;
    centre.fillDeviceChoices(engine->getTarget().getCommands(), choices);
    window = std::make_unique<KeyboardSingleEventMappingWindow>(*engine, title, message, choices);
    applyLookAndFeel(*window, lookAndFeelSource);
    // Loaded once the window exists, since changeListenerCallback shows nothing without one. The
    // returned pointer stays owned by the mapper.
    engine->loadExistingMapping();
    return window.get();
}

void KeyboardLiveMapper::inputChanged(mapping::ChipPin* pin)
{
    if (pin != input)
        return;
    // A copy, so the output sends the same event the engine received even if the pin's event
    // changes meanwhile.
    const KeyboardEvent event(input->getEvent());
    engine->eventReceived(event);
    output->setEvent(event);
}

void KeyboardLiveMapper::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (window != nullptr)
        window->showMessage(makeEventLine());
}
} // namespace control
