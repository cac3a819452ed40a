/*
 * Each cursor is a function-local static, built on the first call and shared by reference
 * afterwards.
 */
#include "plinth/widgets/DragCursors.h"

namespace plinth
{
const juce::MouseCursor& getRefusedDropCursor()
{
    static const juce::MouseCursor refused;
    return refused;
}

const juce::MouseCursor& getAcceptedDropCursor()
{
    static const juce::MouseCursor accepted;
    return accepted;
}
} // namespace plinth
