#pragma once

#include "settings/SettingsProvider.h"

namespace program
{
class Program;
struct WindowDescription;

/** The ids of the program framework's own settings (all hidden). */
namespace programSettingIds
{
enum : int
{
    mainWindowKioskMode = 0,
    mainWindowMaximized = 1,
    mainWindowPosition = 2,
    mainWindowSize = 3,
    forgottenUpdatesVersion = 4,
    programVersion = 5,
    launchCount = 6,
    forgottenRatingRequest = 7,
    count = 8
};
} // namespace programSettingIds

/** The program framework's eight hidden settings: the main window's state, the forgotten update
    versions, the version that last ran, the launch count and a forgotten rating request. The
    window defaults come from the program's window description. */
class ProgramSettingsProvider : public settings::SettingsProvider
{
public:
    explicit ProgramSettingsProvider(Program& program);

    int getNumSettings() override { return programSettingIds::count; }
    void getSettingIds(juce::Array<int>& ids) override;
    /** An id outside 0 to 7 leaves the record untouched. */
    void defineSetting(int id, settings::Setting& setting) override;

private:
    Program& program;
    const WindowDescription& description;
};
} // namespace program
