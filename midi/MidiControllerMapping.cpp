/*
 * Connects a MIDI controller's event queue, its input and output mapping sets and the chips that
 * send messages. Incoming events run from the queue to the input mappings, while control states
 * enter the output mappings and leave through the message invoker. Sending is enabled only while
 * the output mappings are enabled and the queue reports the device as plugged. Learning
 * temporarily puts a live mapper between the queue and the input mappings. The constructor makes
 * the links and the destructor undoes those of the mapping sets before the chips are released.
 */
#include "midi/MidiControllerMapping.h"
#include "midi/MidiEventSequenceLearn.h"
#include "midi/MidiSingleEventLearn.h"

#include "control/ControlCenter.h"

namespace midi
{
// Both inputs start "off", so the output cannot turn on until each has been switched on.
MidiOutputEnabler::MidiOutputEnabler()
    : outEnabling(mapping::addInput<mapping::LogicPin>(*this, "outEnablingPin", "off")),
      plugged(mapping::addInput<mapping::LogicPin>(*this, "pluggedPin", "off")),
      outEnabled(mapping::addOutput<mapping::LogicPin>(*this, "outEnabledPin"))
{
}

// Either input recomputes the result from both, so the order in which they change does not matter:
// enabling on with plugged off gives off, and plugging in afterwards gives on.
void MidiOutputEnabler::inputChanged(mapping::ChipPin* pin)
{
    if (pin == outEnabling || pin == plugged)
        outEnabled->setValue(outEnabling->getValue() && plugged->getValue());
}

//======================================================================================================

ControlStateBroadcaster::ControlStateBroadcaster(control::ControlCenter& controlCenter)
    : centre(controlCenter), nameInput(mapping::addInput<mapping::StringPin>(*this, "midiOutputDeviceNameInput")),
      nameOutput(mapping::addOutput<mapping::StringPin>(*this, "midiOutputDeviceNameOutput")),
      enablingInput(mapping::addInput<mapping::LogicPin>(*this, "midiOutputEnablingInputPin", {})),
      enablingOutput(mapping::addOutput<mapping::LogicPin>(*this, "midiOutputEnablingOutputPin"))
{
}

// Each input is passed on before any broadcast, so that the states meet an output that already has
// the new name or enabling.
void ControlStateBroadcaster::inputChanged(mapping::ChipPin* pin)
{
    if (pin == nameInput)
    {
        nameOutput->setValue(nameInput->getValue());
        // A new name while on: the output just opened wants every state, even for an empty name.
        if (enablingInput->getValue())
            centre.broadcastAllStates();
    }
    else if (pin == enablingInput)
    {
        enablingOutput->setValue(enablingInput->getValue());
        // Enabling without a device name sends no states yet. When the name arrives later, the
        // branch above sees enabling on and broadcasts then.
        if (enablingInput->getValue() && nameInput->getValue().isNotEmpty())
            centre.broadcastAllStates();
    }
}

//======================================================================================================

MidiControllerMapping::MidiControllerMapping(control::ControlCenter& controlCenter, control::AliasTranslator* aliases)
    : ControllerMapping(new MidiEventMappingSet(controlCenter), new MidiOutMappingSet(controlCenter), aliases),
      centre(controlCenter), outputEnabler(new MidiOutputEnabler()),
      stateBroadcaster(new ControlStateBroadcaster(controlCenter)), eventQueue(new MidiEventQueue())
{
    auto& input = getMidiInputMappings();
    auto& output = getMidiOutputMappings();
    // The commands of this controller name it, so that its own moves are not echoed back to it alone.
    input.setCommandIssuer(this);
    // Paired with removeEventQueue, the first step of the destructor.
    centre.addEventQueue(*eventQueue);

    eventQueue->getOutputPin()->connect(input.getInputPin());
    // Changes of this pin arrive in pinTraversed, which stores them in the controller's document.
    eventQueue->getHiResPin()->addListener(this);

    messageInvoker = new MidiMessageInvoker(&centre);

    // The enabler combines the plug state with the output set's enabled pin, and its result gates
    // the message invoker.
    eventQueue->getPlugStatePin()->connect(outputEnabler->getPluggedPin());
    output.getEnabledPin()->connect(outputEnabler->getOutEnablingPin());
    outputEnabler->getOutEnabledPin()->connect(messageInvoker->getEnablingPin());
    output.getOutputPin()->connect(messageInvoker->getMidiBufferPin());
    // The output set gets a plain pointer here, which the destructor has to clear before it
    // releases the invoker.
    output.setMessageInvoker(messageInvoker.get());
    // The broadcaster sits in front of both targets: the device name goes on to the invoker and
    // the enabling to the output set.
    stateBroadcaster->getDeviceNameOutputPin()->connect(messageInvoker->getMidiOutputPin());
    stateBroadcaster->getEnablingOutputPin()->connect(output.getEnablingInputPin());

    // A change of either pin makes pinTraversed apply the controller's pairs to the input again.
    eventQueue->getPlugStatePin()->addListener(this);
    eventQueue->getEnablingPin()->addListener(this);
}

MidiControllerMapping::~MidiControllerMapping()
{
    // The queue leaves the control centre and loses its listeners first, so that none of the steps
    // below calls back into this half-destroyed object.
    centre.removeEventQueue(*eventQueue);
    eventQueue->getHiResPin()->removeListener(this);
    eventQueue->getPlugStatePin()->removeListener(this);
    eventQueue->getEnablingPin()->removeListener(this);

    // The sets outlive the chips below (the base deletes them): nothing may lead to the chips then.
    auto& input = getMidiInputMappings();
    auto& output = getMidiOutputMappings();
    output.setMessageInvoker(nullptr);
    eventQueue->getOutputPin()->disconnect(input.getInputPin());
    output.getEnabledPin()->disconnect(outputEnabler->getOutEnablingPin());
    output.getOutputPin()->disconnect(messageInvoker->getMidiBufferPin());
    stateBroadcaster->getEnablingOutputPin()->disconnect(output.getEnablingInputPin());

    // Released only now, since the lines above still reach the pins through these members.
    eventQueue = nullptr;
    messageInvoker = nullptr;
    outputEnabler = nullptr;
    stateBroadcaster = nullptr;
}

// The cast relies on the constructor having passed a MidiOutMappingSet to the base class. Without
// an output set the state is dropped.
void MidiControllerMapping::sendState(const control::ControlState& state)
{
    if (auto* output = getOutputMappings())
        static_cast<MidiOutMappingSet*>(output)->getInputPin()->setState(state);
}

// The modifier events are rebuilt for a change in any set, as the argument is not examined, and
// before the base class handles the change.
void MidiControllerMapping::mappingChanged(const control::EventMappingSet* set)
{
    updateModifierEvents();
    ControllerMapping::mappingChanged(set);
}

// Brings everything that depends on the controller up to date. A document without a high
// resolution property turns the pin off rather than keeping the previous controller's setting.
// With no controller the pin stays as it is, but the pairs are still applied and the states
// broadcast.
void MidiControllerMapping::controllerChangedHook()
{
    updateModifierEvents();
    if (auto controller = getController())
    {
        const auto hiRes = controller->getDocument().getInfo().getProperty(control::ControllerInfo::hiRes);
        if (hiRes.isNotEmpty())
            getHiResPin()->setValueFromString(hiRes, true);
        else
            getHiResPin()->setValue(false);
    }
    applyControllerPairs();
    getInputMappings()->getControlCenter().broadcastAllStates();
}

void MidiControllerMapping::pinTraversed(const mapping::ChipPin* pin)
{
    if (pin == getHiResPin())
    {
        auto controller = getController();
        // Built-in documents are read-only, and an unchanged value is no change to save.
        if (controller == nullptr || controller->isBuiltin())
            return;
        juce::String text;
        getHiResPin()->getValueAsString(text);
        auto& document = controller->getDocument();
        if (document.getInfo().getProperty(control::ControllerInfo::hiRes) == text)
            return;
        // The property is changed in a copy, and the whole information is then set back on the
        // document.
        control::ControllerInfo info(document.getInfo());
        info.setProperty(control::ControllerInfo::hiRes, text);
        document.setInfo(info);
    }
    else if (pin == getPlugStatePin() || pin == getInputEnablingPin())
    {
        applyControllerPairs();
    }
}

// Without an open input nothing is applied; the plug state and enabling pins lead here again when
// they change.
void MidiControllerMapping::applyControllerPairs()
{
    if (auto input = eventQueue->getInput())
        getMidiInputMappings().applyPairsTo(*input);
}

// Collects the first event of every modifier mapping and hands them to the queue's decorator as
// excluded events. It also resets a modifier that has just lost its last mapping, as no event is
// left that could release it. If a modifier goes from two mappings to none, it is reset once; the
// next call no longer finds it in mappedModifiers.
void MidiControllerMapping::updateModifierEvents()
{
    auto& set = getMidiInputMappings();
    std::vector<std::unique_ptr<control::Event>> events;
    std::set<control::ControlAddress> nowMapped;
    for (const auto& address : centre.getModifierAddresses())
    {
        const auto record = set.makeMapping(address);
        const int count = set.getNumMappings(record);
        for (int i = 0; i < count; ++i)
        {
            control::EventMapping mapping;
            set.getMapping(record, i, mapping);
            // The event belongs to the local mapping, which ends with this pass of the loop, so a
            // clone is kept.
            if (mapping.getNumEvents() > 0)
                events.emplace_back(mapping.getFirstEvent().clone());
        }
        // The number of mappings counts, not of events: a mapping without events adds no exclusion
        // but still keeps its modifier from being reset.
        if (count > 0)
            nowMapped.insert(address);
        else if (mappedModifiers.count(address) != 0)
            centre.performCommand(control::ControlCommand(address, control::ControlAction::resetAction),
                                  control::Modifiers());
    }
    // Replaced only after the loop, which compares against the result of the previous call.
    mappedModifiers = std::move(nowMapped);

    // These plain pointers refer to the clones owned by events and are valid only until this
    // method returns.
    std::vector<const control::Event*> excluded;
    excluded.reserve(events.size());
    for (const auto& event : events)
        excluded.push_back(event.get());
    eventQueue->editDecorator([&](MidiEventModifierDecorator& decorator) { decorator.setExcludedEvents(excluded); });
}

std::unique_ptr<control::LiveMapper> MidiControllerMapping::createLiveMapper(const control::EventMapping& record,
                                                                             int index)
{
    // A control of a category is learnt as a sequence of events, one per control of the category.
    if (record.getNumCommands() > 0 && centre.getControlCategory(record.getFirstCommand().address).isNotEmpty())
        return std::make_unique<MidiEventSequenceLiveMapper>(getMidiInputMappings(), record, index);
    // Also used for a record without commands, which has no address whose category could be looked
    // up.
    return std::make_unique<MidiSingleEventLiveMapper>(getMidiInputMappings(), record, index);
}

void MidiControllerMapping::editMapping(const control::ControlAddress& address, int index,
                                        control::LookAndFeelSource* lookAndFeelSource)
{
    auto mapper = createLiveMapper(getMidiInputMappings().makeMapping(address), index);
    if (mapper == nullptr)
        return;
    auto* window = mapper->createWindow(lookAndFeelSource);
    // The modal loop keeps runLearning from returning, so the learning route lasts until the
    // window is dismissed. With no window the route is set up and undone at once.
    runLearning(address, *mapper, [window] {
        if (window == nullptr)
            return;
        window->setAlwaysOnTop(true);
        window->setVisible(true);
        window->enterModalState(true);
        window->toFront(true);
        window->runModalLoop();
    });
    // Closed only after the normal event route is back in place.
    mapper->closeWindow();
}

void MidiControllerMapping::learnInComponent(const control::ControlAddress& address, juce::Component* component,
                                             const juce::String& presetName)
{
    auto mapper = createLiveMapper(getMidiInputMappings().makeMapping(address), -1);
    if (mapper == nullptr)
        return;
    // The preset name has to be set before the modal run, and the result is stored while the queue
    // is still detached from the input mappings.
    runLearning(address, *mapper, [&] {
        if (presetName.isNotEmpty())
            mapper->setPresetName(presetName);
        mapper->runModal(component);
        mapper->storeMappings();
    });
}

// Reroutes events for as long as run takes, so run must block until learning is over. Whatever is
// connected or switched off before it is undone after it.
void MidiControllerMapping::runLearning(const control::ControlAddress& address, control::LiveMapper& mapper,
                                        const std::function<void()>& run)
{
    auto& set = getMidiInputMappings();
    const bool isModifier = address.getSpace() == control::ControlAddress::modifierSpace;
    if (isModifier)
        eventQueue->editDecorator([](MidiEventModifierDecorator& decorator) { decorator.disable(); });

    // Every event now goes to the learn engine; what it passes on reaches the mappings.
    auto* queueOutput = eventQueue->getOutputPin();
    // Without this, an event the mapper passes on would reach the mappings twice, once directly
    // and once through the mapper.
    queueOutput->disconnect(set.getInputPin());
    queueOutput->connect(mapper.getEventPin());
    control::ControlDescription description;
    // All passed events reach the mappings only if the control has a description with an alert
    // sound; otherwise, also when no description is found, they go to the pin for modifiers only.
    const bool passAll = centre.findControlDescription(address, description) && description.alertSound;
    // The pin is remembered so that the same one is disconnected afterwards. The casts give both
    // branches a common type.
    mapping::ChipPin* passThrough = passAll ? static_cast<mapping::ChipPin*>(set.getInputPin())
                                            : static_cast<mapping::ChipPin*>(set.getInputModifiersOnlyPin());
    mapper.getOutputPin()->connect(passThrough);

    run();

    if (isModifier)
        eventQueue->editDecorator([](MidiEventModifierDecorator& decorator) { decorator.enable(); });
    // The mapper is detached on both sides before the direct route returns, which leaves no pin
    // linked to it when the caller destroys it.
    mapper.getOutputPin()->disconnect(passThrough);
    queueOutput->disconnect(mapper.getEventPin());
    queueOutput->connect(set.getInputPin());
}
} // namespace midi
