#pragma once

#include "settings/SettingsManager.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace tarvelion_engine
{
/** The content of the preferences window: a row of page buttons over the page in view. It lists
    the product's pages from a fixed table (General, Audio, Autopilot, Recording, Keyboard, Midi,
    Video), shows a page when the settings manager holds a visible group of that name (the video
    edition always shows Video), has the group build the page the first time it is chosen and
    keeps it until the panel goes. Each page change is reported as the screen view
    "Preferences://<page>"; the buttons are relabelled when the language changes. Message thread. */
class SettingsPanel : public juce::Component, public lexarium::LocalisationListener
{
public:
    static constexpr int buttonSize = 62;
    /** The page fills the panel from here down. */
    static constexpr int pageTop = buttonSize + 5;
    static const juce::Colour selectedButtonColour;

    /** The page table's names, in order. */
    static juce::StringArray getPageNames();
    /** The SVG drawing of a page's button (data not copied; it must live as long as the process).
        The program's resources lie above this library, so the shell registers them at start-up;
        a page without one shows its title alone. */
    static void setPageIcon(const juce::String& pageName, const void* data, int size);

    /** The manager is not owned and must outlive the panel. */
    explicit SettingsPanel(settings::SettingsManager& manager);
    ~SettingsPanel() override;

    /** Shows the page of that name (made on its first showing); nothing when it is the current one. */
    void setCurrentPage(const juce::String& pageName);
    const juce::String& getCurrentPageName() const noexcept { return currentPageName; }
    /** The page in view, or null. */
    juce::Component* getCurrentPage() const noexcept { return currentPage; }

    /** The page's button, or null. */
    juce::DrawableButton* getButton(const juce::String& pageName) const;
    int getNumButtons() const noexcept { return static_cast<int>(buttons.size()); }
    juce::DrawableButton* getButton(int index) const;

    /** The group's page of a table name, or null (also for a name outside the table). */
    virtual std::unique_ptr<juce::Component> createComponentForPage(const juce::String& pageName);
    /** After every page change: the screen view. */
    virtual void currentPageChanged(const juce::String& pageName);

    void localisationChanged(const lexarium::Localisation* localisation) override;
    void resized() override;

private:
    void addPage(const juce::String& pageName);
    /** Sets the text of the button of that name when it differs; nothing when there is none. */
    void relabel(const juce::String& pageName, const juce::String& title);

    settings::SettingsManager& manager;
    std::vector<std::unique_ptr<juce::DrawableButton>> buttons;
    std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>> pages;
    juce::String currentPageName;
    juce::Component* currentPage = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsPanel)
};
} // namespace tarvelion_engine
