#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvelion_engine
{
/** The three dialogs the library controllable opens. */
enum class LibraryDialogKind
{
    recording, ///< "Record": one recording of sessionRecordings
    pack,      ///< "Pack": one pack of samplePacks with its sessions
    newPack    ///< "New Pack": a new, empty pack
};

/** Makes the content of a library dialog: (kind, the row's id as decimal text, empty for a new
    pack; the extended field set). The library's user interface sits above the library and
    registers it at start-up; the caller owns the component. */
using LibraryDialogMaker = std::function<juce::Component*(LibraryDialogKind, const juce::String&, bool)>;

/** Registers the maker (an empty one takes it away). Message thread. */
void setLibraryDialogMaker(LibraryDialogMaker maker);
/** The registered maker's content, or null without one. Message thread. */
juce::Component* makeLibraryDialog(LibraryDialogKind kind, const juce::String& id, bool extended);
/** Closes the library dialogs the library controllable opened that are still open: before the
    library and the session they show go (the framework would delete them at its own end, after
    those). Message thread. */
void closeLibraryDialogs();
} // namespace tarvelion_engine
