#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace tarvelion_engine
{
/** A pack's button in the store list: its action or price text, "WAIT" while the pack is
    imported, "OPEN" once it is in the library, and a progress ring with a stop square while it
    downloads (or waits to). Message thread. */
class PriceButon : public juce::Button, private juce::AsyncUpdater
{
public:
    PriceButon();
    ~PriceButon() override;

    /** Not struck through, state -1, enabled state not managed; the rate samples stay. */
    void resetState();
    void setPriceText(const juce::String& text);
    /** "FREE" for 0, else the amount as a stream writes a double (4.99, 2.495, 5), a space and
        the currency. */
    void setPrice(const juce::String& currency, double amount);
    void setStrikethrough(bool struck);
    void setClickable(bool clickable);
    /** The product's state (Store's values); the tooltip tells the time left. */
    void setProgress(double value);

    juce::String getDisplayText() const;
    int getBestWidth() const;
    double getState() const noexcept { return state; }
    bool isStruckThrough() const noexcept { return struckThrough; }

    /** How a stream writes the number by default (six significant digits, no trailing zeros). */
    static juce::String formatNumber(double value);

private:
    void paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown) override;
    void handleAsyncUpdate() override;
    void askParentToLayOut();

    bool struckThrough = false;
    double state = -1.0;
    int clickable = -1;
    juce::Font font;
    juce::Time lastProgressTime;
    std::deque<double> rateSamples; // newest first, progress per millisecond

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PriceButon)
};
} // namespace tarvelion_engine
