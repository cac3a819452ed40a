/*
 * Compares the stored version with the running one as plain text and rewrites it on any
 * difference, so going back to an older version is stamped too.
 */
#include "app/SettingsUpgrader.h"

namespace tarvelion_program
{
bool SettingsUpgrader::upgrade(settings::SettingsManager& settings, const program::Version& running)
{
    if (!settings.hasSetting(programVersionId))
        return false;
    const auto stored = settings.getValue(programVersionId).getStringValue();
    const auto current = running.toString(false, false, false);
    if (stored == current)
        return false;
    settings.setValue(programVersionId, settings::PropertyValue(current), false);
    return true;
}
} // namespace tarvelion_program
