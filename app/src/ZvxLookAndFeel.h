#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_program
{
/** The program's look and feel for the framework widgets the skin does not paint: the third
    generation's drawing with flat buttons, a drawn tick box and no alert sound; its colours and
    sans-serif face come from the skin's "lookAndFeel" definition. As the desktop's default it makes
    every typeface the framework's text layer uses, whatever look and feel a widget has, so its
    faces fall back to the font chain. Message thread only, but getTypefaceForFont. */
class ZvxLookAndFeel : public juce::LookAndFeel_V3
{
public:
    ZvxLookAndFeel() = default;
    /** Leaves the look-and-feel catalogue, which applies nothing to it any more. */
    ~ZvxLookAndFeel() override;

    /** Makes the look and feel follow the skin's "lookAndFeel" definition, now and whenever a skin
        loads it again. */
    static void attachToCatalog(ZvxLookAndFeel& lookAndFeel);

    /** A window's repaint of a part of itself paints in the window's coordinates, as a full
        repaint does (PaintCache::createWindowContext): the shapes' edges come out the same. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext(const juce::Image& image,
                                                                         juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& clip) override;
    /** Silent: alert windows and refused clicks make no sound. */
    void playAlertSound() override;
    /** A caret that blinks only while its editor has the focus (plinth::FocusedCaret). */
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    /** One flat rounded fill, outlined in a brighter colour only while an enabled button is
        hovered or held. */
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    /** A white box with a black outline and a tick in the button's text colour (grey when disabled). */
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isMouseOver, bool isButtonDown) override;
    /** The framework's face for the font, falling back to the font chain (FontChain) for the
        characters it lacks; the framework's own fallback face stays as it is. Any thread. */
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZvxLookAndFeel)
};

/** Start-up: creates the look and feel, attaches it to the catalogue, makes it the desktop's
    default and registers the colour providers. The caller owns the result. */
std::unique_ptr<ZvxLookAndFeel> installApplicationLookAndFeel();

/** Shut-down, once the windows and the skin are gone: deletes the look and feel while it is still
    the default, gives the desktop back the framework's own, then deletes the look-and-feel
    catalogue and the colour-id registry. Does nothing to a null look and feel but the deletions. */
void removeApplicationLookAndFeel(std::unique_ptr<ZvxLookAndFeel>& lookAndFeel);
} // namespace tarvelion_program
