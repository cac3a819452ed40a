#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace ormolay
{
/** Anything that has a current colour to hand out (the pop-up's selectors). */
class ColorGetter
{
public:
    virtual ~ColorGetter() = default;
    virtual juce::Colour getColour() const = 0;
};

/** A colour swatch that opens a colour selector in a pop-up when pressed; the owner supplies the
    colour and takes the one picked. Message thread. */
class ColourEditorComponent : public juce::Component, public juce::ChangeListener
{
public:
    explicit ColourEditorComponent(bool showResetButton);
    /** An open pop-up is closed first: its selectors report to this editor. */
    ~ColourEditorComponent() override;

    virtual void setColour(juce::Colour colour) = 0;
    virtual void resetToDefault() = 0;
    virtual juce::Colour getColour() const = 0;
    virtual juce::Colour getDefaultColour() const = 0;

    /** Re-reads the colour and repaints when it changed. */
    void refresh();
    void setSwatchesMode(bool swatchesOnly) noexcept { swatchesMode = swatchesOnly; }
    bool isSwatchesMode() const noexcept { return swatchesMode; }
    void setSwatchColours(const juce::Array<juce::Colour>& colours) { swatchColours = colours; }
    const juce::Array<juce::Colour>& getSwatchColours() const noexcept { return swatchColours; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    juce::Colour cachedColour { juce::Colours::transparentBlack };
    juce::Array<juce::Colour> swatchColours;
    const bool showReset;
    bool swatchesMode = false;
};

/** The pop-up's content: a full colour selector, or in swatches mode a row of swatches, and an
    optional "Reset to Default" button. */
class ColourSelectorComp : public juce::Component, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    class ColourSelectorWithSwatches : public juce::ColourSelector, public ColorGetter
    {
    public:
        ColourSelectorWithSwatches();
        juce::Colour getColour() const override { return getCurrentColour(); }
        int getNumSwatches() const override { return swatches.size(); }
        juce::Colour getSwatchColour(int index) const override;
        void setSwatchColour(int, const juce::Colour&) override {}
        juce::Array<juce::Colour> swatches;
    };

    class SwatchesColourSelector : public juce::Component, public juce::ChangeBroadcaster, public ColorGetter
    {
    public:
        class SwatchComponent : public juce::Component
        {
        public:
            SwatchComponent(SwatchesColourSelector& selectorOwner, juce::Colour swatchColour)
                : owner(selectorOwner), colour(swatchColour)
            {
            }
            void mouseDown(const juce::MouseEvent&) override;
            void paint(juce::Graphics& g) override;

        private:
            SwatchesColourSelector& owner;
            juce::Colour colour;
        };

        juce::Colour getColour() const override { return currentColour; }
        void setCurrentColour(juce::Colour colour) { currentColour = colour; }
        void setSwatches(const juce::Array<juce::Colour>& colours);
        int getNumSwatches() const noexcept { return static_cast<int>(swatchComponents.size()); }
        SwatchComponent* getSwatch(int index) const { return swatchComponents[static_cast<size_t>(index)].get(); }
        void resized() override;

    private:
        juce::Colour currentColour;
        std::vector<std::unique_ptr<SwatchComponent>> swatchComponents;
    };

    ColourSelectorComp(ColourEditorComponent& editor, bool showResetButton, bool swatchesOnly);
    ~ColourSelectorComp() override;

    void setSwatchColours(const juce::Array<juce::Colour>& colours);
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    ColourSelectorWithSwatches& getColourSelector() noexcept { return colourSelector; }
    SwatchesColourSelector& getSwatchesSelector() noexcept { return swatchesSelector; }

private:
    ColourEditorComponent& owner;
    const bool swatchesMode;
    ColourSelectorWithSwatches colourSelector;
    SwatchesColourSelector swatchesSelector;
    juce::TextButton resetButton { "Reset to Default" };
};
} // namespace ormolay
