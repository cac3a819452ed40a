#pragma once

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableAudioTimelineComponent.h"
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "platform/touchbar/TouchBarItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class LayoutManager;
class TouchbarProgress;
class TouchbarSlider;
class TouchbarComponentImage;
class TouchbarWaveform;

namespace touchbarStyle
{
/** The strip's colour of a style colour (its ARGB channels as they are). */
platform::touchbar::Colour colourOf(const LayoutColor& colour);
/** The skin image of the path as an 18 × 18 point icon: the source's bitmap, else (and for an
    SVG) its drawable drawn into 36 × 36 pixels; a null image when the path is empty or neither
    gives a picture. */
platform::touchbar::Image makeIcon(const juce::String& path, SkinSource* source);

/** The colours and icons a skin button's style gives a strip button: the normal set, and the active
    set shown while the skin button is on. */
struct ButtonLook
{
    platform::touchbar::Colour normalColor, activeColor, normalTextColor, activeTextColor;
    platform::touchbar::Image normalIcon, activeIcon;

    /** Takes "background-color", "color", "background-image" and their "-active" forms. */
    void readFrom(LayoutComponent& holder);
    /** The set for the state on the native button, and the state itself. */
    void showOn(platform::touchbar::Button& native, bool on) const;
};
} // namespace touchbarStyle

/** Copies a skin button's look (colours, icons, toggle state) into a touch strip button. The
    pointers are not owned; a holder or button being deleted is forgotten. Message thread. */
class ButtonProxy : public StylableImageButtonComponent::Listener,
                    public LayoutComponent::Listener,
                    public juce::ComponentListener
{
public:
    ButtonProxy() = default;
    ~ButtonProxy() override;

    /** Forgets any earlier binding, then mirrors the holder's skin button (when it has one). */
    void bind(platform::touchbar::Button* native, LayoutComponent* holder);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    StylableImageButtonComponent* getButton() const noexcept { return juceButton; }

    void buttonStateChanged(StylableImageButtonComponent* button) override;
    void styleChanged(LayoutComponent* holder) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    void updateFromStyle(LayoutComponent& holder);

    platform::touchbar::Button* nsButton = nullptr;
    LayoutComponent* layoutComponent = nullptr;
    StylableImageButtonComponent* juceButton = nullptr;
    touchbarStyle::ButtonLook look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ButtonProxy)
};

/** A popover item's collapsed button mirroring a skin button: its text as the label and the
    title, its look as the button item's. */
class PopoverProxy : public StylableImageButtonComponent::Listener,
                     public LayoutComponent::Listener,
                     public juce::ComponentListener
{
public:
    PopoverProxy() = default;
    ~PopoverProxy() override;

    /** Also makes the collapsed button (opening the popover on touch-down). */
    void bind(platform::touchbar::PopoverItem* native, LayoutComponent* holder);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    StylableImageButtonComponent* getButton() const noexcept { return juceButton; }
    platform::touchbar::Button* getCollapsedButton() const noexcept { return nsButton; }

    void buttonStateChanged(StylableImageButtonComponent* button) override;
    void styleChanged(LayoutComponent* holder) override;
    void textChanged(LayoutComponent* holder) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    void updateFromStyle(LayoutComponent& holder);

    platform::touchbar::PopoverItem* nsPopover = nullptr;
    platform::touchbar::Button* nsButton = nullptr; // the collapsed representation, owned by the popover
    LayoutComponent* layoutComponent = nullptr;
    StylableImageButtonComponent* juceButton = nullptr;
    touchbarStyle::ButtonLook look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopoverProxy)
};

/** A strip label showing a skin block's text. */
class LabelProxy : public StylableGenericComponent::Listener,
                   public LayoutComponent::Listener,
                   public juce::ComponentListener
{
public:
    LabelProxy() = default;
    ~LabelProxy() override;

    void bind(platform::touchbar::TextField* native, LayoutComponent* holder);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }

    void genericTextChanged(StylableGenericComponent* component) override;
    void styleChanged(LayoutComponent* holder) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    platform::touchbar::TextField* nsLabel = nullptr;
    LayoutComponent* layoutComponent = nullptr;
    StylableGenericComponent* juceLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabelProxy)
};

/** A strip button with a flat bar showing a skin progress component's value and colours. */
class ProgressProxy : public StylableProgressComponent::Listener,
                      public LayoutComponent::Listener,
                      public juce::ComponentListener
{
public:
    ProgressProxy() = default;
    ~ProgressProxy() override;

    /** Also makes and places the item's bar. */
    void bind(TouchbarProgress* native, LayoutComponent* holder);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    StylableProgressComponent* getProgress() const noexcept { return juceProgress; }

    void progressValueChanged(StylableProgressComponent* component) override;
    void styleChanged(LayoutComponent* holder) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    void updateFromStyle(LayoutComponent& holder);

    TouchbarProgress* nsButton = nullptr;
    LayoutComponent* layoutComponent = nullptr;
    StylableProgressComponent* juceProgress = nullptr;
    touchbarStyle::ButtonLook look;
    platform::touchbar::Colour normalOverTextColor, activeOverTextColor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgressProxy)
};

/** A strip slider following a skin image slider's value. */
class SliderProxy : public StylableImageSliderComponent::Listener,
                    public LayoutComponent::Listener,
                    public juce::ComponentListener
{
public:
    SliderProxy() = default;
    ~SliderProxy() override;

    void bind(TouchbarSlider* native, LayoutComponent* holder);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    StylableImageSliderComponent* getSlider() const noexcept { return juceSlider; }

    void imageSliderValueChanged(StylableImageSliderComponent* slider) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    TouchbarSlider* nsSlider = nullptr;
    LayoutComponent* layoutComponent = nullptr;
    StylableImageSliderComponent* juceSlider = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderProxy)
};

/** A strip view showing a snapshot of a body component, taken when its content changes. */
class ComponentImageProxy : public LayoutComponent::Listener, public juce::ComponentListener
{
public:
    ComponentImageProxy() = default;
    ~ComponentImageProxy() override;

    /** The component registered under the id now (none: the view stays empty). */
    void bind(TouchbarComponentImage* native, const juce::String& id, LayoutManager& manager);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }

    void textChanged(LayoutComponent* component) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    juce::String componentImageId;
    TouchbarComponentImage* nsView = nullptr;
    LayoutComponent* layoutComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentImageProxy)
};

/** A strip view showing a body audio timeline's waveform, rendered at twice the view's size,
    and its play position. */
class AudioTimelineProxy : public StylableAudioTimelineComponent::Listener, public juce::ComponentListener
{
public:
    AudioTimelineProxy() = default;
    ~AudioTimelineProxy() override;

    void bind(TouchbarWaveform* native, const juce::String& id, LayoutManager& manager);
    void unbind();
    LayoutComponent* getLayoutComponent() const noexcept { return layoutComponent; }
    StylableAudioTimelineComponent* getTimeline() const noexcept { return timeline; }

    /** The argument is not used: the bound timeline renders. */
    void timelineContentChanged(StylableAudioTimelineComponent* changed) override;
    void timelinePositionChanged(StylableAudioTimelineComponent* changed) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    juce::String componentImageId;
    TouchbarWaveform* nsView = nullptr;
    LayoutComponent* layoutComponent = nullptr;
    StylableAudioTimelineComponent* timeline = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioTimelineProxy)
};
} // namespace ormolay
