#pragma once

#include "foundation/slyde/ComponentBoxes.h"
#include "plinth/widgets/SlicedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace slyde
{
/** An image (any format the framework reads, vector ones included) stretched over the layer.
    Clicks pass through it. */
class ScaledImageLayer : public juce::Component
{
public:
    /** Data the framework cannot read gives a layer that paints nothing. */
    ScaledImageLayer(const void* data, size_t size);

    bool hasDrawable() const noexcept { return drawable != nullptr; }
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaledImageLayer)
};

/** An image stretched in slices over the layer (see plinth::SlicedImage); an opaque layer shows
    red where the image is transparent. Clicks pass through it. */
class SlicedImageLayer : public juce::Component
{
public:
    SlicedImageLayer(const juce::Image& image, int stretchRow, int stretchColumn);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    plinth::SlicedImage painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SlicedImageLayer)
};

/** One colour over the whole layer. */
class ColorLayer : public juce::Component
{
public:
    explicit ColorLayer(juce::Colour layerColour) : colour(layerColour) {}

    void paint(juce::Graphics& g) override { g.fillAll(colour); }

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColorLayer)
};

/** Squares of two colours, the first at the top left. */
class CheckerBoardLayer : public juce::Component
{
public:
    CheckerBoardLayer(juce::Colour first, juce::Colour second, int squareSize);

    void paint(juce::Graphics& g) override;

private:
    int squareSize;
    juce::Colour firstColour;
    juce::Colour secondColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CheckerBoardLayer)
};

/** Holds one child filling it and draws it with a drop shadow. */
class EffectBox : public juce::Component
{
public:
    EffectBox();
    ~EffectBox() override;

    void resized() override;

private:
    juce::DropShadowEffect shadow;
    juce::GlowEffect glow; // set up, not applied

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectBox)
};

/** The controller editor's boxes: "IOSelector" over the rest, which puts "controllerSelector"
    over "controllerToolbar" on the left and "eventMappingEditor" on the right. Its slots are empty. */
std::unique_ptr<ComponentBox> createControllerEditorLayout();
} // namespace slyde
