#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** A vector picture shared by counted references (the skin manager's drawable cache hands one to
    many components); the drawable dies with the last reference. */
class RefCountedDrawable : public core::RefCounted
{
public:
    /** Takes ownership; null is allowed. */
    explicit RefCountedDrawable(juce::Drawable* drawable) : drawable(drawable) {}
    ~RefCountedDrawable() override = default;

    juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

private:
    std::unique_ptr<juce::Drawable> drawable;
};

/** Shows a component's rendering in grey (the "desaturate" effect). */
class DesaturateEffect : public juce::ImageEffectFilter
{
public:
    DesaturateEffect() = default;
    void applyEffect(juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;
};

/** A glow of the given radius and colour around the component (the "glow" effect). The framework's
    glow blurs inside the component's own image, so around an opaque widget nothing of it shows;
    this one blurs a copy with room of one radius on every side and draws it under the image, so
    the glow reaches past the edges (its component must paint unclipped for that to be seen). */
class LayoutGlowEffect : public juce::GlowEffect
{
public:
    LayoutGlowEffect() = default;
    void setGlow(float radius, juce::Colour colour);
    float getRadius() const noexcept { return glowRadius; }
    juce::Colour getColour() const noexcept { return glowColour; }
    void applyEffect(juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

private:
    float glowRadius = 2.0f;
    juce::Colour glowColour { juce::Colours::white };
};
} // namespace ormolay
