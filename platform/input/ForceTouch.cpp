/*
 * Gives fixed answers without keeping state or asking the system.
 */
#include "platform/input/ForceTouch.h"

namespace platform
{
bool isForceTouchTrackpadPresent() noexcept { return false; }

void performTrackpadAlignmentFeedback() noexcept {}
} // namespace platform
