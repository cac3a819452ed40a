/*
 * Keeps the analytics tracker in step with the user's stored consent and reports the program's
 * start and end. The consent object copies the stored choice and client id into the tracker when
 * it is made, then follows changes as a settings listener. The free functions frame the tracker's
 * life: start initialises it, reportStart opens a session, and end closes it and shuts it down.
 */
#include "app/analytics/ProgramAnalytics.h"

#include "app/analytics/Tracker.h"
#include "app/program/Program.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
namespace consentIds = tarvelion_engine::settingIds;

AnalyticsConsent::AnalyticsConsent(settings::SettingsManager& s) : settings(s)
{
    const bool on = isReportingOn(settings);
    const auto clientId = getOrMakeClientId(settings);
    google_analytics::useTracker([on, &clientId](google_analytics::TrackerBase& tracker) {
        tracker.setClientId(clientId);
        // The stored choice is applied directly; optIn and optOut are kept for a change made
        // later.
        tracker.setSendingAllowed(on);
    });
    settings.addListener(this);
}

AnalyticsConsent::~AnalyticsConsent() { settings.removeListener(this); }

void AnalyticsConsent::settingChanged(const settings::SettingsManager*, int id)
{
    if (id != consentIds::sendAnonymousData)
        return;
    const bool on = isReportingOn(settings);
    google_analytics::useTracker([on](google_analytics::TrackerBase& tracker) {
        // A notification that leaves the choice as it was must not opt in or out a second time.
        if (tracker.isSendingAllowed() == on)
            return;
        if (on)
            tracker.optIn();
        else
            tracker.optOut();
    });
}

bool AnalyticsConsent::isReportingOn(const settings::SettingsManager& s)
{
    // A missing setting counts as no consent.
    return s.hasSetting(consentIds::sendAnonymousData) && s.getValue(consentIds::sendAnonymousData).getBoolValue();
}

juce::String AnalyticsConsent::getOrMakeClientId(settings::SettingsManager& s)
{
    if (!s.hasSetting(consentIds::analyticsClientId))
        return {};
    const auto stored = s.getValue(consentIds::analyticsClientId).getStringValue();
    // Anything but a UUID (an edited file) is replaced, so the id never carries other data.
    if (stored.isNotEmpty() && !juce::Uuid(stored).isNull()
        && juce::Uuid(stored).toDashedString() == stored.toLowerCase())
        return stored;
    const auto made = juce::Uuid().toDashedString();
    s.setValue(consentIds::analyticsClientId, settings::PropertyValue(made), false);
    return made;
}

//==================================================================================================
namespace program_analytics
{
void start(const juce::String& host, const juce::String& trackingId)
{
    google_analytics::initialise(host, trackingId, {}, 3600000, {});
}

void reportStart(program::Program& program, settings::SettingsManager* settings, bool plugin)
{
    const auto clientId = settings != nullptr ? AnalyticsConsent::getOrMakeClientId(*settings) : juce::String();
    google_analytics::useTracker([&](google_analytics::TrackerBase& tracker) {
        // Without settings, or without the id's setting, the tracker keeps the id it has.
        if (clientId.isNotEmpty())
            tracker.setClientId(clientId);
        tracker.setAppId(program.getBundleIdentifier());
        tracker.setAppName(program.getNameAndVersion());
        tracker.setAppVersion(program.getVersion().toString(true, false, true));
        // Comes after the id and the application's details, so the session and its event carry
        // them.
        tracker.startSession();
        tracker.sendEvent("PROGRAM", "Type", plugin ? "Plugin" : "Standalone", 0, true);
        tracker.flush();
    });
}

void end(const settings::SettingsManager* settings)
{
    // Without settings or consent nothing is sent at the end, but the shutdown below still runs.
    if (settings != nullptr && AnalyticsConsent::isReportingOn(*settings))
        if (auto* tracker = google_analytics::getTracker())
        {
            tracker->endSession();
            tracker->flush();
            // Waits before the shutdown, so the flushed end of the session has time to leave.
            tracker->waitForSending(60000);
        }
    google_analytics::shutdown();
}
} // namespace program_analytics
} // namespace tarvelion_program
