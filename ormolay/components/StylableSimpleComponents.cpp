/*
 * Implements four plain skin components: a container with a tooltip, a drop shadow, a canvas
 * driven by a data source and a colour picker. The shadow, the canvas and the picker run their
 * style step from initialise without a repaint; later style changes may ask TimedRepainter for
 * one. The shadow turns style and size into a cached image, while the canvas reads its items
 * afresh at each paint. In the picker a colour goes into the selector, comes back as a change
 * message, is stored as text in the editor and then goes to the listeners. The selector exists
 * only after initialise, so the picker's other methods check for null.
 */
#include "ormolay/components/StylableSimpleComponents.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
// --- empty ---------------------------------------------------------------------------------------

void StylableEmptyComponent::initialise(const LayoutComponentStyle&, const juce::String&, SkinSource*,
                                        const juce::XmlElement* element)
{
    if (element == nullptr)
        return;
    // A param needs both attributes to count; if several name the tooltip, the last one wins.
    for (const auto* param : element->getChildWithTagNameIterator("param"))
        if (param->hasAttribute("name") && param->hasAttribute("value")
            && param->getStringAttribute("name") == "tooltipText")
            setTooltip(param->getStringAttribute("value"));
}

// --- shadow --------------------------------------------------------------------------------------

void StylableShadowComponent::initialise(const LayoutComponentStyle& style, const juce::String&, SkinSource* source,
                                         const juce::XmlElement*)
{
    applyStyle(style, source, false);
}

void StylableShadowComponent::applyStyle(const LayoutComponentStyle& style, SkinSource*, bool repaintNow)
{
    shadowColour = style.backgroundColor;
    borderPainter.applyStyle(style);
    dropShadow.colour = shadowColour.getColour();
    dropShadow.radius = shadowRadius;
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableShadowComponent::resized()
{
    // Half the radius is left free on each side: a 100 by 60 component gets a 90 by 50 border at
    // (5, 5).
    borderPainter.setPosition(shadowRadius / 2, shadowRadius / 2);
    borderPainter.setSize(getWidth() - shadowRadius, getHeight() - shadowRadius);
}

void StylableShadowComponent::paint(juce::Graphics& g)
{
    // The shadow spreads its radius past the shape, which lies inside the component; it paints
    // unclipped.
    const PaintCache::Key key { borderPainter.getPaintVersion(), dropShadow.colour.getARGB(),
                                static_cast<juce::uint32>(getWidth()), static_cast<juce::uint32>(getHeight()) };
    // The key holds what can change the picture: border version, colour and size. The radius is a
    // constant and needs no place in it. The area grows by the radius on each side, as the shadow
    // of a border 5 pixels inside would otherwise be cut off at the component's edge.
    cache.draw(g, getLocalBounds().expanded(shadowRadius), key,
               [this](juce::Graphics& target) { paintShadow(target); });
}

void StylableShadowComponent::paintShadow(juce::Graphics& g)
{
    // Without a border a 100 by 60 component casts the shadow of an 80 by 40 rectangle at (10,
    // 10). Below 20 pixels the subtraction turns negative, so the size stops at 0.
    if (borderPainter.hasBorder())
        dropShadow.drawForPath(g, borderPainter.createOutlinePath(true));
    else
        dropShadow.drawForRectangle(g, { shadowRadius, shadowRadius, std::max(0, getWidth() - 2 * shadowRadius),
                                         std::max(0, getHeight() - 2 * shadowRadius) });
}

// --- canvas --------------------------------------------------------------------------------------

void StylableCanvasComponent::initialise(const LayoutComponentStyle& style, const juce::String&, SkinSource* source,
                                         const juce::XmlElement*)
{
    applyStyle(style, source, false);
}

void StylableCanvasComponent::applyStyle(const LayoutComponentStyle&, SkinSource*, bool repaintNow)
{
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableCanvasComponent::dataSourceChanged(DataSourceBase* source)
{
    // The null test comes first because a null source would otherwise equal an unset data source
    // and cause a repaint.
    if (source != nullptr && source == getDataSource())
        TimedRepainter::requestRepaint(this);
}

void StylableCanvasComponent::paint(juce::Graphics& g)
{
    auto* source = getDataSource();
    if (source == nullptr)
        return;
    g.fillAll(juce::Colours::black);
    for (int index = 0; index < source->getNumItems(); ++index)
    {
        const auto command = source->getItemText(index, "default");
        const auto numbers = juce::StringArray::fromTokens(source->getItemText(index, "bounds"), ",; \t\r\n", {});
        int bounds[4] = { 0, 0, 0, 0 };
        // Neighbouring separators yield empty tokens, which are skipped: "10, 20, 30, 40" splits
        // with a blank token after each comma and still gives 10, 20, 30, 40. Missing numbers stay
        // 0 and those after the fourth are ignored.
        for (int part = 0, found = 0; part < numbers.size() && found < 4; ++part)
            if (numbers[part].isNotEmpty())
                bounds[found++] = numbers[part].getIntValue();
        const auto [a, b, c, d] = bounds;
        // The text is read as hexadecimal ARGB, so "ffff0000" is opaque red, while "ff0000" has
        // alpha 0 and leaves no mark.
        g.setColour(juce::Colour::fromString(source->getItemText(index, "colour")));
        // The four numbers mean different things per command. With 10, 20, 30, 40 the fills cover
        // 30 by 40 pixels at (10, 20), drawLine runs from (10, 20) to (30, 40), and
        // drawVerticalLine stands at x = 10 from y = 20 to 40, ignoring the third. An unknown
        // command draws nothing.
        if (command == "fillRect")
            g.fillRect(a, b, c, d);
        else if (command == "fillEllipse")
            g.fillEllipse(juce::Rectangle<int>(a, b, c, d).toFloat());
        else if (command == "drawLine")
            g.drawLine(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
                       1.0f);
        else if (command == "drawVerticalLine")
            g.drawVerticalLine(a, static_cast<float>(b), static_cast<float>(d));
    }
}

// --- colour picker -------------------------------------------------------------------------------

StylableColorPickerComponent::StylableColorPickerComponent() = default;

StylableColorPickerComponent::~StylableColorPickerComponent()
{
    if (colourSelector != nullptr)
    {
        colourSelector->removeChangeListener(this);
        removeChildComponent(colourSelector.get());
        colourSelector.reset();
    }
    // The component must let go of the look-and-feel before that is destroyed.
    setLookAndFeel(nullptr);
    ownLookAndFeel.reset();
}

void StylableColorPickerComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                              SkinSource* source, const juce::XmlElement* element)
{
    applyStyle(style, source, false);
    int options = 0;
    if (element != nullptr)
        for (const auto* param : element->getChildWithTagNameIterator("param"))
        {
            const auto name = param->getStringAttribute("name");
            if (name == "showAlphaChannel")
                options |= juce::ColourSelector::showAlphaChannel;
            else if (name == "showColourAtTop")
                options |= juce::ColourSelector::showColourAtTop;
            else if (name == "showSliders")
                options |= juce::ColourSelector::showSliders;
            else if (name == "showColourspace")
                options |= juce::ColourSelector::showColourspace;
        }
    // On a repeated initialise the old selector is detached here, before the assignment below
    // destroys it.
    if (colourSelector != nullptr)
    {
        colourSelector->removeChangeListener(this);
        removeChildComponent(colourSelector.get());
    }
    if (options != 0)
        colourSelector = std::make_unique<juce::ColourSelector>(options, 0, 7);
    else
        colourSelector = std::make_unique<juce::ColourSelector>(
            juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
            4, 7);
    // The colour is set before the picker listens, and the editor is filled without notification,
    // so the starting colour is not reported as a change.
    colourSelector->setCurrentColour(juce::Colour::fromString(text), juce::sendNotification);
    valueEditor.setText(text, false);
    colourSelector->addChangeListener(this);
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* listener = dynamic_cast<juce::TextEditor::Listener*>(layout->getGuiActionManager()))
            addTextEditorListener(listener);
    addAndMakeVisible(*colourSelector);
    addChildComponent(valueEditor);
    // A new selector has no bounds, and no resize need follow if the picker already has its size.
    resized();
}

void StylableColorPickerComponent::applyStyle(const LayoutComponentStyle& style, SkinSource*, bool repaintNow)
{
    // A look-and-feel of the picker's own carries its colours, so the selector's parts take them.
    auto fresh = std::make_unique<juce::LookAndFeel_V4>();
    // The scheme is taken over first, since setting it resets the colours and would overwrite the
    // two set below. A style colour that is unset thus falls back to the scheme, not to the
    // previous style.
    if (auto* current = dynamic_cast<juce::LookAndFeel_V4*>(&getLookAndFeel()))
        fresh->setColourScheme(current->getCurrentColourScheme());
    if (style.backgroundColor.isSet())
        fresh->setColour(juce::ColourSelector::backgroundColourId, style.backgroundColor.getColour());
    if (style.color.isSet())
        fresh->setColour(juce::ColourSelector::labelTextColourId, style.color.getColour());
    // Switching to the new object first means the old one is no longer in use when the move below
    // destroys it.
    setLookAndFeel(fresh.get());
    ownLookAndFeel = std::move(fresh);
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableColorPickerComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    if (value.isString() && colourSelector != nullptr)
        colourSelector->setCurrentColour(juce::Colour::fromString(value.getString()), juce::sendNotification);
}

control::ControlValue StylableColorPickerComponent::getControlValue(const control::ControlAddress&) const
{
    // Read from the selector, not the editor, so a colour just set is returned even before its
    // change message arrives.
    return control::ControlValue::string(colourSelector != nullptr ? colourSelector->getCurrentColour().toString()
                                                                   : juce::String());
}

void StylableColorPickerComponent::addTextEditorListener(juce::TextEditor::Listener* listener)
{
    // The list holds plain pointers and owns nothing, so a listener must be removed before it
    // dies. The duplicate check keeps a repeated initialise from reporting twice to the action
    // manager.
    if (listener != nullptr)
        textEditorListeners.addIfNotAlreadyThere(listener);
}

void StylableColorPickerComponent::removeTextEditorListener(juce::TextEditor::Listener* listener)
{
    textEditorListeners.removeFirstMatchingValue(listener);
}

void StylableColorPickerComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (colourSelector == nullptr)
        return;
    const auto text = colourSelector->getCurrentColour().toString();
    // Change messages arrive asynchronously and may merge several changes; a colour that ends
    // where it began is not reported.
    if (text == valueEditor.getText())
        return;
    valueEditor.setText(text, false);
    const juce::WeakReference<StylableColorPickerComponent> self(this);
    // Walks backwards and checks the size again, as a callback may remove listeners. If the last
    // of two removes both, index becomes 0, is then set to -1 and the loop ends.
    for (int index = textEditorListeners.size(); --index >= 0;)
    {
        if (index >= textEditorListeners.size())
            index = textEditorListeners.size() - 1;
        if (index < 0)
            break;
        textEditorListeners.getUnchecked(index)->textEditorTextChanged(valueEditor);
        // A listener may delete the picker, so this test must come before any member is touched
        // again.
        if (self == nullptr)
            return;
    }
}

void StylableColorPickerComponent::resized()
{
    if (colourSelector != nullptr)
        colourSelector->setBounds(getLocalBounds());
}
} // namespace ormolay
