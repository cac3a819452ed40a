/*
 * Paints buttons, toggle boxes, progress bars and popup menu backgrounds from the look's colour
 * table, which the constructors fill. setAccentColours enters fixed greys and the two service
 * colours, and StrongAccentLookAndFeel then overwrites four entries. The draw methods keep no
 * state: they look colours up by id at each paint, some through the component, which may carry its
 * own colour, and some straight from the table. getTextIndents does the arithmetic for
 * drawButtonText without needing a graphics context.
 */
#include "sharing/AccentLookAndFeel.h"

namespace remote_media
{
namespace
{
const juce::Colour accentWhite(0xffffffff);
const juce::Colour accentBlack(0xff000000);
const juce::Colour accentDarkGrey(0xff555555);
const juce::Colour accentTransparent(0x00000000);
const juce::Colour accentLightGrey(0xfff7f7f7);
const juce::Colour accentPaleGrey(0xffeaeaea);
const juce::Colour accentTextGrey(0xff1c1c1c);
const juce::Colour accentButtonTextGrey(0xffe6e6e6);
} // namespace

AccentLookAndFeel::AccentLookAndFeel(juce::Colour accentColour) : AccentLookAndFeel(accentColour, accentColour) {}

AccentLookAndFeel::AccentLookAndFeel(juce::Colour accentColour, juce::Colour secondColour)
{
    setAccentColours(accentColour, secondColour);
}

// setColour replaces an id's earlier value, so a derived constructor can still change these. Ids
// not listed, such as the popup menu's background, keep what LookAndFeel_V3 gave them.
void AccentLookAndFeel::setAccentColours(juce::Colour accentColour, juce::Colour secondColour)
{
    setColour(juce::TextButton::buttonColourId, accentDarkGrey);
    setColour(juce::TextButton::textColourOnId, accentButtonTextGrey);
    setColour(juce::TextButton::textColourOffId, accentButtonTextGrey);
    setColour(juce::TextEditor::backgroundColourId, accentWhite);
    setColour(juce::TextEditor::textColourId, accentTextGrey);
    setColour(juce::TextEditor::highlightColourId, secondColour);
    setColour(juce::TextEditor::highlightedTextColourId, accentBlack);
    setColour(juce::TextEditor::outlineColourId, accentPaleGrey);
    // drawButtonBackground reads this id for its focus ring, so a change here alters buttons as
    // well as text editors.
    setColour(juce::TextEditor::focusedOutlineColourId, accentColour);
    setColour(juce::TextEditor::shadowColourId, accentTransparent);
    setColour(juce::CaretComponent::caretColourId, accentBlack);
    setColour(juce::Label::textColourId, accentTextGrey);
    setColour(juce::ComboBox::buttonColourId, accentPaleGrey);
    setColour(juce::ComboBox::outlineColourId, accentPaleGrey);
    setColour(juce::ComboBox::textColourId, accentTextGrey);
    setColour(juce::ComboBox::backgroundColourId, accentWhite);
    setColour(juce::ComboBox::arrowColourId, accentTextGrey);
    setColour(juce::ResizableWindow::backgroundColourId, accentLightGrey);
    setColour(juce::ProgressBar::backgroundColourId, accentWhite);
    setColour(juce::ProgressBar::foregroundColourId, secondColour);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, secondColour);
    setColour(juce::TooltipWindow::backgroundColourId, accentLightGrey);
    setColour(juce::TooltipWindow::textColourId, secondColour);
    setColour(juce::TooltipWindow::outlineColourId, accentPaleGrey);
}

void AccentLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool isMouseOverButton,
                                             bool isButtonDown)
{
    juce::Colour colour = backgroundColour;
    if (isButtonDown)
        colour = colour.contrasting(0.2f);
    else if (isMouseOverButton)
        colour = colour.contrasting(0.1f);
    colour = colour.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);

    const auto width = static_cast<float>(button.getWidth());
    const auto height = static_cast<float>(button.getHeight());
    g.setColour(colour);
    g.fillRoundedRectangle(0.0f, 0.0f, width, height, 5.0f);

    if (button.hasKeyboardFocus(true))
    {
        g.setColour(findColour(juce::TextEditor::focusedOutlineColourId));
        // The 2 pixel line is centred on a rectangle inset by 1, so it stays inside the button:
        // 100 by 24 gives a 98 by 22 rectangle at (1, 1).
        g.drawRoundedRectangle(1.0f, 1.0f, width - 2.0f, height - 2.0f, 5.0f, 2.0f);
    }
}

// The integer divisions round down. For 100 by 24 and font height 15 the corner is 12 and the font
// limit 12; a free side gets 2 + 12 / 2 = 8, a connected one 2 + 12 / 4 = 5. Font height 5 would
// cap both at 4.
AccentLookAndFeel::TextIndents AccentLookAndFeel::getTextIndents(int width, int height, float currentFontHeight,
                                                                 bool connectedLeft, bool connectedRight)
{
    TextIndents indents {};
    indents.cornerSize = juce::jmin(width, height) / 2;
    indents.fontHeight = juce::roundToInt(currentFontHeight * 0.8f);
    const int connected = 2 + indents.cornerSize / 4;
    const int free = 2 + indents.cornerSize / 2;
    indents.left = juce::jmin(indents.fontHeight, connectedLeft ? connected : free);
    indents.right = juce::jmin(indents.fontHeight, connectedRight ? connected : free);
    return indents;
}

void AccentLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool /*isMouseOverButton*/,
                                       bool isButtonDown)
{
    const auto colourId = isButtonDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId, false).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    // The context's font height must be read before setFont below replaces it; afterwards the
    // limit would be 14 * 0.8, rounded to 11, for every button.
    const auto indents = getTextIndents(button.getWidth(), button.getHeight(), g.getCurrentFont().getHeight(),
                                        button.isConnectedOnLeft(), button.isConnectedOnRight());
    g.setFont(juce::Font(14.0f));
    g.drawFittedText(button.getButtonText(), indents.left, 3, button.getWidth() - indents.left - indents.right,
                     button.getHeight() - 6, juce::Justification::centred, 2);
}

void AccentLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                                         bool isButtonDown)
{
    const int side = button.getHeight();
    const auto colour = findColour(juce::Label::textColourId);
    if (isMouseOverButton)
    {
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(64)));
        g.fillRect(0, 0, side, side);
    }
    g.setColour(colour);
    g.drawRect(0, 0, side, side, 1);
    // The fill leaves the 1 pixel frame and a 1 pixel gap: a 20 pixel box is filled from 2 to 18.
    // A button whose click does not toggle it is also filled while held down, since its state
    // would not show the press.
    if (button.getToggleState() || (isButtonDown && !button.getClickingTogglesState()))
        g.fillRect(2, 2, side - 4, side - 4);

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont(juce::Font(12.0f));
        // In a button of 120 by 20 the text spans 23 to 119. The scale of 1.0 rules out squeezing
        // the letters to fit.
        g.drawFittedText(button.getButtonText(), side + 3, 0, button.getWidth() - side - 4, button.getHeight(),
                         juce::Justification::centredLeft, 1, 1.0f);
    }
}

void AccentLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                        double progress, const juce::String& textToShow)
{
    const auto background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
    g.fillAll(background);

    // Only this range shows a share: width 202 at 0.25 fills 50 of the 200 inner pixels. Negative
    // values and 1.0 or more get the stripes.
    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour(foreground);
        g.fillRect(1, 1, static_cast<int>(static_cast<double>(width - 2) * progress), height - 2);
    }
    else if (width > 0 && height > 0)
    {
        // Moving stripes: the work goes on but its share is unknown (or done and still closing).
        const int period = 2 * height;
        // The pattern moves left one pixel per 15 ms: height 20 gives period 40, so it repeats
        // every 600 ms. The size check above keeps period from being zero, which the remainder
        // needs.
        const int phase =
            static_cast<int>((juce::Time::getMillisecondCounter() / 15) % static_cast<juce::uint32>(period));
        juce::Path stripes;
        const float half = static_cast<float>(period) / 2.0f;
        const auto h = static_cast<float>(height);
        // Each stripe's lower edge lies half a period left of its upper one, so the loop runs past
        // the width to fill the bottom right corner.
        for (int x = -phase; x < width + period; x += period)
        {
            const auto fx = static_cast<float>(x);
            stripes.addQuadrilateral(fx, 0.0f, fx + half, 0.0f, fx, h, fx - half, h);
        }
        juce::Image tile(juce::Image::ARGB, width, height, true);
        {
            // The outermost pixels of the image stay clear, which gives the stripes the same
            // margin as the plain bar. The block ends this drawing context before the image is
            // used as a fill.
            juce::Graphics tileGraphics(tile);
            tileGraphics.setColour(foreground);
            tileGraphics.fillRect(1, 1, width - 2, height - 2);
        }
        g.setTiledImageFill(tile, 0, 0, 0.85f);
        g.fillPath(stripes);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour(findColour(juce::Label::textColourId));
        g.setFont(static_cast<float>(height) * 0.6f);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void AccentLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int /*width*/, int /*height*/)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

// The base constructor has filled the table by now, so these values win. The focus line takes the
// second colour, as an accent line would not show on an accent fill; text editors get it too.
StrongAccentLookAndFeel::StrongAccentLookAndFeel(juce::Colour accentColour, juce::Colour secondColour)
    : AccentLookAndFeel(accentColour, secondColour)
{
    setColour(juce::TextButton::buttonColourId, accentColour);
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextEditor::focusedOutlineColourId, secondColour);
}
} // namespace remote_media
