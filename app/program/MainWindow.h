#pragma once

#include "app/program/Program.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "plinth/events/DisplayPace.h"
#include "plinth/windows/Window.h"
#include "plinth/windows/WindowKioskMode.h"
#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace program
{
/** The program's document window: content and menu from the program, the size limits of its window
    description, and the size, position, maximised state and kiosk mode kept in the program
    settings, written as the user moves and resizes it (never while the application starts) and
    followed when they change elsewhere. Closing it asks the application to quit. Message thread. */
class Program::MainWindowApplication::Window : public plinth::Window, public settings::SettingsListener
{
public:
    explicit Window(Program& program);
    ~Window() override;

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    void settingChanged(const settings::SettingsManager* manager, int id) override;

    plinth::WindowKioskMode& getKioskMode() noexcept { return kioskMode; }
    /** Whether the program gave the window a main component (only then it keeps its settings). */
    bool hasMainComponent() const noexcept { return listening; }

private:
    /** Alerts and prompts (modal windows of the program's) come in front of the window with the
        keyboard focus, and the focus comes back to the window when the last of them closes. Looked
        at every modalLookTicks of the message thread's relay, which runs anyway: no timer wakes the
        program for it. */
    void followModalWindows();
    static constexpr int modalLookTicks = 200 / realtime::AudioToMessageRelay::intervalMs;
    void restoreSavedState();
    /** Once the window manager's frame is first known: true when the window sat off its restored
        place by the frame's size and was put back. */
    bool putBackFromUnknownFrame();
    /** Whether the window was put back and the window manager has not yet moved it there: it still
        sits off the restored place by the frame's size. */
    bool isPutBackOnItsWay();
    /** The index of the display under the mouse pointer, or -1. */
    int findDisplayUnderMouse() const;
    bool isStarting() const;
    /** Whether the size (position) differs, or has differed, from the restored one. */
    bool isUserSize();
    bool isUserPosition();
    void writeSetting(int id, const settings::PropertyValue& value);
    /** The pair the settings hold; nothing when the setting is unset (a first start). */
    std::optional<juce::Point<int>> findSavedPair(int id) const;
    /** The saved pair, or the window description's default. */
    juce::Point<int> getSavedPair(int id) const;
    /** The bounds within one display's usable area: unchanged when they already lie in one, else
        no larger than the area and moved into it (to its middle for the default place). */
    static juce::Rectangle<int> fitOnDisplays(juce::Rectangle<int> bounds, bool placedByUser);
    juce::Point<int> clampSize(juce::Point<int> size) const;

    Program& program;
    std::unique_ptr<juce::MenuBarModel> menuBarModel;
    plinth::WindowKioskMode kioskMode;
    const WindowDescription& description;
    int displayIndex = 0;
    double displayScale = 1.0;
    bool listening = false;
    // The bounds the saved state gave the window: the display server's confirmation of them after
    // the start is no change of the user's, so it is not written back (a clamped size would
    // otherwise replace the saved one).
    juce::Rectangle<int> restoredBounds;
    bool sizeChangedSinceRestore = false;
    bool positionChangedSinceRestore = false;
    // The native window whose frame was looked for, whether it was seen, and whether the window
    // was put back and has not yet been seen there.
    void* framedWindow = nullptr;
    bool frameSeen = false;
    bool putBackOnItsWay = false;
    // The modal windows seen at the last look, and the native window the window had then.
    int modalCount = 0;
    juce::ComponentPeer* lastPeer = nullptr;
    bool modalWindowShown = false;
    bool wasShowing = false;
    juce::KeyListener* programKeys = nullptr;
    juce::KeyListener* keyboardKeys = nullptr;
    realtime::AudioToMessageRelay::TickCount modalLookCount;
    std::optional<realtime::AudioToMessageRelay::Client> modalLook;
    // Last: the relay leaves the window's frames before anything of the window goes.
    plinth::DisplayPace displayPace { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Window)
};
} // namespace program
