#include "ormolay/touchbar/TouchbarItems.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
TouchbarButton::TouchbarButton(const juce::String& title) : platform::touchbar::Button(title)
{
    setImagePosition(ImagePosition::imageLeft);
    sendActionOn(leftMouseDownMask);
    setAction([this] { buttonClicked(); });
}

TouchbarButton::~TouchbarButton() { proxy.unbind(); }

void TouchbarButton::setLayoutComponent(LayoutComponent* holder)
{
    if (holder == layoutComponent)
        return;
    layoutComponent = holder;
    if (holder != nullptr)
        proxy.bind(this, holder);
}

void TouchbarButton::buttonClicked()
{
    if (auto* button = proxy.getButton())
        if (auto* actions = GuiActionManager::getInstanceWithoutCreating())
            actions->buttonClicked(button);
    setHighlighted(true);
}

TouchbarPopover::TouchbarPopover(const juce::String& identifier) : platform::touchbar::PopoverItem(identifier) {}

TouchbarPopover::~TouchbarPopover() { proxy.unbind(); }

void TouchbarPopover::setLayoutComponent(LayoutComponent* holder)
{
    if (holder == layoutComponent)
        return;
    layoutComponent = holder;
    if (holder != nullptr)
        proxy.bind(this, holder);
}

TouchbarLabel::TouchbarLabel(const juce::String& text) : platform::touchbar::TextField(text) {}

TouchbarLabel::~TouchbarLabel() { proxy.unbind(); }

void TouchbarLabel::setLayoutComponent(LayoutComponent* holder)
{
    if (holder == layoutComponent)
        return;
    layoutComponent = holder;
    if (holder != nullptr)
        proxy.bind(this, holder);
}

TouchbarProgress::TouchbarProgress(const juce::String& title) : platform::touchbar::Button(title)
{
    setImagePosition(ImagePosition::imageLeft);
    sendActionOn(leftMouseDownMask);
    setAction([this] { buttonClicked(); });
}

TouchbarProgress::~TouchbarProgress() { proxy.unbind(); }

void TouchbarProgress::setLayoutComponent(LayoutComponent* holder)
{
    if (holder == layoutComponent)
        return;
    layoutComponent = holder;
    if (holder != nullptr)
        proxy.bind(this, holder);
}

void TouchbarProgress::setProgressValue(double value)
{
    if (value == progressValue)
        return;
    progressValue = value;
    if (indicator != nullptr)
        indicator->setDoubleValue(value * 100.0);
}

void TouchbarProgress::buttonClicked()
{
    if (auto* holder = proxy.getLayoutComponent(); holder != nullptr && proxy.getProgress() != nullptr)
        if (auto* actions = GuiActionManager::getInstanceWithoutCreating())
            actions->leftButtonDown(holder);
    setHighlighted(true);
}

TouchbarSlider::TouchbarSlider(const juce::String& identifier) : platform::touchbar::SliderItem(identifier)
{
    setAction([this] { sliderValueChanged(); });
}

TouchbarSlider::~TouchbarSlider() { proxy.unbind(); }

void TouchbarSlider::setLayoutComponent(LayoutComponent* holder)
{
    if (holder == layoutComponent)
        return;
    layoutComponent = holder;
    if (holder != nullptr)
        proxy.bind(this, holder);
}

void TouchbarSlider::sliderValueChanged()
{
    auto* slider = proxy.getSlider();
    if (slider == nullptr)
        return;
    // Without a change notice: the skin slider's own listeners include the action manager, which
    // would send the control a second time for the same move.
    slider->setValue(getDoubleValue(), juce::dontSendNotification);
    if (auto* actions = GuiActionManager::getInstanceWithoutCreating())
        actions->sliderValueChanged(slider);
}

TouchbarScrubber::TouchbarScrubber()
{
    setFrame({ 0.0f, 0.0f, 310.0f, 30.0f });
    setMode(Mode::free);
    setItemSize({ 10.0f, 30.0f });
    setSelectionBackgroundStyle(SelectionStyle::outlineOverlay);
    setSelectionOverlayStyle(SelectionStyle::outlineOverlay);
    setWidthConstraint(400.0f);
    setSelectedIndex(0);
}

TouchbarScrubber::~TouchbarScrubber() = default;

void TouchbarScrubber::didSelectItem(int index) { juce::Logger::writeToLog("selectedIndex = " + juce::String(index)); }

TouchbarComponentImage::TouchbarComponentImage(LayoutManager& manager) : layoutManager(manager) {}

TouchbarComponentImage::~TouchbarComponentImage() { proxy.unbind(); }

void TouchbarComponentImage::setComponentImageId(const juce::String& id)
{
    componentImageId = id;
    proxy.bind(this, id, layoutManager);
}

void TouchbarComponentImage::setImage(const platform::touchbar::Image& newImage)
{
    image = newImage;
    setNeedsDisplay();
}

void TouchbarComponentImage::drawRect(juce::Graphics& g, juce::Rectangle<float>)
{
    if (!image.isNull())
        g.drawImage(image.pixels, getBounds(), juce::RectanglePlacement::stretchToFit);
}

TouchbarWaveform::TouchbarWaveform(LayoutManager& manager) : layoutManager(manager)
{
    setPostsFrameChangedNotifications(true);
    addFrameObserver([this] { proxy.timelineContentChanged(nullptr); });
}

TouchbarWaveform::~TouchbarWaveform()
{
    removeFrameObservers();
    proxy.unbind();
}

void TouchbarWaveform::setComponentImageId(const juce::String& id)
{
    normalPosition = 0.0;
    componentImageId = id;
    proxy.bind(this, id, layoutManager);
}

void TouchbarWaveform::setImage(const platform::touchbar::Image& newImage)
{
    image = newImage;
    setNeedsDisplay();
}

void TouchbarWaveform::setPosition(double position)
{
    normalPosition = position;
    setNeedsDisplay();
}

void TouchbarWaveform::drawRect(juce::Graphics& g, juce::Rectangle<float>)
{
    const auto bounds = getBounds();
    if (!image.isNull())
        g.drawImage(image.pixels, bounds, juce::RectanglePlacement::stretchToFit);
    g.setColour(juce::Colours::red);
    g.fillRect(juce::Rectangle<float>(static_cast<float>(getFrame().getWidth() * normalPosition), 0.0f, 1.0f,
                                      bounds.getHeight()));
}
} // namespace ormolay
