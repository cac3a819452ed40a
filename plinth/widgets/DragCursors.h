#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** The cursor a drag target shows while it refuses the item dragged over it, shared by the drop
    zones and the skin's drop targets; the framework's default cursor. Message thread. */
const juce::MouseCursor& getRefusedDropCursor();
/** The cursor a drag target shows while it would take the item; the framework's default cursor. */
const juce::MouseCursor& getAcceptedDropCursor();
} // namespace plinth
