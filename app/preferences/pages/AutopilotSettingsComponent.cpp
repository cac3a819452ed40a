/*
 * Builds a page of label and list rows, each list bound to a value inside the settings manager, so
 * the page itself keeps no copy of the choices. The constructor gathers the items and hands them
 * to addRow, which stores a Row for each setting the manager knows. Layout and the two look-ups
 * then walk those rows in the order they were added.
 */
#include "app/preferences/pages/AutopilotSettingsComponent.h"

#include "app/preferences/pages/PageLayout.h"
#include "engine/session/Session.h"
#include "settings/ProgramServices.h"
#include "settings/PropertyEditors.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
AutopilotSettingsComponent::AutopilotSettingsComponent()
{
    setOpaque(true);
    juce::StringArray patterns;
    // Without a session the pattern row can still appear, with an empty list.
    if (auto* session = Session::getInstance())
        patterns = session->getAutopilotModelNames();
    juce::StringArray speeds;
    for (const int beats : Session::getAutopilotPhraseLengths())
        speeds.add(juce::String(beats) + " beats");
    juce::StringArray pads;
    const int maxPads = TarvelionSettingsProvider::getProductFeatures().sorrelcast ? 8 : 10;
    for (int n = 1; n <= maxPads; ++n)
        pads.add(juce::String(n));

    addRow(10, "Autopilot pattern", settingIds::autopilotPattern, patterns);
    addRow(60, "Autopilot advance speed", settingIds::autopilotAdvanceSpeed, speeds);
    addRow(110, "Autopilot max playing pads", settingIds::autopilotMaxNumberOfPlayingPads, pads);
}

AutopilotSettingsComponent::~AutopilotSettingsComponent() = default;

void AutopilotSettingsComponent::addRow(int y, const juce::String& text, int settingId, const juce::StringArray& items)
{
    // An unknown setting drops its row without closing the gap: y is fixed by the caller, so the
    // rows below stay where they are.
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    if (manager == nullptr || !manager->hasSetting(settingId))
        return;
    const settings::ListPropertyEditor editor(items);
    Row row;
    row.y = y;
    row.label = std::make_unique<settings::SettingsLabel>(text, text);
    // The page takes over the component createComponent returns; the editor that made it is gone
    // when addRow ends.
    row.list.reset(editor.createComponent(manager->getSetting(settingId).getValue()));
    addAndMakeVisible(*row.label);
    addAndMakeVisible(*row.list);
    rows.push_back(std::move(row));
}

void AutopilotSettingsComponent::paint(juce::Graphics& g) { g.fillAll(page_layout::pageBackground()); }

void AutopilotSettingsComponent::resized()
{
    for (auto& row : rows)
    {
        row.label->setBounds(page_layout::labelBounds(getWidth(), row.y));
        row.list->setBounds(page_layout::listBounds(getWidth(), row.y));
    }
}

juce::Component* AutopilotSettingsComponent::getEditor(const juce::String& labelName) const
{
    // Matches the label's component name exactly, case included; the first match wins.
    for (const auto& row : rows)
        if (row.label->getName() == labelName)
            return row.list.get();
    return nullptr;
}

juce::StringArray AutopilotSettingsComponent::getRowNames() const
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add(row.label->getName());
    return names;
}
} // namespace tarvelion_engine
