#pragma once

#include "fx/base/Fx.h"
#include "fx/presets/PresetDescriptor.h"
#include "fx/presets/PresetTable.h"
#include "qorv/control/MiniFxFactory.h"
#include "qorv/control/MiniFxPlayer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qorv
{
/** The message-thread side of the mini effect's choice: the preset lists of the factory's table,
    the effects built from them, which preset is selected ("Fx") and the X and Y values ("Value").
    Everything here runs on the message thread, except the values' mirrors, which the audio thread
    reads to compute the amount gate when it switches the effect itself. */
class MiniFxSelection
{
public:
    MiniFxSelection() = default;

    /** Takes the variant's table of factory and builds the lists from it; the types too when
        withTypes. Nothing without a factory. */
    void setFactory(MiniFxFactory* newFactory, int variant, bool withTypes);
    MiniFxFactory* getFactory() const { return factory; }

    int getNumFx() const { return static_cast<int>(presetEntries.size()); }
    bool hasTypes() const { return !fxTypes.empty(); }
    void getFxNames(std::vector<std::pair<juce::String, bool>>& names) const;
    /** The index of the first type entry named name, -1 when there is none. */
    int indexOfType(const juce::String& name) const;
    /** Whether index addresses an entry of every list. */
    bool isValidIndex(int index) const;

    /** index over the number of entries, both in single precision (what "Fx" holds). */
    double normalise(int index) const;
    /** The entry nearest to number of entries × normalised. */
    int nearestIndex(double normalised) const;
    /** The entry "Fx" points at. */
    int nearestIndex() const { return nearestIndex(fxTweak.value[0]); }
    /** Whether "Fx" already holds normalised. */
    bool isSelected(double normalised) const;
    /** Stores the selection of index, normalised. */
    void select(int index, double normalised);
    /** Makes the next selection build even when it names the current entry. */
    void forgetSelection() { fxTweak.value[0] = -1.0; }
    int getSelectedIndex() const { return selectedIndex; }
    fx::MultiTweak<1>& getFxTweak() { return fxTweak; }

    /** A selection made while the audio thread takes another over waits for its end; only the
        newest one waiting is applied. */
    void defer(int index) { latestDeferred = index; }
    bool isLatestDeferred(int index) const { return index == latestDeferred; }

    /** The effect of entry index from the factory, loaded with its preset, listened to by
        listener and prepared with setup when given; null when the factory has no such effect. */
    std::unique_ptr<MiniFxSlot> build(int index, fx::TweakableListener* listener, const audio::ProcessSetup* setup);

    // ---- the values ----------------------------------------------------------------------------
    double getValue(int axis) const { return valueTweak.value[axis]; }
    /** Stores X (axis 0) or Y (axis 1). */
    void setValue(int axis, double value);
    fx::MultiTweak<2>& getValueTweak() { return valueTweak; }
    /** Any thread: the values as last stored. */
    double readValue(int axis) const { return valueMirrors[axis].load(std::memory_order_relaxed); }

private:
    void buildLists(const fx::PresetTable& table, bool withTypes);

    MiniFxFactory* factory = nullptr;
    fx::PresetTable* presetTable = nullptr;
    std::vector<std::pair<juce::String, bool>> presetEntries;
    std::vector<std::pair<juce::String, int32_t>> fxTypes;
    std::vector<fx::PresetDescriptor> presetDescriptors;

    fx::MultiTweak<1> fxTweak;
    int32_t selectedIndex = 0;
    int32_t latestDeferred = -1;

    fx::MultiTweak<2> valueTweak;
    std::atomic<double> valueMirrors[2] { { 0.0 }, { 0.0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxSelection)
};
} // namespace qorv
