#pragma once

#include "ormolay/style/LayoutComponentStyle.h"
#include "ormolay/style/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** Draws a stylable component's text: {{name}} placeholders filled from its template arguments,
    a case transform, the style's font, colour by state, alignment, paddings and ellipsis, an
    optional icon, and a sideways ticker for texts that do not fit ("text-elipsis" 2). The ticker
    text is drawn once into an image at the display scale; its 20 ms timer only moves it. Other
    texts are drawn once per text, size and state into an image that later paints only draw.
    Message thread. */
class TextPainter : private juce::Timer
{
public:
    TextPainter();
    ~TextPainter() override;

    void setOwner(juce::Component* newOwner) noexcept { owner = newOwner; }
    virtual void applyStyle(const LayoutComponentStyle& style);

    void setText(const juce::String& newText, bool force);
    const juce::String& getText() const noexcept { return text; }
    void setSize(int newWidth, int newHeight);

    void setMouseOverAndActive(bool isNowOver, bool isNowActive);
    void setActive(bool isNowActive);
    void setDisabled(bool isNowDisabled);
    bool isActive() const noexcept { return active; }
    bool isDisabled() const noexcept { return disabled; }

    void setIcon(const juce::Image& image);
    void setIconDrawable(const juce::Drawable* drawable);

    /** The measured text width at the "font-height" number, -1 without one. */
    int getTextWidth() const noexcept { return textWidth; }

    /** True when the text changed. */
    bool setTemplateArguments(const juce::StringPairArray& newArguments);
    bool hasTemplateArguments() const { return !argumentNames.isEmpty(); }
    juce::StringArray getTemplateArgumentNames() const { return argumentNames; }
    bool isResolved() const noexcept { return resolved; }

    void paint(juce::Graphics& g, bool drawText, bool drawIcon);

    /** The text after the case transform. */
    juce::String getDisplayedText(const juce::String& source) const;
    /** The font height the text is drawn at (pixels, or relative to the painter's size). */
    float getFontHeight() const;
    juce::Colour getStateColour() const;

    /** Counts the changes of what paint() draws (text, settings, icon, size and state). */
    juce::uint32 getPaintVersion() const noexcept { return paintVersion; }
    /** False for a ticker, whose text moves between paints. */
    bool paintsStill() const { return textEllipsis.getValue() != 2; }

    /** The ticker's position (0..1 of its image) at a millisecond-counter time. */
    double getTickerPosition(double nowMilliseconds) const;
    double getTickerStart() const noexcept { return tickerStart; }
    /** Cycles per second. */
    double getTickerSpeed() const noexcept { return tickerSpeed; }
    int getTickerOffset() const noexcept { return tickerOffset; }
    /** The ticker image's width in points (0 without one). */
    double getTickerImageWidth() const;
    bool isTickerNeeded() const;
    bool isTickerRunning() const { return isTimerRunning(); }
    void setTickerPaused(bool shouldPause) noexcept { tickerPaused = shouldPause; }
    /** Moves the ticker to its position at the time given (the timer's step). */
    void updateTickerOffset(double nowMilliseconds);

private:
    void timerCallback() override;
    void repaintOwner();
    void paintText(juce::Graphics& g, bool drawText, bool drawIcon);
    juce::Font getPaintFont(float scale) const;
    void createFontIfRelative();
    void drawTickerImage();
    void updateTicker();
    void startTicker();
    void recomputeTickerSpeed();
    static double getDisplayScale();
    static double now();

    juce::Component* owner = nullptr;
    int width = 0, height = 0;
    bool resolved = true;
    juce::String sourceText, text;
    bool mouseOver = false, active = false, disabled = false;
    int paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    int scrollGap = 0;
    int textWidth = 0;
    LayoutColor colour, overColour, disabledColour, activeColour, activeOverColour, activeDisabledColour;
    LayoutString fontFamily;
    LayoutPosition fontHeight;
    LayoutInt fontStyle;
    LayoutPlacement textAlign;
    LayoutInt textEllipsis;
    LayoutInt textTransform;
    std::unique_ptr<juce::Font> font;
    std::unique_ptr<juce::Image> tickerImage;
    double tickerStart = 0.0;
    double tickerPosition = 0.0;
    double tickerPhase = 0.0;
    double tickerSpeed = 0.0;
    int tickerOffset = 0;
    bool tickerPaused = false;
    double pixelsPerSecond = 40.0;
    juce::Image iconImage;
    bool desaturateIcon = false;
    std::unique_ptr<juce::Drawable> iconDrawable;
    juce::StringArray argumentNames;
    juce::StringPairArray arguments { true };
    bool dirty = false;
    juce::uint32 paintVersion = 0;
    PaintCache cache;
};
} // namespace ormolay
