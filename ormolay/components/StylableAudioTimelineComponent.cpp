/*
 * Draws a waveform from an audio thumbnail into a kept image and publishes content and position
 * changes at a limited rate. Whatever alters the picture sets imageDirty, and the next paint
 * renders it again. A reader delivered on any thread waits in pendingReader under readerLock until
 * handleAsyncUpdate gives it to the thumbnail on the message thread. Timer 0 fires once, timer 1
 * repeats while the play position moves. The holder and the listeners may delete the timeline, so
 * their notices return false for that and the caller stops.
 */
#include "ormolay/components/StylableAudioTimelineComponent.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/TimedRepainter.h"

#include <cmath>
#include <limits>

namespace ormolay
{
StylableAudioTimelineComponent::StylableAudioTimelineComponent() = default;

StylableAudioTimelineComponent::~StylableAudioTimelineComponent()
{
    // Timers and the pending update end first, so that no callback finds a partly destroyed
    // component.
    stopTimer(0);
    stopTimer(1);
    stopTimer(2);
    cancelPendingUpdate();
}

void StylableAudioTimelineComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                                SkinSource* source, const juce::XmlElement* element)
{
    readParameters(element);
    applyStyle(style, source, false);
}

// A colour the style does not set keeps its present value. The repaint comes after the holder's
// notice and only if the timeline outlived it.
void StylableAudioTimelineComponent::applyStyle(const LayoutComponentStyle& style, SkinSource*, bool)
{
    if (style.color.isSet())
        waveformColour = style.color.getColour();
    if (style.backgroundColor.isSet())
        backgroundColour = style.backgroundColor.getColour();
    imageDirty = true;
    if (tellHolderContentChanged())
        requestRepaint();
}

void StylableAudioTimelineComponent::setSource(const juce::String& path, bool firstFlag, bool secondFlag,
                                               bool isAlternative)
{
    if (path == sourcePath)
        return;
    // loadSource takes no arguments, so the path and flags have to be in place before it runs.
    sourcePath = path;
    firstSourceFlag = firstFlag;
    secondSourceFlag = secondFlag;
    alternativeContent = isAlternative;
    loadSource();
}

void StylableAudioTimelineComponent::setReversed(bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;
    reversed = shouldBeReversed;
    imageDirty = true;
    // Each call may end with the timeline deleted; the chain stops at the first false, before the
    // timer is touched.
    if (!tellHolderContentChanged() || !notifyContentChanged() || !notifyPositionChanged())
        return;
    startTimerUnlessRunning(0);
}

// Positions 0.50 and 0.51 set within one period give a single notice, at which 0.51 is read. Timer
// 1 then repeats until the same position is set again, which swaps it for one last shot of timer
// 0.
void StylableAudioTimelineComponent::setPlayPosition(double position)
{
    if (std::abs(position - playPosition) > std::numeric_limits<double>::epsilon())
    {
        playPosition = position;
        startTimerUnlessRunning(1);
        return;
    }
    // It stopped: one last notice after a period.
    if (isTimerRunning(1))
    {
        stopTimer(1);
        startTimerUnlessRunning(0);
    }
}

void StylableAudioTimelineComponent::startTimerUnlessRunning(int timerID)
{
    // Starting a running timer again would restart its countdown, and frequent calls could put the
    // notice off without end.
    if (!isTimerRunning(timerID))
        startTimer(timerID, notifyIntervalMs);
}

juce::Image StylableAudioTimelineComponent::renderWaveformImage(juce::Rectangle<int>& area)
{
    if (area.getWidth() == 0 || area.getHeight() == 0)
        area = getLocalBounds();
    // Also catches negative sizes, which the test for zero lets through.
    if (area.isEmpty())
        return {};
    juce::Image result(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    if (contentLength > 0.0 && thumbnail != nullptr)
    {
        juce::Graphics g(result);
        g.setColour(waveformColour);
        // Mirrors about the middle: in an area 200 wide, x = 30 lands at 170.
        if (reversed)
            g.addTransform(juce::AffineTransform::scale(-1.0f, 1.0f, static_cast<float>(area.getWidth()) * 0.5f, 0.0f));
        // Draws the first channel alone, over the whole length.
        thumbnail->drawChannel(g, area.withZeroOrigin(), 0.0, thumbnail->getTotalLength(), 0, 1.0f);
    }
    return result;
}

// At 400 x 100 the inset is 11, leaving 378 x 78 and an image of 756 x 156. When the insets use up
// a side, its 0 makes renderWaveformImage fall back to the local bounds at single size.
void StylableAudioTimelineComponent::renderAudioImage()
{
    const int inset = static_cast<int>(imageInset);
    juce::Rectangle<int> area(0, 0, 2 * juce::jmax(0, getWidth() - 2 * inset),
                              2 * juce::jmax(0, getHeight() - 2 * inset));
    image = renderWaveformImage(area);
}

// With a width of 400 and an inset of 11, position 0.5 gives 189 + 11 = 200. A lineWidth of 1 then
// fills 200 to 201, a lineWidth of 3 fills 199 to 202.
void StylableAudioTimelineComponent::drawPositionLine(juce::Graphics& g, juce::Colour colour, int lineWidth,
                                                      double position)
{
    const int margin = static_cast<int>(drawInset);
    const int innerWidth = juce::jmax(0, getWidth() - 2 * margin);
    const float centre = static_cast<float>(juce::roundToInt(innerWidth * position)) + drawInset;
    const int half = lineWidth / 2;
    const int left = static_cast<int>(centre - static_cast<float>(half));
    const int right = static_cast<int>(centre + static_cast<float>(half) + 1.0f);
    g.setColour(colour);
    g.fillRect(juce::jmin(left, right), margin, juce::jmax(0, right - left), juce::jmax(0, getHeight() - 2 * margin));
}

void StylableAudioTimelineComponent::paint(juce::Graphics& g)
{
    if (imageDirty)
    {
        // Cleared before rendering, so a mark set during it counts for the next paint.
        imageDirty = false;
        const juce::ScopedLock guard(imageLock);
        if (alternativeContent)
            renderAlternativeImage();
        else
            renderAudioImage();
    }
    g.fillAll(backgroundColour);
    if (sourcePath.isEmpty())
        return;
    if (image.isValid())
    {
        const int inset = static_cast<int>(drawInset);
        // The centred placement keeps the image's proportions while scaling it down into the inset
        // area.
        g.drawImageWithin(image, inset, inset, static_cast<int>(static_cast<float>(getWidth()) - 2.0f * drawInset),
                          static_cast<int>(static_cast<float>(getHeight()) - 2.0f * drawInset),
                          juce::RectanglePlacement::centred, false);
    }
    if (playPosition > 0.0 && playPosition <= 1.0)
        drawPositionLine(g, positionLineColour, 1, playPosition);
}

void StylableAudioTimelineComponent::resized()
{
    // A fortieth of the width plus one pixel, so 400 gives 11. The height plays no part, though
    // the inset is used on all four sides.
    const auto inset = static_cast<float>(getWidth() / 20.0 * 0.5 + 1.0);
    imageInset = inset;
    drawInset = inset;
    imageDirty = true;
    startTimerUnlessRunning(0);
}

void StylableAudioTimelineComponent::timerCallback(int timerID)
{
    if (timerID < 0 || timerID > 2)
        return;
    if (timerID == 0)
        stopTimer(0);
    // Asked for first, because the notices below may delete the timeline.
    requestRepaint();
    if (!tellHolderContentChanged())
        return;
    if (timerID == 2 && !notifyContentChanged())
        return;
    notifyPositionChanged();
}

void StylableAudioTimelineComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // More of the waveform is known: an image rendered before would leave it out.
    imageDirty = true;
    requestRepaint();
    notifyContentChanged();
}

void StylableAudioTimelineComponent::deliverReader(juce::AudioFormatReader* reader, double length)
{
    {
        const juce::ScopedLock guard(readerLock);
        // A reader that was not picked up yet is replaced, so of two quick deliveries only the
        // second reaches the thumbnail, in one asynchronous update.
        if (pendingReader != nullptr)
            releaseReader(pendingReader);
        pendingReader = reader;
        contentLength = length;
    }
    triggerAsyncUpdate();
}

void StylableAudioTimelineComponent::handleAsyncUpdate()
{
    {
        const juce::ScopedLock guard(readerLock);
        // Null before the first reader arrives, so a subclass's releaseReader has to accept that.
        releaseReader(currentReader);
        currentReader = pendingReader;
        pendingReader = nullptr;
        // A new serial for each reader keeps the thumbnail cache from answering with an earlier
        // waveform. Without a thumbnail the reader is just kept and setThumbnail does not pass it
        // on, so the thumbnail has to be set before readers arrive.
        if (currentReader != nullptr && thumbnail != nullptr)
            thumbnail->setReader(currentReader, readerSerial++);
    }
    // Told outside the lock: a listener may delete the timeline and its lock with it.
    imageDirty = true;
    if (notifyContentChanged())
        notifyPositionChanged();
}

void StylableAudioTimelineComponent::setThumbnail(juce::AudioThumbnail* newThumbnail)
{
    // The previous thumbnail must still exist here, since the timeline takes itself off its
    // listeners.
    if (thumbnail != nullptr)
        thumbnail->removeChangeListener(this);
    thumbnail = newThumbnail;
    if (thumbnail != nullptr)
        thumbnail->addChangeListener(this);
}

void StylableAudioTimelineComponent::requestRepaint() { TimedRepainter::requestRepaint(this); }

// Only a direct parent counts as holder; without one there is nobody to tell and the answer is
// true.
bool StylableAudioTimelineComponent::tellHolderContentChanged()
{
    auto* holder = dynamic_cast<LayoutComponent*>(getParentComponent());
    if (holder == nullptr)
        return true;
    const juce::Component::BailOutChecker checker(this);
    holder->sendTextChanged();
    return !checker.shouldBailOut();
}

void StylableAudioTimelineComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StylableAudioTimelineComponent::removeListener(Listener* listener)
{
    listeners.removeFirstMatchingValue(listener);
}

bool StylableAudioTimelineComponent::notifyContentChanged() { return notify(&Listener::timelineContentChanged); }

bool StylableAudioTimelineComponent::notifyPositionChanged() { return notify(&Listener::timelinePositionChanged); }

// Walks backwards so that a listener may remove itself or others: an index past the shortened end
// moves to the last one left. With no listeners the answer is true.
bool StylableAudioTimelineComponent::notify(void (Listener::*callback)(StylableAudioTimelineComponent*))
{
    const juce::Component::BailOutChecker checker(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        (listeners.getUnchecked(index)->*callback)(this);
        if (checker.shouldBailOut())
            return false;
    }
    return true;
}
} // namespace ormolay
