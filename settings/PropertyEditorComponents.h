#pragma once

#include "plinth/widgets/PopupColourSelector.h"
#include "settings/PropertyComponent.h"
#include "settings/lexarium/LocalisationListener.h"
#include "settings/lexarium/LocalisedWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The ordinary editor components: each shows its value when built and after every change of it,
// writes only what the user does, and is disabled while the value is not editable. Nothing reaches
// a value that is not editable, and showing a value never writes it. Message thread.

namespace settings
{
/** A check box or push button for a bool; inverted shows and sets the opposite. */
class BoolPropertyEditorComponent : public juce::Component,
                                    public PropertyComponent,
                                    public juce::Button::Listener,
                                    public lexarium::LocalisationListener,
                                    public juce::SettableTooltipClient
{
public:
    /** Takes ownership of the button; one with an empty name makes the component 30 × 30. */
    BoolPropertyEditorComponent(PropertyValue& value, juce::Button* button, bool inverted);
    ~BoolPropertyEditorComponent() override;

    juce::Button& getButton() const noexcept { return *button; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void buttonClicked(juce::Button* button) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;
    void resized() override;

private:
    void updateFromValue();

    std::unique_ptr<juce::Button> button;
    bool inverted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BoolPropertyEditorComponent)
};

/** A slider in whole steps showing the value × factor; an edit stores slider value ÷ factor. */
class IntPropertyEditorComponent : public PropertyComponent, public juce::Slider, public juce::MessageListener
{
public:
    /** A doubleClickValue outside minimum to maximum gives no double-click return. */
    IntPropertyEditorComponent(int sliderStyle, PropertyValue& value, int minimum, int maximum, int doubleClickValue,
                               double factor);
    ~IntPropertyEditorComponent() override;

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void valueChanged() override;
    void handleMessage(const juce::Message& message) override;

private:
    /** On another thread than the message thread it posts itself a message and shows the value then. */
    void updateFromValue();

    double factor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IntPropertyEditorComponent)
};

/** A 100 × 20 slider for a real number; a double-click returns it to the middle of its range. */
class DoublePropertyEditorComponent : public PropertyComponent, public juce::Slider
{
public:
    DoublePropertyEditorComponent(PropertyValue& value, int sliderStyle, int textBoxPosition, double minimum,
                                  double maximum, double interval);
    ~DoublePropertyEditorComponent() override;

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void valueChanged() override;

private:
    void updateFromValue();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DoublePropertyEditorComponent)
};

/** A file or folder chooser for a string holding a path; the path is kept as written. */
class FilePropertyEditorComponent : public PropertyComponent,
                                    public juce::Component,
                                    public juce::FilenameComponentListener,
                                    public juce::SettableTooltipClient
{
public:
    /** The title is not shown. */
    FilePropertyEditorComponent(PropertyValue& value, const juce::String& browseButtonText, bool isDirectory,
                                const juce::String& title, const juce::String& wildcard);
    ~FilePropertyEditorComponent() override;

    juce::FilenameComponent& getChooser() noexcept { return chooser; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void filenameComponentChanged(juce::FilenameComponent* component) override;
    void resized() override;
    /** Goes to the chooser. */
    void setTooltip(const juce::String& newTooltip) override;

private:
    void updateFromValue();

    bool isDirectory;
    juce::File currentFile;
    juce::FilenameComponent chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilePropertyEditorComponent)
};

/** A colour swatch for a colour value (settings::ColourPropertyValue); opaque keeps full alpha. */
class ColourPropertyEditorComponent : public PropertyComponent, public juce::Component, public juce::ChangeListener
{
public:
    ColourPropertyEditorComponent(PropertyValue& value, bool opaque);
    ~ColourPropertyEditorComponent() override;

    plinth::PopupColourSelector& getSelector() const noexcept { return *selector; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void resized() override;

private:
    void updateFromValue();
    juce::Colour getValueColour() const;

    std::unique_ptr<plinth::PopupColourSelector> selector;
    // The selector's colour right after it was given the value's: its announcement of that colour
    // comes back asynchronously and is not a choice of the user's.
    juce::Colour shownColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColourPropertyEditorComponent)
};

/** A drop-down list: an int value is the entry's index, a string value its shown (translated) text. */
class ListPropertyEditorComponent : public juce::Component,
                                    public PropertyComponent,
                                    public juce::ComboBox::Listener,
                                    public juce::SettableTooltipClient
{
public:
    ListPropertyEditorComponent(PropertyValue& value, const juce::StringArray& items);
    ~ListPropertyEditorComponent() override;

    juce::ComboBox& getComboBox() noexcept { return comboBox; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void resized() override;
    /** Goes to the combo box. */
    void setTooltip(const juce::String& newTooltip) override;

private:
    void updateFromValue();
    void updateValue();

    lexarium::LocalisedComboBox comboBox;
    bool matchesText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ListPropertyEditorComponent)
};

/** A row (or column) of radio buttons: an int value is the button's index, a string its shown text. */
class EnumerablePropertyEditorComponent : public juce::Component,
                                          public PropertyComponent,
                                          public juce::Button::Listener
{
public:
    /** Tooltips count only when there are as many as items. */
    EnumerablePropertyEditorComponent(PropertyValue& value, const juce::StringArray& items,
                                      const juce::StringArray& tooltips, bool vertical);
    ~EnumerablePropertyEditorComponent() override;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::Button& getButton(int index) const { return *buttons[index]; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    void updateFromValue();
    void updateValue();

    juce::OwnedArray<lexarium::LocalisedToggleButton> buttons;
    bool matchesText;
    bool vertical;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnumerablePropertyEditorComponent)
};
} // namespace settings
