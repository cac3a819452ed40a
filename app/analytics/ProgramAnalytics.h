#pragma once

#include "settings/SettingsManager.h"

#include <juce_core/juce_core.h>

namespace program
{
class Program;
}

namespace tarvelion_program
{
/** Holds the analytics tracker to the user's "Send anonymous data": made once the settings are
    loaded, it gives the tracker the stored choice without reporting it, then turns every change of
    the setting into the tracker's optIn or optOut. Announcements of the value the tracker already
    follows change nothing. Message thread. */
class AnalyticsConsent final : public settings::SettingsListener
{
public:
    /** Also gives the tracker the installation's client id. */
    explicit AnalyticsConsent(settings::SettingsManager& settings);
    ~AnalyticsConsent() override;

    void settingChanged(const settings::SettingsManager* manager, int id) override;

    /** Whether the user allows reporting: the setting is defined and on. */
    static bool isReportingOn(const settings::SettingsManager& settings);
    /** The installation's client id: the stored one, or a new random UUID, stored at once. Never
        derived from the machine. */
    static juce::String getOrMakeClientId(settings::SettingsManager& settings);

private:
    settings::SettingsManager& settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AnalyticsConsent)
};

/** The program's part in analytics, in the order the program calls them (message thread). */
namespace program_analytics
{
/** The tracker on the collection host, sending once an hour; without host or tracking id the
    dummy. The client id comes with the settings (AnalyticsConsent). */
void start(const juce::String& host, const juce::String& trackingId);
/** Once the main loop runs: the program's identity, the session's start and the program type
    ("Standalone" or "Plugin"), sent at once. */
void reportStart(program::Program& program, settings::SettingsManager* settings, bool plugin);
/** At shut-down: with reporting on, the session's end, sent and waited for up to 60 s; then the
    tracker goes. */
void end(const settings::SettingsManager* settings);
} // namespace program_analytics
} // namespace tarvelion_program
