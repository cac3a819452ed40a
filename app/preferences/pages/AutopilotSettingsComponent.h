#pragma once

#include "settings/SettingsLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tarvelion_engine
{
/** The video edition's "Autopilot" page: three lists, the autopilot's pattern, its advance speed in
    beats and the most pads it plays at once, bound to the engine's settings. The patterns are the
    session's autopilot's (none without a session). Message thread. */
class AutopilotSettingsComponent : public juce::Component
{
public:
    AutopilotSettingsComponent();
    ~AutopilotSettingsComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The list component of the row of that label, or null. */
    juce::Component* getEditor(const juce::String& labelName) const;
    juce::StringArray getRowNames() const;

private:
    struct Row
    {
        int y = 0;
        std::unique_ptr<settings::SettingsLabel> label;
        std::unique_ptr<juce::Component> list;
    };
    void addRow(int y, const juce::String& text, int settingId, const juce::StringArray& items);

    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutopilotSettingsComponent)
};
} // namespace tarvelion_engine
