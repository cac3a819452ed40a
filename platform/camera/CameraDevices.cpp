/*
 * Reports an empty camera list, and opening a camera yields null.
 */
#include "platform/camera/CameraDevices.h"

namespace platform::camera
{
juce::StringArray getAvailableDevices() { return {}; }

std::unique_ptr<CameraDevice> openDevice(int, int, int, int, int, bool) { return nullptr; }
} // namespace platform::camera
