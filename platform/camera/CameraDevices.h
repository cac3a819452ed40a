#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The cameras the camera preview editor can show. The framework's camera class is compiled out on
// Linux, so this layer stands in for it; it lists no devices, and a V4L2 backend can take its
// place when a setting of the program uses the camera editor.

namespace platform::camera
{
/** One open camera. */
class CameraDevice
{
public:
    virtual ~CameraDevice() = default;

    /** A new component showing the live picture; the caller owns it. */
    virtual juce::Component* createViewerComponent() = 0;
};

/** The names of the available cameras, in the order their indices address them. */
juce::StringArray getAvailableDevices();

/** Opens the camera at the index of getAvailableDevices for pictures between the minimum and
    maximum sizes; null when it cannot be opened. */
std::unique_ptr<CameraDevice> openDevice(int index, int minWidth, int minHeight, int maxWidth, int maxHeight,
                                         bool highQuality);
} // namespace platform::camera
