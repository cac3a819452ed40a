/*
 * Reads the current state of the software renderer under a graphics context, and tells from its
 * transform and clip whether painting there stays on whole pixels.
 */
#include "ormolay/style/SoftwareTarget.h"

namespace ormolay
{
namespace
{
struct SoftwareTargetStack : juce::LowLevelGraphicsSoftwareRenderer
{
    static SoftwareTarget::State& currentOf(juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
    {
        // Naming the member through the derived struct is what gives access to the protected
        // stack; the renderer itself is not cast to that struct.
        return *(renderer.*(&SoftwareTargetStack::stack));
    }
};
using SoftwareTargetRectangles = juce::RenderingHelpers::ClipRegions<SoftwareTarget::State>::RectangleListRegion;
} // namespace

SoftwareTarget::State* SoftwareTarget::stateOf(juce::Graphics& g) noexcept
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    return renderer != nullptr ? &SoftwareTargetStack::currentOf(*renderer) : nullptr;
}

const juce::RectangleList<int>* SoftwareTarget::rectanglesOf(const State& state) noexcept
{
    const auto* region = dynamic_cast<const SoftwareTargetRectangles*>(state.clip.get());
    return region != nullptr ? &region->clip : nullptr;
}

bool SoftwareTarget::paintsWholePixels(juce::Graphics& g) noexcept
{
    const auto* state = stateOf(g);
    // The clip is tested for null first, because rectanglesOf() returns nullptr both for no clip
    // and for one that is not made of rectangles.
    return state != nullptr && state->transform.isOnlyTranslated
           && (state->clip == nullptr || rectanglesOf(*state) != nullptr);
}
} // namespace ormolay
