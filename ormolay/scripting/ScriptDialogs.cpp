/*
 * Opens JUCE alert windows and a file chooser for the skin scripts and turns the user's answers
 * into plain values: a bool, a text or an optional path. The modal boxes hold the calling thread
 * until they close, while the assertion box returns at once. The stack helpers stand apart from
 * the boxes: getStackDepth turns a script's number into a frame limit, and getStackText formats
 * what v8host::currentStack reports.
 */
#include "ormolay/scripting/ScriptDialogs.h"

#include "ormolay/scripting/V8Host.h"

#include <cmath>

namespace ormolay::scriptdialogs
{
namespace
{
// The match is case-sensitive: "warningicon" gives no icon, just as "NoIcon" does by falling
// through.
juce::MessageBoxIconType iconNamed(const juce::String& name)
{
    if (name == "QuestionIcon")
        return juce::MessageBoxIconType::QuestionIcon;
    if (name == "WarningIcon")
        return juce::MessageBoxIconType::WarningIcon;
    if (name == "InfoIcon")
        return juce::MessageBoxIconType::InfoIcon;
    return juce::MessageBoxIconType::NoIcon;
}

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace

void showAlert(const juce::String& message)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::InfoIcon, "Alert", message, "OK");
}

bool showOkCancel(const juce::String& title, const juce::String& message, const juce::String& iconName)
{
    // The empty button texts leave the labels to JUCE. With a null callback the call blocks, so
    // its result is the user's answer.
    return juce::AlertWindow::showOkCancelBox(iconNamed(iconName), title, message, {}, {}, nullptr, nullptr);
}

juce::String showPrompt(const juce::String& title, const juce::String& message, const juce::String& defaultText)
{
    juce::AlertWindow window(title, message, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor("NameEditor", defaultText, {}, false);
    window.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The field takes the keys from the start: the user types the answer at once.
    window.enterModalState(true);
    if (auto* editor = window.getTextEditor("NameEditor"))
        editor->grabKeyboardFocus();
    // The window is already modal, so this only waits. It returns the number given to the pressed
    // button above.
    const int result = window.runModalLoop();
    return result == 1 ? window.getTextEditorContents("NameEditor") : juce::String();
}

juce::File getChooserStart(const juce::String& initialDirectory)
{
    // Only a full path is taken: a relative one would depend on the program's working folder.
    if (initialDirectory.isNotEmpty() && juce::File::isAbsolutePath(initialDirectory))
        if (const juce::File start(initialDirectory); start.exists())
            return start;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

std::optional<juce::String> chooseFile(const juce::String& title, const juce::String& initialDirectory,
                                       const juce::String& patterns)
{
    juce::FileChooser chooser(juce::translate(title), getChooserStart(initialDirectory), patterns, true, false);
    if (!chooser.browseForFileToOpen())
        return std::nullopt;
    return chooser.getResult().getFullPathName();
}

void showAssertionFailure(const juce::String& stackText)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Assertion faillure", stackText,
                                           "OK");
}

juce::String getStackText(int maxFrames)
{
    juce::String text;
    int index = 0;
    for (const auto& frame : v8host::currentStack(maxFrames))
    {
        // Frames count from 0 at the innermost call, as in " 0 onClick(main.js:12/5)".
        text << " " << index++ << " " << fromUtf8(frame.functionName) << "(" << fromUtf8(frame.scriptName) << ":"
             << frame.line << "/" << frame.column << ")\n";
    }
    return text;
}

int getStackDepth(bool given, double depth)
{
    if (!given || std::isnan(depth))
        return 8;
    // The fraction goes first: 99.9 gives 99, while 0.7 and -0.5 both give 8. The range test then
    // precedes the cast, because infinity has no int value; it gives 100.
    const double whole = std::trunc(depth);
    if (whole < 0.0 || whole >= 100.0)
        return 100;
    return whole == 0.0 ? 8 : static_cast<int>(whole);
}
} // namespace ormolay::scriptdialogs
