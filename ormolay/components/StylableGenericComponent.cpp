#include "ormolay/components/StylableGenericComponent.h"

#include "ormolay/components/CoveredFill.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay
{
namespace
{
/** The one kind of message a block posts to itself. */
class BlockRepaintMessage : public juce::Message
{
};
} // namespace

StylableGenericComponent::StylableGenericComponent() { setPaintingIsUnclipped(true); }

StylableGenericComponent::~StylableGenericComponent() { stopTimer(); }

void StylableGenericComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StylableGenericComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

void StylableGenericComponent::notifyTextChanged()
{
    // Last added first; a listener may remove itself or others, or delete the block.
    const juce::WeakReference<StylableGenericComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        listeners.getUnchecked(index)->genericTextChanged(this);
        if (self == nullptr)
            return;
    }
}

void StylableGenericComponent::requestRepaint()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        updateAlpha();
        TimedRepainter::requestRepaint(this);
    }
    else
        postMessage(new BlockRepaintMessage());
}

void StylableGenericComponent::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const BlockRepaintMessage*>(&message) != nullptr)
        requestRepaint();
}

void StylableGenericComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                          SkinSource* source, const juce::XmlElement* element)
{
    skinSource = source;
    if (element != nullptr)
        readParams(*element);
    textPainter.setOwner(this);
    applyStyle(style, source, false);
    textPainter.setText(preunit + text + unit, false);
    notifyTextChanged();
}

void StylableGenericComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
    {
        if (!param->hasAttribute("name") || !param->hasAttribute("value"))
            continue;
        const auto name = param->getStringAttribute("name");
        const auto value = param->getStringAttribute("value");
        if (name == "unit")
            unit = value;
        else if (name == "preunit")
            preunit = value;
        else if (name == "numberOfDecimalPlaces")
            numberOfDecimalPlaces = value.getIntValue();
        else if (name == "background-image")
            setBackgroundImage(value, param->getStringAttribute("enabled", "true"));
        else if (name == "tooltipText")
            setTooltip(value);
        else if (name == "dynamicTooltipText")
            dynamicTooltipText = value.trim().equalsIgnoreCase("true");
    }
}

void StylableGenericComponent::updateOpaque()
{
    // Rounded corners leave the parent showing; a faded fill lets it through.
    setOpaque(backgroundPainter.paintsEveryPixel() && !borderPainter.hasRoundedCorners());
    // A large plain fill leaves out what the later siblings cover, when they are painted after it.
    if (backgroundPainter.paintsEveryPixel())
        CoveredFill::markPaintsWithinParent(*this);
}

void StylableGenericComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    widthFollowsText = style.width.getUnit() == LayoutPosition::text;
    // The param's image wins over the style classes; the painters read it from a copy.
    const LayoutComponentStyle* effective = &style;
    LayoutComponentStyle withImage;
    if (backgroundImage.isNotEmpty() && backgroundImageEnabled.getText() != "false")
    {
        withImage = style;
        withImage.backgroundImage = backgroundImage.getText();
        effective = &withImage;
    }
    backgroundPainter.applyStyle(*effective, source);
    textPainter.applyStyle(*effective);
    borderPainter.applyStyle(*effective);
    updateOpaque();
    if (effective->opacity.isSet())
    {
        hasStyleOpacity = true;
        styleOpacity = effective->opacity.getValue();
    }
    updateAlpha();
    if (repaintNow)
        requestRepaint();
}

void StylableGenericComponent::setText(const juce::String& newText)
{
    textPainter.setText(preunit + newText + unit, false);
    if (dynamicTooltipText)
        setTooltip(textPainter.getText());
    if (widthFollowsText && textPainter.getTextWidth() != lastTextWidth)
    {
        lastTextWidth = textPainter.getTextWidth();
        if (auto* holder = dynamic_cast<LayoutComponent*>(getParentComponent()))
            if (auto* manager = LayoutManager::getInstanceWithoutCreating())
                manager->updateLayout(holder, false, true, false, juce::Time::getMillisecondCounter());
    }
    notifyTextChanged();
    requestRepaint();
}

void StylableGenericComponent::setBackgroundColor(const LayoutColor& colour)
{
    backgroundPainter.setBackgroundColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setBackgroundColorActive(const LayoutColor& colour)
{
    backgroundPainter.setActiveBackgroundColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setBackgroundOverlayColor(const LayoutColor& colour)
{
    backgroundPainter.setOverlayColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setBackgroundOverlayColorActive(const LayoutColor& colour)
{
    backgroundPainter.setActiveOverlayColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setBorderColor(const LayoutColor& colour)
{
    borderPainter.setBorderColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setBorderColorOver(const LayoutColor& colour)
{
    borderPainter.setOverBorderColour(colour.toString());
    requestRepaint();
}

void StylableGenericComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    if (value.isTrigger())
    {
        flashing = true;
        requestRepaint();
        startTimer(flashDurationMs);
    }
    else if (value.isLogic())
    {
        const bool on = value.getLogic();
        borderPainter.setActive(on);
        backgroundPainter.setActive(on);
        textPainter.setActive(on);
        requestRepaint();
    }
    else if (value.isInteger())
        setText(juce::String(value.getInteger()));
    else if (value.isNormal())
        setText(juce::String(value.getNormal(), numberOfDecimalPlaces));
    else if (value.isReal())
    {
        auto text = juce::String(value.getReal(), numberOfDecimalPlaces);
        if (!text.containsChar('.') && numberOfDecimalPlaces > 0)
            text << "." << juce::String::repeatedString("0", numberOfDecimalPlaces);
        setText(text);
    }
    else if (value.isString())
        setText(value.getString());
    else
        setText({});
}

control::ControlValue StylableGenericComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::string(getText());
}

void StylableGenericComponent::setBackgroundImage(const juce::String& name, const juce::String& enabledText)
{
    backgroundImage.set(name, false);
    backgroundImageEnabled.set(enabledText, false);
    if (backgroundImage.hasTemplateArguments() && backgroundImage.isResolved()
        && backgroundImageEnabled.getText() != "false")
        if (backgroundPainter.setImage(backgroundImage.getText(), skinSource))
            requestRepaint();
}

bool StylableGenericComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    const auto imageBefore = backgroundImage.getText();
    const auto enabledBefore = backgroundImageEnabled.getText();
    backgroundImage.setTemplateArguments(arguments);
    backgroundImageEnabled.setTemplateArguments(arguments);
    const bool imageChanged = imageBefore != backgroundImage.getText();
    const bool enabledChanged = enabledBefore != backgroundImageEnabled.getText();
    if (backgroundImage.hasTemplateArguments() || backgroundImageEnabled.hasTemplateArguments())
        if (backgroundImage.isResolved() && backgroundImageEnabled.isResolved()
            && backgroundImageEnabled.getText() != "false" && backgroundImage.isNotEmpty())
            if (backgroundPainter.setImage(backgroundImage.getText(), skinSource))
                requestRepaint();
    const bool textChanged = textPainter.setTemplateArguments(arguments);
    updateOpaque();
    const bool changed = imageChanged || enabledChanged || textChanged;
    if (changed)
    {
        const juce::WeakReference<StylableGenericComponent> self(this);
        notifyTextChanged();
        if (self == nullptr)
            return true;
        requestRepaint();
    }
    return changed;
}

bool StylableGenericComponent::usesTemplateArguments() const
{
    return textPainter.hasTemplateArguments() || backgroundImage.hasTemplateArguments()
           || backgroundImageEnabled.hasTemplateArguments();
}

void StylableGenericComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    names.addArray(textPainter.getTemplateArgumentNames());
    names.addArray(backgroundImage.getTemplateArgumentNames());
    names.addArray(backgroundImageEnabled.getTemplateArgumentNames());
}

void StylableGenericComponent::dataSourceChanged(DataSourceBase* source) { selectionChanged(source); }

void StylableGenericComponent::selectionChanged(DataSourceBase* source)
{
    if (source == nullptr)
        return;
    const int selected = source->getFirstSelectedIndex();
    setText(selected >= 0 && selected < source->getNumItems() ? source->getItemText(selected, "default")
                                                              : juce::String());
}

void StylableGenericComponent::timerCallback()
{
    flashing = false;
    stopTimer();
    requestRepaint();
}

bool StylableGenericComponent::paintsNothing() const
{
    return getNumChildComponents() == 0 && !flashing && textPainter.getText().isEmpty() && !borderPainter.hasBorder()
           && backgroundPainter.paintsNothing();
}

void StylableGenericComponent::updateAlpha()
{
    if (!hasStyleOpacity)
        return;
    // A faded component is painted through a layer of its own, blended over what lies under it:
    // one that paints nothing would cost that blend at every repaint under it and change nothing.
    alphaLifted = styleOpacity < 1.0f && paintsNothing();
    setAlpha(alphaLifted ? 1.0f : styleOpacity);
}

void StylableGenericComponent::childrenChanged() { updateAlpha(); }

bool StylableGenericComponent::paintsThroughOwnLayer() const
{
    // Something to paint came without a repaint request of this component's own (a painter's
    // change): it is faded here, as its alpha would, until the posted request sets the alpha.
    return alphaLifted && getAlpha() >= 1.0f;
}

void StylableGenericComponent::paint(juce::Graphics& g)
{
    if (paintsThroughOwnLayer())
    {
        if (paintsNothing())
            return;
        g.beginTransparencyLayer(styleOpacity);
        paintContent(g, true);
        g.endTransparencyLayer();
        postMessage(new BlockRepaintMessage());
        return;
    }
    paintContent(g, false);
}

bool StylableGenericComponent::keepsFace() const
{
    // A plain fill costs less than a copy of it; a ticker moves between paints.
    const bool plain =
        !borderPainter.hasBorder() && textPainter.getText().isEmpty() && backgroundPainter.paintsPlainFill();
    return !plain && textPainter.paintsStill();
}

PaintCache::Key StylableGenericComponent::faceKey() const
{
    return { backgroundPainter.getPaintVersion(), textPainter.getPaintVersion(), borderPainter.getPaintVersion() };
}

void StylableGenericComponent::paintContent(juce::Graphics& g, bool inOwnLayer)
{
    if (!keepsFace())
    {
        paintFace(g, !inOwnLayer);
        return;
    }
    faceCache.draw(g, getLocalBounds(), faceKey(), [this](juce::Graphics& target) { paintFace(target); });
}

PaintCache::Cover StylableGenericComponent::faceCover(juce::Point<int> positionOnDevice, juce::Rectangle<int> device)
{
    if (paintsThroughOwnLayer() || !keepsFace())
        return {};
    return faceCache.cover(getLocalBounds(), faceKey(), positionOnDevice, device);
}

bool StylableGenericComponent::paintsNothingOfItsOwn() const
{
    return !flashing && textPainter.getText().isEmpty() && !borderPainter.hasBorder()
           && backgroundPainter.paintsNothing();
}

void StylableGenericComponent::paintFace(juce::Graphics& g, bool intoDevice)
{
    const bool bordered = borderPainter.hasBorder();
    if (bordered)
        g.reduceClipRegion(borderPainter.createOutlinePath(true));
    juce::Colour colour;
    juce::Rectangle<int> area;
    // What this paint draws after the fill (its text, its flash after its children) lies over
    // the faces the fill leaves to fill beneath themselves.
    const bool paintsOverFill = flashing || textPainter.getText().isNotEmpty();
    const bool filled = intoDevice && !bordered && !PaintCache::isFilling()
                        && backgroundPainter.fillsWithOneOpaqueColour(colour, area)
                        && CoveredFill::fill(g, *this, area, colour, paintsOverFill);
    if (!filled)
        backgroundPainter.paint(g);
    textPainter.paint(g, true, true);
    if (bordered)
        borderPainter.paint(g);
}

void StylableGenericComponent::paintOverChildren(juce::Graphics& g)
{
    if (!flashing)
        return;
    const bool ownLayer = paintsThroughOwnLayer();
    if (ownLayer)
        g.beginTransparencyLayer(styleOpacity);
    if (borderPainter.hasBorder())
        g.reduceClipRegion(borderPainter.createOutlinePath(true));
    g.fillAll(juce::Colour(0xffffffff));
    if (ownLayer)
        g.endTransparencyLayer();
}

void StylableGenericComponent::resized()
{
    const int width = getWidth(), height = getHeight();
    textPainter.setSize(width, height);
    borderPainter.setSize(width, height);
    backgroundPainter.setSize(width, height);
}
} // namespace ormolay
