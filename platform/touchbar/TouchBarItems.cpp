/*
 * Keeps a tree of strip elements in memory, lays it out and can paint it into an image. A new
 * frame runs layout, which gives constrained subviews their frames through the same setter, so a
 * resize travels down the tree before observers hear of it. Setters that alter what is shown
 * mostly just raise the redraw count; painting happens when render is called. Touches enter
 * through touchDown, touchUp, touchItem and slideTo, which update state first and then call the
 * stored action or the subclass hook.
 */
#include "platform/touchbar/TouchBarItems.h"

namespace platform::touchbar
{
Image Image::fromPixels(const juce::Image& pixels)
{
    Image image;
    image.pixels = pixels;
    if (pixels.isValid())
    {
        image.width = static_cast<float>(pixels.getWidth());
        image.height = static_cast<float>(pixels.getHeight());
    }
    return image;
}

View::~View() = default;

void View::setFrame(juce::Rectangle<float> newFrame)
{
    // An equal frame stops here, so constraints added since the last change take effect only
    // through a direct call to layout.
    if (newFrame == frame)
        return;
    frame = newFrame;
    // Subviews are placed before the observers run, so an observer reads their new frames.
    layout();
    if (!postsFrameChanges)
        return;
    // An observer may add observers; the ones there now are told.
    const auto observers = frameObservers;
    for (const auto& observer : observers)
        observer();
}

juce::Image View::render(float scale)
{
    // Pixel sizes are rounded: a frame 50.3 wide at scale 2 gives 101 pixels. A side that rounds
    // to zero yields a null image.
    const auto width = juce::roundToInt(frame.getWidth() * scale);
    const auto height = juce::roundToInt(frame.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return {};
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    // The lambda calls itself, which needs a named std::function captured by reference; it stays
    // valid because painting ends before render returns.
    std::function<void(View&)> paint = [&g, &paint](View& view) {
        if (view.isHidden())
            return;
        // A view paints before its subviews, so children cover it and later siblings cover earlier
        // ones. A hidden view takes its whole subtree with it.
        view.drawRect(g, view.getBounds());
        for (const auto& subview : view.subviews)
        {
            // Restores origin and clip after each subview; otherwise the offsets of siblings would
            // add up.
            const juce::Graphics::ScopedSaveState state(g);
            g.addTransform(juce::AffineTransform::translation(subview->frame.getX(), subview->frame.getY()));
            g.reduceClipRegion(subview->getBounds().getSmallestIntegerContainer());
            paint(*subview);
        }
    };
    paint(*this);
    return image;
}

View* View::addSubview(std::unique_ptr<View> subview)
{
    if (subview == nullptr)
        return nullptr;
    subview->superview = this;
    subviews.push_back(std::move(subview));
    // The pointer outlives growth of the vector, since only the owning pointers move. Constraints
    // identify their subview by it.
    return subviews.back().get();
}

View* View::getSubview(int index) const
{
    return index >= 0 && index < getNumSubviews() ? subviews[static_cast<size_t>(index)].get() : nullptr;
}

void View::layout()
{
    const auto bounds = getBounds();
    for (const auto& subview : subviews)
    {
        // Edges are gathered in a copy and set once, so several constraints cause a single frame
        // change.
        auto placed = subview->frame;
        for (const auto& c : constraints)
        {
            if (c.subview != subview.get())
                continue;
            switch (c.edge)
            {
                case Edge::leading:
                    // setLeft keeps the right edge where it can, so leading plus trailing stretch
                    // the subview. Bounds start at zero, hence the constant alone decides here and
                    // for top.
                    placed.setLeft(static_cast<float>(bounds.getX() * c.multiplier + c.constant));
                    break;
                case Edge::trailing:
                    // In a view 200 wide, multiplier 0.5 and constant -4 put the right edge at 96.
                    placed.setRight(static_cast<float>(bounds.getRight() * c.multiplier + c.constant));
                    break;
                case Edge::top: placed.setTop(static_cast<float>(bounds.getY() * c.multiplier + c.constant)); break;
                case Edge::bottom:
                    placed.setBottom(static_cast<float>(bounds.getBottom() * c.multiplier + c.constant));
                    break;
            }
        }
        subview->setFrame(placed);
    }
}

Button::~Button() = default;

void Button::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    setNeedsDisplay();
}

void Button::setTitleTextColour(const Colour& colour)
{
    titleColour = colour;
    setNeedsDisplay();
}

void Button::setBezelColour(const Colour& colour)
{
    bezelColour = colour;
    setNeedsDisplay();
}

void Button::setImage(const Image& newImage)
{
    image = newImage;
    setNeedsDisplay();
}

void Button::setState(bool on)
{
    // Touches leave this state alone; an action that wants a toggle must call setState itself.
    stateOn = on;
    setNeedsDisplay();
}

void Button::touchDown()
{
    // The mask may hold both bits, in which case one tap sends the action twice.
    if ((actionMask & leftMouseDownMask) != 0)
        sendAction();
}

void Button::touchUp()
{
    // Cleared ahead of the action, so the action sees the button unhighlighted.
    highlighted = false;
    if ((actionMask & leftMouseUpMask) != 0)
        sendAction();
}

void Button::sendAction()
{
    // Calling an empty std::function would throw, so a button without an action does nothing.
    if (action)
        action();
}

void Button::drawRect(juce::Graphics& g, juce::Rectangle<float>)
{
    const auto bounds = getBounds();
    g.setColour(bezelColour.value_or(juce::Colours::darkgrey));
    g.fillRoundedRectangle(bounds, 6.0f);
    auto content = bounds.reduced(4.0f);
    if (!image.isNull() && imagePosition != ImagePosition::noImage)
    {
        // The image gets a square no taller than the content. For a 100 by 30 button, content is
        // 92 by 22; an image 18 high takes 18 and leaves 74 for the title.
        const auto side = juce::jmin(image.height, content.getHeight());
        const auto place =
            imagePosition == ImagePosition::imageRight ? content.removeFromRight(side) : content.removeFromLeft(side);
        g.drawImage(image.pixels, place.withSizeKeepingCentre(side, side), juce::RectanglePlacement::centred);
    }
    if (imagePosition != ImagePosition::imageOnly && title.isNotEmpty())
    {
        g.setColour(titleColour.value_or(juce::Colours::white));
        g.setFont(juce::Font(13.0f));
        g.drawText(title, content, juce::Justification::centred, true);
    }
}

TextField::~TextField() = default;

void TextField::setStringValue(const juce::String& text)
{
    if (text == stringValue)
        return;
    stringValue = text;
    setNeedsDisplay();
}

ProgressIndicator::~ProgressIndicator() = default;

void ProgressIndicator::setDoubleValue(double value)
{
    // Stored unclamped, so the range may be set before or after the value.
    doubleValue = value;
    setNeedsDisplay();
}

double ProgressIndicator::getFraction() const noexcept
{
    // An empty or reversed range counts as no progress and avoids dividing by zero.
    if (maxValue <= minValue)
        return 0.0;
    return juce::jlimit(0.0, 1.0, (doubleValue - minValue) / (maxValue - minValue));
}

FlatProgressBar::~FlatProgressBar() = default;

void FlatProgressBar::setProgressColour(const Colour& colour)
{
    progressColour = colour;
    setNeedsDisplay();
}

void FlatProgressBar::setEmptyColour(const Colour& colour)
{
    emptyColour = colour;
    setNeedsDisplay();
}

void FlatProgressBar::drawRect(juce::Graphics& g, juce::Rectangle<float>)
{
    auto bounds = getBounds();
    // removeFromLeft also shrinks bounds to the unfilled rest: 200 wide at 0.25 gives 50 filled
    // and 150 left. An unset colour leaves its part unpainted.
    const auto filled = bounds.removeFromLeft(static_cast<float>(bounds.getWidth() * getFraction()));
    if (emptyColour.has_value())
    {
        g.setColour(*emptyColour);
        g.fillRect(bounds);
    }
    if (progressColour.has_value())
    {
        g.setColour(*progressColour);
        g.fillRect(filled);
    }
}

Scrubber::~Scrubber() = default;

void Scrubber::touchItem(int index)
{
    // The base class reports zero items, so touches do nothing until a subclass overrides the
    // count.
    if (index < 0 || index >= numberOfItems())
        return;
    // Stored first, so didSelectItem can already read the new selection. Touching the selected
    // item again notifies again.
    selectedIndex = index;
    didSelectItem(index);
}

Item::~Item() = default;

CustomItem::CustomItem(const juce::String& itemIdentifier, std::unique_ptr<View> itemView)
    : Item(itemIdentifier), view(std::move(itemView))
{
}

CustomItem::~CustomItem() = default;

SliderItem::~SliderItem() = default;

void SliderItem::setDoubleValue(double newValue) { value = juce::jlimit(minValue, maxValue, newValue); }

void SliderItem::slideTo(double newValue)
{
    // The action reads the clamped value: sliding to 1.4 in the default range stores 1.0. It is
    // sent even if the value stays the same.
    setDoubleValue(newValue);
    if (action)
        action();
}

PopoverItem::~PopoverItem() = default;
} // namespace platform::touchbar
