#include "ormolay/style/SharedDrawables.h"

namespace ormolay
{
void DesaturateEffect::applyEffect(juce::Image& image, juce::Graphics& g, float /*scaleFactor*/, float alpha)
{
    image.desaturate();
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}
} // namespace ormolay
