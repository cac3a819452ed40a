/*
 * Keeps native touch bar controls in step with the skin components they mirror. A proxy's bind()
 * stores the native side, finds the component, registers itself as a listener and, for most kinds,
 * pushes the current state across; later callbacks push changes the same way. The pointers to both
 * sides are not owned, so unbind() removes the listeners and clears them, and
 * componentBeingDeleted() drops a component that goes first. Update methods test these pointers
 * before use, which lets them be called at any stage of binding. Colours and icons pass through
 * ButtonLook, a copy that has to be read again when the style changes.
 */
#include "ormolay/touchbar/TouchbarProxies.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/touchbar/TouchbarItems.h"

namespace ormolay
{
namespace touchbarStyle
{
platform::touchbar::Colour colourOf(const LayoutColor& colour) { return colour.getColour(); }

// Gives an empty image when there is no path, no skin source or nothing that can be loaded, so a
// button without an icon needs no special case.
platform::touchbar::Image makeIcon(const juce::String& path, SkinSource* source)
{
    if (path.isEmpty())
        return {};
    // A holder may have no source of its own; the current skin's is used then, if a skin manager
    // exists.
    if (source == nullptr)
        if (auto* skins = SkinManager::getInstanceWithoutCreating())
            source = skins->getSkinSource();
    if (source == nullptr)
        return {};
    juce::Image pixels;
    // Vector files go straight to the drawable below. The test is case-sensitive, but a name
    // ending in ".SVG" still gets there if the bitmap load gives nothing.
    if (!path.contains(".svg"))
        pixels = source->getImage(path, -1);
    if (!pixels.isValid())
        if (const auto drawable = source->getDrawable(path))
        {
            // Drawn at 36 pixels and shown at 18 points, which gives two pixels per point for a
            // sharp icon on a high-density strip.
            constexpr int side = 36;
            pixels = juce::Image(juce::Image::ARGB, side, side, true);
            juce::Graphics g(pixels);
            drawable->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, side, side), juce::RectanglePlacement::centred,
                                 1.0f);
        }
    if (!pixels.isValid())
        return {};
    auto icon = platform::touchbar::Image::fromPixels(pixels);
    // Applies to bitmaps too, whatever their size: one of 64 by 64 pixels is also shown at 18 by
    // 18 points.
    icon.width = icon.height = 18.0f;
    return icon;
}

// Copies both the normal and the active look in one go, so that a toggle needs no new icon
// loading, only showOn().
void ButtonLook::readFrom(LayoutComponent& holder)
{
    const auto& style = holder.getStyle();
    normalColor = colourOf(style.backgroundColor);
    activeColor = colourOf(style.backgroundColorActive);
    normalTextColor = colourOf(style.color);
    activeTextColor = colourOf(style.colorActive);
    normalIcon = makeIcon(style.backgroundImage.getValue(), holder.getSkinSource());
    activeIcon = makeIcon(style.backgroundImageActive.getValue(), holder.getSkinSource());
}

// Sets all parts on each call, so nothing of the previous state is left when the button toggles.
void ButtonLook::showOn(platform::touchbar::Button& native, bool on) const
{
    native.setBezelColour(on ? activeColor : normalColor);
    native.setTitleTextColour(on ? activeTextColor : normalTextColor);
    native.setImage(on ? activeIcon : normalIcon);
    native.setState(on);
}
} // namespace touchbarStyle

// --- ButtonProxy --------------------------------------------------------------------------------

ButtonProxy::~ButtonProxy() { unbind(); }

// Unbinding first keeps a second bind from leaving listeners on the old component. A holder whose
// component is not an image button is still followed, but gives the native button no look.
void ButtonProxy::bind(platform::touchbar::Button* native, LayoutComponent* holder)
{
    unbind();
    nsButton = native;
    layoutComponent = holder;
    if (holder == nullptr)
        return;
    holder->addListener(this);
    holder->addComponentListener(this);
    juceButton = dynamic_cast<StylableImageButtonComponent*>(holder->getStylableComponent());
    if (juceButton != nullptr)
    {
        // The cast names the listener base that is meant; the component listener is registered
        // separately on the next line.
        juceButton->addListener(static_cast<StylableImageButtonComponent::Listener*>(this));
        juceButton->addComponentListener(this);
        updateFromStyle(*holder);
        buttonStateChanged(juceButton);
    }
    // Comes after the style has been applied, so the grey is used only when nothing has set a
    // bezel colour.
    if (nsButton != nullptr && !nsButton->getBezelColour().has_value())
        nsButton->setBezelColour(juce::Colours::darkgrey);
}

// Can be called repeatedly and after either component has gone: a deleted one has already been set
// to null and is skipped.
void ButtonProxy::unbind()
{
    if (juceButton != nullptr)
    {
        juceButton->removeListener(static_cast<StylableImageButtonComponent::Listener*>(this));
        juceButton->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    look = {};
    nsButton = nullptr;
    layoutComponent = nullptr;
    juceButton = nullptr;
}

void ButtonProxy::updateFromStyle(LayoutComponent& holder)
{
    look.readFrom(holder);
    buttonStateChanged(juceButton);
}

// The argument is ignored in favour of the stored button. That is why callers may pass a null
// juceButton: the test below then returns.
void ButtonProxy::buttonStateChanged(StylableImageButtonComponent*)
{
    if (nsButton == nullptr || juceButton == nullptr)
        return;
    look.showOn(*nsButton, juceButton->getToggleState());
}

void ButtonProxy::styleChanged(LayoutComponent* holder)
{
    if (holder != nullptr && holder == layoutComponent)
        updateFromStyle(*holder);
}

// Only the pointers are dropped. JUCE calls this from the base Component destructor, when the
// derived part that holds the other listener list is already destroyed, so removeListener() must
// not be called here. The proxy listens to both components, hence two tests.
void ButtonProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == juceButton)
        juceButton = nullptr;
}

// --- PopoverProxy -------------------------------------------------------------------------------

PopoverProxy::~PopoverProxy() { unbind(); }

// Links the popover to its holder and gives it a collapsed button of its own, which stands in the
// strip until the popover opens.
void PopoverProxy::bind(platform::touchbar::PopoverItem* native, LayoutComponent* holder)
{
    unbind();
    nsPopover = native;
    layoutComponent = holder;
    if (holder == nullptr || native == nullptr)
        return;
    holder->addListener(this);
    holder->addComponentListener(this);
    juceButton = dynamic_cast<StylableImageButtonComponent*>(holder->getStylableComponent());
    if (juceButton != nullptr)
    {
        juceButton->addListener(static_cast<StylableImageButtonComponent::Listener*>(this));
        juceButton->addComponentListener(this);
        // The native button does not exist yet, so this reads the look and sets just the popover's
        // label. The button made below then starts with that label.
        updateFromStyle(*holder);
    }
    auto collapsed = std::make_unique<platform::touchbar::Button>(native->getCollapsedRepresentationLabel());
    // The popover takes over the button that holds this action, so the captured pointer is used by
    // something the popover itself owns.
    collapsed->setAction([native] { native->showPopover(); });
    // Opens the popover as soon as it is pressed instead of on release.
    collapsed->sendActionOn(platform::touchbar::Button::leftMouseDownMask);
    // Without a text the button shows its image alone.
    collapsed->setImagePosition(holder->getText().isNotEmpty() ? platform::touchbar::Button::ImagePosition::imageLeft
                                                               : platform::touchbar::Button::ImagePosition::imageOnly);
    // The address has to be taken before the move, which leaves the unique pointer empty.
    nsButton = collapsed.get();
    native->setCollapsedRepresentation(std::move(collapsed));
    // Now that the button exists, this second pass gives it the colours, icon and state that the
    // earlier one could not.
    buttonStateChanged(juceButton);
}

// The collapsed button stays in the popover with its action; only the link to the skin component
// ends.
void PopoverProxy::unbind()
{
    if (juceButton != nullptr)
    {
        juceButton->removeListener(static_cast<StylableImageButtonComponent::Listener*>(this));
        juceButton->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    look = {};
    nsPopover = nullptr;
    nsButton = nullptr;
    layoutComponent = nullptr;
    juceButton = nullptr;
}

void PopoverProxy::updateFromStyle(LayoutComponent& holder)
{
    look.readFrom(holder);
    buttonStateChanged(juceButton);
}

// The label on the popover is kept current even without a collapsed button, because bind() takes
// the button's first title from it.
void PopoverProxy::buttonStateChanged(StylableImageButtonComponent*)
{
    if (nsPopover == nullptr || juceButton == nullptr)
        return;
    const auto text = juceButton->getText();
    nsPopover->setCollapsedRepresentationLabel(text);
    if (nsButton == nullptr)
        return;
    nsButton->setTitle(text);
    look.showOn(*nsButton, juceButton->getToggleState());
}

void PopoverProxy::styleChanged(LayoutComponent* holder)
{
    if (holder != nullptr && holder == layoutComponent)
        updateFromStyle(*holder);
}

// Follows the holder's own text. The closing buttonStateChanged() sets label and title again from
// the skin button, so where there is one, its text has the last word.
void PopoverProxy::textChanged(LayoutComponent* holder)
{
    if (holder == nullptr || holder != layoutComponent || nsPopover == nullptr)
        return;
    const auto text = holder->getText();
    nsPopover->setCollapsedRepresentationLabel(text);
    if (nsButton != nullptr)
    {
        nsButton->setTitle(text);
        // A popover bound without text has an image-only button, which would not show a title that
        // arrives later.
        if (text.isNotEmpty())
            nsButton->setImagePosition(platform::touchbar::Button::ImagePosition::imageLeft);
    }
    buttonStateChanged(juceButton);
}

void PopoverProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == juceButton)
        juceButton = nullptr;
}

// --- LabelProxy ---------------------------------------------------------------------------------

LabelProxy::~LabelProxy() { unbind(); }

// The text is pushed across at once, so the label is right before the first change. A holder of
// another kind is followed but supplies no text.
void LabelProxy::bind(platform::touchbar::TextField* native, LayoutComponent* holder)
{
    unbind();
    nsLabel = native;
    layoutComponent = holder;
    if (holder == nullptr)
        return;
    holder->addListener(this);
    holder->addComponentListener(this);
    juceLabel = dynamic_cast<StylableGenericComponent*>(holder->getStylableComponent());
    if (juceLabel != nullptr)
    {
        juceLabel->addListener(this);
        juceLabel->addComponentListener(this);
        genericTextChanged(juceLabel);
    }
}

void LabelProxy::unbind()
{
    if (juceLabel != nullptr)
    {
        juceLabel->removeListener(this);
        juceLabel->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    nsLabel = nullptr;
    layoutComponent = nullptr;
    juceLabel = nullptr;
}

void LabelProxy::genericTextChanged(StylableGenericComponent*)
{
    if (nsLabel != nullptr && juceLabel != nullptr)
        nsLabel->setStringValue(juceLabel->getText());
}

// Reads the text again on a style change. No look is passed on, so colours and fonts of the native
// label are not touched here.
void LabelProxy::styleChanged(LayoutComponent*) { genericTextChanged(juceLabel); }

void LabelProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == juceLabel)
        juceLabel = nullptr;
}

// --- ProgressProxy ------------------------------------------------------------------------------

ProgressProxy::~ProgressProxy() { unbind(); }

// Sets up the native bar on the first bind and reuses it on later ones, then links it to the
// skin's progress component.
void ProgressProxy::bind(TouchbarProgress* native, LayoutComponent* holder)
{
    unbind();
    nsButton = native;
    layoutComponent = holder;
    if (holder == nullptr || native == nullptr)
        return;
    holder->addListener(this);
    holder->addComponentListener(this);
    // The bar comes first, so that the style's colours and the current value reach it.
    if (native->getIndicator() == nullptr)
    {
        auto bar = std::make_unique<platform::touchbar::FlatProgressBar>();
        bar->setFrame({ 0.0f, 0.0f, 100.0f, 30.0f });
        bar->setProgressColour(juce::Colours::red);
        bar->setEmptyColour(juce::Colours::lightgrey);
        bar->setMinValue(0.0);
        bar->setMaxValue(100.0);
        // The button keeps its progress as a fraction while the bar runs from 0 to 100, so 0.25
        // becomes 25.
        bar->setDoubleValue(native->getProgressValue() * 100.0);
        bar->setIndeterminate(false);
        bar->setSmallControlSize(true);
        bar->setAppearanceName("NSAppearanceNameVibrantDark");
        bar->setHidden(false);
        // The view owns the bar from here on; what remains is a plain pointer of the base type,
        // cast back below once the layout is set.
        auto* placed = native->addSubview(std::move(bar));
        using Edge = platform::touchbar::View::Edge;
        // The four constraints inset the bar by 4 on each side: in a button of 100 by 30 it takes
        // 92 by 22. The frame set above is just a starting size.
        native->addConstraint({ placed, Edge::leading, 1.0, 4.0 });
        native->addConstraint({ placed, Edge::trailing, 1.0, -4.0 });
        native->addConstraint({ placed, Edge::top, 1.0, 4.0 });
        native->addConstraint({ placed, Edge::bottom, 1.0, -4.0 });
        native->layout();
        auto* indicator = static_cast<platform::touchbar::FlatProgressBar*>(placed);
        indicator->startAnimation();
        // Recording the bar here is what makes the test above skip this block on the next bind, so
        // no second bar is added.
        native->setIndicator(indicator);
    }
    juceProgress = dynamic_cast<StylableProgressComponent*>(holder->getStylableComponent());
    if (juceProgress != nullptr)
    {
        juceProgress->addListener(this);
        juceProgress->addComponentListener(this);
        updateFromStyle(*holder);
    }
    // Grey is used only if the style has not already set a colour in updateFromStyle().
    if (!native->getBezelColour().has_value())
        native->setBezelColour(juce::Colours::darkgrey);
}

void ProgressProxy::unbind()
{
    if (juceProgress != nullptr)
    {
        juceProgress->removeListener(this);
        juceProgress->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    // The bar itself is left in the native button, ready for the next bind.
    look = {};
    normalOverTextColor = activeOverTextColor = std::nullopt;
    nsButton = nullptr;
    layoutComponent = nullptr;
    juceProgress = nullptr;
}

// The bar takes its colours from the style's hover entries: colorOver for the empty part and
// colorActiveOver for the filled part. They replace the red and light grey set in bind(). The
// button behind it uses the normal look alone, as progress has no on state.
void ProgressProxy::updateFromStyle(LayoutComponent& holder)
{
    look.readFrom(holder);
    const auto& style = holder.getStyle();
    normalOverTextColor = touchbarStyle::colourOf(style.colorOver);
    activeOverTextColor = touchbarStyle::colourOf(style.colorActiveOver);
    if (nsButton == nullptr)
        return;
    if (auto* bar = nsButton->getIndicator())
    {
        bar->setEmptyColour(normalOverTextColor);
        bar->setProgressColour(activeOverTextColor);
    }
    nsButton->setBezelColour(look.normalColor);
    nsButton->setTitleTextColour(look.normalTextColor);
    // Sends the value along with the colours, so one style update leaves the native side complete.
    progressValueChanged(juceProgress);
}

void ProgressProxy::progressValueChanged(StylableProgressComponent*)
{
    if (nsButton != nullptr && juceProgress != nullptr)
        nsButton->setProgressValue(juceProgress->getValue());
}

void ProgressProxy::styleChanged(LayoutComponent* holder)
{
    if (holder != nullptr && holder == layoutComponent && juceProgress != nullptr)
        updateFromStyle(*holder);
}

void ProgressProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == juceProgress)
        juceProgress = nullptr;
}

// --- SliderProxy --------------------------------------------------------------------------------

SliderProxy::~SliderProxy() { unbind(); }

// Brings the skin slider's current value over at once. Style is not followed here, just the value.
void SliderProxy::bind(TouchbarSlider* native, LayoutComponent* holder)
{
    unbind();
    nsSlider = native;
    layoutComponent = holder;
    if (holder == nullptr)
        return;
    holder->addListener(this);
    holder->addComponentListener(this);
    juceSlider = dynamic_cast<StylableImageSliderComponent*>(holder->getStylableComponent());
    if (juceSlider != nullptr)
    {
        juceSlider->addListener(static_cast<StylableImageSliderComponent::Listener*>(this));
        juceSlider->addComponentListener(this);
        imageSliderValueChanged(juceSlider);
    }
}

void SliderProxy::unbind()
{
    if (juceSlider != nullptr)
    {
        juceSlider->removeListener(static_cast<StylableImageSliderComponent::Listener*>(this));
        juceSlider->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    nsSlider = nullptr;
    layoutComponent = nullptr;
    juceSlider = nullptr;
}

void SliderProxy::imageSliderValueChanged(StylableImageSliderComponent*)
{
    if (nsSlider != nullptr && juceSlider != nullptr)
        nsSlider->setDoubleValue(juceSlider->getValue());
}

void SliderProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == juceSlider)
        juceSlider = nullptr;
}

// --- ComponentImageProxy ------------------------------------------------------------------------

ComponentImageProxy::~ComponentImageProxy() { unbind(); }

// The component is looked up once, at this moment. If the id is unknown or belongs to another kind
// of component, the proxy stays unlinked until the next bind. No picture is taken yet; that
// happens on the first text change.
void ComponentImageProxy::bind(TouchbarComponentImage* native, const juce::String& id, LayoutManager& manager)
{
    unbind();
    nsView = native;
    componentImageId = id;
    layoutComponent = dynamic_cast<LayoutComponent*>(manager.getRegistry().getComponentById(id, false));
    if (layoutComponent == nullptr)
        return;
    layoutComponent->addListener(this);
    layoutComponent->addComponentListener(this);
}

void ComponentImageProxy::unbind()
{
    if (layoutComponent != nullptr)
    {
        layoutComponent->removeListener(this);
        layoutComponent->removeComponentListener(this);
    }
    componentImageId.clear();
    nsView = nullptr;
    layoutComponent = nullptr;
}

// Redraws the picture by briefly giving the component the size of the native view. Its own bounds
// are restored before the image is handed over.
void ComponentImageProxy::textChanged(LayoutComponent* component)
{
    if (component == nullptr || component != layoutComponent || nsView == nullptr)
        return;
    const auto frame = nsView->getFrame();
    const auto kept = component->getBounds();
    component->setBounds(0, 0, static_cast<int>(frame.getWidth()), static_cast<int>(frame.getHeight()));
    // setBounds() calls resized() only when the size differs, so this makes sure the children are
    // laid out in either case.
    component->resized();
    // The factor of 2 gives two pixels per point: a view of 100 by 30 yields an image of 200 by
    // 60. An empty view yields an invalid image, and the old picture stays.
    const auto snapshot = component->createComponentSnapshot(component->getLocalBounds(), true, 2.0f);
    component->setBounds(kept);
    if (snapshot.isValid())
        nsView->setImage(platform::touchbar::Image::fromPixels(snapshot));
}

void ComponentImageProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
}

// --- AudioTimelineProxy -------------------------------------------------------------------------

AudioTimelineProxy::~AudioTimelineProxy() { unbind(); }

// The holder is followed just for its deletion; content and position come from the timeline
// component inside it. As above, the id is looked up once.
void AudioTimelineProxy::bind(TouchbarWaveform* native, const juce::String& id, LayoutManager& manager)
{
    unbind();
    nsView = native;
    componentImageId = id;
    layoutComponent = dynamic_cast<LayoutComponent*>(manager.getRegistry().getComponentById(id, false));
    if (layoutComponent == nullptr)
        return;
    layoutComponent->addComponentListener(this);
    timeline = dynamic_cast<StylableAudioTimelineComponent*>(layoutComponent->getStylableComponent());
    if (timeline == nullptr)
        return;
    timeline->addListener(this);
    // The waveform and the position are both sent now, so the view need not wait for playback or a
    // change of content.
    timelineContentChanged(timeline);
    timelinePositionChanged(timeline);
    timeline->addComponentListener(this);
}

void AudioTimelineProxy::unbind()
{
    if (timeline != nullptr)
    {
        timeline->removeListener(this);
        timeline->removeComponentListener(this);
    }
    if (layoutComponent != nullptr)
        layoutComponent->removeComponentListener(this);
    componentImageId.clear();
    nsView = nullptr;
    layoutComponent = nullptr;
    timeline = nullptr;
}

// Renders the whole waveform again, so it runs on a change of content and not on movement of the
// play position. An invalid image leaves the last one showing.
void AudioTimelineProxy::timelineContentChanged(StylableAudioTimelineComponent*)
{
    if (nsView == nullptr || timeline == nullptr)
        return;
    const auto frame = nsView->getFrame();
    // Twice the view's size in each direction: 300 by 30 becomes 600 by 60. Fractions are cut off
    // before doubling, so a width of 99.7 gives 198.
    juce::Rectangle<int> area(0, 0, 2 * static_cast<int>(frame.getWidth()), 2 * static_cast<int>(frame.getHeight()));
    const auto image = timeline->renderWaveformImage(area);
    if (image.isValid())
        nsView->setImage(platform::touchbar::Image::fromPixels(image));
}

// Passes on just the position, which keeps playback from triggering a new rendering.
void AudioTimelineProxy::timelinePositionChanged(StylableAudioTimelineComponent*)
{
    if (nsView != nullptr && timeline != nullptr)
        nsView->setPosition(timeline->getPlayPosition());
}

// The holder and the timeline may go at different times, so each is checked by itself. Once the
// timeline is null, the two update methods above do nothing.
void AudioTimelineProxy::componentBeingDeleted(juce::Component& component)
{
    if (&component == layoutComponent)
        layoutComponent = nullptr;
    if (&component == timeline)
        timeline = nullptr;
}
} // namespace ormolay
