#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** An image component showing a picture fetched from a URL on a thread of its own, with a
    spinner while it loads. Loaded pictures go into the framework's image cache, so a second
    component asking for the same URL shows it at once. SVG is drawn at the display's scale. */
class ImageURLComponent : public core::RefCounted,
                          public juce::ImageComponent,
                          private juce::Thread,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    /** The largest picture fetched by default, in bytes; a bigger one is refused (status tooLarge). */
    static constexpr int defaultMaxImageBytes = 16 * 1024 * 1024;
    /** The largest side, in pixels, of a rendered vector picture; a bigger one is refused. */
    static constexpr int maxRenderedSide = 8192;

    enum class LoadStatus
    {
        none, // no URL, or the last load found nothing to show
        loading,
        loaded,  // from the network or the cache
        failed,  // no connection, or the data did not decode
        tooLarge // more than maxImageBytes
    };

    explicit ImageURLComponent(const juce::String& componentName = {});
    ~ImageURLComponent() override;

    /** Message thread. Shows the cached picture of the URL at once, or starts loading it. The
        same URL again does nothing (the header text stays as it was). */
    void setURL(const juce::URL& newURL, const juce::String& extraHeaders = {});
    juce::URL getURL() const;

    /** Width / height of the current picture; 0 without one. */
    float getImageAspectRatio() const;
    /** Message thread: where the last load (or cache look-up) ended. */
    LoadStatus getLoadStatus() const;
    /** True while the spinner shows. */
    bool isLoading() const { return isTimerRunning(); }

    /** Scale at which vector pictures are rendered (from the main window's display by default). */
    void setScaleFactor(double newScale);
    double getScaleFactor() const;

    /** Changes the size cap of fetched pictures (defaultMaxImageBytes after construction). */
    void setMaxImageBytes(int bytes);

    void paintOverChildren(juce::Graphics& g) override;

private:
    void run() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::Image load(const juce::URL& source, const juce::String& headers, LoadStatus& status);
    static double scaleOfMainWindow();

    mutable juce::CriticalSection lock; // guards the fields below between the message thread and the loader
    juce::URL url;
    juce::String extraHeaders;
    juce::Image image;
    LoadStatus status = LoadStatus::none;
    double scaleFactor = 1.0;
    int maxImageBytes = defaultMaxImageBytes;
    bool loaderActive = false; // true from the start of a load until the loader has committed to end

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageURLComponent)
};
} // namespace plinth
