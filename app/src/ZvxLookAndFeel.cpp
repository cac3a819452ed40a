/*
 * Draws the framework's buttons and tick boxes, supplies its carets, window paint contexts and
 * typefaces, and puts one such object in place as the process-wide default. Installing attaches
 * the object to the look-and-feel catalogue, makes it the default and then empties the typeface
 * cache, so that text laid out later asks getTypefaceForFont and gets chained faces. The
 * destructor goes back to the catalogue to unregister, which ties the shut-down to an order: the
 * object first, the catalogue after it.
 */
#include "app/src/ZvxLookAndFeel.h"

#include "app/FontChain.h"
#include "app/src/ColorProviders.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "ormolay/style/PaintCache.h"
#include "plinth/widgets/FocusedCaret.h"

namespace tarvelion_program
{
namespace
{
constexpr const char* zvxLookAndFeelDefinition = "lookAndFeel";
constexpr float zvxButtonCornerSize = 5.0f;
} // namespace

ZvxLookAndFeel::~ZvxLookAndFeel()
{
    // This object, not whatever is the default now: a look and feel deleted after the default
    // changed must not stay in the catalogue.
    ormolay::LookAndFeelCatalog::getInstance().unregister(*this);
}

void ZvxLookAndFeel::attachToCatalog(ZvxLookAndFeel& lookAndFeel)
{
    ormolay::LookAndFeelCatalog::getInstance().applyColours(lookAndFeel, zvxLookAndFeelDefinition, true);
}

std::unique_ptr<juce::LowLevelGraphicsContext>
ZvxLookAndFeel::createGraphicsContext(const juce::Image& image, juce::Point<int> origin,
                                      const juce::RectangleList<int>& clip)
{
    return ormolay::PaintCache::createWindowContext(image, origin, clip);
}

void ZvxLookAndFeel::playAlertSound() {}

juce::CaretComponent* ZvxLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    return plinth::FocusedCaret::create(keyFocusOwner);
}

void ZvxLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool isMouseOver, bool isButtonDown)
{
    const auto width = static_cast<float>(button.getWidth());
    const auto height = static_cast<float>(button.getHeight());
    const bool enabled = button.isEnabled();
    const bool active = isMouseOver || isButtonDown;
    // The width also sets the inset below, even where no outline follows: a disabled button's fill
    // is drawn in by 0.2 on its free edges, an idle one's by nothing.
    const float thickness = !enabled ? 0.4f : (active ? 1.2f : 0.0f);
    // A stroke is centred on its path, so a free edge moves in by half the line width to keep the
    // line inside the component. A hovered, unconnected button of 100 x 24 gives the area (0.6,
    // 0.6, 98.8, 22.8), whose outline reaches exactly to the component's edges. An edge joined to
    // a neighbour keeps a fixed 0.1.
    const auto indent = [thickness](bool connected) { return connected ? 0.1f : 0.5f * thickness; };
    const float left = indent(button.isConnectedOnLeft());
    const float right = indent(button.isConnectedOnRight());
    const float top = indent(button.isConnectedOnTop());
    const float bottom = indent(button.isConnectedOnBottom());
    const juce::Rectangle<float> area(left, top, width - left - right, height - top - bottom);

    g.setColour(isButtonDown ? backgroundColour.darker(0.4f) : backgroundColour);
    g.fillRoundedRectangle(area, zvxButtonCornerSize);
    if (enabled && active)
    {
        g.setColour(backgroundColour.brighter(0.4f));
        g.drawRoundedRectangle(area, zvxButtonCornerSize, thickness);
    }
}

void ZvxLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool isMouseOver, bool /*isButtonDown*/)
{
    // Drawn in an 8 x 8 space, line widths included, then mapped onto the area.
    const auto toArea = juce::AffineTransform::scale(w / 8.0f, h / 8.0f).translated(x, y);
    // The outline is made in the 8 x 8 space and mapped afterwards, so line widths grow with the
    // area: a width of 1 comes out as 2 in a 16 x 16 area.
    const auto strokeInArea = [&g, &toArea](const juce::Path& path, float thickness) {
        juce::Path stroked;
        juce::PathStrokeType(thickness).createStrokedPath(stroked, path);
        g.fillPath(stroked, toArea);
    };

    juce::Path box;
    // For a 16 x 16 area at (10, 4) this square runs from (10, 8) to (22, 20): scaled by 2 first,
    // then moved.
    box.addRoundedRectangle(0.0f, 2.0f, 6.0f, 6.0f, 1.0f);
    g.setColour(juce::Colour(0xffffffff));
    g.fillPath(box, toArea);
    g.setColour(juce::Colour(0xff000000));
    strokeInArea(box, 1.0f);
    if (isMouseOver)
    {
        // Translucent, and wider than the black outline by one unit on either side, so hovering
        // shows as a soft halo.
        g.setColour(juce::Colour(0x33000000));
        strokeInArea(box, 3.0f);
    }
    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath(1.5f, 4.5f);
        tick.lineTo(3.0f, 6.0f);
        tick.lineTo(4.5f, 2.8f);
        g.setColour(isEnabled ? component.findColour(juce::ToggleButton::textColourId, false)
                              : juce::Colour(0xff808080));
        strokeInArea(tick, 3.0f);
    }
}

juce::Typeface::Ptr ZvxLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    auto face = juce::LookAndFeel_V3::getTypefaceForFont(font);
    // The framework's fallback face is what a face asks when it lacks a glyph: chained, it would
    // ask itself again.
    if (font.getTypefaceName() == juce::Font::getFallbackFontName())
        return face;
    return FontChain::withFallback(face);
}

std::unique_ptr<ZvxLookAndFeel> installApplicationLookAndFeel()
{
    auto lookAndFeel = std::make_unique<ZvxLookAndFeel>();
    ZvxLookAndFeel::attachToCatalog(*lookAndFeel);
    // The framework keeps no ownership of its default, so the caller must hold the returned
    // pointer until removeApplicationLookAndFeel.
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    // The framework keeps the typefaces it made before, which have no chain behind them.
    juce::Typeface::clearTypefaceCache();
    registerColorProviders();
    return lookAndFeel;
}

void removeApplicationLookAndFeel(std::unique_ptr<ZvxLookAndFeel>& lookAndFeel)
{
    lookAndFeel.reset(); // still the default: the framework allows that one reference
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // The cached faces came from the deleted object's getTypefaceForFont; text drawn from here on
    // gets the framework's own.
    juce::Typeface::clearTypefaceCache();
    ormolay::LookAndFeelCatalog::deleteInstance();
    ormolay::ColorIdRegistry::deleteInstance();
}
} // namespace tarvelion_program
