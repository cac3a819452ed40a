#pragma once

// Opening the JACK dummy server's "system" device the way the preferences do, for the tests that
// run the device.

#include "engine/audio/TarvelionAudioIO.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine::test
{
inline const char* const jackSystemSetup =
    "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>";

/** Sets the saved device set-up to setup, which opens it. A loaded server (sanitizer runs, many test
    processes at once) now and then refuses a new client that a moment later it takes, so this tries
    three times, a second apart. True when a device is open. Message thread. */
inline bool openThroughSettings(settings::SettingsManager& manager, TarvelionAudioIO& io,
                                const juce::String& setup = jackSystemSetup)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (attempt > 0)
        {
            manager.setValue(settingIds::soundcardConfiguration, juce::String()); // an empty set-up opens nothing
            juce::Thread::sleep(1000);
        }
        manager.setValue(settingIds::soundcardConfiguration, setup);
        if (io.getCurrentDevice() != nullptr)
            return true;
    }
    return false;
}
} // namespace tarvelion_engine::test
