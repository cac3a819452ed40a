/*
 * Supplies the framework's own hidden settings with their names and defaults. getSettingIds lists
 * the ids, and defineSetting fills in the record for one of them, reading window defaults from the
 * program's description at that moment.
 */
#include "app/program/ProgramSettingsProvider.h"

#include "app/program/Program.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/Setting.h"
#include "settings/StringArrayPropertyValue.h"

namespace program
{
// Keeps references to the program and its description, so both must outlive the provider.
ProgramSettingsProvider::ProgramSettingsProvider(Program& owner)
    : program(owner), description(owner.getWindowDescription())
{
}

void ProgramSettingsProvider::getSettingIds(juce::Array<int>& ids)
{
    // Relies on the ids running from 0 without gaps. A new setting needs a higher count and its
    // own case in defineSetting, or its record stays undefined.
    for (int id = 0; id < programSettingIds::count; ++id)
        ids.add(id);
}

void ProgramSettingsProvider::defineSetting(int id, settings::Setting& setting)
{
    using namespace programSettingIds;
    switch (id)
    {
        case mainWindowKioskMode: setting.defineHidden("mainWindowKioskMode", false); break;
        // A product must change the description before this runs for its default to count.
        case mainWindowMaximized: setting.defineHidden("mainWindowMaximized", description.maximisedByDefault); break;
        case mainWindowPosition:
            setting.defineHidden("mainWindowPosition",
                                 settings::IntPairPropertyValue(description.defaultX, description.defaultY));
            break;
        case mainWindowSize:
            setting.defineHidden("mainWindowSize",
                                 settings::IntPairPropertyValue(description.defaultWidth, description.defaultHeight));
            break;
        case forgottenUpdatesVersion:
            setting.defineHidden("forgottenUpdatesVersion", settings::StringArrayPropertyValue());
            break;
        case programVersion:
            setting.defineHidden("programVersion", program.getVersion().toString(false, false, false));
            break;
        case launchCount: setting.defineHidden("launchCount", 0); break;
        case forgottenRatingRequest: setting.defineHidden("forgottenRatingRequest", false); break;
        default: break;
    }
}
} // namespace program
