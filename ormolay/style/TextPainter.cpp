/*
 * Paints a component's text with an optional icon, and scrolls the text as a ticker when
 * textEllipsis is 2. The setters store their values and raise paintVersion; in ticker mode those
 * for text, size and state also mark the ticker image dirty. Drawing waits for paint(), which goes
 * through the picture cache or straight to paintText(). There a dirty ticker image is redrawn
 * first, which also decides whether the timer runs; the timer then moves the offset and asks the
 * owner to repaint.
 */
#include "ormolay/style/TextPainter.h"

#include "ormolay/style/TemplatedString.h"

#include <cmath>

namespace ormolay
{
namespace
{
constexpr int tickerIntervalMs = 20;
constexpr double tickerDelayMs = 1500.0;
constexpr int tickerMargin = 20; // points
constexpr int iconPlacement =
    juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize;
} // namespace

TextPainter::TextPainter() = default;

TextPainter::~TextPainter() { stopTimer(); }

void TextPainter::repaintOwner()
{
    if (owner != nullptr)
        owner->repaint();
}

double TextPainter::now() { return juce::Time::getMillisecondCounterHiRes(); }

// Follows the keyboard focus and not the owner: the scale of the display that holds the focused
// component, or 1 when nothing has the focus or no display is found.
double TextPainter::getDisplayScale()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (const auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect(focused->getScreenBounds()))
            return display->scale;
    return 1.0;
}

void TextPainter::applyStyle(const LayoutComponentStyle& style)
{
    ++paintVersion;
    colour = style.color;
    overColour = style.colorOver;
    disabledColour = style.colorDisabled;
    activeColour = style.colorActive;
    activeOverColour = style.colorActiveOver;
    activeDisabledColour = style.colorActiveDisabled;
    textAlign = style.textAlign;
    textEllipsis = style.textElipsis;
    textTransform = style.textTransform;
    fontFamily = style.fontFamily;
    fontHeight = style.fontHeight;
    fontStyle = style.fontStyle;
    // setIcon() reads this flag when it takes an image, so the style has to be applied before the
    // icon; an icon already held is not converted here.
    desaturateIcon = style.effect.toString() == "desaturate-icon";
    if (fontFamily.isSet() && fontFamily.getValue().isNotEmpty())
    {
        // Only an absolute height can give a font now. A relative one depends on the painter's
        // size, so createFontIfRelative() builds that font.
        font.reset();
        if (fontHeight.isAbsolute())
            font = std::make_unique<juce::Font>(fontFamily.getValue(), static_cast<float>(fontHeight.getValue()),
                                                fontStyle.getValue());
    }
    paddingTop = style.paddingTop.getValue();
    paddingBottom = style.paddingBottom.getValue();
    paddingLeft = style.paddingLeft.getValue();
    paddingRight = style.paddingRight.getValue();
}

float TextPainter::getFontHeight() const
{
    const auto number = static_cast<float>(fontHeight.getValue());
    if (fontHeight.isAbsolute())
        return number;
    // A relative height is a percentage, of the width for a ratio that is not of the height and of
    // the height otherwise: 50 in a painter 30 high gives 15, and 10 of a width of 200 gives 20.
    float base = static_cast<float>(height);
    if (fontHeight.getUnit() == LayoutPosition::ratio && !fontHeight.isRatioOfHeight())
        base = static_cast<float>(width);
    return number * base / 100.0f;
}

juce::String TextPainter::getDisplayedText(const juce::String& source) const
{
    switch (textTransform.getValue())
    {
        case 1:
        {
            // Raises the first letter and every letter after a space, and leaves the others as
            // they are: "two-part name" becomes "Two-part Name". A tab or a hyphen does not start
            // a new word.
            juce::String result;
            bool afterBlank = true;
            for (auto character : source)
            {
                result += afterBlank ? juce::CharacterFunctions::toUpperCase(character) : character;
                afterBlank = character == ' ';
            }
            return result;
        }
        case 2: return source.toUpperCase();
        case 3: return source.toLowerCase();
        default: return source;
    }
}

void TextPainter::setText(const juce::String& newText, bool force)
{
    if (!force && newText == text)
        return;
    ++paintVersion;
    text = newText;
    const auto displayed = getDisplayedText(newText);
    argumentNames.clear();
    if (TemplatedString::extractTemplateArgumentNames(newText, argumentNames))
    {
        sourceText = newText;
        text = TemplatedString::substituteArguments(newText, arguments);
    }
    else
        sourceText.clear();
    // -1 means not measured, which is different from 0 for an empty text; drawTickerImage() then
    // gives the text the painter's width.
    textWidth = -1;
    if (fontHeight.isSet())
        textWidth =
            displayed.isEmpty()
                ? 0
                : juce::Font(static_cast<float>(fontHeight.getValue()), fontStyle.getValue()).getStringWidth(displayed)
                      + 1;
    if (textEllipsis.getValue() == 2)
    {
        // The ticker image still shows the previous text here. The next paint redraws it, and
        // drawTickerImage() then settles the speed and the timer again from the new width.
        dirty = true;
        repaintOwner();
        tickerOffset = 0;
        recomputeTickerSpeed();
        startTicker();
    }
    else
        stopTimer();
    resolved = !text.contains("{{") && !text.contains("}}");
}

void TextPainter::createFontIfRelative()
{
    if (fontHeight.isRelative() && fontFamily.isSet() && fontFamily.getValue().isNotEmpty())
        font = std::make_unique<juce::Font>(fontFamily.getValue(), getFontHeight(), fontStyle.getValue());
}

void TextPainter::setSize(int newWidth, int newHeight)
{
    if (newWidth == width && newHeight == height)
        return;
    ++paintVersion;
    width = newWidth;
    height = newHeight;
    createFontIfRelative();
    if (textEllipsis.getValue() == 2)
    {
        dirty = true;
        repaintOwner();
        recomputeTickerSpeed();
        updateTicker();
    }
}

void TextPainter::setMouseOverAndActive(bool isNowOver, bool isNowActive)
{
    if (isNowOver == mouseOver && isNowActive == active)
        return;
    ++paintVersion;
    mouseOver = isNowOver;
    active = isNowActive;
    if (textEllipsis.getValue() == 2)
    {
        // The state's colour is drawn into the ticker image, so a change of state needs a new
        // image and not just a repaint.
        dirty = true;
        repaintOwner();
        recomputeTickerSpeed();
    }
}

void TextPainter::setActive(bool isNowActive)
{
    if (isNowActive == active)
        return;
    ++paintVersion;
    active = isNowActive;
    // Outside ticker mode no repaint is asked for here, unlike in setDisabled(), which asks for
    // one in every mode.
    if (textEllipsis.getValue() == 2)
    {
        dirty = true;
        repaintOwner();
    }
}

void TextPainter::setDisabled(bool isNowDisabled)
{
    if (isNowDisabled == disabled)
        return;
    ++paintVersion;
    disabled = isNowDisabled;
    dirty = true;
    repaintOwner();
}

void TextPainter::setIcon(const juce::Image& image)
{
    ++paintVersion;
    iconImage = image;
    if (desaturateIcon && iconImage.isValid())
    {
        // Images share their pixels when copied by value, so without a copy of its own the painter
        // would turn the caller's image grey as well.
        iconImage = iconImage.createCopy();
        iconImage.desaturate();
    }
}

void TextPainter::setIconDrawable(const juce::Drawable* drawable)
{
    ++paintVersion;
    // The painter owns its copy, so the caller's drawable may go away afterwards; null removes the
    // icon.
    iconDrawable = drawable != nullptr ? drawable->createCopy() : nullptr;
}

// Returns whether the shown text changed, not whether it has placeholders: "{{n}} files" gives
// true when n first becomes 3 and false when the same set is handed over again.
bool TextPainter::setTemplateArguments(const juce::StringPairArray& newArguments)
{
    const auto previous = text;
    ++paintVersion;
    arguments = newArguments;
    if (sourceText.isNotEmpty())
        setText(sourceText, true);
    return text != previous;
}

// The first matching state whose colour is set wins, and disabled goes before active. An active,
// disabled painter with only the disabled and active colours set gets the disabled one; with only
// the active colour set it falls through to that.
juce::Colour TextPainter::getStateColour() const
{
    if (active && disabled && activeDisabledColour.isSet())
        return activeDisabledColour.getColour();
    if (disabled && disabledColour.isSet())
        return disabledColour.getColour();
    if (active && mouseOver && activeOverColour.isSet())
        return activeOverColour.getColour();
    if (active && activeColour.isSet())
        return activeColour.getColour();
    if (mouseOver && overColour.isSet())
        return overColour.getColour();
    return colour.getColour();
}

juce::Font TextPainter::getPaintFont(float scale) const
{
    // The font with the style's family comes first, then the default typeface at the set height,
    // and last the default typeface as high as the painter. The result is a copy, so scaling it
    // leaves the member font alone.
    juce::Font result = font != nullptr      ? *font
                        : fontHeight.isSet() ? juce::Font(getFontHeight(), fontStyle.getValue())
                                             : juce::Font(static_cast<float>(height), fontStyle.getValue());
    if (scale != 1.0f)
        result.setHeight(result.getHeight() * scale);
    return result;
}

// At scale 1 and width 100, a text that fits gives an image of 120, and 120 - 20 is not above 100,
// so nothing scrolls; an image of 190 leaves 170 and does.
bool TextPainter::isTickerNeeded() const
{
    // The image is 20 points wider than what it holds (the gap before the text comes round
    // again); only the text's own extent decides whether it fits.
    return tickerImage != nullptr && tickerImage->getWidth() / getDisplayScale() - tickerMargin > width
           && !tickerPaused;
}

void TextPainter::drawTickerImage()
{
    // Without an area there is no image, and isTickerNeeded() and updateTickerOffset() both take a
    // null image as nothing to scroll.
    if (width == 0 || height == 0)
    {
        tickerImage.reset();
        return;
    }
    const double scale = getDisplayScale();
    const int imageWidth = static_cast<int>(juce::jmax(width, 2 * scrollGap + textWidth) * scale + tickerMargin);
    const int imageHeight = static_cast<int>(height * scale);
    if (tickerImage == nullptr || tickerImage->getWidth() != imageWidth || tickerImage->getHeight() != imageHeight)
        tickerImage = std::make_unique<juce::Image>(juce::Image::ARGB, imageWidth, imageHeight, true);
    // An image of unchanged size is used again and still holds the last text, over which the new
    // one would be blended.
    tickerImage->clear(tickerImage->getBounds(), juce::Colours::white.withAlpha(0.0f));
    {
        juce::Graphics g(*tickerImage);
        g.setFont(getPaintFont(static_cast<float>(scale)));
        g.setColour(getStateColour());
        const int x = textWidth < width ? 0 : scrollGap;
        const int drawnWidth = textWidth == -1 ? width : static_cast<int>(textWidth * scale);
        g.drawText(getDisplayedText(text), x, 0, drawnWidth, imageHeight, textAlign.getJustification(), false);
    }
    // The speed depends on the image width, which exists only now.
    recomputeTickerSpeed();
    // Has to follow the speed: recomputeTickerSpeed() sets tickerStart to the present, and
    // startTicker() then moves it ahead by the delay. In the other order the pause before
    // scrolling would be lost.
    updateTicker();
}

void TextPainter::updateTicker()
{
    if (isTickerNeeded())
        startTicker();
    else
    {
        stopTimer();
        tickerOffset = 0;
    }
}

void TextPainter::startTicker()
{
    if (isTickerNeeded())
    {
        startTimer(tickerIntervalMs);
        // While this start lies in the future, getTickerPosition() returns the stored
        // tickerPosition, so the text stands still for 1500 ms.
        tickerStart = now() + tickerDelayMs;
    }
    else
        stopTimer();
}

void TextPainter::recomputeTickerSpeed()
{
    const double time = now();
    // The position is taken first, while tickerStart and tickerSpeed still belong together;
    // changing either before this would make the text jump.
    tickerPosition = getTickerPosition(time);
    tickerStart = time;
    const double imageWidth = tickerImage != nullptr ? tickerImage->getWidth() / getDisplayScale() : 0.0;
    // The speed is in rounds per second: at 50 for pixelsPerSecond, an image 200 points wide gives
    // 0.25. Zero means no image, and getTickerPosition() tests for it before dividing.
    tickerSpeed = imageWidth > 0.0 ? pixelsPerSecond / imageWidth : 0.0;
}

double TextPainter::getTickerPosition(double nowMilliseconds) const
{
    if (nowMilliseconds < tickerStart || tickerSpeed == 0.0)
        return tickerPosition;
    // The position is a fraction of one round. With speed 0.25 the period is 4000 ms; from
    // position 0.5 with no phase, 3000 ms later, 2000 + 3000 wraps to 1000, which is 0.25.
    const double period = 1000.0 / tickerSpeed;
    const double elapsed = std::fmod((tickerPosition + tickerPhase) * period + (nowMilliseconds - tickerStart), period);
    return juce::jlimit(0.0, 1.0, elapsed / period);
}

double TextPainter::getTickerImageWidth() const
{
    return tickerImage != nullptr ? tickerImage->getWidth() / getDisplayScale() : 0.0;
}

void TextPainter::updateTickerOffset(double nowMilliseconds)
{
    if (tickerImage == nullptr)
        return;
    const int offset =
        juce::roundToInt(tickerImage->getWidth() / getDisplayScale() * getTickerPosition(nowMilliseconds));
    // The timer fires more often than the text moves by a whole point, so the owner is repainted
    // only when the rounded offset differs.
    if (offset != tickerOffset)
    {
        tickerOffset = offset;
        repaintOwner();
    }
}

void TextPainter::timerCallback() { updateTickerOffset(now()); }

void TextPainter::paint(juce::Graphics& g, bool drawText, bool drawIcon)
{
    if (!paintsStill() || text.isEmpty() || !resolved)
    {
        paintText(g, drawText, drawIcon);
        return;
    }
    // Glyphs may reach past the area (a font taller than it): the picture leaves them room.
    const int margin = juce::jmax(16, height);
    // paintVersion stands for all the text, style, size, icon and state that the picture shows. A
    // new setter that changes the painting has to raise it too, or the cache would go on drawing
    // the old picture.
    const PaintCache::Key key { paintVersion, drawText ? 1u : 0u, drawIcon ? 1u : 0u };
    // A painter of 100 by 10 has a margin of 16, so its picture spans 132 by 42 and starts at
    // (-16, -16).
    cache.draw(g, juce::Rectangle<int>(0, 0, width, height).expanded(margin), key,
               [this, drawText, drawIcon](juce::Graphics& target) { paintText(target, drawText, drawIcon); });
}

void TextPainter::paintText(juce::Graphics& g, bool drawText, bool drawIcon)
{
    // The ticker image is redrawn here and not in the setters, so several changes between two
    // paints cost one redraw. It has to come before isTickerNeeded() below, which measures the
    // image.
    if (dirty)
    {
        dirty = false;
        if (textEllipsis.getValue() == 2)
            drawTickerImage();
    }
    // An empty or unresolved text leaves out the icon as well.
    if (text.isEmpty() || !resolved)
        return;
    const bool leftTop = textAlign.getValue() == LayoutPlacement::leftTop;
    if (drawIcon && !leftTop)
    {
        const juce::RectanglePlacement placement(iconPlacement);
        const juce::Rectangle<float> whole(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        // Beside text the icon gets a box as wide as 5/4 of the height: 25 by 18 at (2, 1) for a
        // height of 20. The placement centres it there and only shrinks, so a small icon keeps its
        // size.
        if (iconImage.isValid())
            g.drawImage(iconImage,
                        drawText ? juce::Rectangle<float>(2.0f, 1.0f, static_cast<float>(height) * 5.0f / 4.0f,
                                                          static_cast<float>(height - 2))
                                 : whole,
                        placement);
        if (iconDrawable != nullptr)
        {
            const float side = static_cast<float>(height - paddingTop - paddingBottom);
            iconDrawable->drawWithin(g,
                                     drawText ? juce::Rectangle<float>(static_cast<float>(paddingLeft),
                                                                       static_cast<float>(paddingTop), side, side)
                                              : whole,
                                     placement, 1.0f);
            if (!drawText)
                return;
        }
    }
    if (!drawText)
        return;

    const auto paintFont = getPaintFont(1.0f);
    g.setFont(paintFont);
    g.setColour(getStateColour());
    const juce::Rectangle<int> box(paddingLeft, paddingTop, width - paddingLeft - paddingRight,
                                   height - paddingTop - paddingBottom);
    const auto justification =
        textAlign.getValue() == LayoutPlacement::fill ? juce::Justification::centred : textAlign.getJustification();
    const auto displayed = getDisplayedText(text);
    if (fontHeight.isSet())
    {
        if (leftTop)
        {
            // This call takes the baseline of the first line, not its top, hence the ascent:
            // padding 4 and ascent 12.7 give 16.
            g.drawMultiLineText(displayed, paddingLeft, paddingTop + static_cast<int>(paintFont.getAscent()),
                                box.getWidth() + 1);
            return;
        }
        if (textEllipsis.getValue() == 2 && isTickerNeeded())
        {
            const double scale = getDisplayScale();
            const auto imageWidth = static_cast<float>(tickerImage->getWidth() / scale);
            const auto draw = [&](float x) {
                g.drawImageTransformed(
                    *tickerImage, juce::AffineTransform::scale(static_cast<float>(1.0 / scale)).translated(x, 0.0f));
            };
            // The image holds device pixels, so it is drawn scaled back to points. A second copy
            // fills the space behind the first: with an image 200 wide, width 100 and offset 130,
            // the first ends at 70 and the second starts there.
            draw(static_cast<float>(-tickerOffset));
            if (imageWidth - static_cast<float>(tickerOffset) < static_cast<float>(width))
                draw(imageWidth - static_cast<float>(tickerOffset));
            return;
        }
        // A centred text in a box more than two font heights tall is laid out as a paragraph that
        // may wrap: a font height of 14 needs a height above 28.
        if (textAlign.getValue() == LayoutPlacement::centerCenter
            && static_cast<float>(height) > 2.0f * paintFont.getHeight())
        {
            juce::AttributedString paragraph(displayed);
            paragraph.setFont(paintFont);
            paragraph.setColour(getStateColour());
            paragraph.setJustification(juce::Justification::centred);
            paragraph.draw(
                g, juce::Rectangle<int>(paddingLeft, paddingTop, box.getWidth() + 1, box.getHeight() + 1).toFloat());
            return;
        }
        g.drawText(displayed, box, justification, textEllipsis.getValue() == 1);
        return;
    }
    // Without a set font height the text is fitted into the box on one line, squeezed or shortened
    // where it is too wide.
    g.drawFittedText(displayed, box, justification, 1);
}
} // namespace ormolay
