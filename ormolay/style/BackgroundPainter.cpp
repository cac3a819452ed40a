/*
 * Paints a component's background in layers: a colour or gradient, then an image or drawable, then
 * an overlay, each picked by the active and mouse-over state with fallbacks towards the normal
 * one. Styles and setters fill four slots of pictures, from which keyed copies, content areas and
 * the slice map are derived, so pictures have to be stored before a map is set. The paint call
 * either draws directly or goes through a cache keyed by paintVersion. The query methods repeat
 * the painter's choices without drawing, so a change to the painting order has to be made in them
 * too.
 */
#include "ormolay/style/BackgroundPainter.h"

#include "ormolay/layout/SkinSource.h"

#include <cmath>

namespace ormolay
{
namespace
{
// Placement flag values used by the painters.
constexpr int placementCentred = juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid;
// With doNotResize a picture keeps its own size; the plain centred flags scale it to fit the area
// with its proportions kept.
constexpr int placementCentredNoResize = placementCentred | juce::RectanglePlacement::doNotResize;
constexpr int placementLeftTopNoResize =
    juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop | juce::RectanglePlacement::doNotResize;

// Names that match are loaded through getSharedDrawable, the others through getImage.
bool isDrawableName(const juce::String& name) { return name.endsWith("svg") || name.containsChar('?'); }

/** YCbCr chroma of a colour as bytes (rounded half to even), then as 0..1. */
std::pair<float, float> chromaOf(juce::Colour colour)
{
    const double r = colour.getFloatRed();
    const double g = colour.getFloatGreen();
    const double b = colour.getFloatBlue();
    // The weights in each row add up to zero, so any grey comes out near 0.5 in both and
    // brightness hardly affects the key. Pure blue gives cb = 1.0 and cr = 0.4187 before rounding.
    const double cb = -0.1687 * r - 0.3313 * g + 0.5 * b + 0.5;
    const double cr = 0.5 * r - 0.4187 * g - 0.0813 * b + 0.5;
    const auto toByte = [](double value) { return static_cast<double>(std::nearbyint(value * 255.0)); };
    return { static_cast<float>(toByte(cb) / 255.0), static_cast<float>(toByte(cr) / 255.0) };
}

} // namespace

BackgroundPainter::BackgroundPainter() = default;
BackgroundPainter::~BackgroundPainter() = default;

// The order of the steps matters. Loading new pictures resets the placement and the slices, so the
// map, repeat, alignment and stretching follow it, and the gradient comes last because it reads
// the colours and the radial flag stored first.
void BackgroundPainter::applyStyle(const LayoutComponentStyle& style, SkinSource* skinSource)
{
    changed();
    backgroundColour = style.backgroundColor;
    activeBackgroundColour = style.backgroundColorActive;
    overBackgroundColour = style.backgroundColorOver;
    activeOverBackgroundColour = style.backgroundColorActiveOver;
    gradientColour = style.backgroundColorGradient;
    activeGradientColour = style.backgroundColorGradientActive;
    gradientIsRadial = style.backgroundColorGradientIsRadial;
    overlayColour = style.backgroundOverlayColor;
    activeOverlayColour = style.backgroundOverlayColorActive;

    setImages(style.backgroundImage.getValue(), style.backgroundImageActive.getValue(), skinSource,
              style.backgroundImageOver.getValue(), style.backgroundImageActiveOver.getValue());
    // Replaces a map that loading the pictures may have taken from the normal drawable's own
    // property.
    if (style.backgroundImageMap.isSet())
        setImageMap(style.backgroundImageMap);
    if (style.backgroundRepeat.isSet())
    {
        repeat = style.backgroundRepeat;
        placement = juce::RectanglePlacement(placementLeftTopNoResize);
    }
    // An explicit alignment wins over the top left placement of a repeat. Without one, a drawable
    // is centred and scaled to fit, where setImages had left it at its own size.
    if (style.backgroundAlign.isSet())
        placement = style.backgroundAlign.getRectanglePlacement();
    else if (getStateDrawable() != nullptr || drawables[normalSlot] != nullptr)
        placement = juce::RectanglePlacement(placementCentred);
    // Comes last, so stretching overrides both the alignment and the repeat's placement.
    if (style.backgroundStretchImage.isSet())
        placement = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit);
    rebuildGradient();
}

// Loads the pictures of the four states either as images or as drawables, never a mix: a drawable
// name for the normal or active state sends all four names to the drawable loader. Names equal to
// the held ones return early and leave pictures, slices and placement as they are.
void BackgroundPainter::setImages(const juce::String& normal, const juce::String& activeName, SkinSource* skinSource,
                                  const juce::String& over, const juce::String& activeOver)
{
    changed();
    const std::array<juce::String, 4> names { normal, activeName, over, activeOver };
    std::array<juce::Image, 4> newImages;
    std::array<std::shared_ptr<const juce::Drawable>, 4> newDrawables;
    if (skinSource == nullptr || (normal.isEmpty() && activeName.isEmpty() && over.isEmpty() && activeOver.isEmpty()))
    {
        // Forgetting the names matters as much as dropping the pictures: the same names given
        // again later then load afresh instead of matching the early return below.
        hasSlices = false;
        imageNames = {};
        placement = juce::RectanglePlacement(placementCentredNoResize);
        storeImages(newImages);
        storeDrawables(newDrawables);
        return;
    }
    if (names == imageNames)
        return;
    imageNames = names;
    hasSlices = false;
    if (!isDrawableName(normal) && !isDrawableName(activeName))
    {
        if (normal.isNotEmpty())
            newImages[normalSlot] = skinSource->getImage(normal, -1);
        // Without an active picture the over pictures are never loaded.
        if (activeName.isNotEmpty())
        {
            newImages[activeSlot] = skinSource->getImage(activeName, -1);
            if (over.isNotEmpty())
                newImages[overSlot] = skinSource->getImage(over, -1);
            if (activeOver.isNotEmpty())
                newImages[activeOverSlot] = skinSource->getImage(activeOver, -1);
        }
    }
    else
    {
        // Each drawable loads on its own here, so an over drawable is held even when there is no
        // active one.
        for (size_t slot = 0; slot < 4; ++slot)
            if (names[slot].isNotEmpty())
                newDrawables[slot] = skinSource->getSharedDrawable(names[slot]);
    }
    placement = juce::RectanglePlacement(placementCentredNoResize);
    // Both sets are stored although one of them is empty, which drops pictures of the other kind
    // left from the previous names.
    storeImages(newImages);
    storeDrawables(newDrawables);
}

void BackgroundPainter::storeImages(const std::array<juce::Image, 4>& newImages)
{
    // Images compare equal when they share the same pixel data, not when their contents match.
    for (size_t slot = 0; slot < 4; ++slot)
        if (newImages[slot] != images[slot])
            images[slot] = newImages[slot];
    rebuildKeyedImages();
}

void BackgroundPainter::storeDrawables(std::array<std::shared_ptr<const juce::Drawable>, 4>& newDrawables)
{
    changed();
    // Every slot's content area first: the slice map's cells are cut from the normal picture's
    // size, which an area left from the previous pictures (or none) would give wrongly.
    for (size_t slot = 0; slot < 4; ++slot)
    {
        // Moves from the caller's array, so its entries are not to be used after this call.
        if (newDrawables[slot].get() != drawables[slot].get())
            drawables[slot] = std::move(newDrawables[slot]);
        // Only a composite has a content area; other drawables and empty slots get an empty
        // rectangle, which also keeps them from being tiled. The casts cut towards zero, so a
        // right edge of 64.9 becomes 64.
        if (auto* composite = dynamic_cast<const juce::DrawableComposite*>(drawables[slot].get()))
        {
            const auto area = composite->getContentArea();
            drawableAreas[slot] = juce::Rectangle<int>::leftTopRightBottom(
                static_cast<int>(area.getX()), static_cast<int>(area.getY()), static_cast<int>(area.getRight()),
                static_cast<int>(area.getBottom()));
        }
        else
        {
            drawableAreas[slot] = {};
        }
    }
    // The map is read from the normal drawable alone, even when another state is showing.
    if (auto* drawable = drawables[normalSlot].get())
    {
        const auto sliceText = drawable->getProperties()["slice-map"].toString();
        if (sliceText.isNotEmpty())
        {
            // Commas, blanks or both between the numbers: each number once, no empty token
            // read as a zero cut between a comma and its blank.
            juce::StringArray numbers;
            numbers.addTokens(sliceText, ", \t\r\n", "");
            // The text "4, 6" splits into 4, an empty token and 6, and is joined again as "4 6".
            numbers.removeEmptyStrings();
            LayoutIntArray map;
            map = numbers.joinIntoString(" ");
            setImageMap(map);
        }
    }
}

// getCurrentImage() reads these copies and not the held images, so a new image or key value has no
// effect on the painting until this has run. Without keying an entry simply shares the held
// image's pixels.
void BackgroundPainter::rebuildKeyedImages()
{
    changed();
    for (size_t slot = 0; slot < 4; ++slot)
        keyedImages[slot] = keying && images[slot].isValid()
                                ? keyImage(images[slot], keyColour, keyParameters[0], keyParameters[1])
                                : images[slot];
}

// Returns a separate ARGB image whose alpha follows the chroma distance from the key: 0 below
// inner, 1 from outer on, and a straight ramp between. With inner 0.1 and outer 0.3, a distance of
// 0.2 gives alpha 0.5. The image passed in is not altered.
juce::Image BackgroundPainter::keyImage(const juce::Image& image, juce::Colour key, float inner, float outer)
{
    if (!image.isValid())
        return {};
    auto result = image.convertedToFormat(juce::Image::ARGB);
    // For an image that is already ARGB the conversion returns the same shared pixels. Writing to
    // those would alter the held picture, so it gets a real copy.
    if (result == image)
        result = image.createCopy();
    // A key of fully transparent black means no key at all: the copy goes back with its pixels
    // unchanged.
    if (key.getARGB() == 0 || image.getWidth() == 0)
        return result;
    const auto [keyCb, keyCr] = chromaOf(key);
    juce::Image::BitmapData pixels(result, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < result.getHeight(); ++y)
        for (int x = 0; x < result.getWidth(); ++x)
        {
            // The stored pixel is premultiplied: its colour is read unpremultiplied.
            const auto colour = pixels.getPixelColour(x, y);
            const auto [cb, cr] = chromaOf(colour);
            const float distance = std::sqrt((keyCb - cb) * (keyCb - cb) + (keyCr - cr) * (keyCr - cr));
            float alpha = 1.0f;
            // The ramp is reached only when inner <= distance < outer, so its divisor is above
            // zero even if the two parameters are equal or swapped.
            if (distance < inner)
                alpha = 0.0f;
            else if (distance < outer)
                alpha = (distance - inner) / (outer - inner);
            pixels.setPixelColour(x, y, colour.withAlpha(alpha));
        }
    return result;
}

// The gradient's end points come from the size, so a new size rebuilds it. An unchanged size
// returns before changed() is called.
void BackgroundPainter::setSize(int newWidth, int newHeight)
{
    if (newWidth == width && newHeight == height)
        return;
    width = newWidth;
    height = newHeight;
    changed();
    rebuildGradient();
}

// One gradient is held at a time, for the current state, so switching the state has to build it
// again.
void BackgroundPainter::setActive(bool isNowActive)
{
    if (active == isNowActive)
        return;
    active = isNowActive;
    changed();
    rebuildGradient();
}

void BackgroundPainter::rebuildGradient()
{
    changed();
    // The pair paint() fills with: the active one when the active state has both colours, else the
    // normal one, which paint() also takes while active without an active background. Taking the
    // active pair alone left an active component that got a gradient after it became active (a
    // playing pad's button) with no gradient at all, so it painted nothing.
    const bool activePair = active && activeBackgroundColour.isSet() && activeGradientColour.isSet();
    const auto& first = activePair ? activeBackgroundColour : backgroundColour;
    const auto& second = activePair ? activeGradientColour : gradientColour;
    // An incomplete pair leaves the previous gradient in place, so having a gradient is not enough
    // to paint one: the painter and fillsGradient() also test whether the gradient colour is set.
    if (!first.isSet() || !second.isSet())
        return;
    // The radial form runs from the centre to the bottom right corner, so an area of 200 by 100
    // has a radius of about 112 and reaches the second colour at its corners. The linear form runs
    // straight down.
    const bool radial = gradientIsRadial.getValue();
    if (radial)
        gradient =
            juce::ColourGradient(first.getColour(), static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                                 second.getColour(), static_cast<float>(width), static_cast<float>(height), true);
    else
        gradient = juce::ColourGradient(first.getColour(), 0.0f, 0.0f, second.getColour(), 0.0f,
                                        static_cast<float>(height), false);
}

void BackgroundPainter::setBackgroundColour(const juce::String& text)
{
    changed();
    backgroundColour = LayoutColor::parseColour(text);
    // Marked by hand, so the colour counts as set whatever the parser returned for the text. An
    // unset colour would be passed over when the fill is picked.
    backgroundColour.setSet(true);
}

void BackgroundPainter::setActiveBackgroundColour(const juce::String& text)
{
    changed();
    activeBackgroundColour = LayoutColor::parseColour(text);
    activeBackgroundColour.setSet(true);
}

void BackgroundPainter::setOverlayColour(const juce::String& text)
{
    changed();
    overlayColour = LayoutColor::parseColour(text);
    overlayColour.setSet(true);
}

void BackgroundPainter::setActiveOverlayColour(const juce::String& text)
{
    changed();
    activeOverlayColour = LayoutColor::parseColour(text);
    activeOverlayColour.setSet(true);
}

juce::Colour BackgroundPainter::getBackgroundColour() const
{
    // Runs from the most specific colour to the normal one, with null entries padding the shorter
    // lists. Active under the mouse with only the over and active colours set gives the active
    // one.
    const LayoutColor* order[4] = {};
    if (active && mouseOver)
        order[0] = &activeOverBackgroundColour, order[1] = &activeBackgroundColour, order[2] = &overBackgroundColour,
        order[3] = &backgroundColour;
    else if (active)
        order[0] = &activeBackgroundColour, order[1] = &backgroundColour;
    else if (mouseOver)
        order[0] = &overBackgroundColour, order[1] = &backgroundColour;
    else
        order[0] = &backgroundColour;
    for (const auto* colour : order)
        if (colour != nullptr && colour->isSet())
            return colour->getColour();
    // No colour was set for the state: transparent black, which paintsNothing() counts as no fill.
    return {};
}

// Cuts the slices from the size of the picture showing in the current state, a drawable before an
// image, so the pictures have to be in place first. An empty map turns slicing off.
void BackgroundPainter::setImageMap(const LayoutIntArray& map)
{
    changed();
    if (map.size() == 0)
    {
        hasSlices = false;
        return;
    }
    hasSlices = true;
    const int drawableSlot = getStateDrawableSlot();
    if (drawableSlot >= 0)
        sliceMap.set(map, drawableAreas[static_cast<size_t>(drawableSlot)].getRight(),
                     drawableAreas[static_cast<size_t>(drawableSlot)].getBottom());
    else
    {
        const auto& image = images[static_cast<size_t>(getStateImageSlot())];
        sliceMap.set(map, image.getWidth(), image.getHeight());
    }
}

// Replaces the normal image alone and returns true when it was replaced or cleared. A name that
// gives no valid image leaves the old one in place and returns false, as does one that gives the
// pixels already held.
bool BackgroundPainter::setImage(const juce::String& name, SkinSource* skinSource)
{
    changed();
    if (skinSource == nullptr)
    {
        images[normalSlot] = {};
        rebuildKeyedImages();
        return true;
    }
    const auto image = skinSource->getImage(name, -1);
    if (!image.isValid())
        return false;
    imageName = name;
    return setNormalImage(image);
}

bool BackgroundPainter::setNormalImage(const juce::Image& image)
{
    // An invalid image skips this test and is stored, which empties the slot.
    if (image.isValid() && image == images[normalSlot])
        return false;
    images[normalSlot] = image;
    rebuildKeyedImages();
    return true;
}

// Under the mouse the fallback goes from active-over to over to normal, without trying the active
// image. The result is a usable index in every case, but the image in that slot may be invalid.
int BackgroundPainter::getStateImageSlot() const
{
    if (mouseOver)
    {
        if (active && images[activeOverSlot].isValid())
            return activeOverSlot;
        return images[overSlot].isValid() ? overSlot : normalSlot;
    }
    return active && images[activeSlot].isValid() ? activeSlot : normalSlot;
}

// Follows the same fallbacks as the images, but returns -1 when the slot it ends on is empty, so
// callers test the result before indexing with it.
int BackgroundPainter::getStateDrawableSlot() const
{
    int slot = normalSlot;
    if (mouseOver)
    {
        if (active && drawables[activeOverSlot] != nullptr)
            slot = activeOverSlot;
        else if (drawables[overSlot] != nullptr)
            slot = overSlot;
    }
    else if (active && drawables[activeSlot] != nullptr)
        slot = activeSlot;
    return drawables[static_cast<size_t>(slot)] != nullptr ? slot : -1;
}

const juce::Drawable* BackgroundPainter::getStateDrawable() const
{
    const int slot = getStateDrawableSlot();
    return slot >= 0 ? drawables[static_cast<size_t>(slot)].get() : nullptr;
}

// The slot is chosen by the held images and read from the keyed ones, which match them slot for
// slot.
juce::Image BackgroundPainter::getCurrentImage() const { return keyedImages[static_cast<size_t>(getStateImageSlot())]; }

// Returns width over height, then the height: 300 by 150 gives 2 and 150. A composite drawable is
// measured before the image, and a height of zero gives a ratio of 0 instead of a division by
// zero.
std::pair<float, float> BackgroundPainter::getImageProportions() const
{
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*>(getStateDrawable()))
    {
        const auto bounds = composite->getDrawableBounds();
        return { bounds.getHeight() > 0.0f ? bounds.getWidth() / bounds.getHeight() : 0.0f, bounds.getHeight() };
    }
    const auto image = getCurrentImage();
    const auto imageHeight = static_cast<float>(image.getHeight());
    return { imageHeight > 0.0f ? static_cast<float>(image.getWidth()) / imageHeight : 0.0f, imageHeight };
}

void BackgroundPainter::setClipPath(const juce::Path& path)
{
    changed();
    clipPath = path;
    // An empty path turns clipping off; used as a clip it would hide everything.
    hasClipPath = !clipPath.isEmpty();
}

void BackgroundPainter::setTransform(const juce::AffineTransform& newTransform)
{
    changed();
    // Identity is held as null, because a transform that is present rules out the cache and the
    // fill shortcuts.
    if (newTransform.isIdentity())
        transform.reset();
    else
        transform = std::make_unique<juce::AffineTransform>(newTransform);
}

bool BackgroundPainter::setKeying(bool shouldKey)
{
    if (keying == shouldKey)
        return false;
    keying = shouldKey;
    changed();
    return true;
}

bool BackgroundPainter::setKeyColour(juce::Colour colour)
{
    if (colour == keyColour)
        return false;
    keyColour = colour;
    // The keying work is done here, once per change, so painting only reads the finished images.
    rebuildKeyedImages();
    return true;
}

// Index 0 is the inner distance and 1 the outer one. Another index, or the value already held,
// returns false and rebuilds nothing.
bool BackgroundPainter::setKeyParameter(int index, float value)
{
    if (index < 0 || index > 1 || keyParameters[index] == value)
        return false;
    keyParameters[index] = value;
    rebuildKeyedImages();
    return true;
}

// Takes the same branches in the same order as the fill in paintPicture(), and the shortcuts below
// depend on the two agreeing.
bool BackgroundPainter::fillsGradient() const
{
    if (gradient.getNumColours() < 2)
        return false;
    if (active && mouseOver && activeOverBackgroundColour.isSet())
        return false;
    // An active colour without an active gradient colour is a plain fill, even when the normal
    // state has a gradient.
    if (active && activeBackgroundColour.isSet())
        return activeGradientColour.isSet();
    if (mouseOver && overBackgroundColour.isSet())
        return false;
    return gradientColour.isSet();
}

// Says nothing about overlays, so a caller that needs a single colour has to test those itself, as
// fillsWithOneOpaqueColour() does.
bool BackgroundPainter::paintsPlainFill() const
{
    return transform == nullptr && !keying && !hasClipPath && !fillsGradient() && !getCurrentImage().isValid()
           && getStateDrawableSlot() < 0;
}

// Judges by the fill alone, since pictures and overlays drawn on top cannot uncover what it
// covered. A transform or clip may leave part of the area bare, and an opacity below one lets what
// is behind show through.
bool BackgroundPainter::paintsEveryPixel() const
{
    if (transform != nullptr || hasClipPath || opacity < 1.0f)
        return false;
    if (fillsGradient())
    {
        // One translucent colour stop is enough to let the background show, so each of them has to
        // be opaque.
        for (int index = 0; index < gradient.getNumColours(); ++index)
            if (!gradient.getColour(index).isOpaque())
                return false;
        return true;
    }
    // The colour paint() fills with in the state, as getBackgroundColour() picks it.
    const auto colour = getBackgroundColour();
    return colour.isOpaque();
}

// When the first test fails, both references are left as the caller passed them. The area is in
// the component's own coordinates, from its origin.
bool BackgroundPainter::fillsWithOneOpaqueColour(juce::Colour& colour, juce::Rectangle<int>& area) const
{
    if (!paintsPlainFill() || !paintsEveryPixel() || overlayColour.isSet() || activeOverlayColour.isSet())
        return false;
    // What paintPicture fills with.
    colour = getBackgroundColour().withMultipliedAlpha(opacity);
    area = { 0, 0, width, height };
    return colour.isOpaque();
}

// Clip, transform and opacity are not tested, because they can only move or reduce what is
// painted, not add to it.
bool BackgroundPainter::paintsNothing() const
{
    if (keying || fillsGradient() || getCurrentImage().isValid() || getStateDrawableSlot() >= 0 || overlayColour.isSet()
        || activeOverlayColour.isSet())
        return false;
    return getBackgroundColour().isTransparent();
}

bool BackgroundPainter::isWorthKeeping() const
{
    if (transform != nullptr || keying)
        return false;
    // A placed picture may reach past the area, and a tile past its edge: those paint as they are.
    const bool hasImage = getCurrentImage().isValid();
    const bool hasDrawable = getStateDrawableSlot() >= 0;
    // These are the cases where an image covers exactly the area. A 300 pixel wide image centred
    // at its own size in a 200 pixel area reaches 50 pixels past either side. Drawables qualify
    // only through slices.
    const bool imageFills =
        hasSlices || repeat.getValue() == 1 || placement.getFlags() == juce::RectanglePlacement::stretchToFit;
    if ((hasImage && !imageFills) || (hasDrawable && !hasSlices))
        return false;
    // A plain colour on its own ends up false here and is filled directly on each paint.
    return hasImage || hasDrawable || fillsGradient();
}

void BackgroundPainter::paint(juce::Graphics& g)
{
    if (!isWorthKeeping())
    {
        paintPicture(g);
        return;
    }
    // Beside the area, the version is all the cache can tell paintings apart by, so a change to
    // anything paintPicture() reads has to show in it, or the old picture would be drawn again.
    const PaintCache::Key key { paintVersion };
    cache.draw(g, { 0, 0, width, height }, key, [this](juce::Graphics& target) { paintPicture(target); });
}

void BackgroundPainter::paintPicture(juce::Graphics& g)
{
    const juce::Rectangle<int> area(0, 0, width, height);
    juce::Graphics::ScopedSaveState state(g);
    // Clipping comes before the transform, so the path stays in the component's own coordinates
    // while the layers move under it.
    if (hasClipPath)
        g.reduceClipRegion(clipPath);
    if (transform != nullptr)
        g.addTransform(*transform);
    // Goes down first, so it shows wherever the fill and the keyed picture are transparent.
    if (keying)
        g.fillCheckerBoard(area.toFloat(), 16.0f, 16.0f, juce::Colours::white, juce::Colour(0xffd6d6d6));

    const auto fillColour = [&](const LayoutColor& colour) {
        g.setColour(colour.getColour().withMultipliedAlpha(opacity));
        g.fillRect(area);
    };
    const auto fillGradient = [&] {
        if (gradient.getNumColours() < 2)
            return; // neither colour pair was ever complete
        // Fades a copy, because fading the held gradient would make it fainter with each paint.
        auto faded = gradient;
        for (int index = 0; index < faded.getNumColours(); ++index)
            faded.setColour(index, faded.getColour(index).withMultipliedAlpha(opacity));
        g.setGradientFill(faded);
        g.fillRect(area);
    };
    // The most specific colour wins and only one branch paints. With both the active and the over
    // colour set, an active component under the mouse gets the active one, as in
    // getBackgroundColour().
    if (active && mouseOver && activeOverBackgroundColour.isSet())
        fillColour(activeOverBackgroundColour);
    else if (active && activeBackgroundColour.isSet())
    {
        if (activeGradientColour.isSet())
            fillGradient();
        else
            fillColour(activeBackgroundColour);
    }
    else if (mouseOver && overBackgroundColour.isSet())
        fillColour(overBackgroundColour);
    else if (gradientColour.isSet())
        fillGradient();
    else if (backgroundColour.isSet())
        fillColour(backgroundColour);

    // The picture's alpha is the opacity (halved when disabled), applied once through the
    // context: fading a copy as well would square it. The held images stay as they are.
    const auto image = getCurrentImage();
    g.setOpacity(enabled ? opacity : opacity * 0.5f);
    if (image.isValid())
    {
        // Slices take precedence over the repeat mode and the placement.
        if (hasSlices)
            sliceMap.drawImage(g, image, area);
        else
            switch (repeat.getValue())
            {
                case 1: g.drawImage(image, area.toFloat(), juce::RectanglePlacement::stretchToFit); break;
                // In an area of 200 by 100, a 10 by 20 image becomes a strip of 200 by 20 along
                // the top here, and one of 10 by 100 down the left side in the next case.
                case 2:
                    g.drawImage(image, juce::Rectangle<int>(0, 0, width, image.getHeight()).toFloat(),
                                juce::RectanglePlacement::stretchToFit);
                    break;
                case 3:
                    g.drawImage(image, juce::Rectangle<int>(0, 0, image.getWidth(), height).toFloat(),
                                juce::RectanglePlacement::stretchToFit);
                    break;
                default: g.drawImage(image, area.toFloat(), placement); break;
            }
    }

    // The same value as the image's opacity, worked out again because the drawable calls take it
    // as an argument.
    const float alpha = enabled ? opacity : opacity * 0.5f;
    const int drawableSlot = getStateDrawableSlot();
    if (drawableSlot >= 0)
    {
        const auto& drawable = *drawables[static_cast<size_t>(drawableSlot)];
        const auto& content = drawableAreas[static_cast<size_t>(drawableSlot)];
        // Tiles step by the content's right and bottom edges. A 64 pixel tile in a width of 150
        // starts at 0, 64 and 128, and the last one runs on to 192 unless a clip stops it.
        if (hasSlices)
            sliceMap.drawDrawable(g, drawable, area, alpha);
        else if (repeat.getValue() == 1 && content.getRight() > 0 && content.getBottom() > 0)
        {
            // A tile without a positive content size would never advance: it is drawn once below.
            for (int x = 0; x < width; x += content.getRight())
                for (int y = 0; y < height; y += content.getBottom())
                    drawable.drawWithin(g,
                                        juce::Rectangle<int>(x, y, content.getRight(), content.getBottom()).toFloat(),
                                        placement, alpha);
        }
        else
            drawable.drawWithin(g, area.toFloat(), placement, alpha);
    }

    // Overlays cover the picture and keep their own alpha: neither the opacity nor the disabled
    // state fades them. An active component without an active overlay gets the normal one.
    if (active && activeOverlayColour.isSet())
    {
        g.setColour(activeOverlayColour.getColour());
        g.fillRect(area);
    }
    else if (overlayColour.isSet())
    {
        g.setColour(overlayColour.getColour());
        g.fillRect(area);
    }
}

// Takes only the button pictures, map and alignment from the style, so the colours, gradient and
// repeat stay as they were. The map follows the pictures because its cells are cut from their
// size.
void ButtonPainter::applyStyle(const LayoutComponentStyle& style, SkinSource* skinSource)
{
    changed();
    setImages(style.buttonNormal.getValue(), style.buttonDown.getValue(), skinSource, style.buttonOver.getValue(),
              style.buttonDownOver.getValue());
    if (style.buttonMap.isSet())
        setImageMap(style.buttonMap);
    if (style.buttonAlign.isSet())
        placement = style.buttonAlign.getRectanglePlacement();
    if (getStateDrawable() != nullptr || drawables[normalSlot] != nullptr)
        placement = juce::RectanglePlacement(placementCentred);
}
} // namespace ormolay
