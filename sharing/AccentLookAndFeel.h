#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
/** The light style of the services' forms and windows, tinted with the service's colour: the
    accent colour outlines the focused editor and button, the second colour highlights. */
class AccentLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The second colour equals the accent colour. */
    explicit AccentLookAndFeel(juce::Colour accentColour);
    AccentLookAndFeel(juce::Colour accentColour, juce::Colour secondColour);

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton,
                        bool isButtonDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                          bool isButtonDown) override;
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& textToShow) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    /** The indents drawButtonText leaves left and right for a button of that size, with the font
        height the graphics context had. */
    struct TextIndents
    {
        int cornerSize, fontHeight, left, right;
    };
    static TextIndents getTextIndents(int width, int height, float currentFontHeight, bool connectedLeft,
                                      bool connectedRight);

private:
    void setAccentColours(juce::Colour accentColour, juce::Colour secondColour);
};

/** The same style with buttons filled in the accent colour and white text: a form's main button. */
class StrongAccentLookAndFeel : public AccentLookAndFeel
{
public:
    StrongAccentLookAndFeel(juce::Colour accentColour, juce::Colour secondColour);
};
} // namespace remote_media
