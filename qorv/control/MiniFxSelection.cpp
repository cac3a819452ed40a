/*
 * Turns a factory's preset table into parallel lists in which one index finds a name, an effect
 * type and a preset, and builds playable slots from them. The lists must be filled before an index
 * means anything. The selection is held as a fraction of the entry count and turned back into an
 * index by rounding. Selecting only records the choice; building the slot is a separate call.
 */
#include "qorv/control/MiniFxSelection.h"

#include "fx/macro/MacroFx.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double miniFxSelectionEpsilon = 2.220446049250313e-16;
constexpr double miniFxIndexBias = 1.5e-8;
} // namespace

void MiniFxSelection::setFactory(MiniFxFactory* newFactory, int variant, bool withTypes)
{
    factory = newFactory;
    if (factory == nullptr)
        return;
    // With a null factory the earlier lists stay filled, but build then returns null.
    presetTable = &factory->getPresetTable(variant);
    buildLists(*presetTable, withTypes);
}

void MiniFxSelection::buildLists(const fx::PresetTable& table, bool withTypes)
{
    presetEntries.clear();
    presetDescriptors.clear();
    // Without withTypes the earlier types stay, so they match the new presets only if the same
    // ones are enabled in the same order.
    if (withTypes)
        fxTypes.clear();
    juce::Array<int32_t> types;
    table.getFxTypes(types);
    // Primary presets of all types come first, then the secondary ones: type A with two and one, B
    // with one and none, gives A0, A1, B0, A's secondary.
    for (int secondary = 0; secondary < 2; ++secondary)
        for (int32_t type : types)
        {
            const int n = secondary == 0 ? table.getNumPresets(type) : table.getNumSecondaryPresets(type);
            for (int i = 0; i < n; ++i)
            {
                const fx::PresetDescriptor& d =
                    secondary == 0 ? table.getPreset(type, i) : table.getSecondaryPreset(type, i);
                if (withTypes && d.enabled)
                    fxTypes.emplace_back(d.getName(), type);
                // The list the user chooses from holds the enabled presets, the same ones in the
                // same order as the types, so one index addresses both.
                if (!d.enabled)
                    continue;
                presetEntries.emplace_back(d.getName(), true);
                presetDescriptors.push_back(d);
            }
        }
}

void MiniFxSelection::getFxNames(std::vector<std::pair<juce::String, bool>>& names) const
{
    names.insert(names.end(), presetEntries.begin(), presetEntries.end());
}

int MiniFxSelection::indexOfType(const juce::String& name) const
{
    for (size_t i = 0; i < fxTypes.size(); ++i)
        if (fxTypes[i].first == name)
            return static_cast<int>(i);
    return -1;
}

bool MiniFxSelection::isValidIndex(int index) const
{
    // An index outside the lists would read past them.
    return index >= 0 && index < getNumFx() && index < static_cast<int>(fxTypes.size())
           && index < static_cast<int>(presetDescriptors.size());
}

double MiniFxSelection::normalise(int index) const
{
    return static_cast<double>(static_cast<float>(index) / static_cast<float>(getNumFx()));
}

int MiniFxSelection::nearestIndex(double normalised) const
{
    // Rounding absorbs the single-precision error: index 2 of 3 is held as about 0.66666669, and 3
    // times that plus 0.5 floors to 2. The result isn't clamped: 1.0 gives the entry count, which
    // isValidIndex rejects.
    return static_cast<int>(std::floor(static_cast<double>(getNumFx()) * normalised + miniFxIndexBias + 0.5));
}

bool MiniFxSelection::isSelected(double normalised) const
{
    // The -1 left by forgetSelection matches no valid index's fraction, as those start at 0.
    return std::abs(fxTweak.value[0] - normalised) <= miniFxSelectionEpsilon;
}

void MiniFxSelection::select(int index, double normalised)
{
    fxTweak.value[0] = normalised;
    selectedIndex = index;
}

std::unique_ptr<MiniFxSlot> MiniFxSelection::build(int index, fx::TweakableListener* listener,
                                                   const audio::ProcessSetup* setup)
{
    if (factory == nullptr || !isValidIndex(index))
        return nullptr;
    core::Ref<fx::Fx> effect = factory->createFx(fxTypes[static_cast<size_t>(index)].second);
    if (effect == nullptr)
        return nullptr;
    const fx::PresetDescriptor& d = presetDescriptors[static_cast<size_t>(index)];
    factory->loadPreset(effect.get(), d.blob, d.size);
    // Effects other than MacroFx keep 0, which the player treats as tail-less: they run while off
    // and get no pre-roll.
    int32_t tail = 0;
    if (auto* macro = dynamic_cast<fx::MacroFx*>(effect.get()))
        tail = macro->getInnerTail();
    // The slot's constructor attaches the listener, so it is added after the preset is loaded but
    // before prepare.
    auto slot = std::make_unique<MiniFxSlot>(effect, listener, d, tail);
    if (setup != nullptr)
        effect->prepare(*setup);
    return slot;
}

void MiniFxSelection::setValue(int axis, double value)
{
    valueTweak.value[axis] = value;
    // Each axis is stored separately, so a reader may see a new X with the old Y.
    valueMirrors[axis].store(value, std::memory_order_relaxed);
}
} // namespace qorv
