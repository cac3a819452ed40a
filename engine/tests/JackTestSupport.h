#pragma once

// Opening the JACK dummy server's "system" device the way the preferences do, for the tests that
// run the device.

#include "engine/audio/TarvelionAudioIO.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

namespace tarvelion_engine::test
{
inline const char* const jackSystemSetup =
    "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>";

/** Sets the saved device set-up to setup, which opens it. A loaded server (sanitizer runs, many test
    processes at once) now and then refuses a new client that a moment later it takes, and the
    server's list may come after the device's start stopped waiting for it (the device's retries
    then bring it): so this tries three times, the message loop running a few seconds after each
    try that opened nothing. True when a device is open. Message thread. */
inline bool openThroughSettings(settings::SettingsManager& manager, TarvelionAudioIO& io,
                                const juce::String& setup = jackSystemSetup)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (attempt > 0)
            manager.setValue(settingIds::soundcardConfiguration, juce::String()); // an empty set-up opens nothing
        manager.setValue(settingIds::soundcardConfiguration, setup);
        if (tarvelion::test::pumpUntil([&io] { return io.getCurrentDevice() != nullptr; }, 5000))
            return true;
    }
    return false;
}

/** Takes io's inner callback out on every way out of its scope, then runs the optional undo step. A
    failed ASSERT_* returns from the test body at once, past the test's own setCallback(nullptr): the
    callback, declared in the test body, is gone by the time the fixture's TearDown deletes io, and
    the device's stop would call it, or its thread render into it meanwhile. Declare the guard after
    the callbacks and what they use, so that it ends first. Message thread. */
class CallbackRemover
{
public:
    explicit CallbackRemover(TarvelionAudioIO& audioIO, std::function<void()> undo = {})
        : io(audioIO), undoStep(std::move(undo))
    {
    }
    CallbackRemover(const CallbackRemover&) = delete;
    CallbackRemover& operator=(const CallbackRemover&) = delete;
    ~CallbackRemover()
    {
        io.setCallback(nullptr);
        if (undoStep)
            undoStep();
    }

private:
    TarvelionAudioIO& io;
    std::function<void()> undoStep;
};
} // namespace tarvelion_engine::test
