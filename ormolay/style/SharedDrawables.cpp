/*
 * Two image effects that draw a component's finished rendering through the given context: one
 * turns the image itself grey first, the other lays a blurred, coloured copy beneath it.
 */
#include "ormolay/style/SharedDrawables.h"

namespace ormolay
{
void DesaturateEffect::applyEffect(juce::Image& image, juce::Graphics& g, float /*scaleFactor*/, float alpha)
{
    image.desaturate();
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}

void LayoutGlowEffect::setGlow(float radius, juce::Colour colour)
{
    setGlowProperties(radius, colour);
    glowRadius = radius;
    glowColour = colour;
}

void LayoutGlowEffect::applyEffect(juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    const int room = juce::jmax(1, juce::roundToInt(glowRadius * scaleFactor));
    if (!image.isValid() || glowColour.isTransparent())
    {
        g.setOpacity(alpha);
        g.drawImageAt(image, 0, 0);
        return;
    }
    // The copy lies room pixels in from every edge and the shadow's offset takes the same amount
    // back, so the two line up. Radius 2 at scale 1.5 gives room 3, and a 40 by 20 image gets a 46
    // by 26 copy.
    juce::Image spread(juce::Image::ARGB, image.getWidth() + 2 * room, image.getHeight() + 2 * room, true);
    {
        juce::Graphics into(spread);
        into.drawImageAt(image, room, room);
    }
    // The shadow routine's box blur stays inside the image; with the room around it, it spreads out.
    juce::DropShadow(glowColour.withMultipliedAlpha(alpha), room, { -room, -room }).drawForImage(g, spread);
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}
} // namespace ormolay
