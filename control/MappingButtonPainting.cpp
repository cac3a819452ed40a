/*
 * Draws the mapping editor's buttons as vector shapes whose alpha shows the mouse and enabled
 * state. drawGlyphButton takes its alpha from getMappingGlyphAlpha and its shapes from one shared
 * set of paths, scaled into the button's bounds on each draw. Only those paths outlive a call, so
 * callers pass the whole state each time.
 */
#include "control/MappingButtonPainting.h"

namespace control
{
namespace
{
/** The glyph paths in a 100 x 100 box, built once for the program's life. */
struct MappingGlyphPaths
{
    MappingGlyphPaths()
    {
        for (auto* path : { &plus, &minus, &edit })
        {
            path->setUsingNonZeroWinding(false); // the sign is cut out of the disc
            path->addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
        }
        // Three bars that touch but do not overlap: under the even-odd rule a second layer at the
        // centre would turn that square back to filled.
        plus.addRectangle(22.0f, 43.0f, 56.0f, 14.0f);
        plus.addRectangle(43.0f, 22.0f, 14.0f, 21.0f);
        plus.addRectangle(43.0f, 57.0f, 14.0f, 21.0f);
        minus.addRectangle(22.0f, 43.0f, 56.0f, 14.0f);
        edit.addTriangle(22.0f, 29.0f, 78.0f, 29.0f, 50.0f, 78.0f);
        // Two half rings, 30 units apart, each running 0.2 radians past the top and the bottom.
        // This path keeps the default non-zero winding, so the parts where the rings cross stay
        // filled.
        links.addPieSegment(0.0f, 0.0f, 100.0f, 100.0f, -0.2f, 3.3415928f, 0.75f);
        links.addPieSegment(30.0f, 0.0f, 100.0f, 100.0f, -0.2f, 3.3415928f, 0.75f);
    }

    const juce::Path& get(MappingGlyph glyph) const
    {
        switch (glyph)
        {
            case MappingGlyph::plus: return plus;
            case MappingGlyph::minus: return minus;
            case MappingGlyph::edit: return edit;
        }
        return plus;
    }

    juce::Path plus, minus, edit, links;
};

const MappingGlyphPaths& mappingGlyphPaths()
{
    static const MappingGlyphPaths paths;
    return paths;
}

void mappingFillFitted(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area,
                       juce::Justification justification)
{
    // The fit goes by the path's own bounds and keeps its proportions. In a 30 x 16 area a disc
    // takes the left 16, and the links, about 90 wide by 100 high, the right 14.4.
    g.fillPath(path, path.getTransformToScaleToFit(area, true, justification));
}
} // namespace

float getMappingGlyphAlpha(MappingGlyph glyph, bool isOver, bool isDown, bool isEnabled)
{
    // Tested first, so a disabled edit button stays faint even while pressed; plus and minus
    // ignore isEnabled.
    if (glyph == MappingGlyph::edit && !isEnabled)
        return 0.1f;
    if (isDown)
        return 0.7f;
    return isOver ? 0.5f : 0.3f;
}

void drawGlyphButton(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, MappingGlyph glyph,
                     MappingVariant variant, bool isOver, bool isDown, bool isEnabled)
{
    const auto& paths = mappingGlyphPaths();
    const juce::Colour c = colour.withAlpha(getMappingGlyphAlpha(glyph, isOver, isDown, isEnabled));
    const auto area = bounds.reduced(2).toFloat();
    if (variant == MappingVariant::complex)
    {
        // Fainter than the glyph drawn over it: 0.3 at rest becomes 0.21.
        g.setColour(c.withMultipliedAlpha(0.7f));
        mappingFillFitted(g, paths.links, area, juce::Justification::centredRight);
    }
    g.setColour(c);
    mappingFillFitted(g, paths.get(glyph), area, juce::Justification::centredLeft);
}

void drawChangeButton(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, bool isOver, bool isDown,
                      bool isEnabled, const juce::String& text)
{
    g.setColour(juce::Colours::black);
    if (isEnabled)
    {
        g.setColour(juce::Colours::black.withAlpha(isDown ? 0.4f : isOver ? 0.2f : 0.1f));
        g.fillRect(bounds);
        g.setOpacity(0.4f);
        juce::LookAndFeel_V2::drawBevel(g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 2,
                                        juce::Colours::white, juce::Colours::black, true, true);
    }
    else
    {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(bounds, 1);
    }
    g.setColour(colour);
    // The text scales with the button: a height of 20 gives a font height of 12.
    g.setFont(static_cast<float>(bounds.getHeight()) * 0.6f);
    g.drawText(text, bounds.reduced(3, 0), juce::Justification::centred, true);
}

void drawHighlight(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, bool hasFocus)
{
    if (!hasFocus)
        return;
    g.setColour(colour.withAlpha(0.4f));
    g.drawRect(bounds, 1);
}
} // namespace control
