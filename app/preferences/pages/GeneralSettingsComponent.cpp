/*
 * Builds the rows that suit the product's features, then serves them from one list. The
 * constructor reads the feature flags once and works out where each row sits; addRow binds an
 * editor to the manager's value and appends the row, or skips it when the setting is missing.
 * Layout and the look-ups only walk that list, so a skipped row is simply absent from them.
 */
#include "app/preferences/pages/GeneralSettingsComponent.h"

#include "app/preferences/pages/PageLayout.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
GeneralSettingsComponent::GeneralSettingsComponent()
{
    setOpaque(true);
    const auto features = TarvelionSettingsProvider::getProductFeatures();
    const bool video = features.sorrelcast;
    const bool withAdsr = !video;
    const bool withDrumming = features.drumming;

    juce::StringArray exclusive { "Grid", "Column" };
    // The extra modes go after the shared two, so "Grid" and "Column" keep the same positions in
    // both editions.
    if (!video)
        exclusive.addArray(juce::StringArray { "Line", "None" });
    const juce::StringArray beats { "4", "16" };
    const juce::StringArray snaps { "disabled", "1/16 of a beat", "1/8 of a beat", "1/4 of a beat", "1/2 of a beat" };
    const juce::StringArray drumModes { "MIDI", "Audio" };
    const juce::StringArray sounds { "Beep", "Ping Hi", "Rim Shot", "Zen Wood" };

    addRow(10, "Show tooltips", "Show tooltips", settingIds::showTooltips, nullptr);
    addRow(60, "Exclusive play", "Exclusive play", settingIds::exclusiveColumnMode, &exclusive);
    addRow(110, "One shot retrigger", "One shot retrigger", settingIds::oneShotRetriggerMode, nullptr);
    addRow(160, "Master clock beat count", "Master clock beat count", settingIds::masterClockNumBeats, &beats);
    if (withAdsr)
        addRow(210, "ADSR grid snap", "ADSR grid snap", settingIds::adsrEditSnap, &snaps);
    // The rows below close up when the ADSR row is left out: the host or Link row takes 210
    // instead of 260.
    const int d = withAdsr ? 260 : 210;
    if (features.audioPluginSpec)
        addRow(d, "Sync with host", "Sync with Host", settingIds::syncWithHost, nullptr);
    else
        addRow(d, "Display Ableton Link button", "Display Ableton Link button", settingIds::displayAbletonLinkButton,
               nullptr);
    if (withDrumming)
        addRow(d + 50, "Finger drumming record mode", "Finger drumming record mode", settingIds::drumPadRecordingMode,
               &drumModes);
    // Finger drumming pushes the last two rows down by one step. With ADSR and drumming d is 260,
    // e is 360 and the last row sits at 410; with neither they are 210, 260 and 310.
    const int e = withDrumming ? d + 100 : d + 50;
    addRow(e, "Metronome sound", "Metronome sound", settingIds::metronomeSound, &sounds);
    addRow(e + 50, "Focus pad on play", "Focus pad on play", settingIds::focusPadOnPlay, nullptr);
}

GeneralSettingsComponent::~GeneralSettingsComponent() = default;

void GeneralSettingsComponent::addRow(int y, const juce::String& name, const juce::String& text, int settingId,
                                      const juce::StringArray* items)
{
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    if (manager == nullptr || !manager->hasSetting(settingId))
        return;
    // The editors bind to the manager's current value, which outlives the page.
    auto& value = manager->getSetting(settingId).getValue();
    Row row;
    row.y = y;
    row.label = std::make_unique<settings::SettingsLabel>(name, text);
    if (items != nullptr)
    {
        const settings::ListPropertyEditor list(*items);
        row.editor.reset(list.createComponent(value));
        row.isList = true;
    }
    else
    {
        row.editor.reset(checkBoxEditor.createComponent(value));
    }
    addAndMakeVisible(*row.label);
    addAndMakeVisible(*row.editor);
    // Only the pointers move into the vector; the components stay at their addresses, so the child
    // links made above remain valid.
    rows.push_back(std::move(row));
}

void GeneralSettingsComponent::paint(juce::Graphics& g) { g.fillAll(page_layout::pageBackground()); }

void GeneralSettingsComponent::resized()
{
    const int w = getWidth();
    for (auto& row : rows)
    {
        row.label->setBounds(page_layout::labelBounds(w, row.y));
        // Both kinds end 10 pixels from the right edge: at width 400 a list spans 280 to 390 and a
        // check box 360 to 390.
        row.editor->setBounds(row.isList ? page_layout::listBounds(w, row.y) : page_layout::checkBoxBounds(w, row.y));
    }
}

juce::Label* GeneralSettingsComponent::getLabel(const juce::String& name) const
{
    for (const auto& row : rows)
        if (row.label->getName() == name)
            return row.label.get();
    return nullptr;
}

// Looks up by component name, not by the shown text: the host row is found as "Sync with host",
// though it reads "Sync with Host".
juce::Component* GeneralSettingsComponent::getEditor(const juce::String& labelName) const
{
    for (const auto& row : rows)
        if (row.label->getName() == labelName)
            return row.editor.get();
    return nullptr;
}

juce::StringArray GeneralSettingsComponent::getRowNames() const
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add(row.label->getName());
    return names;
}
} // namespace tarvelion_engine
