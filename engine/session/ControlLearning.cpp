/*
 * Turns learn mode on and off and runs the learning itself. A pulse of the set-up's change trigger
 * reaches inputChanged, which recounts the plugged controllers, listens to their event pins and
 * publishes a changed count. Switching on picks learnController and makes its document editable
 * before the skin shows the overlay, which then calls learnControl through the hook given to
 * createLayer. learnAddress is the state a waiting learn shares with a newer call that arrives
 * during its modal loop. A switch from another thread is posted to the message thread, and the two
 * getters read atomics there.
 */
#include "engine/session/ControlLearning.h"

#include "control/ControlCenter.h"
#include "control/CustomControllers.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiSetup.h"

namespace tarvelion_engine
{
namespace
{
/** A switch of learn mode asked for off the message thread. */
struct LearnModeSwitchMessage : public juce::Message
{
    LearnModeSwitchMessage(int k, int v) : kind(k), value(v) {}
    int kind;
    int value;
};

constexpr int learnModeSwitchKind = 1;

// The one test behind both the count and the index, so position i in getPluggedController and the
// total of countPluggedControllers speak of the same mappings.
bool learnModeCounts(const midi::MidiControllerMapping& mapping)
{
    return mapping.getMidiInputPin()->getValue() != ControlLearning::ykmInputName && mapping.isInputPlugged();
}
} // namespace

ControlLearning::ControlLearning(DeviceMapper* router, control::ControlCenter* centre)
    : SessionPart(router, familyCode, deviceCode, "ControlLearning", centre), changePin(new mapping::TriggerPin(this)),
      skin(ControlLearningSkin::get())
{
    // The pin belongs to the chip from the start; it is wired to the set-up when that exists.
    addInputPin("changePin", changePin, {});
    if (skin != nullptr)
    {
        // The hook captures this, so the overlay must not outlive the object; the destructor
        // deletes it.
        layer = skin->createLayer([this](const juce::String& addressText, const juce::String& presetName) {
            learnControl(addressText, presetName);
        });
        skin->addListener(this);
    }
    using control::IntegerKind;
    using control::LogicKind;
    addValueControl<LogicKind>(showLayerId, "ShowControlLearningLayer", "Show Control Learning Layer",
                               &ControlLearning::setShowControlLearningLayer,
                               &ControlLearning::isControlLearningLayerShown);
    addOutputControl<IntegerKind>(pluggedControllerCountId, "PluggedControllerCount", "Plugged controller count",
                                  &ControlLearning::getPluggedControllerCount, true);
}

ControlLearning::~ControlLearning()
{
    // Comes first, while the overlay and the other members behind the controls still exist.
    withdrawFromControlCenter();
    // The set-up is looked up without creating it, so a late destruction does not bring it back to
    // life.
    if (connected)
        if (auto* setup = midi::MidiSetup::getInstanceWithoutCreating())
            setup->getChangeTrigger()->disconnect(changePin);
    // The pins are reference-counted and may outlive this object, so it has to leave their
    // listener lists itself.
    stopListeningToEventPins();
    learnController = nullptr;
    if (skin != nullptr)
    {
        skin->removeListener(this);
        // The overlay is ours alone: out of the body first, so the body never holds a deleted child.
        if (layer != nullptr)
            skin->removeFromBody(*layer);
    }
    // Deleted here and not with the members: layer is declared before learnController and
    // learnAddress, so it would otherwise go after them, although its hook uses both.
    layer.reset();
}

void ControlLearning::connectToMidiSetup()
{
    // A second call does nothing. Without a set-up connected stays false, so the call can be
    // repeated once there is one.
    if (connected)
        return;
    if (auto* setup = midi::MidiSetup::getInstanceWithoutCreating())
        connected = setup->getChangeTrigger()->connect(changePin);
}

// --- Counting -------------------------------------------------------------------------------------

int ControlLearning::countPluggedControllers() const
{
    auto* setup = midi::MidiSetup::getInstanceWithoutCreating();
    if (setup == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < setup->getNumMappings(); ++i)
        if (auto mapping = setup->getControllerMapping(i); mapping != nullptr && learnModeCounts(*mapping))
            ++count;
    return count;
}

core::Ref<midi::MidiControllerMapping> ControlLearning::getPluggedController(int index) const
{
    auto* setup = midi::MidiSetup::getInstanceWithoutCreating();
    if (setup == nullptr || index < 0)
        return nullptr;
    // index counts down over the mappings that pass the test. With plugged A, the YKM input and
    // plugged B, index 1 drops to 0 at A, is untouched by YKM, and B is returned.
    for (int i = 0; i < setup->getNumMappings(); ++i)
        if (auto mapping = setup->getControllerMapping(i); mapping != nullptr && learnModeCounts(*mapping))
            if (index-- == 0)
                return mapping;
    return nullptr;
}

core::Ref<midi::MidiControllerMapping> ControlLearning::getLearnController() const { return learnController; }

void ControlLearning::inputChanged(mapping::ChipPin* pin)
{
    if (pin == changePin)
        updatePluggedControllerCount();
}

void ControlLearning::updatePluggedControllerCount()
{
    const int previous = pluggedControllerCount.load();
    int count = 0;
    // count is both the next index to fetch and the total so far; the first null ends the loop, so
    // two controllers give indices 0 and 1 and a count of 2.
    for (auto mapping = getPluggedController(count); mapping != nullptr; mapping = getPluggedController(count))
    {
        core::Ref<mapping::ChipPin> pin(mapping->getEventOutputPin());
        // The trigger comes again at later changes, so a pin already known is skipped and not
        // given this listener twice.
        if (std::find(listenedPins.begin(), listenedPins.end(), pin) == listenedPins.end())
        {
            pin->addListener(this);
            listenedPins.push_back(pin);
        }
        ++count;
    }
    // Stored before it is published, so whoever reads the getter on hearing the new state finds
    // the same number.
    pluggedControllerCount.store(count);
    if (count != previous)
        publish(pluggedControllerCountId, control::ControlValue::integer(count));
}

void ControlLearning::stopListeningToEventPins()
{
    for (auto& pin : listenedPins)
        pin->removeListener(this);
    listenedPins.clear();
}

// --- Switching --------------------------------------------------------------------------------------

void ControlLearning::setShowControlLearningLayer(bool show)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // postMessage takes ownership of the message. The call returns before the switch has
        // happened; handleMessage carries it out.
        postMessage(new LearnModeSwitchMessage(learnModeSwitchKind, show ? 1 : 0));
        return;
    }
    if (show)
    {
        const int n = countPluggedControllers();
        // Forgotten before the choice, so a return without a controller leaves none, and
        // learnControl then does no more than end a wait.
        learnController = nullptr;
        if (n == 0)
        {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon,
                                                   juce::translate("No device detected"),
                                                   juce::translate("No device to learn from"));
            return;
        }
        if (n == 1)
        {
            learnController = getPluggedController(0);
        }
        else
        {
            juce::PopupMenu menu;
            // Item ids start at 1 because the menu returns 0 when dismissed. Picking the second of
            // three controllers returns 2, which is index 1.
            for (int i = 0; i < n; ++i)
                if (auto mapping = getPluggedController(i))
                    menu.addItem(i + 1, mapping->getMidiInputPin()->getValue());
            const int result = menu.showMenu(juce::PopupMenu::Options().withMousePosition());
            if (result == 0)
                return;
            learnController = getPluggedController(result - 1);
        }
        // The set-up may have changed while the menu was open, so the chosen index can come back
        // null.
        if (learnController == nullptr)
            return;
        makeControllerEditable(*learnController);
    }
    if (skin != nullptr && layer != nullptr)
        skin->setLayerShown(*layer, show);
    // Keeps what is really on screen for readers on other threads, whereas the state published
    // next is the one asked for.
    layerShown.store(layer != nullptr && layer->isShowing());
    publish(showLayerId, control::ControlValue::logic(show));
}

void ControlLearning::makeControllerEditable(midi::MidiControllerMapping& mapping)
{
    auto* list = midi::getMidiControllerList();
    if (list == nullptr)
        return;
    // A user document is kept as it is. A built-in one is replaced in the mapping by its copy, and
    // stays when no copy could be made.
    if (auto controller = mapping.getController())
    {
        if (controller->isBuiltin())
            if (auto copy = control::createCustomControllerCopy(*controller, *list, mapping))
                mapping.setController(copy);
    }
    else
    {
        control::createCustomController(*list, mapping);
    }
}

bool ControlLearning::isControlLearningLayerShown() const
{
    if (layer != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        return layer->isShowing();
    return layerShown.load();
}

void ControlLearning::handleMessage(const juce::Message& message)
{
    const auto* request = dynamic_cast<const LearnModeSwitchMessage*>(&message);
    if (request == nullptr || request->kind != learnModeSwitchKind)
        return;
    setShowControlLearningLayer(request->value != 0);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

// --- Learning ---------------------------------------------------------------------------------------

void ControlLearning::learnControl(const juce::String& addressText, const juce::String& presetName)
{
    // Leaves the modal state of a waiting learn, if there is one, so that its learnInComponent can
    // return.
    const auto endWait = [this] {
        if (layer != nullptr && layer->isCurrentlyModal(false))
            layer->exitModalState(-1);
    };
    // Parsed into a local first: a text that does not parse leaves learnAddress alone, so the
    // waiting loop sees no new address and ends.
    control::ControlAddress parsed;
    if (addressText.isEmpty() || learnController == nullptr || !parsed.fromString(addressText))
    {
        endWait();
        return;
    }
    learnAddress = parsed;
    // A learn is waiting: it ends and, seeing the new address, learns that one instead.
    if (layer != nullptr && juce::Component::getCurrentlyModalComponent() == layer.get())
    {
        layer->exitModalState(-1);
        return;
    }
    // The controller stays alive through the modal loop even if learn mode is switched to another.
    const auto controller = learnController;
    control::ControlAddress last;
    // Runs again when a nested call changed learnAddress during the wait. While A waits, a call
    // for B stores B and ends the wait; here B differs from last, so B is learnt by this same
    // call.
    while (learnAddress != last)
    {
        last = learnAddress;
        controller->learnInComponent(last, layer.get(), presetName);
    }
    // Reached by the outer call alone, once no newer address is left.
    if (skin != nullptr && layer != nullptr)
        skin->learningFinished(*layer);
}

// --- Skin -------------------------------------------------------------------------------------------

void ControlLearning::layoutInitializationComplete()
{
    if (skin != nullptr && layer != nullptr)
        skin->addToBody(*layer);
}

// Takes the overlay out while the old body still stands, so it can join the rebuilt one in
// layoutInitializationComplete.
void ControlLearning::layoutWillBeReInitialized()
{
    if (skin != nullptr && layer != nullptr)
        skin->removeFromBody(*layer);
}

void ControlLearning::publish(juce::uint16 id, const control::ControlValue& value)
{
    if (auto* centre = getControlCenter())
        centre->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, id), value));
}
} // namespace tarvelion_engine
