/*
 * Builds the catalogue of object classes a graph can contain and creates the engines that run it.
 * The constructor fills one factory with a ready-made wrapper per class, under the name graphs
 * use. fillObjectClassNames lists those names, and an engine asks the same factory for an instance
 * when its createObject receives one. Each engine keeps a raw pointer to this plug-in, so the
 * plug-in must outlive any engine that still creates objects.
 */
#include "mapping/MappedPlugin.h"

#include "mapping/ChipWrappers.h"
#include "mapping/MappedEngine.h"

namespace mapped
{
Plugin::Plugin() : factory(new ChipFactory())
{
    // Graph documents name their objects by these registered names.
    registerWrapper<NullaryActionTrigger>("ActionTrigger");
    // The template argument picks the wrapper to build, and the text is the key it is found by.
    // The wrapper is constructed at once, so its constructor runs when the plug-in is made, not
    // when a graph first uses the class.
    registerWrapper<LogicActionTrigger>("LogicActionTrigger");
    registerWrapper<NormalActionTrigger>("NormalActionTrigger");
    registerWrapper<PolarActionTrigger>("PolarActionTrigger");
    registerWrapper<IntegerActionTrigger>("IntegerActionTrigger");
    registerWrapper<RealActionTrigger>("RealActionTrigger");
    registerWrapper<ScratchActionTrigger>("ScratchActionTrigger");
    registerWrapper<ModifierActionTrigger>("ModifierActionTrigger");
    registerWrapper<CommandSink>("CommandSink");
    registerWrapper<CommandSource>("CommandSource");
    registerWrapper<CommandViewer>("CommandViewer");
    registerWrapper<KeyboardEventSource>("KeyboardEventSource");
    registerWrapper<MidiEventGenerator>("MidiEventGenerator");
    registerWrapper<MidiEventDispatch>("MidiEventDispatch");
    registerWrapper<MidiEventFilter>("MidiEventFilter");
    registerWrapper<MidiEventValueRetriever>("MidiEventValueRetriever");
    registerWrapper<MidiEventSource>("MidiEventSource");
    registerWrapper<MidiIOSelector>("MidiIOSelector");
    registerWrapper<MidiEventQueue>("MidiEventQueue");
    registerWrapper<LogicInvert>("LogicInvert");
    registerWrapper<LogicFilter>("LogicFilter");
    registerWrapper<LogicAnd>("LogicAnd");
    registerWrapper<LogicOr>("LogicOr");
    registerWrapper<LogicXor>("LogicXor");
    registerWrapper<LogicOn>("LogicOn");
    registerWrapper<LogicOff>("LogicOff");
    registerWrapper<LogicToTrigger>("LogicToTrigger");
    registerWrapper<MidiEventToTrigger>("MidiEventToTrigger");
    registerWrapper<NormalToTrigger>("NormalToTrigger");
    registerWrapper<NormalInvert>("NormalInvert");
    registerWrapper<NormalMap>("NormalMap");
    registerWrapper<NormalInRange>("NormalInRange");
    registerWrapper<NormalCenter>("NormalCenter");
    registerWrapper<NormalMapToPolar>("NormalMapToPolar");
    registerWrapper<NormalDiscretizeToInteger>("NormalDiscretizeToInteger");
    registerWrapper<NormalMapToInteger>("NormalMapToInteger");
    registerWrapper<NormalDiscretizeToSelector>("NormalDiscretizeToSelector");
    registerWrapper<NormalMapToIncDecSelector>("NormalMapToIncDecSelector");
    registerWrapper<NormalMapToSelector>("NormalMapToSelector");
    registerWrapper<PolarSign>("PolarSign");
    registerWrapper<PolarNorm>("PolarNorm");
    registerWrapper<PolarAbs>("PolarAbs");
    registerWrapper<NormalFactor>("NormalFactor");
    registerWrapper<PolarFactor>("PolarFactor");
    registerWrapper<IntegerNormalFactor>("IntegerNormalFactor");
    registerWrapper<IntegerFactor>("IntegerFactor");
    registerWrapper<RoundedNormalIntegerFactor>("RoundedNormalIntegerFactor");
    registerWrapper<NormalHistory>("NormalHistory");
    registerWrapper<Countdown>("Countdown");
    registerWrapper<Metronom>("Metronom");
    registerWrapper<JogHandlerTick>("JogHandlerTick");
    registerWrapper<JogHandlerPosition>("JogHandlerPosition");
    // The key need not match the wrapper's type name: MappingTestChip is registered as
    // MappingTest, so createObject must be given the shorter text. Renaming the C++ type leaves
    // graph documents readable, while changing the text breaks those that use it.
    registerWrapper<MappingTestChip>("MappingTest");
    registerWrapper<MappedTestChip>("MappedTest");
    registerWrapper<GateCommand>("GateCommand");
    registerWrapper<GateDoubleValue>("GateDoubleValue");
    registerWrapper<IntegerAccumulatorGate>("IntegerAccumulatorGate");
    registerWrapper<GateLogicValue>("GateLogicValue");
    registerWrapper<GateIntegerValue>("GateIntegerValue");
    registerWrapper<SwitchLogic>("SwitchLogic");
    registerWrapper<SwitchTrigger>("SwitchTrigger");
    registerWrapper<SwitchInvLogic>("SwitchInvLogic");
    registerWrapper<SwitchInvTrigger>("SwitchInvTrigger");
    registerWrapper<SwitchCommand>("SwitchCommand");
    registerWrapper<SyncedInputsSwitchCommand>("SyncedInputsSwitchCommand");
    registerWrapper<SwitchInteger>("SwitchInteger");
    registerWrapper<IntegerAbs>("IntegerAbs");
    registerWrapper<IntegerDifferenciation>("IntegerDifferenciation");
    registerWrapper<MidiValueWrappingDifferenciation>("MidiValueWrappingDifferenciation");
    registerWrapper<HiResMidiValueWrappingDifferenciation>("HiResMidiValueWrappingDifferenciation");
    registerWrapper<RoundDoubleToInteger>("RoundDoubleToInteger");
    // A further class needs its own registration in this constructor, since counting, listing and
    // creation all draw on this one factory.
    registerWrapper<IntegerSign>("IntegerSign");
}

Plugin::~Plugin() = default;

int32_t Plugin::getNumObjectClasses() const { return factory->getNumPrototypes(); }

void Plugin::fillObjectClassNames(graph_plugin::ClassNameList* list)
{
    juce::StringArray names;
    factory->getNames(names);
    // The texts handed on come from the local array and are only guaranteed to last until this
    // function returns.
    for (const auto& name : names)
        graph_plugin::addClassName(list, name.toRawUTF8());
}

// The engine takes this plug-in for access to its factory; the caller keeps the result until
// passing it to destroyEngine.
graph_plugin::GraphEngine* Plugin::createEngine() { return new Engine(this); }

// The base destructor is virtual, as Engine overrides it, so the whole Engine is destroyed; null
// is ignored.
void Plugin::destroyEngine(graph_plugin::GraphEngine* engine) { delete engine; }
} // namespace mapped
