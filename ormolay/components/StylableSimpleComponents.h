#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** The skin's "empty": a container that paints nothing itself (its holder paints the style); it
    only shows the "tooltipText" parameter as its tooltip. */
class StylableEmptyComponent : public juce::Component,
                               public ComponentAdditionalBehaviour,
                               public juce::SettableTooltipClient
{
public:
    static constexpr const char* typeName = "empty";

    StylableEmptyComponent() { setPaintingIsUnclipped(true); }
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void paint(juce::Graphics&) override {}
};

/** The skin's "shadow": a soft drop shadow in the style's "background-color", shaped like the
    style's border placed 5 pixels inside the component, or a rectangle 10 pixels inside it when
    the style has no border. It paints nothing else. */
class StylableShadowComponent : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "shadow";
    static constexpr int shadowRadius = 10;

    StylableShadowComponent() { setPaintingIsUnclipped(true); }
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::DropShadow& getDropShadow() const noexcept { return dropShadow; }

private:
    void paintShadow(juce::Graphics& g);

    BorderPainter borderPainter;
    LayoutColor shadowColour;
    juce::DropShadow dropShadow;
    PaintCache cache;
};

/** The skin's "canvas": on black, draws the items of its data source in order, each a command
    ("default": "fillRect", "fillEllipse", "drawLine" or "drawVerticalLine") with its "bounds"
    (four integers separated by commas, semicolons or blanks) in its "colour" (juce::Colour text).
    Without a data source it paints nothing at all. */
class StylableCanvasComponent : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "canvas";

    StylableCanvasComponent() { setPaintingIsUnclipped(true); }
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    void dataSourceChanged(DataSourceBase* source) override;
    void selectionChanged(DataSourceBase*) override {}
    void paint(juce::Graphics& g) override;
};

/** The skin's "colorpicker": a juce::ColourSelector whose colour is its value, held as
    juce::Colour text in a hidden editor whose changes reach the editor's listeners (the action
    manager). Parameters "showAlphaChannel", "showColourAtTop", "showSliders" and
    "showColourspace" pick the selector's parts (all four when none is given). */
class StylableColorPickerComponent : public juce::Component,
                                     public juce::ChangeListener,
                                     public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "colorpicker";

    StylableColorPickerComponent();
    ~StylableColorPickerComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** A String value sets the selector's colour; the change reports once the selector's change
        message arrives. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    bool handlesMouseEvents() const override { return true; }

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void resized() override;

    void addTextEditorListener(juce::TextEditor::Listener* listener);
    void removeTextEditorListener(juce::TextEditor::Listener* listener);
    /** Null before initialise. */
    juce::ColourSelector* getColourSelector() const noexcept { return colourSelector.get(); }
    const juce::TextEditor& getValueEditor() const noexcept { return valueEditor; }

private:
    std::unique_ptr<juce::ColourSelector> colourSelector;
    juce::TextEditor valueEditor;
    std::unique_ptr<juce::LookAndFeel> ownLookAndFeel;
    juce::Array<juce::TextEditor::Listener*> textEditorListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableColorPickerComponent)
};
} // namespace ormolay
