#!/usr/bin/env python3
"""Writes the MIDI presets' graph documents.

Each document is a graph of the mapped plug-in: its objects (name, class, the port values it sets) and
its flow connections, in the order the traversal reaches them. Usage: make-preset-graphs.py <folder>;
the program compiles in what this writes to midi/resources/ (a test compares the two).
"""

import os
import sys
from xml.sax.saxutils import quoteattr

# A document: (file name, objects, connections). An object is (name, class, [(port, value)]) or
# (id, name, class, [(port, value)]) where the ids are fixed; connections are
# (source object, source pin, destination object, destination pin).
DOCUMENTS = []


def document(file_name, objects, connections):
    DOCUMENTS.append((file_name, objects, connections))


CENTER = [("centerCCandPWvalueRange", "64 64"), ("useCenteredCCandPW", "off")]
CENTER_NOTE = [("centerCCandPWvalueRange", "64 64"), ("interpretCCasNote", "off"), ("useCenteredCCandPW", "off")]

# ---- buttons --------------------------------------------------------------------------------------


def direct_button(file_name, dispatch_ports, action_class, action_ports):
    document(
        file_name,
        [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", dispatch_ports),
         ("Untitled-8", "LogicOn", [("input", "off")]), ("action-0", action_class, action_ports),
         ("command", "CommandSink", [])],
        [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "Untitled-8", "input"),
         ("Untitled-8", "output", "action-0", "input"), ("action-0", "output", "command", "input")])


direct_button("DirectNormalButton.xml", [], "NormalActionTrigger", [("action", "SetNormal"), ("normal", "1")])
direct_button("DirectIntegerButton.xml", CENTER, "IntegerActionTrigger", [("action", "SetInteger"), ("integer", "1")])
direct_button("DirectModifierButton.xml", CENTER_NOTE, "ModifierActionTrigger",
              [("action", "SetModifier"), ("modifier", "1")])


def toggler_button(file_name, dispatch_ports, action_class, action_ports):
    document(
        file_name,
        [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", dispatch_ports),
         ("Untitled-0", "LogicOn", [("input", "off")]), ("Untitled-1", "LogicOff", [("input", "off")]),
         ("invert", "SwitchTrigger", [("on", "off")]), ("action-0", action_class, action_ports),
         ("command", "CommandSink", [])],
        [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "Untitled-0", "input"),
         ("dispatch", "logic", "Untitled-1", "input"), ("Untitled-0", "output", "invert", "inputOff"),
         ("Untitled-1", "output", "invert", "inputOn"), ("invert", "output", "action-0", "input"),
         ("action-0", "output", "command", "input")])


toggler_button("TogglerButton.xml", [], "ActionTrigger", [("action", "ToggleLogic")])
toggler_button("ModifierTogglerButton.xml", CENTER_NOTE, "ModifierActionTrigger",
               [("action", "ToggleModifier"), ("modifier", "0")])

document(
    "HolderButton.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []),
     ("inverter", "LogicInvert", [("on", "on"), ("input", "off")]),
     ("invert", "SwitchLogic", [("on", "off"), ("inputOn", "off"), ("inputOff", "off")]),
     ("action-0", "LogicActionTrigger", [("action", "SetLogic"), ("logic", "off")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "inverter", "input"),
     ("dispatch", "logic", "invert", "inputOff"), ("inverter", "output", "invert", "inputOn"),
     ("invert", "output", "action-0", "logic"), ("action-0", "output", "command", "input")])

document(
    "ModifierHolderButton.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER_NOTE),
     ("inverter", "LogicInvert", [("on", "on"), ("input", "off")]),
     ("invert", "SwitchLogic", [("on", "off"), ("inputOn", "on"), ("inputOff", "off")]),
     ("Untitled-4", "LogicOn", [("input", "off")]), ("Untitled-5", "LogicOff", [("input", "off")]),
     ("modifier-value", "GateIntegerValue", [("incoming", "2"), ("forward", "off"), ("forwardNoTraverse", "off")]),
     ("Untitled-2", "GateIntegerValue", [("incoming", "0"), ("forward", "off"), ("forwardNoTraverse", "off")]),
     ("action-0", "ModifierActionTrigger", [("action", "SetModifier"), ("modifier", "0")]),
     ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "inverter", "input"),
     ("dispatch", "logic", "invert", "inputOff"), ("inverter", "output", "invert", "inputOn"),
     ("invert", "output", "Untitled-4", "input"), ("invert", "output", "Untitled-5", "input"),
     ("Untitled-4", "output", "modifier-value", "clone"), ("Untitled-5", "output", "Untitled-2", "clone"),
     ("modifier-value", "outgoing", "action-0", "modifier"), ("Untitled-2", "outgoing", "action-0", "modifier"),
     ("action-0", "output", "command", "input")])


def repeat_button(file_name, dispatch_ports, on, off, gate, gate_ports, metronom_ports, action_class, action_ports):
    document(
        file_name,
        [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", dispatch_ports),
         (on, "LogicOn", [("input", "off")]), (off, "LogicOff", [("input", "off")]),
         ("metronom", "Metronom", metronom_ports), ("action-0", action_class, action_ports),
         (gate, "GateCommand", gate_ports), ("command", "CommandSink", [])],
        [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", on, "input"),
         ("dispatch", "logic", off, "input"), (on, "output", "metronom", "Start"), (on, "output", "action-0", "input"),
         (off, "output", "metronom", "Stop"), ("action-0", "output", gate, "incoming"),
         ("metronom", "Trigger", gate, "clone"), (gate, "outgoing", "command", "input")])


repeat_button("TriggerButton.xml", [], "Untitled-0", "Untitled-1", "Untitled-2", [("forward", "on")],
              [("Start Time", "1000"), ("Repeat Time", "10"), ("Repeat Acceleration", "1")], "ActionTrigger",
              [("action", "Trigger")])
INTEGER_REPEAT_METRONOM = [("Start Time", "1000"), ("Repeat Time", "12"), ("Repeat Acceleration", "0")]
repeat_button("IntegerRepeatButton.xml", CENTER, "Untitled-4", "Untitled-3", "Untitled-9", [("forward", "on")],
              INTEGER_REPEAT_METRONOM, "IntegerActionTrigger", [("action", "AddInteger"), ("integer", "0")])
repeat_button("ModifierRepeatButton.xml", CENTER_NOTE, "Untitled-4", "Untitled-3", "Untitled-9",
              [("forward", "on"), ("forwardNoTraverse", "off")], INTEGER_REPEAT_METRONOM, "ModifierActionTrigger",
              [("action", "SetModifier"), ("modifier", "0")])

STEP_ACTIONS = [
    ("action-0", "CommandSource", []),
    ("use-polar", "SwitchInvTrigger", [("on", "off")]),
    ("sub-normal", "SwitchInvTrigger", [("on", "off")]),
    ("add-normal-action", "NormalActionTrigger", [("action", "AddNormal"), ("normal", "0")]),
    ("sub-normal-action", "NormalActionTrigger", [("action", "SubNormal"), ("normal", "0")]),
    ("polar-action", "PolarActionTrigger", [("action", "AddPolar"), ("polar", "0")]),
]
STEP_ROUTING = [
    ("use-polar", "outputOn", "polar-action", "input"), ("use-polar", "outputOff", "sub-normal", "input"),
    ("sub-normal", "outputOn", "sub-normal-action", "input"),
    ("sub-normal", "outputOff", "add-normal-action", "input"),
    ("action-0", "output", "add-normal-action", "prototype"), ("action-0", "output", "sub-normal-action", "prototype"),
    ("action-0", "output", "polar-action", "prototype")
]

document(
    "StepButton.xml",
    [("event-0", "MidiEventSource", []), ("Untitled-3", "MidiEventDispatch", CENTER),
     ("Untitled-10", "LogicOn", [("input", "off")]), ("Untitled-11", "LogicOff", [("input", "off")]),
     ("metronom", "Metronom", [("Start Time", "0"), ("Repeat Time", "50"), ("Repeat Acceleration", "1")])] +
    STEP_ACTIONS + [("Untitled-6", "GateCommand", [("forward", "on")]), ("command", "CommandSink", [])],
    [("event-0", "output", "Untitled-3", "incoming"), ("Untitled-3", "logic", "Untitled-10", "input"),
     ("Untitled-3", "logic", "Untitled-11", "input"), ("Untitled-10", "output", "metronom", "Start"),
     ("Untitled-10", "output", "use-polar", "input"), ("Untitled-11", "output", "metronom", "Stop")] + STEP_ROUTING +
    [("add-normal-action", "output", "Untitled-6", "incoming"), ("sub-normal-action", "output", "Untitled-6", "incoming"),
     ("polar-action", "output", "Untitled-6", "incoming"), ("metronom", "Trigger", "Untitled-6", "clone"),
     ("Untitled-6", "outgoing", "command", "input")])

# ---- triggers -------------------------------------------------------------------------------------

document(
    "DirectIntegerTrigger.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER),
     ("Untitled-2", "LogicToTrigger", [("input", "off")]),
     ("action-0", "IntegerActionTrigger", [("action", "SetInteger"), ("integer", "1")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "Untitled-2", "input"),
     ("Untitled-2", "output", "action-0", "input"), ("action-0", "output", "command", "input")])

document(
    "IntegerStepTrigger.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER_NOTE),
     ("Untitled-1", "LogicToTrigger", [("input", "off")]),
     ("action-0", "IntegerActionTrigger", [("action", "AddInteger"), ("integer", "0")]),
     ("Untitled-9", "GateCommand", [("forward", "on"), ("forwardNoTraverse", "off")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "Untitled-1", "input"),
     ("Untitled-1", "output", "action-0", "input"), ("action-0", "output", "Untitled-9", "incoming"),
     ("Untitled-9", "outgoing", "command", "input")])

document(
    "StepTrigger.xml",
    [("event-0", "MidiEventSource", []), ("Untitled-3", "MidiEventDispatch", CENTER),
     ("Untitled-0", "LogicToTrigger", [("input", "off")])] + STEP_ACTIONS + [("command", "CommandSink", [])],
    [("event-0", "output", "Untitled-3", "incoming"), ("Untitled-3", "logic", "Untitled-0", "input"),
     ("Untitled-0", "output", "use-polar", "input")] + STEP_ROUTING +
    [("add-normal-action", "output", "command", "input"), ("sub-normal-action", "output", "command", "input"),
     ("polar-action", "output", "command", "input")])

document(
    "TriggerNote.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []),
     ("Untitled-0", "LogicToTrigger", [("input", "off")]), ("action-0", "ActionTrigger", [("action", "Trigger")]),
     ("Untitled-2", "GateCommand", [("forward", "on")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "logic", "Untitled-0", "input"),
     ("Untitled-0", "output", "action-0", "input"), ("action-0", "output", "Untitled-2", "incoming"),
     ("Untitled-2", "outgoing", "command", "input")])

document(
    "Trigger.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []),
     ("action-0", "ActionTrigger", [("action", "Trigger")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "trigger", "action-0", "input"),
     ("action-0", "output", "command", "input")])

# ---- faders, knobs and wheels ---------------------------------------------------------------------

document(
    "DirectFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []), ("map", "NormalMap", [("input", "0")]),
     ("invert", "NormalInvert", [("input", "0")]),
     ("action-0", "NormalActionTrigger", [("action", "SetNormalTakeOver"), ("normal", "0")]),
     ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "map", "input"),
     ("map", "output", "invert", "input"), ("invert", "output", "action-0", "normal"),
     ("action-0", "output", "command", "input")])

RANGE_HALF = [("input", "0"), ("range begin", "0"), ("range end", "0.5")]

document(
    "TriggerFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []),
     ("range", "NormalInRange", [("input", "0.9921875"), ("range begin", "0"), ("range end", "0.5")]),
     ("invert", "LogicInvert", [("input", "off"), ("on", "off")]),
     ("Untitled-0", "LogicFilter", [("input", "off"), ("on", "on")]),
     ("Untitled-1", "LogicToTrigger", [("input", "off")]), ("Untitled-2", "LogicOn", [("input", "off")]),
     ("on-the-edge", "SwitchTrigger", [("on", "off")]), ("action-0", "ActionTrigger", [("action", "Trigger")]),
     ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "range", "input"),
     ("range", "output", "invert", "input"), ("invert", "output", "Untitled-0", "input"),
     ("Untitled-0", "output", "Untitled-1", "input"), ("invert", "output", "Untitled-2", "input"),
     ("Untitled-1", "output", "on-the-edge", "inputOff"), ("Untitled-2", "output", "on-the-edge", "inputOn"),
     ("on-the-edge", "output", "action-0", "input"), ("action-0", "output", "command", "input")])

document(
    "LogicFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []),
     ("range", "NormalInRange", [("input", "0.9921875"), ("range begin", "0"), ("range end", "0.5")]),
     ("invert", "LogicInvert", [("input", "off"), ("on", "on")]),
     ("action-0", "LogicActionTrigger", [("action", "SetLogic"), ("logic", "on")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "range", "input"),
     ("range", "output", "invert", "input"), ("invert", "output", "action-0", "logic"),
     ("action-0", "output", "command", "input")])

document(
    "HolderFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []), ("range", "NormalInRange", RANGE_HALF),
     ("inverter", "LogicInvert", [("input", "on"), ("on", "on")]),
     ("invert", "SwitchLogic", [("inputOff", "on"), ("inputOn", "off"), ("on", "on")]),
     ("action-0", "LogicActionTrigger", [("action", "SetLogic"), ("logic", "on")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "range", "input"),
     ("range", "output", "inverter", "input"), ("inverter", "output", "invert", "inputOn"),
     ("range", "output", "invert", "inputOff"), ("invert", "output", "action-0", "logic"),
     ("action-0", "output", "command", "input")])

document(
    "TogglerFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", []), ("range", "NormalInRange", RANGE_HALF),
     ("Untitled-2", "LogicOn", [("input", "on")]), ("Untitled-3", "LogicOff", [("input", "on")]),
     ("invert", "SwitchTrigger", [("on", "off")]), ("action-0", "ActionTrigger", [("action", "ToggleLogic")]),
     ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "range", "input"),
     ("range", "output", "Untitled-2", "input"), ("range", "output", "Untitled-3", "input"),
     ("Untitled-2", "output", "invert", "inputOff"), ("Untitled-3", "output", "invert", "inputOn"),
     ("invert", "output", "action-0", "input"), ("action-0", "output", "command", "input")])

MAP_TO_INTEGER = [("backwardIntegerRange", "-64 -1"), ("backwardNormalRange", "0.5 1"),
                  ("forwardIntegerRange", "0 63"), ("forwardNormalRange", "0 0.5")]

document(
    "IncDecNormalFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("Untitled-3", "MidiEventDispatch", CENTER),
     ("map", "NormalMapToInteger", MAP_TO_INTEGER + [("input", "1")]), ("Untitled-0", "IntegerAbs", [("input", "-1")]),
     ("Untitled-1", "IntegerSign", [("input", "-1")]),
     ("step", "IntegerNormalFactor", [("factor", "0.1"), ("input", "1")]),
     ("add-action", "NormalActionTrigger", [("action", "AddNormal"), ("normal", "0.100000001")]),
     ("sub-action", "NormalActionTrigger", [("action", "SubNormal"), ("normal", "0.100000001")]),
     ("action-0", "CommandSource", []), ("invert", "LogicInvert", [("input", "off"), ("on", "on")]),
     ("Untitled-4", "SyncedInputsSwitchCommand", [("on", "on")]), ("command", "CommandSink", [])],
    [("event-0", "output", "Untitled-3", "incoming"), ("Untitled-3", "normal", "map", "input"),
     ("map", "output", "Untitled-0", "input"), ("map", "output", "Untitled-1", "input"),
     ("Untitled-0", "output", "step", "input"), ("step", "output", "add-action", "normal"),
     ("step", "output", "sub-action", "normal"), ("action-0", "output", "add-action", "prototype"),
     ("action-0", "output", "sub-action", "prototype"), ("Untitled-1", "output", "invert", "input"),
     ("add-action", "output", "Untitled-4", "inputOn"), ("sub-action", "output", "Untitled-4", "inputOff"),
     ("invert", "output", "Untitled-4", "on"), ("Untitled-4", "output", "command", "input")])

document(
    "IncDecIntegerFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("Untitled-3", "MidiEventDispatch", CENTER),
     ("map", "NormalMapToInteger", MAP_TO_INTEGER + [("input", "0")]),
     ("step", "IntegerFactor", [("factor", "1"), ("input", "0")]),
     ("action-0", "IntegerActionTrigger", [("action", "AddInteger"), ("integer", "0")]), ("command", "CommandSink", [])],
    [("event-0", "output", "Untitled-3", "incoming"), ("Untitled-3", "normal", "map", "input"),
     ("map", "output", "step", "input"), ("step", "output", "action-0", "integer"),
     ("action-0", "output", "command", "input")])

document(
    "IntegerMapFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER_NOTE),
     ("map", "NormalMapToInteger", [("backwardIntegerRange", "0 0"), ("backwardNormalRange", "0 0"),
                                    ("forwardIntegerRange", "0 127"), ("forwardNormalRange", "0 1"),
                                    ("input", "0.503937006")]),
     ("action-0", "IntegerActionTrigger", [("action", "SetInteger"), ("integer", "0")]), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "map", "input"),
     ("map", "output", "action-0", "integer"), ("action-0", "output", "command", "input")])

MAP_TO_POLAR = [("input", "0"), ("negativeNormalRange", "0 0.5"), ("positiveNormalRange", "0.5 1")]

document(
    "PitchWheel.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER),
     ("map", "NormalMapToPolar", MAP_TO_POLAR), ("factor", "PolarFactor", [("factor", "1"), ("input", "0")]),
     ("Untitled-2", "PolarActionTrigger", [("action", "SetPolar"), ("polar", "-1")]),
     ("Untitled-0", "NormalToTrigger", [("input", "0")]),
     ("timeout", "Metronom", [("Repeat Acceleration", "1"), ("Repeat Time", "100"), ("Start Time", "0")]),
     ("Untitled-3", "PolarActionTrigger", [("action", "SetPolar"), ("polar", "0")]),
     ("action-0", "CommandSource", []), ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "map", "input"),
     ("map", "output", "factor", "input"), ("factor", "output", "Untitled-2", "polar"),
     ("Untitled-2", "output", "command", "input"), ("dispatch", "normal", "Untitled-0", "input"),
     ("Untitled-0", "output", "timeout", "Start"), ("timeout", "Trigger", "timeout", "Stop"),
     ("timeout", "Trigger", "Untitled-3", "input"), ("Untitled-3", "output", "command", "input"),
     ("action-0", "output", "Untitled-2", "prototype"), ("action-0", "output", "Untitled-3", "prototype")])

document(
    "PolarWheel.xml",
    [("event-0", "MidiEventSource", []), ("dispatch", "MidiEventDispatch", CENTER),
     ("map", "NormalMapToPolar", MAP_TO_POLAR),
     ("Untitled-2", "PolarActionTrigger", [("action", "AddPolar"), ("polar", "0")]), ("action-0", "CommandSource", []),
     ("command", "CommandSink", [])],
    [("event-0", "output", "dispatch", "incoming"), ("dispatch", "normal", "map", "input"),
     ("map", "output", "Untitled-2", "polar"), ("Untitled-2", "output", "command", "input"),
     ("action-0", "output", "Untitled-2", "prototype")])

document(
    "RelativeIntegerFaderKnob.xml",
    [("event-0", "MidiEventSource", []), ("Untitled-0", "MidiEventValueRetriever", []),
     ("Untitled-1", "MidiValueWrappingDifferenciation", [("input", "0")]),
     ("Untitled-2", "HiResMidiValueWrappingDifferenciation", [("input", "0")]),
     ("sensitivity-gate", "IntegerAccumulatorGate", [("flushValue", "1"), ("gateValue", "1"), ("incoming", "0")]),
     ("inverter", "IntegerFactor", [("factor", "-1"), ("input", "0")]),
     ("invert", "SwitchInteger", [("inputOff", "0"), ("inputOn", "0"), ("on", "on")]),
     ("action-0", "IntegerActionTrigger", [("action", "AddInteger"), ("integer", "0")]), ("command", "CommandSink", [])],
    [("event-0", "output", "Untitled-0", "incoming"), ("Untitled-0", "midiValue", "Untitled-1", "input"),
     ("Untitled-0", "hiResMidiValue", "Untitled-2", "input"), ("Untitled-1", "output", "sensitivity-gate", "incoming"),
     ("Untitled-2", "output", "sensitivity-gate", "incoming"), ("sensitivity-gate", "outgoing", "inverter", "input"),
     ("sensitivity-gate", "outgoing", "invert", "inputOff"), ("inverter", "output", "invert", "inputOn"),
     ("invert", "output", "action-0", "integer"), ("action-0", "output", "command", "input")])

# ---- jogs -----------------------------------------------------------------------------------------

JOG_COMMON = [("Built-in Period", "10"), ("Has Null Value", "off"), ("Move till Stop", "off")]
JOG_LATE = [("Null Value", "64"), ("Pitch Bend when No Touch", "off"), ("Sensitivity", "1"),
            ("Should Use Position", "on")]
TICK_JOG = ([("Backward Tick Increment Range", "-64 -1"), ("Backward Value Range", "0 63")] + JOG_COMMON[:1] +
            [("Forward Tick Increment Range", "1 63"), ("Forward Value Range", "65 127")] + JOG_COMMON[1:] +
            [("Ms Per Turn", "1800")] + JOG_LATE + [("Ticks Per Turn", "128"), ("Touch On TimeStamp", "0")])
POSITION_JOG = JOG_COMMON + [("Ms Per Tick", "1")] + JOG_LATE + [("Touch On TimeStamp", "0")]
SCRATCH_ACTION = [("action", "SetScratch"), ("move", "off"), ("position", "0"), ("should Pitch Bend", "off"),
                  ("speed", "0"), ("timeStamp", "0"), ("touch", "off"), ("usePosition", "off")]
STOP_TIMER = [("Repeat Acceleration", "0"), ("Repeat Time", "100"), ("Start Time", "0")]
JOG_TO_ACTION = [("jog", "Velocity", "action-0", "speed"), ("jog", "Position", "action-0", "position"),
                 ("jog", "Touch", "action-0", "touch"), ("jog", "Move", "action-0", "move"),
                 ("jog", "TimeStamp", "action-0", "timeStamp"), ("jog", "Use Position", "action-0", "usePosition"),
                 ("jog", "Should PitchBend", "action-0", "should Pitch Bend"), ("jog", "Commit", "action-0", "input"),
                 ("action-0", "output", "command", "input"), ("Untitled-1", "output", "stop timer", "Start"),
                 ("stop timer", "Trigger", "stop timer", "Stop"), ("stop timer", "Trigger", "jog", "Stop")]


def touch_jog(file_name, jog, movements):
    """movements: (event name, jog input) in order."""
    jog_id, jog_class, jog_ports = jog
    events = sorted({name for name, _ in movements})
    event_ids = {"event-1": 31, "event-2": 44}
    objects = [(22, "Touch On", "LogicOn", [("input", "off")]), (23, "Touch Off", "LogicOff", [("input", "off")]),
               (25, "Touch On Timestamp Gate", "GateDoubleValue",
                [("forward", "off"), ("forwardNoTraverse", "off"), ("incoming", "0")]),
               (26, "Dispatch", "MidiEventDispatch", CENTER_NOTE), (28, "stop timer", "Metronom", STOP_TIMER),
               (29, "Untitled-1", "MidiEventToTrigger", []), (30, "event-0", "MidiEventSource", [])]
    objects += [(event_ids[name], name, "MidiEventSource", []) for name in events]
    objects += [(32, "command", "CommandSink", []), (jog_id, "jog", jog_class, jog_ports),
                (43, "action-0", "ScratchActionTrigger", SCRATCH_ACTION)]
    connections = JOG_TO_ACTION + [
        ("event-0", "output", "Dispatch", "incoming"), ("Dispatch", "logic", "Touch On", "input"),
        ("Dispatch", "logic", "Touch Off", "input"), ("Dispatch", "timeStamp", "Touch On Timestamp Gate", "incoming"),
        ("Touch On", "output", "Touch On Timestamp Gate", "clone"),
        ("Touch On Timestamp Gate", "outgoing", "jog", "Touch On TimeStamp"), ("Touch Off", "output", "jog", "Touch Off")
    ]
    for name, pin in movements:
        connections += [(name, "output", "Untitled-1", "input"), (name, "output", "jog", pin)]
    document(file_name, sorted(objects), connections)


def timer_jog(file_name, jog, movements, second_event_id=None):
    jog_id, jog_class, jog_ports = jog
    objects = [(28, "stop timer", "Metronom", STOP_TIMER), (29, "Untitled-1", "MidiEventToTrigger", []),
               (31, "event-0", "MidiEventSource", []), (32, "command", "CommandSink", []),
               (36, "Untitled-7", "MidiEventDispatch", CENTER_NOTE), (jog_id, "jog", jog_class, jog_ports),
               (42, "action-0", "ScratchActionTrigger", SCRATCH_ACTION)]
    if second_event_id is not None:
        objects.append((second_event_id, "event-1", "MidiEventSource", []))
    connections = list(JOG_TO_ACTION)
    for name, pin in movements:
        connections += [(name, "output", "Untitled-1", "input"), (name, "output", "Untitled-7", "incoming"),
                        (name, "output", "jog", pin)]
    connections += [("Untitled-7", "timeStamp", "jog", "Touch On TimeStamp"), ("stop timer", "Trigger", "jog", "Touch Off")]
    document(file_name, sorted(objects), connections)


TICK = (36, "JogHandlerTick", TICK_JOG)
touch_jog("TouchJog.xml", TICK, [("event-1", "Midi")])
touch_jog("TouchAltJog.xml", TICK, [("event-1", "Midi"), ("event-2", "Midi")])
touch_jog("BidirectionalTouchJog.xml", TICK, [("event-1", "Midi Forward"), ("event-2", "Midi Backward")])
touch_jog("TouchPositionJog.xml", (44, "JogHandlerPosition", POSITION_JOG), [("event-1", "Midi")])
timer_jog("BasicJog.xml", (37, "JogHandlerTick", TICK_JOG), [("event-0", "Midi")])
timer_jog("BidirectionalJog.xml", (37, "JogHandlerTick", TICK_JOG), [("event-0", "Midi Forward"),
                                                                     ("event-1", "Midi Backward")], 43)
timer_jog("PositionJog.xml", (43, "JogHandlerPosition", POSITION_JOG), [("event-0", "Midi")])

# ---- writing --------------------------------------------------------------------------------------


def render(objects, connections):
    numbered = []
    for index, entry in enumerate(objects, 1):
        numbered.append(entry if len(entry) == 4 else (index,) + tuple(entry))
    ids = {}
    for object_id, name, _, _ in numbered:
        if name in ids:
            raise SystemExit("object %s twice" % name)
        ids[name] = object_id
    lines = ['<graph plugin="mapped" name="Untitled">', '  <objects>']
    for object_id, name, class_name, ports in numbered:
        head = '    <object id="%d" name=%s classname=%s' % (object_id, quoteattr(name), quoteattr(class_name))
        if not ports:
            lines.append(head + '/>')
            continue
        lines.append(head + '>')
        for port, value in ports:
            lines.append('      <port name=%s value=%s/>' % (quoteattr(port), quoteattr(value)))
        lines.append('    </object>')
    lines += ['  </objects>', '  <flow-connections>']
    for index, (source, source_pin, destination, destination_pin) in enumerate(connections, 1):
        lines.append('    <connection id="%d" source-object-id="%d" source-name=%s destination-object-id="%d" '
                     'destination-name=%s/>' % (index, ids[source], quoteattr(source_pin), ids[destination],
                                                quoteattr(destination_pin)))
    lines += ['  </flow-connections>', '</graph>', '']
    return '\n'.join(lines)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make-preset-graphs.py <folder>")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for file_name, objects, connections in DOCUMENTS:
        with open(os.path.join(folder, file_name), "w", encoding="utf-8", newline="\n") as out:
            out.write(render(objects, connections))


if __name__ == "__main__":
    main()
