/*
 * Draws a group box whose border runs through the middle of its insets, with the title set into
 * the top line, and lays out one content component, child 0, inside those insets. New content and
 * new insets both take effect through resized(). The second class paints a line pattern from an
 * image that it builds on first need and then reuses.
 */
#include "plinth/widgets/Frame.h"

#include "plinth/widgets/Drawing.h"

namespace plinth
{
const juce::BorderSize<int> Frame::defaultInsets { 15, 20, 15, 20 };

Frame::Frame(juce::Component* content, const juce::String& frameTitle, const juce::BorderSize<int>& frameInsets)
    : title(frameTitle), insets(frameInsets)
{
    if (content != nullptr)
    {
        addAndMakeVisible(content);
        resized();
    }
}

// The content is deleted with the frame, so it must come from new and must not also be deleted by
// another owner afterwards.
Frame::~Frame() { deleteAllChildren(); }

void Frame::setContent(juce::Component* content)
{
    // Passing the content already held skips the removal and only lays it out again. A removed
    // component belongs to the caller from then on.
    const bool holdsOther = getNumChildComponents() > 0 ? getChildComponent(0) != content : content != nullptr;
    if (holdsOther)
        removeAllChildren();
    if (content == nullptr)
        return;
    addAndMakeVisible(content);
    resized();
}

void Frame::setTitle(const juce::String& newTitle)
{
    if (newTitle == title)
        return;
    title = newTitle;
    repaint();
}

void Frame::setInsets(const juce::BorderSize<int>& newInsets)
{
    if (newInsets == insets)
        return;
    insets = newInsets;
    resized();
}

void Frame::resized()
{
    if (auto* content = getChildComponent(0))
        content->setBounds(insets.subtractedFrom(getLocalBounds()));
}

void Frame::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = insets.getTop();
    const int left = insets.getLeft();
    const int right = insets.getRight();
    // Each line sits halfway into its inset. With the default insets and a width of 200, lineY is
    // 8, lineX is 10, length is 180 and gap is 20.
    const int lineY = juce::roundToInt(top / 2.0);
    const int lineX = juce::roundToInt(left / 2.0);
    const int bottomY = h - juce::roundToInt(insets.getBottom() / 2.0);
    const int length = w - lineX - juce::roundToInt(right / 2.0);
    const int gap = (left + right) / 2;

    g.setColour(juce::Colour(0xff555555).withAlpha(0.5f));
    const juce::Font font = g.getCurrentFont().boldened();
    g.setFont(font);
    const int titleWidth = font.getStringWidth(title);

    const auto horizontal = [&g](int y, int fromX, int toX) {
        g.drawHorizontalLine(y, static_cast<float>(fromX), static_cast<float>(toX));
    };
    // The title needs its own width plus four gaps, otherwise the top line is drawn unbroken. With
    // gap 20 and length 180, a title 60 wide needs 140 and fits: the line runs from 10 to 30, the
    // text from 50 to 110, and the line again from 130 to 190.
    if (title.isNotEmpty() && length >= titleWidth + 4 * gap)
    {
        horizontal(lineY, lineX, lineX + gap);
        horizontal(lineY, lineX + titleWidth + 3 * gap, lineX + length);
        g.drawText(title, lineX + 2 * gap, 1, titleWidth, top, juce::Justification::centred, false);
    }
    else
    {
        horizontal(lineY, lineX, lineX + length);
    }
    g.drawVerticalLine(lineX, static_cast<float>(lineY), static_cast<float>(bottomY));
    g.drawVerticalLine(lineX + length, static_cast<float>(lineY), static_cast<float>(bottomY));
    horizontal(bottomY, lineX, lineX + length);
}

//==============================================================================
ScanLineLayer::ScanLineLayer(const juce::String& name, bool horizontalLines, juce::Colour lineColour, float lineAlpha)
    : juce::Component(name), horizontal(horizontalLines), alpha(lineAlpha), colour(lineColour)
{
}

void ScanLineLayer::drawCache(int width, int height)
{
    // An empty size creates nothing, so a later call with a real size can still build the image.
    if (cachedImage.isValid() || width <= 0 || height <= 0)
        return;
    cachedImage = juce::Image(juce::Image::ARGB, width, height, true);
    juce::Graphics imageGraphics(cachedImage);
    drawScanLines(imageGraphics, horizontal, colour, alpha);
}

void ScanLineLayer::paint(juce::Graphics& g)
{
    const auto area = g.getClipBounds();
    drawCache(area.getWidth(), area.getHeight());
    if (cachedImage.isValid())
        g.drawImageAt(cachedImage, 0, 0);
}

void ScanLineLayer::resized() { drawCache(getWidth(), getHeight()); }
} // namespace plinth
