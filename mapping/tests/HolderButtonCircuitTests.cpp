// A keyboard "Holder Button" circuit run through the real mapped plug-in: the key-held logic goes
// through the inverter and the switch to the logic trigger, and the command sink hands the
// resulting commands to its handler at the address the circuit was set up with.
#include "control/ActionTrigger.h"
#include "control/ControlCommand.h"
#include "mapping/MappedPlugin.h"
#include "mapping/PluginHolder.h"
#include "mapping/core/GraphModel.h"
#include "mapping/core/PresetParameters.h"
#include "mapping/tests/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const char* const holderButtonDocument = R"(<graph plugin="mapped" name="Untitled"><objects>
    <object id="1" name="event" classname="KeyboardEventSource"/>
    <object id="2" name="inverter" classname="LogicInvert"><port name="on" value="on"/></object>
    <object id="3" name="invert" classname="SwitchLogic"><port name="on" value="off"/></object>
    <object id="4" name="action" classname="LogicActionTrigger"><port name="action" value="SetLogic"/><port name="logic" value="off"/></object>
    <object id="5" name="command" classname="CommandSink"/>
  </objects><flow-connections>
    <connection id="1" source-object-id="1" source-name="output" destination-object-id="2" destination-name="input"/>
    <connection id="2" source-object-id="1" source-name="output" destination-object-id="3" destination-name="inputOff"/>
    <connection id="3" source-object-id="2" source-name="output" destination-object-id="3" destination-name="inputOn"/>
    <connection id="4" source-object-id="3" source-name="output" destination-object-id="4" destination-name="logic"/>
    <connection id="5" source-object-id="4" source-name="output" destination-object-id="5" destination-name="input"/>
  </flow-connections></graph>)";

void holderButtonReceive(const control::ControlCommand& command, void* userData)
{
    static_cast<std::vector<control::ControlCommand>*>(userData)->push_back(command);
}

template <typename ChipClass>
ChipClass* holderButtonChip(const mapping::PresetCircuit& circuit, const char* objectName)
{
    const auto object = circuit.getGraph()->getObjectByName(objectName);
    return object.get() != nullptr ? dynamic_cast<ChipClass*>(static_cast<mapping::Chip*>(object->getEngineObject()))
                                   : nullptr;
}
} // namespace

TEST(HolderButtonCircuit, WithInvertOnAPressSetsTheLogicOffAndTheReleaseSetsItOn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* plugin = mapped::PluginHolder::getInstance()->getPlugin(
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
    ASSERT_NE(plugin, nullptr);
    mapping::PresetCircuit::setGraphPlugin(plugin);
    {
        mapping::test::TestPreset preset("Holder Button", 11, {}, false, holderButtonDocument);
        mapping::PresetParameters parameters;
        parameters.setPreset(&preset);
        parameters.setValues({ { "invert", { { "on", "on" } } } });
        mapping::PresetCircuit circuit(parameters);
        ASSERT_NE(circuit.getGraph(), nullptr);
        ASSERT_EQ(circuit.getGraph()->getNumObjects(), 5);

        auto* source = holderButtonChip<mapping::Chip>(circuit, "event");
        auto* trigger = holderButtonChip<control::CommandSource>(circuit, "action");
        auto* sink = holderButtonChip<control::CommandSink>(circuit, "command");
        ASSERT_NE(source, nullptr);
        ASSERT_NE(trigger, nullptr);
        ASSERT_NE(sink, nullptr);
        auto* held = dynamic_cast<mapping::LogicPin*>(source->getOutputPin("output"));
        ASSERT_NE(held, nullptr);

        // As an owner does: the prototypes first, then the handler, so setting up performs nothing.
        const control::ControlCommand prototype(
            control::ControlAddress(control::Channel<control::Fam>(3), control::Channel<control::Dev>(1),
                                    control::Channel<control::Grp>(), control::Channel<control::Ctl>(2)));
        trigger->setPrototype(prototype, false);
        sink->setPrototype(prototype);
        std::vector<control::ControlCommand> received;
        sink->setCommandHandler(&holderButtonReceive, &received);
        received.clear();

        held->setValue(true);
        held->setValue(false);

        ASSERT_EQ(received.size(), 2u);
        for (const auto& [index, expected] : { std::pair { 0, false }, std::pair { 1, true } })
        {
            SCOPED_TRACE(index);
            EXPECT_EQ(received[static_cast<size_t>(index)].address, prototype.address);
            EXPECT_EQ(
                received[static_cast<size_t>(index)].action,
                control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(expected)));
        }
        sink->clearCommandHandler();
    }
    mapping::PresetCircuit::setGraphPlugin(nullptr);
    mapped::PluginHolder::deleteInstance();
}
