/*
 * Draws a store button that shows either a text or a download ring, chosen by one number, state.
 * -1 shows the price text, -2 the waiting text and 1 the open text, while other values draw the
 * ring. Setters record the change and leave enabling and repainting to handleAsyncUpdate(), which
 * merges a burst of progress reports into one update on the message thread.
 */
#include "engine/store/PriceButon.h"

#include <numeric>
#include <sstream>

namespace tarvelion_engine
{
namespace
{
const juce::Colour priceBlue(0xff0076ffu);
const juce::Colour priceGrey(0xff555555u);
} // namespace

PriceButon::PriceButon() : juce::Button("PriceButon") {}

PriceButon::~PriceButon() { cancelPendingUpdate(); }

juce::String PriceButon::formatNumber(double value)
{
    // Default stream formatting keeps up to six significant digits and drops trailing zeros: 9.99
    // gives "9.99" and 10.0 gives "10".
    std::ostringstream out;
    out << value;
    return juce::String(out.str());
}

void PriceButon::resetState()
{
    struckThrough = false;
    state = -1.0;
    // -1 means setClickable() has not been called, so handleAsyncUpdate() leaves the enabled state
    // alone.
    clickable = -1;
}

void PriceButon::askParentToLayOut()
{
    // New text changes getBestWidth(), so the parent, if there is one, lays its children out
    // again.
    if (auto* parent = getParentComponent())
        parent->resized();
}

void PriceButon::setPriceText(const juce::String& text)
{
    setButtonText(text);
    askParentToLayOut();
}

void PriceButon::setPrice(const juce::String& currency, double amount)
{
    setButtonText(amount == 0.0 ? juce::translate("FREE") : formatNumber(amount) + " " + currency);
    askParentToLayOut();
}

void PriceButon::setStrikethrough(bool struck)
{
    struckThrough = struck;
    triggerAsyncUpdate();
}

void PriceButon::setClickable(bool canClick)
{
    clickable = canClick ? 1 : 0;
    setEnabled(canClick);
}

void PriceButon::setProgress(double value)
{
    const auto now = juce::Time::getCurrentTime();
    const auto elapsed = (now - lastProgressTime).inMilliseconds();
    // Two values within one millisecond give no rate.
    if (elapsed > 0)
    {
        // Progress per millisecond since the last call; the mean of the last ten samples smooths
        // the estimate.
        rateSamples.push_front((value - state) / static_cast<double>(elapsed));
        if (rateSamples.size() > 10)
            rateSamples.pop_back();
    }
    const double average = rateSamples.empty() ? 0.0
                                               : std::accumulate(rateSamples.begin(), rateSamples.end(), 0.0)
                                                     / static_cast<double>(rateSamples.size());
    if (average > 0.0)
    {
        // Going from 0.5 to 0.625 in 1000 ms is a rate of 0.000125; with that as the only sample,
        // the remaining 0.375 takes about 3000 ms.
        const auto remaining = static_cast<juce::int64>((1.0 - value) / average);
        setTooltip(juce::RelativeTime::milliseconds(remaining).getDescription(juce::translate("Waiting"))
                   + juce::translate(" remaining"));
    }
    else
    {
        setTooltip({});
    }
    lastProgressTime = now;
    state = value;
    triggerAsyncUpdate();
}

juce::String PriceButon::getDisplayText() const
{
    if (state == -1.0)
        return getButtonText();
    if (state == -2.0)
        return juce::translate("WAIT");
    return juce::translate("OPEN");
}

int PriceButon::getBestWidth() const { return juce::roundToInt(font.getStringWidthFloat(getDisplayText())); }

void PriceButon::handleAsyncUpdate()
{
    // A button in the waiting state stays disabled even if it was set clickable, and is enabled
    // again once state moves on.
    if (clickable != -1)
        setEnabled(clickable == 1 && state != -2.0);
    repaint();
}

void PriceButon::paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (state == 1.0 || state == -1.0 || state == -2.0)
    {
        const juce::Colour fill = struckThrough ? priceGrey : priceBlue;
        juce::Colour outline = fill;
        if ((mouseOver || buttonDown) && isEnabled())
            outline = juce::Colours::white;
        g.setColour(fill);
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);
        g.setColour(outline);
        g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f, 1.5f);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(getDisplayText(), getLocalBounds(), juce::Justification::centred, true);
        if (struckThrough)
            g.drawLine(5.0f, 5.0f, w - 5.0f, h - 5.0f, 1.5f);
        return;
    }
    // The ring's diameter follows the height: at 60 by 23, c is 20 and x0 is 30 - 10 + 1 = 21.
    const float c = h - 3.0f;
    const float x0 = static_cast<float>(juce::roundToInt(w / 2.0f - c / 2.0f)) + 1.0f;
    g.setColour(priceBlue);
    g.drawEllipse(x0, 1.0f, c, c, 1.0f);
    juce::Path ring;
    // Angles run clockwise from the top, so 0.25 fills the first quarter. The 0.7 leaves the inner
    // part of the pie open, and jmax draws negative values as an empty ring.
    ring.addPieSegment(x0, 1.0f, c, c, 0.0f,
                       static_cast<float>(juce::jmax(state, 0.0)) * juce::MathConstants<float>::twoPi, 0.7f);
    g.setColour(juce::Colours::white);
    g.fillPath(ring);
    // The stop square in the middle is about half the ring's width: c = 20 gives s = 9.
    const float s = static_cast<float>(juce::roundToInt(c / 2.0f)) - 1.0f;
    g.setColour(mouseOver || buttonDown ? juce::Colours::white : priceBlue);
    g.fillRect((w - s) / 2.0f, (h - s) / 2.0f, s, s);
}
} // namespace tarvelion_engine
