/*
 * Loads a picture in the background and shows it on the message thread. setURL copies the address
 * for the thread, then starts a repaint timer and the thread; run() downloads and decodes, and
 * handleAsyncUpdate stops the timer and hands the image to the base class. Until then paint draws
 * the spinner if there is no picture yet.
 */
#include "sharing/ImageURLComponent.h"

#include "plinth/net/Download.h"
#include "sharing/WebRequests.h"

namespace remote_media
{
ImageURLComponent::ImageURLComponent(const juce::String& componentName)
    : juce::ImageComponent(componentName), juce::Thread("ImageURLComponent")
{
}

ImageURLComponent::~ImageURLComponent()
{
    // The thread goes first because it can still trigger an update; cancelling before it has ended
    // could leave one pending for a destroyed component.
    stopThread(10000);
    stopTimer();
    cancelPendingUpdate();
}

void ImageURLComponent::setURL(const juce::URL& newURL, const juce::String& headers)
{
    {
        const juce::ScopedLock held(lock);
        address = newURL.toString(true);
        extraHeaders = headers;
    }
    if (address.isEmpty() || isThreadRunning())
        return;
    {
        const juce::ScopedLock held(lock);
        fetchAddress = address;
        fetchHeaders = extraHeaders;
    }
    startTimer(50);
    startThread();
}

void ImageURLComponent::run()
{
    juce::String sourceText, headers;
    {
        const juce::ScopedLock held(lock);
        sourceText = fetchAddress;
        headers = fetchHeaders;
    }
    const juce::URL source(sourceText);
    if (!plinth::Download::isAllowedURL(source))
        return;
    auto stream = source.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                               .withExtraHeaders(headers)
                                               .withConnectionTimeoutMs(webRequestTimeoutMs)
                                               .withNumRedirectsToFollow(webRequestMaxRedirects)
                                               .withProgressCallback([this](int, int) { return !threadShouldExit(); }));
    // The total length is -1 when the server does not give it, which passes this check, so the
    // loop below counts the bytes as well.
    if (stream == nullptr || stream->getTotalLength() > maxImageBytes)
        return;
    juce::MemoryBlock data;
    char buffer[16384];
    while (!threadShouldExit())
    {
        const int got = stream->read(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        // Tested before appending, so data never grows past the limit; a picture of exactly
        // maxImageBytes is accepted.
        if (data.getSize() + static_cast<size_t>(got) > static_cast<size_t>(maxImageBytes))
            return;
        data.append(buffer, static_cast<size_t>(got));
    }
    stream.reset();
    if (threadShouldExit())
        return;
    // The image must be stored before the update is triggered, since handleAsyncUpdate may read it
    // at once on the message thread.
    downloadedImage = juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
    triggerAsyncUpdate();
}

void ImageURLComponent::handleAsyncUpdate()
{
    stopTimer();
    setImage(downloadedImage);
}

void ImageURLComponent::timerCallback() { repaint(); }

void ImageURLComponent::paint(juce::Graphics& g)
{
    // A picture already shown stays visible while the next one loads; the spinner appears only
    // when there is none.
    if (isTimerRunning() && !getImage().isValid())
    {
        g.fillAll(juce::Colours::white);
        getLookAndFeel().drawSpinningWaitAnimation(g, findColour(juce::TextEditor::textColourId), 0, 0, getWidth(),
                                                   getHeight());
        return;
    }
    juce::ImageComponent::paint(g);
}

// For 300 by 200 the side is 200 and the copy starts at x = 150 - 100 = 50, y = 0. An empty image
// is left as it is. Other juce::Image objects sharing the old pixels keep the uncropped picture,
// as only this reference is replaced.
void cropToCentredSquare(juce::Image& image)
{
    const int side = juce::jmin(image.getWidth(), image.getHeight());
    if (side <= 0)
        return;
    juce::Image square(juce::Image::ARGB, side, side, false);
    {
        juce::Graphics g(square);
        g.drawImage(image, 0, 0, side, side, image.getWidth() / 2 - side / 2, image.getHeight() / 2 - side / 2, side,
                    side);
    }
    image = square;
}
} // namespace remote_media
