/*
 * Draws the icons and read-only marker of controllers. Icons come from the controller's document
 * at each call, so a changed icon shows at the next paint, while the marker is parsed once at
 * construction and kept.
 */
#include "control/Controller.h"

namespace control
{
namespace
{
// A padlock on a 48 x 48 canvas.
const char controllerReadOnlyEmblemSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<path d="M15 21v-6a9 9 0 0 1 18 0v6" fill="none" stroke="#303030" stroke-width="5"/>
<rect x="9" y="21" width="30" height="22" rx="3" fill="#303030"/>
<circle cx="24" cy="30" r="3.5" fill="#f0f0f0"/>
<rect x="22.5" y="31" width="3" height="7" fill="#f0f0f0"/>
</svg>)";

// Draws nothing when the document has no valid icon.
void controllerDrawIconWithin(juce::Graphics& g, const ControllerInfo& info, juce::Rectangle<int> area)
{
    const juce::Image icon = info.getIcon();
    if (icon.isValid())
        g.drawImageWithin(icon, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}
} // namespace

void Controller::drawIcon(juce::Graphics& g, juce::Rectangle<int> area)
{
    controllerDrawIconWithin(g, getDocument().getInfo(), area);
}

BuiltinController::BuiltinController(const void* documentData, size_t numBytes) : document(documentData, numBytes, true)
{
    // If the drawing cannot be parsed the emblem stays null, and drawReadOnlyEmblem then draws
    // nothing.
    if (auto svg = juce::parseXML(controllerReadOnlyEmblemSvg))
        emblem = juce::Drawable::createFromSVG(*svg);
}

BuiltinController::~BuiltinController() = default;

void BuiltinController::drawIcon(juce::Graphics& g, juce::Rectangle<int> area)
{
    // The height is replaced by the width: an area of 40 x 60 gives a 40 x 40 square, so the icon
    // is centred near the top and not in the whole area.
    controllerDrawIconWithin(g, document.getInfo(), area.withSize(area.getWidth(), area.getWidth()));
}

void BuiltinController::drawReadOnlyEmblem(juce::Graphics& g, juce::Rectangle<int> area)
{
    if (emblem != nullptr)
        emblem->drawWithin(g, area.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
} // namespace control
