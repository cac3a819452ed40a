#pragma once

#include "mapping/core/Pins.h"

namespace mapping
{
/** A chip for tests of whole graphs: copies the logic input "input" to the logic output "output". */
class TestChip : public Chip
{
public:
    TestChip() : input(addInput<LogicPin>(*this, "input")), output(addOutput<LogicPin>(*this, "output")) {}

    void inputChanged(ChipPin*) override { output->setValue(input->getValue()); }

protected:
    LogicPin* const input;
    LogicPin* const output;
};
} // namespace mapping

namespace mapped
{
/** The mapped plug-in's own test chip; it behaves as the mapping one. */
class TestChip : public mapping::TestChip
{
};
} // namespace mapped
