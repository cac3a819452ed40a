#pragma once

#include "app/program/Version.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_program
{
/** The borderless window of the splash image with the version, the credits and the choice of
    sending anonymous usage data. It serves as the splash and as the About command's window; a
    click outside its check box and credits, or Escape or Return, hides it (and ends its modal run
    with 0). Hiding never deletes it. Message thread. */
class AboutWindow : public juce::TopLevelWindow
{
public:
    class AboutComponent;

    /** A composite drawable gives the window its content area's size and the text area
        (0, 80, width, 180); without one the window is 420 x 420, painted dark, with the text
        area (0, 0, 420, 420). Not yet on the desktop. */
    explicit AboutWindow(std::unique_ptr<juce::Drawable> background);
    ~AboutWindow() override;

    /** Puts the window on the desktop when it is not, centred on the component (or its screen
        when null), in front, and runs it modally until it is dismissed. */
    void showModally(juce::Component* centreAround);
    /** Ends the modal run with 0 when this is the foremost modal component, then hides. */
    void dismiss();

    AboutComponent& getContent() noexcept { return *content; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    /** Also heard for the whole desktop. */
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    std::unique_ptr<juce::Drawable> background;
    int width = 420, height = 420;
    std::unique_ptr<AboutComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutWindow)
};

/** The window's content: the version in the top-right corner, the credits in the text area and,
    in its last 20 pixels, the check box of "Send anonymous data" with its sentence. */
class AboutWindow::AboutComponent : public juce::Component
{
public:
    explicit AboutComponent(juce::Rectangle<int> textArea);
    ~AboutComponent() override;

    void resized() override;

    const juce::String& getCreditsText() const noexcept { return creditsText; }
    const juce::String& getVersionText() const noexcept { return versionText; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::TextEditor& getCreditsEditor() noexcept { return creditsEditor; }
    juce::Label& getAnonymousDataLabel() noexcept { return anonymousDataLabel; }
    /** The setting's own editor; null when the program has no settings. */
    juce::Component* getAnonymousDataCheckbox() const noexcept { return anonymousDataCheckbox.get(); }

    /** "%AppName%" in the credits becomes the program's full name. */
    static juce::String makeCreditsText(bool videoEdition, const juce::String& fullName);
    /** The version's numbers with the 64-bit mark, then its own stage text with no blank between. */
    static juce::String makeVersionText(const program::Version& version);
    /** The translated sentence with the program's and the maker's names put in. */
    static juce::String makeAnonymousDataText(const juce::String& name, const juce::String& company);

private:
    juce::String creditsText;
    juce::String versionText;
    juce::Label versionLabel;
    juce::TextEditor creditsEditor;
    juce::Rectangle<int> textArea;
    juce::Label anonymousDataLabel { "sendAnonymousDataLabel" };
    std::unique_ptr<juce::Component> anonymousDataCheckbox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutComponent)
};
} // namespace tarvelion_program
