#pragma once

#include "settings/PropertyEditors.h"
#include "settings/SettingsLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace settings
{
class PropertyValue;
}

namespace tarvelion_engine
{
/** The "General" page: up to nine rows of label and editor bound to the engine's settings, which
    rows the edition shows (the video edition has no ADSR row and two exclusive modes; the plug-in
    build syncs with its host instead of showing the Link button; finger drumming has its row).
    The settings come from the program's settings manager; without one the page is empty.
    Message thread. */
class GeneralSettingsComponent : public juce::Component
{
public:
    GeneralSettingsComponent();
    ~GeneralSettingsComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The row's label (by its component name) or null. */
    juce::Label* getLabel(const juce::String& name) const;
    /** The editor component of the row of that label, or null. */
    juce::Component* getEditor(const juce::String& labelName) const;
    /** The label component names from the top. */
    juce::StringArray getRowNames() const;

private:
    struct Row
    {
        int y = 0;
        std::unique_ptr<settings::SettingsLabel> label;
        std::unique_ptr<juce::Component> editor;
        bool isList = false;
    };

    void addRow(int y, const juce::String& name, const juce::String& text, int settingId,
                const juce::StringArray* items);

    settings::BoolPropertyEditor checkBoxEditor { {}, false, false };
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneralSettingsComponent)
};
} // namespace tarvelion_engine
