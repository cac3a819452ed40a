#include "control/ControlDescription.h"

namespace control
{
namespace
{
// The bits of juce::ApplicationCommandInfo::CommandFlags; bit 6 (no alert sound) is newer than
// the framework version we build with, so all four are spelled out here.
namespace Info
{
constexpr int isDisabled = 1 << 0;
constexpr int isTicked = 1 << 1;
constexpr int hiddenFromKeyEditor = 1 << 3;
constexpr int dontTriggerAlertSound = 1 << 6;
} // namespace Info
} // namespace

bool ControlDescription::isValid() const
{
    return ControlValue::isValidType(type) && address.isConcrete() && owner.isNotEmpty() && name.isNotEmpty()
           && direction.isValid();
}

void ControlDescription::setCommandFlags(int flags) noexcept
{
    enabled = (flags & Info::isDisabled) == 0;
    ticked = (flags & Info::isTicked) != 0;
    hidden = (flags & Info::hiddenFromKeyEditor) != 0;
    alertSound = (flags & Info::dontTriggerAlertSound) == 0;
}

void ControlDescription::getCommandFlags(int& flags) const noexcept
{
    const auto put = [&flags](int bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    put(Info::isDisabled, !enabled);
    put(Info::isTicked, ticked);
    put(Info::hiddenFromKeyEditor, hidden);
    put(Info::dontTriggerAlertSound, !alertSound);
}

juce::String ControlDescription::toString() const
{
    auto out = address.toString() + " .: " + ControlValue::getTypeName(type) + " (" + name;
    if (owner.isNotEmpty())
        out << ", of " << owner;
    if (category.isNotEmpty())
        out << ", in " << category;
    return out + ")";
}
} // namespace control
