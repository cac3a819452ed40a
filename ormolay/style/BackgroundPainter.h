#pragma once

#include "ormolay/style/ImageSliceMap.h"
#include "ormolay/style/LayoutComponentStyle.h"
#include "ormolay/style/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>

namespace ormolay
{
class SkinSource;

/** Paints a stylable component's background: a fill or gradient by state, a bitmap or drawable
    picture by state (placed, stretched or sliced), an overlay, and for colour pickers a chroma key
    over a checkerboard. Pictures load when their names change and keyed copies are made when the
    images or the key change, so painting only fills and draws. A gradient or a picture that
    fills the area (sliced or stretched) is painted once per size and state into an image that
    later paints only draw. Message thread. */
class BackgroundPainter
{
public:
    BackgroundPainter();
    virtual ~BackgroundPainter();

    virtual void applyStyle(const LayoutComponentStyle& style, SkinSource* skinSource);
    virtual void setImages(const juce::String& normal, const juce::String& active, SkinSource* skinSource,
                           const juce::String& over, const juce::String& activeOver);

    void setSize(int newWidth, int newHeight);
    void paint(juce::Graphics& g);

    void setActive(bool isNowActive);
    bool isActive() const noexcept { return active; }
    void setMouseOver(bool isNowOver) noexcept
    {
        if (mouseOver != isNowOver)
            mouseOver = isNowOver, changed();
    }
    bool isMouseOver() const noexcept { return mouseOver; }
    void setEnabled(bool isNowEnabled) noexcept
    {
        if (enabled != isNowEnabled)
            enabled = isNowEnabled, changed();
    }
    bool isEnabled() const noexcept { return enabled; }
    void setOpacity(float newOpacity) noexcept
    {
        if (opacity != newOpacity)
            opacity = newOpacity, changed();
    }

    void setBackgroundColour(const juce::String& text);
    void setActiveBackgroundColour(const juce::String& text);
    void setOverlayColour(const juce::String& text);
    void setActiveOverlayColour(const juce::String& text);
    /** The first set colour for the state; transparent black when none is. */
    juce::Colour getBackgroundColour() const;

    void setImagePlacement(juce::RectanglePlacement newPlacement) noexcept { placement = newPlacement, changed(); }
    juce::RectanglePlacement getImagePlacement() const noexcept { return placement; }
    void setImageMap(const LayoutIntArray& map);

    bool setImage(const juce::String& name, SkinSource* skinSource);
    bool setNormalImage(const juce::Image& image);
    /** The state image (its keyed copy while keying). */
    juce::Image getCurrentImage() const;
    /** Width / height and height of the state picture. */
    std::pair<float, float> getImageProportions() const;

    void setClipPath(const juce::Path& path);
    void setTransform(const juce::AffineTransform& newTransform);

    /** Records the flag only: the images are keyed when the key or the images next change. */
    bool setKeying(bool shouldKey);
    bool setKeyColour(juce::Colour colour);
    /** Index 0 is the inner distance, 1 the outer one (Cb/Cr distance, 0..1). */
    bool setKeyParameter(int index, float value);
    juce::Colour getKeyColour() const noexcept { return keyColour; }

    /** Kept for the linear sliders; nothing reads it. */
    void setPlacementFlag(int flag) noexcept { placementFlag = flag; }

    /** Counts the changes of what paint() draws (settings, pictures, size and state): an owner
        that keeps the painted picture holds it while the count stays. */
    juce::uint32 getPaintVersion() const noexcept { return paintVersion; }
    /** True when paint() fills one colour or nothing: no gradient, picture, key or transform. */
    bool paintsPlainFill() const;
    /** True when paint() covers its whole area with opaque pixels in the present state: an
        opaque colour or two opaque gradient colours at full opacity, unclipped and untransformed
        (a picture over it changes nothing). */
    bool paintsEveryPixel() const;
    /** True when paint() only fills its area (given) with one opaque colour (given) in the present
        state: nothing else drawn, no overlay. */
    bool fillsWithOneOpaqueColour(juce::Colour& colour, juce::Rectangle<int>& area) const;
    /** True when paint() draws nothing in the present state: no picture, key, gradient or overlay
        and a transparent colour or none. */
    bool paintsNothing() const;

    /** A copy of the image with alpha replaced by the key distance rule. */
    static juce::Image keyImage(const juce::Image& image, juce::Colour key, float inner, float outer);

protected:
    enum Slot
    {
        normalSlot,
        activeSlot,
        overSlot,
        activeOverSlot
    };

    /** The state picture rule over the slots that hold something. */
    int getStateImageSlot() const;
    int getStateDrawableSlot() const;
    const juce::Drawable* getStateDrawable() const;
    void storeImages(const std::array<juce::Image, 4>& newImages);
    void storeDrawables(std::array<std::shared_ptr<const juce::Drawable>, 4>& newDrawables);
    void rebuildKeyedImages();
    void rebuildGradient();
    void changed() noexcept { ++paintVersion; }
    /** Whether the state fills with the gradient. */
    bool fillsGradient() const;
    /** Whether what paint() draws stays within the area and costs more than a copy of it. */
    bool isWorthKeeping() const;
    void paintPicture(juce::Graphics& g);

    ImageSliceMap sliceMap;
    int width = 0, height = 0;
    LayoutRepeatType repeat;
    juce::ColourGradient gradient;
    LayoutColor backgroundColour, activeBackgroundColour, overBackgroundColour, activeOverBackgroundColour,
        gradientColour, activeGradientColour;
    LayoutBool gradientIsRadial;
    LayoutColor overlayColour, activeOverlayColour;
    float opacity = 1.0f;
    bool active = false, mouseOver = false;
    bool hasSlices = false;
    bool enabled = true;
    std::array<juce::Image, 4> images;
    std::array<juce::Image, 4> keyedImages;
    // Painted only, so shared with the skin source's kept drawings (and other painters').
    std::array<std::shared_ptr<const juce::Drawable>, 4> drawables;
    std::array<juce::Rectangle<int>, 4> drawableAreas; // left, top, right - left, bottom - top
    std::array<juce::String, 4> imageNames;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };
    bool hasClipPath = false;
    juce::Path clipPath;
    juce::String imageName;
    std::unique_ptr<juce::AffineTransform> transform;
    bool keying = false;
    juce::Colour keyColour;
    float keyParameters[2] = { 0.0f, 0.0f };
    int placementFlag = 0;
    juce::uint32 paintVersion = 0;
    PaintCache cache;
};

/** The face of an image button or a slider thumb from the "button-" properties; everything but
    applyStyle is the background painter's. */
class ButtonPainter : public BackgroundPainter
{
public:
    void applyStyle(const LayoutComponentStyle& style, SkinSource* skinSource) override;
};
} // namespace ormolay
