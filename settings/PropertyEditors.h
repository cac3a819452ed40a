#pragma once

#include "settings/PropertyEditor.h"

namespace settings
{
// The descriptors of the ordinary editors: a button for a bool, sliders for numbers, a file chooser,
// colour swatches, a drop-down list and a row of radio buttons. Each is immutable after construction
// (IntPropertyEditor's slider style aside), and its getters give back the parameters it was built with.

/** A push button that stays down while on, or a check box; inverted shows and sets the opposite.
    Suits any defined value. */
class BoolPropertyEditor final : public PropertyEditor
{
public:
    /** text names the button and is its (translated) caption. */
    BoolPropertyEditor(const juce::String& text, bool asTextButton, bool inverted);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    const juce::String& getText() const noexcept { return text; }
    bool isTextButton() const noexcept { return asTextButton; }
    bool isInverted() const noexcept { return inverted; }

private:
    juce::String text;
    bool asTextButton;
    bool inverted;

    JUCE_LEAK_DETECTOR(BoolPropertyEditor)
};

/** A slider in whole steps from minimum to maximum for an int or double value, showing the value
    times factor. The two-argument form has no double-click value (it is minimum - 1, outside the
    range) and factor 1. */
class IntPropertyEditor final : public PropertyEditor
{
public:
    IntPropertyEditor(int minimum, int maximum);
    IntPropertyEditor(int minimum, int maximum, int doubleClickValue, double factor);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    /** The framework slider's style number (juce::Slider::SliderStyle); 2, the bar, by default. */
    void setSliderStyle(int newStyle) noexcept { sliderStyle = newStyle; }

    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }
    int getDoubleClickValue() const noexcept { return doubleClickValue; }
    /** A double-click value inside the range; false for the two-argument form. */
    bool hasDoubleClickValue() const noexcept { return minimum <= doubleClickValue && doubleClickValue <= maximum; }
    double getFactor() const noexcept { return factor; }
    int getSliderStyle() const noexcept { return sliderStyle; }

private:
    int minimum;
    int maximum;
    int doubleClickValue;
    double factor;
    int sliderStyle = 2; // juce::Slider::LinearBar

    JUCE_LEAK_DETECTOR(IntPropertyEditor)
};

/** A slider from minimum to maximum in steps of interval for an int or double value. */
class DoublePropertyEditor final : public PropertyEditor
{
public:
    /** sliderStyle: juce::Slider::SliderStyle; textBoxPosition: juce::Slider::TextEntryBoxPosition. */
    DoublePropertyEditor(int sliderStyle, int textBoxPosition, double minimum, double maximum, double interval);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    int getSliderStyle() const noexcept { return sliderStyle; }
    int getTextBoxPosition() const noexcept { return textBoxPosition; }
    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }
    double getInterval() const noexcept { return interval; }

private:
    int sliderStyle;
    int textBoxPosition;
    double minimum;
    double maximum;
    double interval;

    JUCE_LEAK_DETECTOR(DoublePropertyEditor)
};

/** A file (or folder) chooser for a string value holding a path. */
class FilePropertyEditor final : public PropertyEditor
{
public:
    /** wildcard: the chooser's file pattern, empty for every file. The title is carried along only. */
    FilePropertyEditor(const juce::String& browseButtonText, bool isDirectory, const juce::String& title,
                       const juce::String& wildcard);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    const juce::String& getBrowseButtonText() const noexcept { return browseButtonText; }
    bool choosesDirectory() const noexcept { return isDirectory; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getWildcard() const noexcept { return wildcard; }

private:
    juce::String browseButtonText;
    bool isDirectory;
    juce::String title;
    juce::String wildcard;

    JUCE_LEAK_DETECTOR(FilePropertyEditor)
};

/** A colour swatch whose selector keeps full alpha. Suits a colour value with an opaque colour. */
class OpaqueColourPropertyEditor final : public PropertyEditor
{
public:
    OpaqueColourPropertyEditor() = default;

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

private:
    JUCE_LEAK_DETECTOR(OpaqueColourPropertyEditor)
};

/** A colour swatch whose selector lets the user choose alpha. It suits the same values as the
    opaque editor (a colour value with an opaque colour). */
class TransparentColourPropertyEditor final : public PropertyEditor
{
public:
    TransparentColourPropertyEditor() = default;

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

private:
    JUCE_LEAK_DETECTOR(TransparentColourPropertyEditor)
};

/** A drop-down list of the items: an int value is the chosen index, a string value its text. */
class ListPropertyEditor final : public PropertyEditor
{
public:
    explicit ListPropertyEditor(const juce::StringArray& items);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    const juce::StringArray& getItems() const noexcept { return items; }

private:
    juce::StringArray items;

    JUCE_LEAK_DETECTOR(ListPropertyEditor)
};

/** A row (or column) of radio buttons captioned with the items: an int value is the chosen index,
    a string value its text. Tooltips count only when there are as many as items. */
class EnumerablePropertyEditor final : public PropertyEditor
{
public:
    EnumerablePropertyEditor(const juce::StringArray& items, const juce::StringArray& tooltips, bool vertical);

    PropertyEditor* clone() const override;
    bool acceptsValue(const PropertyValue& value) const override;
    juce::Component* createComponent(PropertyValue& value) const override;

    const juce::StringArray& getItems() const noexcept { return items; }
    const juce::StringArray& getTooltips() const noexcept { return tooltips; }
    bool isVertical() const noexcept { return vertical; }

private:
    juce::StringArray items;
    juce::StringArray tooltips;
    bool vertical;

    JUCE_LEAK_DETECTOR(EnumerablePropertyEditor)
};
} // namespace settings
