#pragma once

#include "ormolay/touchbar/TouchbarProxies.h"
#include "platform/touchbar/TouchBar.h"
#include "platform/touchbar/TouchBarItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class LayoutManager;

/** The strip's button for a skin "button": mirrors it, and a touch (on touch-down) clicks it as
    the mouse would. */
class TouchbarButton : public platform::touchbar::Button
{
public:
    /** Image left of the title, action on touch-down. */
    explicit TouchbarButton(const juce::String& title);
    ~TouchbarButton() override;

    /** A new holder (not none) binds the proxy to it. */
    void setLayoutComponent(LayoutComponent* holder);
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    ButtonProxy& getProxy() noexcept { return proxy; }
    /** The action manager's click of the skin button, when there is one; then highlighted. */
    void buttonClicked();

private:
    LayoutComponent* layoutComponent = nullptr;
    ButtonProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarButton)
};

/** The strip's popover for a "button" holding a popover: its collapsed button mirrors the skin
    button, and opening it shows the sub touch bar; nothing reaches the skin. */
class TouchbarPopover : public platform::touchbar::PopoverItem
{
public:
    explicit TouchbarPopover(const juce::String& identifier);
    ~TouchbarPopover() override;

    void setLayoutComponent(LayoutComponent* holder);
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    PopoverProxy& getProxy() noexcept { return proxy; }

private:
    LayoutComponent* layoutComponent = nullptr;
    PopoverProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarPopover)
};

/** The strip's label for a skin "block"; touches do nothing. */
class TouchbarLabel : public platform::touchbar::TextField
{
public:
    explicit TouchbarLabel(const juce::String& text);
    ~TouchbarLabel() override;

    void setLayoutComponent(LayoutComponent* holder);
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }

private:
    LayoutComponent* layoutComponent = nullptr;
    LabelProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarLabel)
};

/** The strip's button for a skin "progress": a flat bar inside it shows the value; a touch is a
    left mouse-down on the holder. */
class TouchbarProgress : public platform::touchbar::Button
{
public:
    explicit TouchbarProgress(const juce::String& title);
    ~TouchbarProgress() override;

    void setLayoutComponent(LayoutComponent* holder);
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    ProgressProxy& getProxy() noexcept { return proxy; }

    /** 0 to 1; the same value again changes (and redraws) nothing, another sets the bar to value × 100. */
    void setProgressValue(double value);
    double getProgressValue() const noexcept { return progressValue; }
    void setIndicator(platform::touchbar::FlatProgressBar* bar) noexcept { indicator = bar; }
    platform::touchbar::FlatProgressBar* getIndicator() const noexcept { return indicator; }

    void buttonClicked();

private:
    LayoutComponent* layoutComponent = nullptr;
    double progressValue = 0.0;
    platform::touchbar::FlatProgressBar* indicator = nullptr; // a subview
    ProgressProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarProgress)
};

/** The strip's slider for a skin slider: a move sets the skin slider and is handled as the user's. */
class TouchbarSlider : public platform::touchbar::SliderItem
{
public:
    explicit TouchbarSlider(const juce::String& identifier);
    ~TouchbarSlider() override;

    void setLayoutComponent(LayoutComponent* holder);
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    SliderProxy& getProxy() noexcept { return proxy; }

    void sliderValueChanged();

private:
    LayoutComponent* layoutComponent = nullptr;
    SliderProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarSlider)
};

/** The strip's scrubber for a "button" with options: ten items "0" to "9"; a selection is only
    logged. */
class TouchbarScrubber : public platform::touchbar::Scrubber
{
public:
    TouchbarScrubber();
    ~TouchbarScrubber() override;

    void setLayoutComponent(LayoutComponent* holder) noexcept { layoutComponent = holder; }
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }

    int numberOfItems() const override { return 10; }
    juce::String textForItem(int index) const override { return juce::String(index); }
    void didSelectItem(int index) override;

private:
    LayoutComponent* layoutComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarScrubber)
};

/** A strip view showing a body component as a picture. */
class TouchbarComponentImage : public platform::touchbar::View
{
public:
    explicit TouchbarComponentImage(LayoutManager& manager);
    ~TouchbarComponentImage() override;

    /** Binds the proxy to the component registered under the id now. */
    void setComponentImageId(const juce::String& id);
    const juce::String& getComponentImageId() const noexcept { return componentImageId; }
    /** Redraws. */
    void setImage(const platform::touchbar::Image& newImage);
    const platform::touchbar::Image& getImage() const noexcept { return image; }
    ComponentImageProxy& getProxy() noexcept { return proxy; }

    void drawRect(juce::Graphics& g, juce::Rectangle<float> dirty) override;
    bool acceptsFirstResponder() const override { return true; }

private:
    LayoutManager& layoutManager;
    juce::String componentImageId;
    platform::touchbar::Image image;
    ComponentImageProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarComponentImage)
};

/** A strip view showing a body audio timeline's waveform and a red play-position line; every frame
    change renders the waveform again. */
class TouchbarWaveform : public platform::touchbar::View
{
public:
    explicit TouchbarWaveform(LayoutManager& manager);
    ~TouchbarWaveform() override;

    /** The position back to 0, then binds the proxy to the holder registered under the id now. */
    void setComponentImageId(const juce::String& id);
    const juce::String& getComponentImageId() const noexcept { return componentImageId; }
    void setImage(const platform::touchbar::Image& newImage);
    const platform::touchbar::Image& getImage() const noexcept { return image; }
    /** The normalised play position; redraws. */
    void setPosition(double position);
    double getNormalPosition() const noexcept { return normalPosition; }
    AudioTimelineProxy& getProxy() noexcept { return proxy; }

    void drawRect(juce::Graphics& g, juce::Rectangle<float> dirty) override;

private:
    LayoutManager& layoutManager;
    juce::String componentImageId;
    platform::touchbar::Image image;
    double normalPosition = 0.0;
    AudioTimelineProxy proxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarWaveform)
};
} // namespace ormolay
