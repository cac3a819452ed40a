/*
 * Loads a picture on a background thread and hands it to the message thread for display. setURL()
 * records the request and starts the loader unless one is active; run() loads, stores the result
 * under the lock and goes round again if the URL changed meanwhile. The loader reports through
 * triggerAsyncUpdate(), and handleAsyncUpdate() then calls setImage() on the message thread. The
 * flag loaderActive, read and written under the lock, decides whether a new request is picked up
 * by the running loader or needs a new thread run.
 */
#include "plinth/widgets/ImageURLComponent.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/widgets/MainWindow.h"

namespace plinth
{
namespace
{
// By full text (address and parameters): juce::URL's operator== compares its empty POST-data
// blocks with memcmp on null pointers, which the sanitizers stop on.
bool sameURL(const juce::URL& a, const juce::URL& b) { return a.toString(true) == b.toString(true); }

// The parameters are part of the key, so one address with different parameters gets separate cache
// entries.
juce::int64 cacheKeyFor(const juce::URL& u) { return u.toString(true).hashCode64(); }

constexpr int connectionTimeoutMs = 5000;
constexpr int readChunk = 65536;
} // namespace

ImageURLComponent::ImageURLComponent(const juce::String& componentName)
    : juce::ImageComponent(componentName), juce::Thread("ImageURLComponent"), scaleFactor(scaleOfMainWindow())
{
}

ImageURLComponent::~ImageURLComponent()
{
    // The thread is stopped first because it can still trigger an async update until it ends;
    // cancelling before that could leave an update pending for a destroyed object.
    signalThreadShouldExit();
    stopThread(10000);
    stopTimer();
    cancelPendingUpdate();
}

// Uses the display under the centre of the main window, and 1.0 when there is no window or no
// display is found.
double ImageURLComponent::scaleOfMainWindow()
{
    juce::Component* window = getMainWindow();
    if (window == nullptr)
        return 1.0;
    const auto centre = window->getScreenBounds().getCentre();
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre))
        return display->scale;
    return 1.0;
}

void ImageURLComponent::setScaleFactor(double newScale)
{
    const juce::ScopedLock sl(lock);
    // Zero, negative and NaN values all fail the comparison and become 1.0. The scale is read when
    // an SVG is rendered, so a picture already drawn keeps its size.
    scaleFactor = newScale > 0.0 ? newScale : 1.0;
}

void ImageURLComponent::setMaxImageBytes(int bytes)
{
    const juce::ScopedLock sl(lock);
    // A negative cap would turn into a huge one when load() casts it to size_t, so it is raised to
    // 0, which refuses any data at all.
    maxImageBytes = juce::jmax(0, bytes);
}

double ImageURLComponent::getScaleFactor() const
{
    const juce::ScopedLock sl(lock);
    return scaleFactor;
}

juce::URL ImageURLComponent::getURL() const
{
    const juce::ScopedLock sl(lock);
    return url;
}

float ImageURLComponent::getImageAspectRatio() const
{
    const juce::ScopedLock sl(lock);
    // A null image has height 0, so this also avoids a division by zero.
    if (image.getHeight() == 0)
        return 0.0f;
    return static_cast<float>(image.getWidth()) / static_cast<float>(image.getHeight());
}

ImageURLComponent::LoadStatus ImageURLComponent::getLoadStatus() const
{
    const juce::ScopedLock sl(lock);
    return loaderActive ? LoadStatus::loading : status;
}

void ImageURLComponent::setURL(const juce::URL& newURL, const juce::String& headers)
{
    {
        const juce::ScopedLock sl(lock);
        if (sameURL(newURL, url))
            return;
    }
    stopTimer();

    const juce::Image cached = juce::ImageCache::getFromHashCode(cacheKeyFor(newURL));
    bool startLoader = false;
    {
        const juce::ScopedLock sl(lock);
        url = juce::URL(newURL); // copy, then move: see Download::setURL
        extraHeaders = headers;
        image = cached;
        status = cached.isValid() ? LoadStatus::loaded : LoadStatus::none;
        if (!cached.isValid() && !loaderActive)
        {
            // Set before the thread starts, so getLoadStatus() reports loading at once. If A is
            // still loading when B is requested, this branch is skipped: the loader finishes A,
            // sees that the URL differs and loads B itself.
            loaderActive = true;
            startLoader = true;
        }
    }
    setImage(cached);

    if (!cached.isValid())
    {
        startTimer(50);
        // A loader that has just decided to end may still be winding down: let it finish first,
        // or startThread would do nothing and the new URL would never load.
        if (startLoader)
        {
            waitForThreadToExit(-1);
            startThread();
        }
    }
    repaint();
}

juce::Image ImageURLComponent::load(const juce::URL& source, const juce::String& headers, LoadStatus& result)
{
    // Failure is the default result, so an early return only sets a status when the reason is
    // size.
    result = LoadStatus::failed;
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders(headers)
                             .withConnectionTimeoutMs(connectionTimeoutMs)
                             .withNumRedirectsToFollow(5)
                             .withProgressCallback([this](int, int) { return !threadShouldExit(); });
    std::unique_ptr<juce::InputStream> stream = source.createInputStream(options);
    if (stream == nullptr)
        return {};

    // Fetched from outside: never more than the cap, whatever the server announces or sends.
    const auto cap = static_cast<size_t>([this] {
        const juce::ScopedLock sl(lock);
        return maxImageBytes;
    }());
    // An unknown length is reported as -1 and passes this test, which is why the loop below counts
    // the bytes as well.
    if (stream->getTotalLength() > static_cast<juce::int64>(cap))
    {
        result = LoadStatus::tooLarge;
        return {};
    }
    juce::MemoryBlock data;
    juce::HeapBlock<char> chunk(static_cast<size_t>(readChunk));
    while (!stream->isExhausted() && !threadShouldExit())
    {
        const int n = stream->read(chunk.get(), readChunk);
        if (n <= 0)
            break;
        // Tested before appending, so data never grows past the cap. With the default of 16777216
        // bytes, 256 full chunks of 65536 fit exactly and one more byte is refused.
        if (data.getSize() + static_cast<size_t>(n) > cap)
        {
            result = LoadStatus::tooLarge;
            return {};
        }
        data.append(chunk.get(), static_cast<size_t>(n));
    }
    // Closes the connection before the possible wait for the message manager's lock.
    stream.reset();
    if (threadShouldExit() || data.isEmpty())
        return {};

    // The parameters are left out of the test, so an address ending in logo.svg?v=2 still counts
    // as SVG.
    if (source.toString(false).endsWith("svg"))
    {
        // Drawables are components: they are built and drawn under the message manager's lock.
        // The attempt gives up when the thread is asked to stop, so the destructor cannot deadlock.
        const juce::MessageManagerLock messageLock(static_cast<juce::Thread*>(this));
        if (!messageLock.lockWasGained())
            return {};
        auto xml = core::readXml(data.toString());
        if (xml == nullptr)
            return {};
        auto drawable = juce::Drawable::createFromSVG(*xml);
        if (drawable == nullptr)
            return {};
        const auto bounds = drawable->getDrawableBounds();
        const double scale = getScaleFactor();
        const int w = juce::roundToInt(bounds.getWidth() * scale);
        const int h = juce::roundToInt(bounds.getHeight() * scale);
        if (w <= 0 || h <= 0)
            return {};
        // The limit applies after scaling: a drawing 5000 wide renders at scale 1.5 as 7500
        // pixels, but at scale 2 it would be 10000 and is refused.
        if (w > maxRenderedSide || h > maxRenderedSide)
        {
            result = LoadStatus::tooLarge;
            return {};
        }
        juce::Image rendered(juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g(rendered);
            const auto target = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
            const auto fit =
                juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(bounds, target);
            drawable->draw(g, 1.0f, fit);
        }
        result = LoadStatus::loaded;
        return rendered;
    }

    juce::Image decoded = juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
    if (decoded.isValid())
        result = LoadStatus::loaded;
    return decoded;
}

void ImageURLComponent::run()
{
    for (;;)
    {
        juce::String headers;
        // The URL and its headers are copied under one lock, so a setURL() in between cannot pair
        // one request's headers with another's address.
        const juce::URL current = [this, &headers] {
            const juce::ScopedLock sl(lock);
            headers = extraHeaders;
            return url;
        }();

        LoadStatus result = LoadStatus::none;
        juce::Image loaded;
        if (current.toString(true).isNotEmpty())
            loaded = load(current, headers, result);

        {
            const juce::ScopedLock sl(lock);
            image = loaded;
            status = result;
        }
        triggerAsyncUpdate();

        if (loaded.isValid())
            juce::ImageCache::addImageToCache(loaded, cacheKeyFor(current));

        {
            const juce::ScopedLock sl(lock);
            // The comparison and the clearing of the flag share one lock. A setURL() before it
            // makes the loop run again; one after it finds the flag false and starts a new run.
            if (threadShouldExit() || sameURL(url, current))
            {
                loaderActive = false;
                break;
            }
        }
    }
    // The update triggered inside the loop may be handled while loaderActive is still true. This
    // one comes after the flag is cleared, so the handler can stop the spinner's timer.
    triggerAsyncUpdate();
}

void ImageURLComponent::handleAsyncUpdate()
{
    juce::Image current;
    bool active = false;
    {
        const juce::ScopedLock sl(lock);
        current = image;
        active = loaderActive;
    }
    if (!active)
        stopTimer();
    setImage(current);
    repaint();
}

void ImageURLComponent::timerCallback()
{
    bool active = false;
    {
        const juce::ScopedLock sl(lock);
        active = loaderActive;
    }
    if (!active)
        stopTimer();
    // Each tick repaints to advance the spinner, which paintOverChildren() draws only while the
    // timer runs.
    repaint();
}

void ImageURLComponent::paintOverChildren(juce::Graphics& g)
{
    if (isTimerRunning())
        getLookAndFeel().drawSpinningWaitAnimation(g, findColour(juce::ProgressBar::foregroundColourId), 0, 0,
                                                   getWidth(), getHeight());
}
} // namespace plinth
