/*
 * Lets the user drag four round handles over a drawing of the unit square and turns their places
 * into the text of a corner mapping. Positions are kept as fractions of the editor's size:
 * readValue fills them from the text and resized turns them into pixels. When a dragged handle
 * moves, JUCE first calls its moved, which updates the fraction, and then the editor's
 * childBoundsChanged, which repaints and writes. Both directions mirror a handle about its home,
 * so readValue and writeValue must stay inverses of each other.
 */
#include "settings/PlaneTransformEditorComponent.h"

namespace settings
{
PlaneTransformEditorComponent::CornerDragger::CornerDragger(const juce::String& cornerLabel, juce::Colour colour)
    : label(cornerLabel), textColour(colour)
{
    // Setting the size runs resized, which sets up the constrainer before the first drag.
    setSize(30, 30);
    setRepaintsOnMouseActivity(true);
}

void PlaneTransformEditorComponent::CornerDragger::mouseDown(const juce::MouseEvent& e)
{
    dragger.startDraggingComponent(this, e);
}

void PlaneTransformEditorComponent::CornerDragger::mouseDrag(const juce::MouseEvent& e)
{
    dragger.dragComponent(this, e, &constrainer);
}

void PlaneTransformEditorComponent::CornerDragger::resized()
{
    // The whole handle stays inside the editor.
    constrainer.setMinimumOnscreenAmounts(getHeight(), getWidth(), getHeight(), getWidth());
}

void PlaneTransformEditorComponent::CornerDragger::moved()
{
    auto* editor = getParentComponent();
    // Layout moves handles too, and taking the position from those rounded pixels would let it
    // drift with repeated resizing. The size tests keep zero out of the divisions below.
    if (!isMouseButtonDown() || editor == nullptr || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return;
    // A 30 pixel wide handle at x 120 in an editor 540 wide has its centre at 135, which gives
    // 0.25.
    position = { static_cast<float>(getX() + getWidth() / 2) / static_cast<float>(editor->getWidth()),
                 static_cast<float>(getY() + getHeight() / 2) / static_cast<float>(editor->getHeight()) };
}

void PlaneTransformEditorComponent::CornerDragger::paint(juce::Graphics& g)
{
    // The inset leaves room for the outline, which is 2 pixels wide and centred on the ellipse's
    // edge.
    const auto ellipse = getLocalBounds().reduced(3).toFloat();
    g.setColour(juce::Colours::white.withAlpha(isMouseOver() ? 0.9f : 0.5f));
    g.fillEllipse(ellipse);
    g.setColour(juce::Colour(0xff006400));
    g.drawEllipse(ellipse, 2.0f);
    g.setColour(textColour);
    g.drawText(label, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
PlaneTransformEditorComponent::PlaneTransformEditorComponent(PropertyValue& valueToEdit)
    : PropertyComponent(valueToEdit)
{
    // No handles exist yet, so the layout this triggers does nothing; the resized call at the end
    // places them.
    setSize(540, 300);
    // This order fixes each handle's index, which is also its corner's place in the text. The
    // array owns the handles.
    for (const char* name : { "TL", "TR", "BR", "BL" })
        addAndMakeVisible(draggers.add(new CornerDragger(name, juce::Colours::black)));

    const float left = referenceArea[0];
    const float top = referenceArea[1];
    const float right = referenceArea[0] + referenceArea[2];
    const float bottom = referenceArea[1] + referenceArea[3];
    draggers[0]->homePosition = { left, top };
    draggers[1]->homePosition = { right, top };
    draggers[2]->homePosition = { right, bottom };
    draggers[3]->homePosition = { left, bottom };

    readValue();
    resized();
}

PlaneTransformEditorComponent::~PlaneTransformEditorComponent() = default;

void PlaneTransformEditorComponent::readValue()
{
    const juce::String text = value->getStringValue();
    if (text.isEmpty())
    {
        // Empty text stands for the identity mapping, which is what handles at home express.
        for (auto* handle : draggers)
            handle->position = handle->homePosition;
        return;
    }

    juce::StringArray corners;
    corners.addTokens(text, ";", "\"");
    if (corners.size() != 4)
        return;

    const auto topLeft = draggers[0]->homePosition;
    const auto bottomRight = draggers[2]->homePosition;
    for (int i = 0; i < 4; ++i)
    {
        juce::StringArray numbers;
        numbers.addTokens(corners[i], ",", "\"");
        if (numbers.size() != 2)
            continue;
        const float u = numbers[0].getFloatValue();
        const float v = numbers[1].getFloatValue();
        // The handle sits at the reflection, about its home, of the point the corner names.
        const float px = topLeft.x + u * (bottomRight.x - topLeft.x);
        const float py = topLeft.y + v * (bottomRight.y - topLeft.y);
        const auto home = draggers[i]->homePosition;
        // The top left home is 0.25, 0.25, so the corner "0.2,0" names the point 0.35, 0.25 and
        // puts the handle at 0.15, 0.25.
        draggers[i]->position = { 2.0f * home.x - px, 2.0f * home.y - py };
    }
}

void PlaneTransformEditorComponent::writeValue()
{
    if (!value->isEditable())
        return;
    const auto topLeft = draggers[0]->homePosition;
    const auto bottomRight = draggers[2]->homePosition;
    const float spanX = bottomRight.x - topLeft.x;
    const float spanY = bottomRight.y - topLeft.y;
    juce::StringArray corners;
    for (auto* handle : draggers)
    {
        const auto p = handle->position;
        const auto home = handle->homePosition;
        // Solves readValue's reflection for u: the top left handle dragged from x 0.25 to 0.15
        // gives 0 - (-0.1 / 0.5) = 0.2. With the handles at home the corners come out as
        // 0,0;1,0;1,1;0,1.
        const float u = 2.0f * (home.x - topLeft.x) / spanX - (p.x - topLeft.x) / spanX;
        const float v = 2.0f * (home.y - topLeft.y) / spanY - (p.y - topLeft.y) / spanY;
        corners.add(juce::String(u, 10) + "," + juce::String(v, 10));
    }
    *value = corners.joinIntoString(";");
}

void PlaneTransformEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) {}

void PlaneTransformEditorComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    for (auto* handle : draggers)
        handle->position = handle->homePosition;
    // No handle is being dragged here, so childBoundsChanged writes nothing for these moves and
    // the value needs its own write.
    resized();
    writeValue();
}

void PlaneTransformEditorComponent::resized()
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    for (auto* handle : draggers)
        handle->setCentrePosition(juce::roundToInt(width * handle->position.x),
                                  juce::roundToInt(height * handle->position.y));
}

void PlaneTransformEditorComponent::childBoundsChanged(juce::Component* child)
{
    auto* handle = dynamic_cast<CornerDragger*>(child);
    if (handle == nullptr || !draggers.contains(handle))
        return;
    repaint();
    // Layout moves handles too; only the user's drag is an edit.
    if (handle->isMouseButtonDown())
        writeValue();
}

void PlaneTransformEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // At 540 by 300 the white square runs from 135, 75 to 405, 225.
    const int x0 = juce::roundToInt(width * referenceArea[0]);
    const int y0 = juce::roundToInt(height * referenceArea[1]);
    const int x1 = juce::roundToInt(width * (referenceArea[0] + referenceArea[2]));
    const int y1 = juce::roundToInt(height * (referenceArea[1] + referenceArea[3]));
    g.setColour(juce::Colours::white);
    g.fillRect(x0, y0, x1 - x0, y1 - y0);

    juce::Point<float> centres[4];
    for (int i = 0; i < 4; ++i)
    {
        const auto* handle = draggers[i];
        // Taken from the handles' pixel bounds rather than their fractions, so the quad's corners
        // lie under the handles as drawn.
        centres[i] = { static_cast<float>(handle->getX() + handle->getWidth() / 2),
                       static_cast<float>(handle->getY() + handle->getHeight() / 2) };
    }
    juce::Path quad;
    quad.addQuadrilateral(centres[0].x, centres[0].y, centres[1].x, centres[1].y, centres[2].x, centres[2].y,
                          centres[3].x, centres[3].y);
    g.setColour(juce::Colours::royalblue.withAlpha(0.8f));
    g.fillPath(quad);
    g.setColour(juce::Colours::royalblue);
    for (int i = 0; i < 4; ++i)
        g.drawLine(juce::Line<float>(centres[i], centres[(i + 1) % 4]), 1.0f);
    g.drawLine(juce::Line<float>(centres[0], centres[2]), 1.0f);
    g.drawLine(juce::Line<float>(centres[1], centres[3]), 1.0f);
}
} // namespace settings
