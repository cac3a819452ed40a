/*
 * Stacks a velocity check box, bound to its setting, over a MIDI panel and wires the panel's hint
 * to open a web address. The address is read once, at construction.
 */
#include "app/preferences/pages/MidiSettingsContainer.h"

#include "app/preferences/pages/PageLayout.h"
#include "midi/MidiSetupComponent.h"
#include "plinth/text/ProcessUtilities.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
const char* const MidiSettingsContainer::hintText = "Check our website for the MIDI controllers known to work";

MidiSettingsContainer::MidiSettingsContainer()
    : content(std::make_unique<midi::MidiSetupComponent>()),
      hintAddress(tarvelion_program::getProgramServices().getWebsiteUrl(true))
{
    addAndMakeVisible(velocityLabel);
    if (auto* manager = tarvelion_program::getProgramServices().getSettings();
        manager != nullptr && manager->hasSetting(settingIds::midiVelocityEnabled))
    {
        velocityBox.reset(
            checkBoxEditor.createComponent(manager->getSetting(settingIds::midiVelocityEnabled).getValue()));
        addAndMakeVisible(*velocityBox);
    }
    // The hyperlink itself carries no address: the click goes through plinth::launchURL, which
    // hands only web addresses to the browser.
    content->setLink(juce::translate(hintText), juce::URL());
    // The handler holds its own copy of the address, so it does not reach back into the page; with
    // an empty address a click does nothing.
    if (auto* link = content->getLink())
        link->onClick = [address = hintAddress] {
            if (!address.isEmpty())
                plinth::launchURL(address);
        };
    addAndMakeVisible(*content);
}

MidiSettingsContainer::~MidiSettingsContainer() = default;

void MidiSettingsContainer::resized()
{
    const int w = getWidth();
    velocityLabel.setBounds(10, 10, page_layout::half(w), 40);
    // The box is missing when there is no manager or the setting is unknown; the label shows all
    // the same.
    if (velocityBox != nullptr)
        velocityBox->setBounds(w - 40, 15, 30, 30);
    // The panel starts below the 60-pixel velocity row; on a page lower than that its height stops
    // at 0.
    content->setBounds(0, 60, w, std::max(0, getHeight() - 60));
}
} // namespace tarvelion_engine
