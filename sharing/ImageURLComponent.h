#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
/** A picture view that fetches its image from a URL on a thread of its own and shows a spinner
    on white while the fetch runs. A URL set while a fetch runs is not fetched; an empty one keeps
    the picture shown. Only https addresses, and http to this computer, are fetched, and no
    picture of more than maxImageBytes. */
class ImageURLComponent : public core::RefCounted,
                          public juce::ImageComponent,
                          public juce::Thread,
                          public juce::AsyncUpdater,
                          public juce::Timer
{
public:
    static constexpr int maxImageBytes = 16 * 1024 * 1024;

    explicit ImageURLComponent(const juce::String& componentName);
    /** Stops a running fetch (waiting up to 10 s for it) and the timer. */
    ~ImageURLComponent() override;

    /** Message thread. */
    void setURL(const juce::URL& url, const juce::String& extraHeaders);

    void paint(juce::Graphics& g) override;
    void run() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

private:
    juce::CriticalSection lock; // the address and headers, read by the thread as it starts
    // Kept as text: copying an address into another trips the framework's copy of its empty body.
    juce::String address;
    juce::String extraHeaders;
    // What the fetch that starts is to fetch: set before its thread starts, so a later setURL
    // cannot change what a running fetch reads.
    juce::String fetchAddress;
    juce::String fetchHeaders;
    juce::Image downloadedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageURLComponent)
};

/** Replaces the image with its centred square (the smaller side by the smaller side). */
void cropToCentredSquare(juce::Image& image);
} // namespace remote_media
