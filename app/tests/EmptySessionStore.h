#pragma once

// The empty-session panel's "Store" button, clicked with xdotool where the skin's scripts place it
// on the screen, again until the window "Store" shows (a program still starting its session may
// not take the first click). Needs the program's skin debugger.
#include "app/tests/SkinDebugger.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tarvelion::test
{
/** The store window's id, or "" when it did not show within the time. */
inline std::string openStoreFromEmptySession(int timeoutMs = 120000, WAIT_SITE_ARGUMENTS)
{
    std::string store;
    pollUntil(
        [&] {
            const auto middle = juce::StringArray::fromTokens(
                juce::String(evaluateInSkin("var c = getComponent('emptySessionStoreButton'); c && c.visible ? "
                                            "[c.xRelativeToScreen + c.width / 2, c.yRelativeToScreen + c.height / "
                                            "2].map(Math.round).join(' ') : ''"))
                    .trim()
                    .unquoted(),
                " ", "");
            if (middle.size() == 2)
                runAndRead("xdotool mousemove --sync " + middle[0].toStdString() + " " + middle[1].toStdString()
                           + " click 1 mousemove --sync 1 1");
            return pollUntil(
                [&] {
                    // Within a time limit: once in a sanitized run the tool's connection to the X
                    // server waited for its setup reply for minutes.
                    store =
                        juce::String(runAndRead("timeout 10 xdotool search --onlyvisible --name '^Store$' 2>/dev/null"))
                            .trim()
                            .toStdString();
                    return !store.empty() && store.find('\n') == std::string::npos;
                },
                3000);
        },
        timeoutMs, file, line);
    return store.find('\n') == std::string::npos ? store : std::string();
}
} // namespace tarvelion::test
