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
} // namespace ormolay
