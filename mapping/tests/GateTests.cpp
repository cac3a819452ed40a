#include "mapping/core/Gates.h"
#include "mapping/tests/ChipTestSupport.h"

#include <gtest/gtest.h>

namespace mapping
{
using test::chipOf;

TEST(Gates, GatesHoldAndPassTheLastValue)
{
    test::expectChipCases({
        { "closed, then opened: the held value once",
          chipOf<Gate<DoublePin>>(),
          { { "incoming", "1" },
            { "incoming", "2" },
            { "forward", "on" },
            { "incoming", "3" },
            { "forward", "off" },
            { "incoming", "4" } },
          { "outgoing=2", "outgoing=3" } },
        { "clone re-sends through a closed gate",
          chipOf<Gate<IntPin>>(),
          { { "incoming", "7" }, { "clone", "" }, { "clone", "" } },
          { "outgoing=7", "outgoing=7" } },
        { "forwardNoTraverse opens silently",
          chipOf<Gate<LogicPin>>(),
          { { "incoming", "on" }, { "forwardNoTraverse", "on" }, { "incoming", "off" } },
          { "outgoing=off" } },
    });
}

TEST(Gates, SwitchesChooseAPath)
{
    test::expectChipCases({
        { "Switch sends only the selected input",
          chipOf<Switch<LogicPin>>(),
          { { "inputOff", "on" }, { "on", "off" }, { "inputOn", "on" }, { "inputOff", "off" } },
          { "output=off" } },
        { "Switch of triggers",
          chipOf<Switch<TriggerPin>>(),
          { { "inputOn", "" }, { "inputOff", "" } },
          { "output=" } },
        { "Switch of integers", chipOf<Switch<IntPin>>(), { { "inputOn", "5" } }, { "output=5" } },
        { "SwitchInv of triggers with on off",
          chipOf<SwitchInv<TriggerPin>>(),
          { { "on", "off" }, { "input", "" }, { "input", "" } },
          { "outputOff=", "outputOff=" } },
        { "SwitchInv of logic values",
          chipOf<SwitchInv<LogicPin>>(),
          { { "input", "on" }, { "on", "off" }, { "input", "off" } },
          { "outputOn=on", "outputOff=off" } },
    });
}

TEST(Gates, SyncedInputsSwitchSendsOncePerPair)
{
    test::expectChipCases({
        { "switch then input, then a new pair",
          chipOf<SyncedInputsSwitch<IntPin>>(),
          { { "on", "on" },
            { "inputOn", "5" },
            { "inputOn", "6" },
            { "on", "on" },
            { "inputOff", "7" },
            { "on", "off" } },
          { "output=5", "output=6", "output=7" } },
        { "repeated switches keep one flag",
          chipOf<SyncedInputsSwitch<IntPin>>(),
          { { "on", "off" }, { "on", "off" }, { "inputOn", "3" }, { "inputOff", "4" } },
          { "output=0" } },
    });
}

TEST(Gates, TriggerConverters)
{
    test::expectChipCases({
        { "LogicOn fires on rising edges",
          chipOf<LogicOn>(),
          { { "input", "on" }, { "input", "on" }, { "input", "off" }, { "input", "on" } },
          { "output=", "output=" } },
        { "LogicOff fires on falling edges",
          chipOf<LogicOff>(),
          { { "input", "on" }, { "input", "on" }, { "input", "off" }, { "input", "on" } },
          { "output=" } },
        { "LogicToTrigger fires at every arrival",
          chipOf<LogicToTrigger>(),
          { { "input", "on" }, { "input", "on" }, { "input", "off" } },
          { "output=", "output=", "output=" } },
        { "NormalToTrigger",
          chipOf<ToTrigger<NormalPin>>(),
          { { "input", "0.5" }, { "input", "0.5" } },
          { "output=", "output=" } },
    });
}

TEST(Gates, IntegerAccumulatorGate)
{
    test::expectChipCases({
        { "gate 3, flush 1",
          chipOf<IntegerAccumulatorGate>(),
          { { "gateValue", "3" },
            { "incoming", "1" },
            { "incoming", "1" },
            { "incoming", "1" },
            { "incoming", "-2" },
            { "incoming", "-2" },
            { "incoming", "5" } },
          { "outgoing=1", "outgoing=-1", "outgoing=1" } },
        { "a gate of 0 passes every movement, and a total of 0 is none",
          chipOf<IntegerAccumulatorGate>(),
          { { "flushValue", "4" }, { "gateValue", "0" }, { "incoming", "0" }, { "incoming", "-1" } },
          { "outgoing=-4" } },
    });
}
} // namespace mapping
