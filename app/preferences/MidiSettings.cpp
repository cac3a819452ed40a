#include "app/preferences/MidiSettings.h"

#include "app/preferences/pages/MidiSettingsContainer.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiSetup.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
// Message thread: set at the end of the first load, cleared when the MIDI group ends.
bool midiSlotsLoaded = false;

settings::SettingsManager* midiSlotSettings() { return tarvelion_program::getProgramServices().getSettings(); }

int midiSlotId(int slot) { return settingIds::firstMidiControllerMapping + slot; }

settings::ControllerMappingPropertyValue readMidiSlot(const settings::SettingsManager& manager, int slot)
{
    if (const auto* value = dynamic_cast<const settings::ControllerMappingPropertyValue*>(
            &manager.getValue(midiSlotId(slot)).getCustomValue()))
        return *value;
    return {};
}
} // namespace

MidiControllerMapping::MidiControllerMapping(control::ControlCenter& centre, control::AliasTranslator* aliases)
    : midi::MidiControllerMapping(centre, aliases)
{
}

void MidiControllerMapping::controllerChangedHook()
{
    midi::MidiControllerMapping::controllerChangedHook();
    MidiSettings::saveMidiControllerMappings();
}

void MidiControllerMapping::mappingChanged(const control::EventMappingSet* set)
{
    midi::MidiControllerMapping::mappingChanged(set);
}

//==================================================================================================
MidiSettings::MidiSettings() : changePin(new mapping::TriggerPin(this))
{
    addInputPin("changePin", changePin, {});
    midi::MidiSetup::getInstance().getChangeTrigger()->connect(changePin);
}

MidiSettings::~MidiSettings()
{
    if (auto* setup = midi::MidiSetup::getInstanceWithoutCreating())
        setup->getChangeTrigger()->disconnect(changePin);
    midiSlotsLoaded = false;
}

std::unique_ptr<juce::Component> MidiSettings::createComponent() { return std::make_unique<MidiSettingsContainer>(); }

void MidiSettings::inputChanged(mapping::ChipPin* pin)
{
    if (pin == changePin)
        saveMidiControllerMappings();
}

settings::ControllerMappingPropertyValue
MidiSettings::makeSlotValue(const core::Ref<midi::MidiControllerMapping>& mapping)
{
    if (mapping == nullptr)
        return {};
    const auto controller = mapping->getController();
    return settings::ControllerMappingPropertyValue(
        mapping->getMidiInputPin()->getValue(), mapping->getOutputDeviceNamePin()->getValue(),
        controller != nullptr ? controller->getId() : 0, mapping->getInputEnablingPin()->getValue(),
        mapping->getOutputEnablingPin()->getValue(), mapping->isForced());
}

void MidiSettings::loadMidiControllerMappings()
{
    auto& setup = midi::MidiSetup::getInstance();
    setup.setMappingFactory([](control::ControlCenter& centre, control::AliasTranslator* aliases) {
        return new MidiControllerMapping(centre, aliases);
    });
    auto* manager = midiSlotSettings();
    if (manager != nullptr)
        for (int slot = 0; slot < settingIds::numMidiControllerSlots; ++slot)
        {
            if (!manager->hasSetting(midiSlotId(slot)))
                continue;
            const auto value = readMidiSlot(*manager, slot);
            if (value.getIn().isEmpty() && value.getOut().isEmpty())
                continue;
            auto mapping = setup.createControllerMapping();
            if (mapping == nullptr)
                break;
            if (value.getIn().isNotEmpty())
            {
                mapping->getMidiInputPin()->setValue(value.getIn());
                mapping->getInputEnablingPin()->setValue(value.getUseIn());
            }
            if (value.getOut().isNotEmpty())
            {
                mapping->getOutputDeviceNamePin()->setValue(value.getOut());
                mapping->getOutputEnablingPin()->setValue(value.getUseOut());
            }
            core::Ref<control::Controller> controller;
            if (auto* list = midi::getMidiControllerList())
            {
                controller = list->findById(value.getControllerId());
                if (controller == nullptr && value.getIn().isNotEmpty())
                    controller = list->findControllerForDevice(value.getIn());
            }
            mapping->setController(controller);
            mapping->setForced(value.isForced());
            if (value.getIn().isNotEmpty())
                setup.addControllerMapping(mapping);
            else // without an input device the set-up has nothing to register the mapping under
                juce::Logger::writeToLog("MIDI controller slot " + manager->getSetting(midiSlotId(slot)).getKey()
                                         + " names only the output device \"" + value.getOut()
                                         + "\" and no input device: it is dropped");
        }
    midiSlotsLoaded = true;
}

void MidiSettings::saveMidiControllerMappings()
{
    if (!midiSlotsLoaded)
        return;
    auto* setup = midi::MidiSetup::getInstanceWithoutCreating();
    auto* manager = midiSlotSettings();
    if (setup == nullptr || manager == nullptr)
        return;
    const int count = setup->getNumMappings();
    // Every slot is written, a mapping without a controller too: a slot left as it was would keep
    // an earlier device, which the next start would bring back in this mapping's place.
    for (int slot = 0; slot < settingIds::numMidiControllerSlots; ++slot)
        if (manager->hasSetting(midiSlotId(slot)))
            manager->setValue(midiSlotId(slot),
                              settings::PropertyValue(slot < count ? makeSlotValue(setup->getControllerMapping(slot))
                                                                   : settings::ControllerMappingPropertyValue()));
}
} // namespace tarvelion_engine
