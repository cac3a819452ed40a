/*
 * Paints image, sliced image and checker board layers, gives a box its drop shadow, and builds the
 * controller editor's box layout. Both image layers are buffered, so their paint runs again only
 * after a repaint or a size change.
 */
#include "foundation/slyde/Layers.h"

namespace slyde
{
ScaledImageLayer::ScaledImageLayer(const void* data, size_t size)
    : drawable(juce::Drawable::createFromImageData(data, size))
{
    setBufferedToImage(true);
    setInterceptsMouseClicks(false, false);
}

void ScaledImageLayer::paint(juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}

SlicedImageLayer::SlicedImageLayer(const juce::Image& image, int stretchRow, int stretchColumn)
{
    painter.setImage(image, stretchRow, stretchColumn, false);
    setBufferedToImage(true);
    setInterceptsMouseClicks(false, false);
}

void SlicedImageLayer::paint(juce::Graphics& g)
{
    // An opaque component must cover all its pixels, and the image may have transparent parts. The
    // fill goes first so that the image lands on top of it.
    if (isOpaque())
        g.fillAll(juce::Colour(0xffff0000));
    painter.paint(g, {});
}

// The painter keeps a size of its own and paint does not pass the layer's, so it is updated here.
void SlicedImageLayer::resized() { painter.setSize(getWidth(), getHeight()); }

CheckerBoardLayer::CheckerBoardLayer(juce::Colour first, juce::Colour second, int size)
    : squareSize(size), firstColour(first), secondColour(second)
{
}

void CheckerBoardLayer::paint(juce::Graphics& g)
{
    const auto square = static_cast<float>(squareSize);
    g.fillCheckerBoard(getLocalBounds().toFloat(), square, square, firstColour, secondColour);
}

EffectBox::EffectBox()
{
    glow.setGlowProperties(5.0f, juce::Colour(0xffff0000).withAlpha(0.5f));
    shadow.setShadowProperties(juce::DropShadow(juce::Colour(0xff000000).withAlpha(0.8f), 2, { 10, 10 }));
    setComponentEffect(&shadow);
}

// The component holds a bare pointer to the shadow, and members are destroyed before the base
// class, so the pointer is cleared while the shadow still exists.
EffectBox::~EffectBox() { setComponentEffect(nullptr); }

void EffectBox::resized()
{
    // Only the first child is laid out. Adding a child does not trigger resized, so a child added
    // after the box got its size stays unfitted until the next resize.
    if (auto* child = getChildComponent(0))
        child->setBounds(getLocalBounds());
}

// The three pops match the three begin calls after beginRoot, leaving the root open for end, whose
// result the unique_ptr takes over.
std::unique_ptr<ComponentBox> createControllerEditorLayout()
{
    LayoutBuilder builder;
    builder.beginRoot(LayoutBuilder::positioning, {}, 0.0f);
    builder.beginPositioned("10 10 20M 20M", LayoutBuilder::dual, {}, -62.0f);
    builder.setInverted();
    builder.addSlot("IOSelector");
    builder.begin(LayoutBuilder::dual, "ControllerEditor", 0.45f);
    builder.begin(LayoutBuilder::dual, "ControllerEditor", 0.9f);
    builder.setInverted();
    builder.addSlot("controllerSelector");
    builder.addSlot("controllerToolbar");
    builder.pop();
    builder.addSlot("eventMappingEditor");
    builder.pop();
    builder.pop();
    return std::unique_ptr<ComponentBox>(builder.end());
}
} // namespace slyde
