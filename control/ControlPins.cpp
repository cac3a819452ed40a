/*
 * Fills a pin with the action kinds that fit one parameter value type and translates between item
 * positions and kind codes. Positions differ from pin to pin, so copying goes through the code:
 * the source's position becomes a code, which is then looked up in this pin's own list.
 */
#include "control/ControlPins.h"

#include <array>

namespace control
{
ControlActionKindPin::ControlActionKindPin(mapping::Chip* owner, int32_t parameterValueType)
    : EnumPin(owner), valueType(parameterValueType)
{
    std::array<int32_t, ControlAction::numKinds> codes {};
    const int count = ControlAction::getKindsForParameterType(valueType, codes);
    for (int i = 0; i < count; ++i)
    {
        // Code and item are added together, so an item's index is also its index in kinds;
        // selection relies on this.
        kinds.push_back(codes[static_cast<size_t>(i)]);
        addItem(ControlAction::getKindName(codes[static_cast<size_t>(i)]));
    }
}

ControlActionKindPin* ControlActionKindPin::create(mapping::Chip* owner, int32_t parameterValueType)
{
    // A type without a case of its own gets the pin for kinds that take no parameter.
    switch (parameterValueType)
    {
        case ControlValue::logicType: return new LogicActionKindPin(owner);
        case ControlValue::integerType: return new IntegerActionKindPin(owner);
        case ControlValue::normalType: return new NormalActionKindPin(owner);
        case ControlValue::polarType: return new PolarActionKindPin(owner);
        case ControlValue::realType: return new RealActionKindPin(owner);
        case ControlValue::scratchType: return new ScratchActionKindPin(owner);
        case ControlValue::modifierType: return new ModifierActionKindPin(owner);
        default: return new NullaryActionKindPin(owner);
    }
}

void ControlActionKindPin::selectKind(int32_t kind) { setIndex(indexOfKind(kind)); }

int32_t ControlActionKindPin::getSelectedKind() const noexcept { return getKindAt(getIndex()); }

// With codes 4 and 9 listed, 9 gives 1 and 5 gives -1.
int32_t ControlActionKindPin::indexOfKind(int32_t kind) const noexcept
{
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == kind)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t ControlActionKindPin::getKindAt(int32_t itemIndex) const noexcept
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return itemIndex >= 0 && static_cast<size_t>(itemIndex) < kinds.size() ? kinds[static_cast<size_t>(itemIndex)]
                                                                           : ControlAction::noKind;
}

bool ControlActionKindPin::isCompatibleWith(const mapping::ChipPin* other) const
{
    return dynamic_cast<const ControlActionKindPin*>(other) != nullptr;
}

bool ControlActionKindPin::copyFrom(const mapping::ChipPin* other)
{
    const auto* source = dynamic_cast<const ControlActionKindPin*>(other);
    if (source == nullptr)
        return false;
    // A kind this pin does not list clears the selection, and the copy still counts as done.
    selectKind(source->getSelectedKind());
    return true;
}
} // namespace control
