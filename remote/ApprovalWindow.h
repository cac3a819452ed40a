#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace osc
{
/** The question whether a remote client may control the program, asked in a window of the
    program's alert look (its question icon, title, text, and the Allow and Deny buttons) that
    takes nothing from the program's other windows: it is not modal, so the main window goes on
    taking clicks, and it shows in front of the main window without the keyboard focus, so the
    performance's keys go on reaching the main window. The user answers with a click on a button,
    or with Return (Allow) or Escape (Deny) once the window has the focus; the answer is given once,
    and the window hides at once and is deleted from the message queue, never within the event
    that answered it. Message thread. */
class ApprovalWindow
{
public:
    /** Shows the question; the answer is true on Allow, false on Deny or when the user closes the
        window. */
    static void show(const juce::String& title, const juce::String& question, std::function<void(bool)> answer);
    /** Closes every open question without an answer (the server that asked them ends). */
    static void closeAll();
    /** How many questions are open. */
    static int getNumOpen();
};
} // namespace osc
