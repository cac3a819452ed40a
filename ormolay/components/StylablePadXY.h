#pragma once

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/StylableImageSliderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** The skin's "pad": a two-dimensional controller. A pin (a skin button of its own, "pad-pin") is
    dragged over the pad; its place is two Normal values, X from the left and Y from the bottom,
    carried out through two hidden sliders whose holders bind the pad's two addresses. The pin may
    leave the pad but for the part "onScreenMinimumProportion" of its size. Message thread. */
class StylablePadXY : public StylableGenericComponent, public juce::ComponentListener
{
public:
    /** The pin: a button that follows the pointer while pressed and hands double clicks to the pad. */
    class PadButton : public StylableImageButtonComponent
    {
    public:
        PadButton() = default;

        void setRatio(double newRatio) noexcept { ratio = newRatio; }
        double getRatio() const noexcept { return ratio; }
        void setDoubleClickTarget(juce::Component* target) noexcept { doubleClickTarget = target; }
        juce::ComponentDragger& getDragger() noexcept { return dragger; }
        juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override { juce::Button::paint(g); }
        void resized() override;

    private:
        juce::ComponentDragger dragger;
        juce::ComponentBoundsConstrainer constrainer;
        double ratio = 0.0;
        juce::Component* doubleClickTarget = nullptr;
    };

    static constexpr const char* typeName = "pad";

    StylablePadXY();
    ~StylablePadXY() override;

    juce::String getTypeName() const override { return typeName; }
    bool handlesMouseEvents() const override { return true; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    /** The X or the Y address moves the pin there; other addresses are ignored. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** The X or Y slider's Normal value; invalid for other addresses. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

    /** The pad's X and Y (0 to 1, Y from the bottom) for a pin whose top-left corner is there. */
    juce::Point<double> proportionsForPinAt(juce::Point<int> pinPosition) const;
    /** The pin's top-left corner for those proportions. */
    juce::Point<int> pinPositionFor(double x, double y) const;

    bool hasPin() const noexcept { return pinShown; }
    bool hasBindings() const noexcept { return bound; }
    PadButton& getPin() noexcept { return pin; }
    LayoutComponent& getPinHolder() noexcept { return pinHolder; }
    StylableImageLinearSliderComponent& getXSlider() noexcept { return xSlider; }
    StylableImageLinearSliderComponent& getYSlider() noexcept { return ySlider; }
    LayoutComponent& getXHolder() noexcept { return xHolder; }
    LayoutComponent& getYHolder() noexcept { return yHolder; }
    double getXProportion() const noexcept { return xProportion; }
    double getYProportion() const noexcept { return yProportion; }
    double getOnScreenMinimumProportion() const noexcept { return onScreenMinimumProportion; }
    juce::Point<double> getDefaultPosition() const noexcept { return { defaultX, defaultY }; }

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    class AncestorWatcher;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    /** The pad or an ancestor was shown or hidden. */
    void ancestorVisibilityChanged();
    void readPadParams(const juce::XmlElement& element);
    void setUpPin(const juce::XmlElement& pinElement);
    void setUpBindings(const juce::XmlElement& element);
    void movePinFromControl(juce::Point<int> position);

    PadButton pin;
    LayoutComponentStyle pinStyle;
    double xProportion = 0.5, yProportion = 0.5;
    double onScreenMinimumProportion = 0.0;
    bool movingFromControl = false;
    LayoutComponentStyle holderStyle; // the holders' own (empty) style
    LayoutComponent pinHolder { nullptr, &holderStyle, nullptr, false };
    LayoutComponent xHolder { nullptr, &holderStyle, nullptr, false };
    StylableImageLinearSliderComponent xSlider;
    LayoutComponent yHolder { nullptr, &holderStyle, nullptr, false };
    StylableImageLinearSliderComponent ySlider;
    double defaultX = -1.0, defaultY = -1.0;
    bool pinShown = false;
    bool bound = false;
    std::unique_ptr<AncestorWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylablePadXY)
};
} // namespace ormolay
