#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ormolay::scriptdialogs
{
// The boxes the scripts open. Message thread; all but the assertion's box are modal and return
// when closed.

/** The information box "Alert" with the message and "OK". */
void showAlert(const juce::String& message);
/** A box with "OK" and "Cancel": true for "OK". The icon by exact name ("NoIcon", "QuestionIcon",
    "WarningIcon", "InfoIcon"); any other text gives none. */
bool showOkCancel(const juce::String& title, const juce::String& message, const juce::String& iconName);
/** A box with the text field "NameEditor" holding the default text, "OK" (also Return) and
    "Cancel" (also Escape): the field's text for "OK", else the empty text. */
juce::String showPrompt(const juce::String& title, const juce::String& message, const juce::String& defaultText);
/** Chooses one existing file, starting in the directory when it names an existing path (else in
    the home folder): its full path, nothing when cancelled. */
std::optional<juce::String> chooseFile(const juce::String& title, const juce::String& initialDirectory,
                                       const juce::String& patterns);
/** Where a file chooser given that directory text starts. */
juce::File getChooserStart(const juce::String& initialDirectory);
/** The warning box "Assertion faillure" with the text; returns at once. */
void showAssertionFailure(const juce::String& stackText);

// Diagnostics, from a native function on the script thread.
/** The calling script's stack, at most maxFrames frames, one " %d %s(%s:%d/%d)" line each. */
juce::String getStackText(int maxFrames);
/** The frames logStack prints for its argument: 8 without one or for 0, 100 below 0 or from 100 on. */
int getStackDepth(bool given, double depth);
} // namespace ormolay::scriptdialogs
