#include "app/src/PreferencesWindow.h"

#include "control/KeyboardControllerMapping.h"
#include "controlui/ControllerMappingEditor.h"
#include "settings/PropertyPage.h"
#include "settings/SettingsLabel.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
namespace
{
// The sections of the group's visible settings, in id order, each once.
juce::StringArray preferencesSectionsOf(settings::SettingsManager& manager, const juce::String& group)
{
    juce::StringArray sections;
    for (int id = tarvelion_engine::settingIds::first; id <= tarvelion_engine::settingIds::last; ++id)
    {
        const auto& setting = manager.getSetting(id);
        if (!setting.isHidden() && setting.getGroup() == group)
            sections.addIfNotAlreadyThere(setting.getSection());
    }
    return sections;
}
/** The "Keyboard" page: the controller mapping editor over the keyboard list and the program's
    keyboard mapping, made when the page first shows (the window opens without waiting for it). */
class PreferencesKeyboardPage : public juce::Component
{
public:
    explicit PreferencesKeyboardPage(control::ControllerMapping& keyboardMapping) : keyboard(keyboardMapping) {}

    void visibilityChanged() override
    {
        if (!isVisible() || editor != nullptr)
            return;
        editor = std::make_unique<control::ControllerMappingEditor>(&control::KeyboardControllerList::getInstance());
        // The editor's own colours suit a light page: on this dark one, light text and brighter glyphs.
        editor->getEventMappingEditor().setColours(juce::Colour(0x00ffffff), juce::Colour(0xffd8d8d8),
                                                   juce::Colour(0xff3cb043), juce::Colour(0xffe04848),
                                                   juce::Colour(0xff5b8def));
        editor->setObject(&keyboard);
        addAndMakeVisible(*editor);
        resized();
    }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds(getLocalBounds());
    }

private:
    control::ControllerMapping& keyboard;
    std::unique_ptr<control::ControllerMappingEditor> editor;
};
} // namespace

PreferencesWindow::PreferencesWindow(settings::SettingsManager& manager, control::ControllerMapping* keyboard)
    : juce::DocumentWindow("Preferences", juce::Colour(0xff24262b), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    auto* tabs = new juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth(tabBarDepth);
    tabs->setOutline(0);
    tabs->setIndent(0);

    juce::StringArray groups;
    manager.getGroupNames(groups);
    for (const auto& group : groups)
    {
        auto* page = new settings::PropertyPage();
        for (const auto& section : preferencesSectionsOf(manager, group))
            manager.createPropertyPage(group, page, section);
        // The application's look and feel writes labels in black, which these dark pages would hide.
        for (auto* child : page->getChildren())
            if (dynamic_cast<settings::SettingsLabel*>(child) != nullptr)
                child->setColour(juce::Label::textColourId, juce::Colours::white);
        tabs->addTab(juce::translate(group), juce::Colour(0xff2d3036), page, true);
    }
    if (keyboard != nullptr)
        tabs->addTab(juce::translate("Keyboard"), juce::Colour(0xff2d3036), new PreferencesKeyboardPage(*keyboard),
                     true);
    setContentOwned(tabs, false);
    centreWithSize(600, 560);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::closeButtonPressed() { setVisible(false); }
} // namespace tarvelion_program
