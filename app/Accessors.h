#pragma once

#include <juce_core/juce_core.h>

namespace control
{
class ControlCenter;
}

namespace program
{
class Version;
}

namespace settings
{
class SettingsFile;
}

/** How the rest of the shell reaches the running program: each call forwards to the process-wide
    program object (program::Program::getInstance) and keeps nothing of its own. The texts, folders
    and the version are fixed at the program's construction and may be read from any thread; the
    settings and the control centre have locks of their own. Without a program the texts and
    folders are empty; the calls that hand out a reference stop the process instead, as there is
    nothing to refer to. */
namespace tarvelion_program
{
/** "Tarvelion" (or the video edition's name). */
juce::String getProgramName();
/** The name, then a blank and the version's stage word when it has one ("Tarvelion Beta"). */
juce::String getProgramFullName();
/** The full name, a blank and the numbers with the 64-bit mark ("Tarvelion Beta 2.1.0 (64bits)"). */
juce::String getProgramNameAndVersion();
juce::String getCompanyName();
juce::String getBundleIdentifier();
juce::String getAnalyticsTrackingId();
/** Where the settings file, the library database and the "Crashes" folder lie. */
juce::File getDataFolder();
/** The root of recordings, exports and user samples; not created by asking. */
juce::File getDocumentsFolder();
/** The running executable file. */
juce::File getApplicationFolder();
const program::Version& getVersion();
/** false: the maker's home page; true: the page of the MIDI devices known to work. */
juce::URL getWebsiteUrl(bool devicesPage);
/** From the settings file's creation at start-up to its end at shut-down. */
settings::SettingsFile& getSettings();
/** The process's one control centre, from the start of the process-wide objects to their end. */
control::ControlCenter& getControlCenter();
/** Writes the settings file now; false when there is none yet or the write failed. Message thread. */
bool saveSettings();
/** A signed-in user's name and e-mail address, for the program's user-identity hook (which this
    program leaves unused). */
void setUserIdentity(const juce::String& userName, const juce::String& email);
/** Shows or hides the preferences window; nothing before the main window's content exists.
    Message thread. */
void togglePreferences();
/** False before the main window's content exists. Message thread. */
bool isPreferencesVisible();
} // namespace tarvelion_program
