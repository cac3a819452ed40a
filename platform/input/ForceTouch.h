#pragma once

namespace platform
{
/** Whether a trackpad that senses pressure (and plays haptic patterns) is attached. The Linux
    desktop offers neither, so the answer is false. Any thread. */
bool isForceTouchTrackpadPresent() noexcept;

/** Plays the trackpad's alignment pattern once; nothing where there is no such trackpad. */
void performTrackpadAlignmentFeedback() noexcept;
} // namespace platform
