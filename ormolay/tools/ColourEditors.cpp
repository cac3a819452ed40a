/*
 * Shows a colour as a swatch over a checkerboard and lets the user change it in a pop-up menu. A
 * press builds a ColourSelectorComp and hands it to a ColourPopupItem, which the menu holds. A
 * pick travels back as a change message: the editor's changeListenerCallback reads the colour
 * through ColorGetter and calls setColour. Painting uses cachedColour, which changes only in
 * refresh, so a new colour appears once refresh has run. The selector keeps a reference to its
 * editor, which has to outlive it.
 */
#include "ormolay/tools/ColourEditors.h"

namespace ormolay
{
namespace
{
void fillCheckerboard(juce::Graphics& g, juce::Rectangle<int> area, int cell, juce::Colour overlay)
{
    g.saveState();
    // Cells are drawn whole and may overrun the area: at a width of 26 with cells of 10, the third
    // spans 20 to 30 and the clip cuts it at 26. Restoring the state lifts the clip for the
    // caller.
    g.reduceClipRegion(area);
    for (int y = area.getY(); y < area.getBottom(); y += cell)
        for (int x = area.getX(); x < area.getRight(); x += cell)
        {
            // Counted from the area's corner, so the pattern moves with it. Cell (0, 0) has the
            // sum 0 and is grey, while its neighbours to the right and below have 1 and are white.
            const bool light = (((x - area.getX()) / cell) + ((y - area.getY()) / cell)) % 2 != 0;
            const auto base = juce::Colour(light ? 0xffffffff : 0xffdddddd);
            g.setColour(base.overlaidWith(overlay));
            g.fillRect(x, y, cell, cell);
        }
    g.restoreState();
}

/** The pop-up's only item: owns the selector content, which goes when the menu closes. */
class ColourPopupItem : public juce::PopupMenu::CustomComponent
{
public:
    ColourPopupItem(std::unique_ptr<ColourSelectorComp> selector, int width, int height)
        : CustomComponent(true), content(std::move(selector)), idealWidth(width), idealHeight(height)
    {
        addAndMakeVisible(*content);
    }
    void getIdealSize(int& width, int& height) override
    {
        width = idealWidth;
        height = idealHeight;
    }
    void resized() override { content->setBounds(getLocalBounds()); }

private:
    std::unique_ptr<ColourSelectorComp> content;
    const int idealWidth, idealHeight;
};
} // namespace

ColourEditorComponent::ColourEditorComponent(bool showResetButton) : showReset(showResetButton) {}

ColourEditorComponent::~ColourEditorComponent() { juce::PopupMenu::dismissAllActiveMenus(); }

void ColourEditorComponent::refresh()
{
    const auto colour = getColour();
    if (colour != cachedColour)
    {
        cachedColour = colour;
        repaint();
    }
}

void ColourEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff808080));
    const juce::Rectangle<int> inner(2, 2, juce::jmax(0, getWidth() - 4), juce::jmax(0, getHeight() - 4));
    fillCheckerboard(g, inner, 10, cachedColour);
    if (swatchesMode)
        return;
    // The text has to be readable on the blended colour, not the raw one: a fully transparent
    // colour over white gives white, so the text is black.
    g.setColour(juce::Colours::white.overlaidWith(cachedColour).contrasting(1.0f));
    g.setFont(juce::Font(static_cast<float>(getHeight()) * 0.6f, juce::Font::bold));
    g.drawFittedText(cachedColour.toDisplayString(true), 2, 1, getWidth() - 4, getHeight() - 1,
                     juce::Justification::centred, 1);
}

void ColourEditorComponent::mouseDown(const juce::MouseEvent&)
{
    auto selector = std::make_unique<ColourSelectorComp>(*this, showReset, swatchesMode);
    selector->setSwatchColours(swatchColours);
    juce::PopupMenu menu;
    // JUCE reports 0 for a menu closed without a choice, so the item needs another id. No callback
    // is passed, as picks arrive as change messages while the menu is open.
    menu.addCustomItem(1234, std::make_unique<ColourPopupItem>(std::move(selector), 300, swatchesMode ? 50 : 400),
                       nullptr, "Colour");
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
        juce::Rectangle<int>(1, 1).withPosition(juce::Desktop::getMousePosition())));
}

void ColourEditorComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The source is known only as a broadcaster, and one that is not a ColorGetter is ignored.
    // Comparing first keeps a message that carries the editor's own colour, such as the one sent
    // when the swatches are set up, from causing a setColour.
    if (const auto* getter = dynamic_cast<const ColorGetter*>(source))
        if (getter->getColour() != getColour())
            setColour(getter->getColour());
}

// ------------------------------------------------------------------------------------------------

ColourSelectorComp::ColourSelectorWithSwatches::ColourSelectorWithSwatches()
    : juce::ColourSelector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                               | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
                           4, 7)
{
}

juce::Colour ColourSelectorComp::ColourSelectorWithSwatches::getSwatchColour(int index) const
{
    return index >= 0 && index < swatches.size() ? swatches[index] : juce::Colours::transparentBlack;
}

void ColourSelectorComp::SwatchesColourSelector::SwatchComponent::mouseDown(const juce::MouseEvent&)
{
    owner.setCurrentColour(colour);
    owner.sendChangeMessage();
}

void ColourSelectorComp::SwatchesColourSelector::SwatchComponent::paint(juce::Graphics& g)
{
    fillCheckerboard(g, getLocalBounds(), 6, colour);
}

void ColourSelectorComp::SwatchesColourSelector::setSwatches(const juce::Array<juce::Colour>& colours)
{
    swatchComponents.clear();
    for (const auto& colour : colours)
    {
        swatchComponents.push_back(std::make_unique<SwatchComponent>(*this, colour));
        addAndMakeVisible(*swatchComponents.back());
    }
    // Each swatch takes 24 pixels, so three need 72. JUCE lays out again only when the size
    // changes, so resized is called as well, for new swatches in an unchanged number.
    setSize(24 * colours.size(), getHeight());
    resized();
}

void ColourSelectorComp::SwatchesColourSelector::resized()
{
    for (size_t index = 0; index < swatchComponents.size(); ++index)
        swatchComponents[index]->setBounds(24 * static_cast<int>(index) + 4, 4, 20, 15);
}

ColourSelectorComp::ColourSelectorComp(ColourEditorComponent& editor, bool showResetButton, bool swatchesOnly)
    : owner(editor), swatchesMode(swatchesOnly)
{
    addChangeListener(&owner);
    // Just the selector of the chosen mode is shown and listened to; the hidden one still receives
    // colours but reports to nobody.
    if (swatchesMode)
    {
        addAndMakeVisible(swatchesSelector);
        swatchesSelector.setName("Colour");
        swatchesSelector.setCurrentColour(owner.getColour());
        swatchesSelector.addChangeListener(&owner);
        swatchesSelector.sendChangeMessage();
    }
    else
    {
        addAndMakeVisible(colourSelector);
        colourSelector.setName("Colour");
        colourSelector.setCurrentColour(owner.getColour(), juce::sendNotification);
        colourSelector.addChangeListener(&owner);
    }
    if (showResetButton)
    {
        addAndMakeVisible(resetButton);
        resetButton.addListener(this);
    }
}

ColourSelectorComp::~ColourSelectorComp()
{
    colourSelector.removeChangeListener(&owner);
    swatchesSelector.removeChangeListener(&owner);
    removeChangeListener(&owner);
    resetButton.removeListener(this);
}

void ColourSelectorComp::setSwatchColours(const juce::Array<juce::Colour>& colours)
{
    colourSelector.swatches = colours;
    swatchesSelector.setSwatches(colours);
}

void ColourSelectorComp::resized()
{
    // The constructor makes the button visible only when a reset is wanted, so its visibility
    // serves as that flag. At a height of 400 the selector gets 370, and the button, 22 high, sits
    // from 374 to 396.
    if (resetButton.isVisible())
    {
        colourSelector.setBounds(0, 0, getWidth(), getHeight() - 30);
        swatchesSelector.setBounds(0, 0, getWidth(), getHeight() - 30);
        resetButton.changeWidthToFitText(22);
        resetButton.setTopLeftPosition(10, getHeight() - 26);
    }
    else
    {
        colourSelector.setBounds(getLocalBounds());
        swatchesSelector.setBounds(getLocalBounds());
    }
}

void ColourSelectorComp::buttonClicked(juce::Button* button)
{
    if (button != &resetButton)
        return;
    // A reset takes the route of an ordinary pick: the selector in use notifies the editor, which
    // receives the default through setColour.
    colourSelector.setCurrentColour(owner.getDefaultColour(), juce::sendNotification);
    swatchesSelector.setCurrentColour(owner.getDefaultColour());
    swatchesSelector.sendChangeMessage();
}
} // namespace ormolay
