#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/TemplatedString.h"
#include "ormolay/style/TextPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The skin's "block" (and the body): a background, a text with its icon and a border from the
    holder's style; it shows the values pushed to it with a prefix, a suffix and a count of
    decimals, lights up while a Logic value is true, flashes white on a Trigger and can follow a
    data source's selection. Message thread; repaints asked for on other threads are posted. */
class StylableGenericComponent : public juce::ImageComponent,
                                 public ComponentAdditionalBehaviour,
                                 public juce::MessageListener,
                                 private juce::Timer
{
public:
    /** Told after the displayed text may have changed (read it with getText). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void genericTextChanged(StylableGenericComponent*) = 0;
    };

    static constexpr const char* typeName = "block";

    StylableGenericComponent();
    ~StylableGenericComponent() override;

    /** Appends a listener unless it is already there; null is ignored. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** The displayed text: prefix, text and suffix, with template arguments substituted. */
    juce::String getText() const override { return textPainter.getText(); }
    void setText(const juce::String& newText) override;
    void setBackgroundColor(const LayoutColor& colour) override;
    void setBackgroundColorActive(const LayoutColor& colour) override;
    void setBackgroundOverlayColor(const LayoutColor& colour) override;
    void setBackgroundOverlayColorActive(const LayoutColor& colour) override;
    void setBorderColor(const LayoutColor& colour) override;
    void setBorderColorOver(const LayoutColor& colour) override;
    bool setTemplateArguments(const juce::StringPairArray& arguments) override;
    bool usesTemplateArguments() const override;
    void getTemplateArgumentNames(juce::StringArray& names) const override;
    /** The address is not used. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** A String value of the displayed text. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    void dataSourceChanged(DataSourceBase* source) override;
    /** Shows the "default" text of the first selected item; empty without a selection. */
    void selectionChanged(DataSourceBase* source) override;
    void enablementChanged(DataSourceBase*) override {}
    using juce::ImageComponent::enablementChanged;

    bool isFlashing() const noexcept { return flashing; }
    bool isFlashTimerRunning() const { return isTimerRunning(); }
    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }
    const TextPainter& getTextPainter() const noexcept { return textPainter; }
    const BackgroundPainter& getBackgroundPainter() const noexcept { return backgroundPainter; }
    const BorderPainter& getBorderPainter() const noexcept { return borderPainter; }

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void childrenChanged() override;
    /** True when nothing would be painted in the present state: no child, text, border or fill. */
    bool paintsNothing() const;
    /** What of the component (in its own coordinates) its next paint covers when its top left
        lies at the position on a software renderer's device of the bounds: its kept face's
        (nothing when the face would be painted afresh). */
    PaintCache::Cover faceCover(juce::Point<int> positionOnDevice, juce::Rectangle<int> device);
    /** Whether its paint, and what it paints over its children, paint nothing at all. */
    bool paintsNothingOfItsOwn() const;

protected:
    void requestRepaint();
    void notifyTextChanged();

    TextPainter textPainter;
    BorderPainter borderPainter;
    BackgroundPainter backgroundPainter;
    SkinSource* skinSource = nullptr;

private:
    void timerCallback() override;
    void handleMessage(const juce::Message& message) override;
    void readParams(const juce::XmlElement& element);
    void setBackgroundImage(const juce::String& name, const juce::String& enabledText);
    void updateOpaque();
    /** The style's opacity as the component's alpha, or none while the component paints nothing. */
    void updateAlpha();
    bool paintsThroughOwnLayer() const;
    void paintContent(juce::Graphics& g, bool inOwnLayer);
    /** Whether the face is drawn from faceCache (not painted straight at each paint). */
    bool keepsFace() const;
    PaintCache::Key faceKey() const;
    /** The background, the text and the border, clipped to a bordered outline. Straight into the
        window's device, a large plain fill leaves out what the widgets painted after it cover. */
    void paintFace(juce::Graphics& g, bool intoDevice = false);

    /** The face as last painted, drawn again while the painters and the size stay. */
    PaintCache faceCache;

    juce::Array<Listener*> listeners;
    bool widthFollowsText = false;
    int lastTextWidth = 0;
    int numberOfDecimalPlaces = 2;
    juce::String unit, preunit;
    bool dynamicTooltipText = false;
    bool flashing = false;
    bool hasStyleOpacity = false;
    /** The alpha is left at one for the style's opacity while nothing is painted. */
    bool alphaLifted = false;
    float styleOpacity = 1.0f;
    int flashDurationMs = 50;
    TemplatedString backgroundImage, backgroundImageEnabled;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableGenericComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableGenericComponent)
};
} // namespace ormolay
