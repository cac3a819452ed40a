/*
 * Shows a pad's audio as a waveform, or its drum sequence as a chart, with draggable envelope or
 * region handles on top. loadSource asks the reader factory for a reader, which comes back at once
 * or later through readerCreated; it is wrapped in a view, waits as pendingView, and becomes
 * currentView when the thumbnail is given it. New envelope values and ranges do not move the
 * handles directly: they set needsLayout, and the next tick of timer 0 or 1 does the layout.
 * Dragging a handle goes the other way, from the slider through a checked copy of the envelope, or
 * straight as a region, to the focused pad. Where both locks are needed, imageLock is taken before
 * readerLock.
 */
#include "engine/libraryui/PadTimeline.h"

#include "engine/audio/PadAudioProcessor.h"
#include "engine/libraryui/AdsrSlider.h"
#include "engine/session/FocusedPad.h"
#include "engine/session/Session.h"
#include "qorv/readers/DecoratedAudioSubsectionReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "samples/SamplePack.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <map>

namespace tarvelion_engine
{
namespace
{
constexpr int padTimelineRepaintMs = ormolay::StylableAudioTimelineComponent::notifyIntervalMs;
// Interval of timer 2, about 15 ticks a second, which runs while the displayed reader is not yet
// wholly in memory.
constexpr int padTimelineStreamRefreshMs = 66;
// Handle steps per "ADSR edit snap" value: none, then 1/16, 1/8, 1/4 and 1/2 of a beat.
constexpr double padTimelineSnapFractions[5] = { 0.01, 0.0625, 0.125, 0.25, 0.5 };
// Double-clicking a handle puts it back here (start, attack, decay, sustain, release, end).
constexpr double padTimelineDoubleClickValues[PadTimeline::handleCount] = { 0.0, 0.0, 0.5, 1.0, 1.0, 1.0 };

/** The message the timeline posts itself from another thread: 0 asks for the snap interval. */
struct PadTimelineMessage final : juce::Message
{
    explicit PadTimelineMessage(int v) : value(v) {}
    const int value;
};

/** A shared reader goes back to the factory's registry (an engine extended reader) or is deleted.
    Once the factory has gone, so has its registry's bookkeeping: the registry of that time takes it. */
void padTimelineRelease(juce::AudioFormatReader* reader)
{
    if (reader == nullptr)
        return;
    // Asking without creating keeps a late release, such as one from a destructor at shutdown,
    // from bringing a new factory to life.
    if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
    {
        factory->releaseReader(reader);
        return;
    }
    if (auto* extended = dynamic_cast<qorv::ExtendedAudioFormatReader*>(reader))
        qorv::MediaFormatTrasher::getInstance()->releaseReader(extended);
    else
        delete reader;
}

/** The engine's extended reader a delivered reader reads, or null. */
const qorv::ExtendedAudioFormatReader* padTimelineExtendedOf(const juce::AudioFormatReader* reader)
{
    // A reader limited to part of a file wraps the extended one, so it is unwrapped first. A null
    // reader passes through both casts and comes out as null.
    if (auto* part = dynamic_cast<const qorv::DecoratedAudioSubsectionReader*>(reader))
        reader = part->getExtendedSource();
    return dynamic_cast<const qorv::ExtendedAudioFormatReader*>(reader);
}

/** The nearest integer, halves to even. */
double padTimelineRoundHalfEven(double value)
{
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back for other code on the thread. 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}
} // namespace

/** What the thumbnail is given for a shared reader: it reads the reader without owning it, so
    the thumbnail may delete the view while the timeline hands the reader back to the factory. */
class PadTimeline::SharedReaderView final : public juce::AudioSubsectionReader
{
public:
    // The view spans the whole reader, and the final false tells the base not to delete it. The
    // reader is dereferenced here, so it must not be null.
    SharedReaderView(juce::AudioFormatReader* reader, double length)
        : juce::AudioSubsectionReader(reader, 0, reader->lengthInSamples, false), shared(reader), durationMs(length)
    {
    }

    // releaseView copies this pointer out before the view is deleted, so that the reader can still
    // be released afterwards.
    juce::AudioFormatReader* const shared;
    const double durationMs;
};

/** The waveform thumbnail: the view it is given is the one the timeline shows from then on. */
class PadTimeline::Thumbnail final : public juce::AudioThumbnail
{
public:
    // The base keeps references to the format manager and the cache, so both have to outlive the
    // thumbnail.
    explicit Thumbnail(PadTimeline& timeline)
        : juce::AudioThumbnail(thumbnailResolution, AsyncReaderFactory::getInstance()->getFormatManager(),
                               timeline.getThumbnailCache()),
          owner(timeline)
    {
    }

    // Called by the hand-over, under the source lock.
    void setReader(juce::AudioFormatReader* reader, juce::int64 hash) override
    {
        // The owner's pointers move before the base call, because that call deletes the view shown
        // until then. A null reader fails the cast and leaves both pointers as they are.
        if (auto* view = dynamic_cast<SharedReaderView*>(reader))
        {
            owner.currentView = view;
            // Only this very view stops being pending; a newer one delivered in the meantime keeps
            // waiting for its own hand-over.
            if (owner.pendingView == view)
                owner.pendingView = nullptr;
        }
        juce::AudioThumbnail::setReader(reader, hash);
    }

private:
    PadTimeline& owner;
};

PadTimeline::PadTimeline()
{
    thumbnail = std::make_unique<Thumbnail>(*this);
    // The base gets a bare pointer while the member keeps ownership, which is why the destructor
    // takes the pointer back before it destroys the thumbnail.
    setThumbnail(thumbnail.get());
    for (int i = 0; i < handleCount; ++i)
    {
        auto& handle = handles[(size_t) i];
        handle = std::make_unique<AdsrSlider>(i == sustainHandle, this);
        handle->addListener(this);
        handle->setDoubleClickReturnValue(true, padTimelineDoubleClickValues[i]);
        addAndMakeVisible(*handle);
    }
    // Has to follow the loop above, as it sets the range of each handle.
    updateSnapInterval();
    // The manager is remembered so that the destructor unregisters from the same object, whatever
    // getSettings returns by then.
    listenedSettings = tarvelion_program::getProgramServices().getSettings();
    if (listenedSettings != nullptr)
        listenedSettings->addListener(this);
}

PadTimeline::~PadTimeline()
{
    // A reader job queued or running for this timeline must not deliver to it once it has gone: the
    // factory forgets the request (a reader already posted is released there instead), and the
    // locks wait out a delivery running on another thread before the readers are released.
    if (readerJobPending)
        if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
            factory->cancelReaderCreation(readerJob);
    readerJobPending = false;
    // A hand-over that is already queued is dropped before the readers it would show are released.
    cancelPendingUpdate();
    sequence.reset();
    // Runs while the thumbnail still exists, because the current view is deleted by clearing the
    // thumbnail.
    releaseAllReaders();
    if (listenedSettings != nullptr)
        listenedSettings->removeListener(this);
    stopTimer(0);
    stopTimer(1);
    stopTimer(2);
    setThumbnail(nullptr);
    thumbnail.reset();
    for (auto& handle : handles)
        handle->removeListener(this);
}

int PadTimeline::getHandleProperty(const AdsrSlider* handle) const noexcept
{
    // The null test keeps a null argument from matching a slot that holds no handle; null and
    // unknown handles both give -1.
    for (int i = 0; i < handleCount; ++i)
        if (handles[(size_t) i].get() == handle && handle != nullptr)
            return handleProperties[i];
    return -1;
}

juce::AudioFormatReader* PadTimeline::getPendingReader() const
{
    // The lock covers the lookup alone. The caller gets no use of the reader, which may be
    // released as soon as the lock is dropped.
    const juce::ScopedLock source(readerLock);
    return pendingView != nullptr ? pendingView->shared : nullptr;
}

juce::AudioFormatReader* PadTimeline::getDisplayedReader() const
{
    const juce::ScopedLock source(readerLock);
    return currentView != nullptr ? currentView->shared : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------------
// What the focused pad tells it

void PadTimeline::setAdsr(const ADSR& values)
{
    // The new envelope gets its minimum length from computeBeatLength further down, which in turn
    // needs mediaBpm to be read first.
    envelope = ADSREnvelope(values);
    needsLayout = true;
    // Starting a running timer would begin its interval anew, so calls in quick succession could
    // keep pushing the layout away.
    if (!isTimerRunning(0))
        startTimer(0, padTimelineRepaintMs);
    // Stays 0 without a pad or a tempo value, which the code below treats as media without a
    // tempo.
    mediaBpm = 0.0;
    control::ControlValue value;
    if (focusedPad != nullptr && focusedPad->getControlValue(Pad::mediaBpmId, value))
        mediaBpm = value.getReal();
    // Snapping stays on only for media that has a tempo.
    if (envelope.isSnap())
        envelope.setSnap(mediaBpm > 0.0);
    computeBeatLength();
    updateSnapInterval();
}

// Works out one beat as a fraction of the file and makes it the shortest length of the envelope.
// At 120 bpm a beat lasts 500 ms: a 4000 ms file gives 0.125, while a 300 ms file gives 1.67,
// limited to 1. With a tempo but no known duration the result is 0, and sliderValueChanged then
// tries again during a drag.
void PadTimeline::computeBeatLength()
{
    beatLength = 0.0f;
    if (mediaBpm > 0.0)
    {
        auto* processor = focusedPad != nullptr ? focusedPad->getFocusedAudioProcessor() : nullptr;
        const double durationMs = processor != nullptr ? processor->getSourceLength() : 0.0;
        if (durationMs > 0.0)
            beatLength = juce::jlimit(0.0f, 1.0f, static_cast<float>(60000.0 / mediaBpm / durationMs));
    }
    else
    {
        // Media without a tempo still gets a floor, one hundredth of the file, equal to the
        // unsnapped step of the handles.
        beatLength = 0.01f;
    }
    envelope.setMinimumLength(beatLength);
}

// Start and length are fractions of the source, so 0.25 and 0.5 stand for its middle half.
// Differences within machine epsilon are ignored, so sending the same range again schedules no
// layout.
void PadTimeline::setPartialRange(double start, double length)
{
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    bool changed = false;
    if (std::abs(start - partialStart) > epsilon)
    {
        partialStart = start;
        changed = true;
    }
    if (std::abs(length - partialLength) > epsilon)
    {
        partialLength = length;
        changed = true;
    }
    // With the envelope handles on display the new range is only stored; loadSource reads it at
    // the next load.
    if (changed && (loopEditMode || !adsrEnabled))
    {
        needsLayout = true;
        if (!isTimerRunning(0))
            startTimer(0, padTimelineRepaintMs);
    }
}

void PadTimeline::setLoopEditMode(bool on)
{
    if (on == loopEditMode)
        return;
    loopEditMode = on;
    const auto& path = getSourcePath();
    // The absolute-path test comes first because juce::File asserts when it is built from a
    // relative path.
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile())
    {
        // The audio differs between the modes: loop editing shows the whole file, whereas
        // otherwise loadSource may ask for just the pad's region.
        loadSource();
        needsLayout = true;
        // Loop editing uses the plain 0.01 step, so the interval changes with the mode.
        updateSnapInterval();
        if (!isTimerRunning(0))
            startTimer(0, padTimelineRepaintMs);
        return;
    }
    // Nothing to show: the pending reader goes and the hand-over empties the display.
    const juce::ScopedLock render(imageLock);
    deliverReader(nullptr, 0.0);
}

void PadTimeline::setAdsrEnabled(bool on)
{
    // A change of this flag outside loop editing switches between six handles and two, hence the
    // layout; the line colour below is set on each call, changed or not.
    if (on != adsrEnabled)
    {
        needsLayout = true;
        if (!isTimerRunning(0))
            startTimer(0, padTimelineRepaintMs);
    }
    adsrEnabled = on;
    setPositionLineColour(juce::Colour(on ? 0xffff0000 : 0xffffffff));
}

void PadTimeline::setSelectedAdsrProperty(int property)
{
    selectedProperty = property;
    repaint();
}

// ---------------------------------------------------------------------------------------------------------------------
// Snap interval

void PadTimeline::updateSnapInterval()
{
    // Components may be changed only on the message thread. A call from elsewhere posts a message,
    // which JUCE then owns and deletes, and handleMessage calls this method again on the right
    // thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        postMessage(new PadTimelineMessage(0));
        return;
    }
    // A missing setting counts as 1, a step of a sixteenth of a beat; 0 or less turns snapping off
    // and leaves the 0.01 interval.
    int snap = 1;
    if (auto* settings = tarvelion_program::getProgramServices().getSettings())
        if (settings->hasSetting(settingIds::adsrEditSnap))
            snap = settings->getValue(settingIds::adsrEditSnap).getIntValue();
    double interval = 0.01;
    if (snap >= 1 && focusedPad != nullptr && !loopEditMode)
    {
        control::ControlValue value;
        const double bpm = focusedPad->getControlValue(Pad::mediaBpmId, value) ? value.getReal() : 0.0;
        auto* processor = focusedPad->getFocusedAudioProcessor();
        const double durationMs = processor != nullptr ? processor->getSourceLength() : 0.0;
        if (bpm > 0.0 && durationMs > 0.0)
        {
            // Rounding to whole beats makes the steps divide the file evenly even if it runs
            // slightly long: at 120 bpm both 8000 ms and 8010 ms count as 16 beats. A file of 200
            // ms is 0.4 beats, rounds to 0 and keeps the 0.01 interval.
            const double beats = padTimelineRoundHalfEven(durationMs / (60000.0 / bpm));
            if (beats > 0.0)
            {
                // The handles run from 0 to 1 over the file, so the step in beats is divided by
                // the beat count: setting 3 is a quarter beat, and over 16 beats that gives
                // 0.015625. Settings above 4 use the half-beat step.
                const double fraction = padTimelineSnapFractions[juce::jlimit(0, 4, snap)];
                interval = fraction < beats ? fraction / beats : 0.01;
            }
        }
    }
    // Sustain is a level and not a position in time, so its step stays 0.01 at any tempo.
    for (int i = 0; i < handleCount; ++i)
        handles[(size_t) i]->setRange(0.0, 1.0, i == sustainHandle ? 0.01 : interval);
}

void PadTimeline::settingChanged(const settings::SettingsManager*, int id)
{
    if (id == settingIds::adsrEditSnap)
        updateSnapInterval();
}

void PadTimeline::handleMessage(const juce::Message& message)
{
    if (auto* m = dynamic_cast<const PadTimelineMessage*>(&message); m != nullptr && m->value == 0)
        updateSnapInterval();
}

// ---------------------------------------------------------------------------------------------------------------------
// Handles

void PadTimeline::layoutHandles()
{
    // The margin is a twentieth of the width and also sets the handle size. For 400 x 200 it is
    // 20, the inner area is 360 x 160, and the bottom strip starts at 160 and is 20 high.
    const float m = static_cast<float>(getWidth()) / 20.0f;
    const int mi = static_cast<int>(m);
    const int x = mi, y = mi;
    const int w = juce::jmax(0, getWidth() - 2 * mi), h = juce::jmax(0, getHeight() - 2 * mi);

    const ADSR p = envelope.getAbsoluteADSR(static_cast<float>(w), static_cast<float>(h) - m);
    const int bottomY = static_cast<int>(static_cast<float>(y + h) - m);
    const int s = juce::jmax(0, y + h - bottomY);
    const int sustainTop = static_cast<int>(static_cast<float>(h) - p.sustain - m);

    // The sliders hold fractions, so the envelope is asked again for a 1 x 1 area; in loop editing
    // the start and end come from the pad's region instead.
    ADSR v = envelope.getAbsoluteADSR(1.0f, 1.0f);
    if (loopEditMode)
    {
        v.start = static_cast<float>(partialStart);
        v.end = static_cast<float>(partialStart + partialLength);
    }
    const double values[handleCount] = { v.start, v.attack, v.decay, v.sustain, v.release, v.end };

    // Two handles can each span the whole inner area. Six would cover one another, so each is then
    // kept to a strip or box near its own point.
    const bool twoHandles = loopEditMode || !adsrEnabled;
    for (int i = 0; i < handleCount; ++i)
    {
        auto& handle = *handles[(size_t) i];
        const bool used = !twoHandles || i == startHandle || i == endHandle;
        handle.setVisible(used);
        if (!used)
            continue;
        handle.setHandleSize(mi);
        juce::Rectangle<int> bounds(x, y, w, h);
        if (!twoHandles)
        {
            switch (i)
            {
                case startHandle:
                case endHandle: bounds = { x, bottomY, w, s }; break;
                case attackHandle: bounds = { x, y, w, s }; break;
                // Decay and release share one strip because both points lie at the sustain level.
                case decayHandle:
                case releaseHandle: bounds = { x, sustainTop, w, s }; break;
                default:
                {
                    // Between the decay and release points, clear of their dots (the points count from
                    // the inner area's left).
                    const int a = x + static_cast<int>(p.decay + 1.5f * m);
                    const int b = x + static_cast<int>(p.release - 1.5f * m);
                    bounds = { juce::jmin(a, b), y, juce::jmax(0, b - a), h };
                    break;
                }
            }
        }
        handle.setBounds(bounds);
        // Without dontSendNotification, placing a handle would come back through
        // sliderValueChanged as if the user had dragged it.
        handle.setValue(values[i], juce::dontSendNotification);
    }
}

// Turns a handle's new value into an edit of the focused pad: a region in loop editing, otherwise
// a changed envelope. The handle's property is selected at the end even if the pad was given no
// new envelope.
void PadTimeline::sliderValueChanged(juce::Slider* slider)
{
    if (focusedPad == nullptr)
        return;
    int index = -1;
    for (int i = 0; i < handleCount; ++i)
        if (handles[(size_t) i].get() == slider)
            index = i;
    if (index < 0)
        return;

    if (loopEditMode)
    {
        // The pad takes the pair when it is a region of at least 0.01 inside the file; the overlay
        // shows the region the pad has then.
        focusedPad->setRange(handles[startHandle]->getValue(), handles[endHandle]->getValue());
        setPartialRange(focusedPad->getRegionStart(), focusedPad->getRegionLength());
        repaint();
    }
    else
    {
        // The edit is made on a copy, so a refused one leaves the displayed envelope and the pad
        // untouched.
        ADSREnvelope copy = envelope;
        ADSR a = copy.getAbsoluteADSR(1.0f, 1.0f);
        const auto v = static_cast<float>(slider->getValue());
        bool moved = false;
        const auto take = [&](float& point) {
            // A value equal to the current point does not count as a move, so it neither writes to
            // the pad nor schedules a layout.
            if (v != point)
            {
                point = v;
                moved = true;
            }
        };
        switch (index)
        {
            case startHandle:
                if (v != a.start)
                {
                    // Start goes through the envelope's own setter, so the points are read back to
                    // pick up what the setter made of them; end is handled the same way.
                    copy.setStart(v);
                    a = copy.getAbsoluteADSR(1.0f, 1.0f);
                    moved = true;
                }
                break;
            case endHandle:
                if (v != a.end)
                {
                    copy.setEnd(v);
                    a = copy.getAbsoluteADSR(1.0f, 1.0f);
                    moved = true;
                }
                break;
            case attackHandle: take(a.attack); break;
            case decayHandle: take(a.decay); break;
            case sustainHandle: take(a.sustain); break;
            default: take(a.release); break;
        }
        if (moved)
        {
            // The envelope is rebuilt from its points as fractions. The snap flag and the minimum
            // length are carried over explicitly.
            ADSR ordered = ADSREnvelope::fromAbsolute(a, 1.0f, 1.0f, true);
            ordered.snap = copy.isSnap();
            const float minimum = copy.getMinimumLength();
            copy = ADSREnvelope(ordered);
            copy.setMinimumLength(minimum);
            // A beat length of 0 means there was a tempo but no known duration at the last
            // attempt; the duration may be available by now.
            if (beatLength == 0.0f)
                computeBeatLength();
            // A region shorter than one beat of the media is not taken (float rounding of end -
            // start aside); the handle goes back at the next layout.
            if (copy.getLength() >= beatLength - ADSREnvelope::epsilon)
            {
                // computeBeatLength may have just changed the minimum of the member envelope, so
                // it is taken from there and not from the value saved above.
                copy.setMinimumLength(envelope.getMinimumLength());
                envelope = copy;
                focusedPad->applyAdsr(envelope.getADSR());
                repaint();
            }
            needsLayout = true;
            if (!isTimerRunning(0))
                startTimer(0, padTimelineRepaintMs);
        }
    }
    focusedPad->selectAdsrProperty(handleProperties[index]);
}

// ---------------------------------------------------------------------------------------------------------------------
// The audio timeline

void PadTimeline::resized()
{
    StylableAudioTimelineComponent::resized();
    layoutHandles();
}

void PadTimeline::applyStyle(const ormolay::LayoutComponentStyle& style, ormolay::SkinSource* source, bool repaintNow)
{
    // A style without an active colour keeps the present one. The colour is stored before the base
    // call, so a repaint requested there already uses it.
    if (style.colorActive.isSet())
        adsrColour = style.colorActive.getColour();
    StylableAudioTimelineComponent::applyStyle(style, source, repaintNow);
}

void PadTimeline::readParameters(const juce::XmlElement* element)
{
    // This loop skips entries that lack a name or value or that name a feature the program does
    // not have. The base is still given the whole element.
    if (element != nullptr)
        for (auto* param : element->getChildWithTagNameIterator("param"))
        {
            if (!param->hasAttribute("name") || !param->hasAttribute("value"))
                continue;
            const auto feature = param->getStringAttribute("feature");
            if (feature.isNotEmpty() && !tarvelion_program::getProgramServices().hasFeature(feature))
                continue;
            if (param->getStringAttribute("name") == "displayAdsrEditor")
            {
                displayAdsrEditor = param->getBoolAttribute("value", false);
                for (auto& handle : handles)
                    handle->setVisible(displayAdsrEditor);
                resized();
            }
        }
    StylableAudioTimelineComponent::readParameters(element);
}

void PadTimeline::timerCallback(int timerID)
{
    // The deferred layout is carried out on the repaint timer's tick too, so a pad standing still
    // gets its handles moved as well.
    if ((timerID == 0 || timerID == 1) && needsLayout)
    {
        // Cleared before the layout runs, so that a request made during it survives for the next
        // tick.
        needsLayout = false;
        resized();
    }
    if (timerID == 2)
    {
        // The refresh ends itself once the display is empty or its reader is wholly in memory. The
        // lock keeps the view from being released while it is examined.
        const juce::ScopedLock source(readerLock);
        const auto* extended = padTimelineExtendedOf(currentView != nullptr ? currentView->shared : nullptr);
        if (extended == nullptr || extended->isInMemory())
            stopTimer(2);
    }
    StylableAudioTimelineComponent::timerCallback(timerID);
}

void PadTimeline::handleAsyncUpdate()
{
    // The hand-over holds the source lock (the base takes it); listeners told after it may delete
    // the timeline.
    const juce::Component::BailOutChecker checker(this);
    StylableAudioTimelineComponent::handleAsyncUpdate();
    if (checker.shouldBailOut())
        return;
    // The answer is copied out under the lock, so the timer and the repaint are started without
    // holding it.
    bool streamed = false;
    {
        const juce::ScopedLock source(readerLock);
        const auto* extended = padTimelineExtendedOf(currentView != nullptr ? currentView->shared : nullptr);
        streamed = extended != nullptr && !extended->isInMemory();
    }
    // A reader still loading needs repeated refreshes as more of it arrives; for one in memory a
    // single repaint is enough.
    if (streamed)
        startTimer(2, padTimelineStreamRefreshMs);
    else
        repaint();
}

void PadTimeline::paint(juce::Graphics& g)
{
    StylableAudioTimelineComponent::paint(g);
    if (getContentLength() <= 0.0)
        return;
    // With the envelope on but its editor hidden nothing is drawn over the waveform; the region
    // shading does not step in for it.
    if (adsrEnabled && !loopEditMode)
    {
        if (displayAdsrEditor)
            drawEnvelope(g);
        return;
    }
    drawRegion(g);
}

void PadTimeline::drawEnvelope(juce::Graphics& g) const
{
    const float margin = getDrawInset();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // Points are measured inside the margins, and y grows downwards, so the sustain is subtracted
    // from the bottom: with a height of 220, a margin of 10 and a sustain of 100 pixels, the decay
    // and release points lie at y = 110.
    const ADSR p = envelope.getAbsoluteADSR(width - 2.0f * margin, height - 2.0f * margin);
    const juce::Point<float> points[5] = {
        { p.start + margin, height - margin },
        { p.attack + margin, margin },
        { p.decay + margin, height - p.sustain - margin },
        { p.release + margin, height - p.sustain - margin },
        { p.end + margin, height - margin },
    };
    g.setColour(adsrColour);
    for (int i = 0; i < 4; ++i)
        g.drawLine(juce::Line<float>(points[i], points[i + 1]), 1.0f);

    const int s = selectedProperty;
    // The dots run start, attack, decay, release, end, but the property numbers do not: end is 1
    // and attack is 2. Sustain, 4, has no dot of its own and lights the two at the ends of its
    // line.
    const bool highlighted[5] = { s == 0, s == 2, s == 3 || s == 4, s == 4 || s == 5, s == 1 };
    const float dot = width / 20.0f, inner = width / 30.0f;
    for (int i = 0; i < 5; ++i)
    {
        const auto x = static_cast<float>(static_cast<int>(points[i].x));
        const auto y = static_cast<float>(static_cast<int>(points[i].y));
        g.setColour(adsrColour);
        g.fillEllipse(x - dot / 2.0f, y - dot / 2.0f, dot, dot);
        if (highlighted[i])
        {
            g.setColour(getWaveformColour());
            g.fillEllipse(x - inner / 2.0f, y - inner / 2.0f, inner, inner);
        }
    }
}

// Darkens a span given as fractions of the inner width. With a width of 420 and an inset of 10,
// the span from 0 to 0.25 covers x = 10 to 110. A reversed span gets a width of 0.
void PadTimeline::shadeSpan(juce::Graphics& g, double from, double to) const
{
    if (from == to)
        return;
    const int mi = static_cast<int>(getDrawInset());
    const int w = juce::jmax(0, getWidth() - 2 * mi);
    const int x1 = mi + juce::roundToInt(from * w);
    const int x2 = mi + juce::roundToInt(to * w);
    if (x1 == x2)
        return;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(juce::jmin(x1, x2), mi, juce::jmax(0, x2 - x1), juce::jmax(0, getHeight() - 2 * mi));
}

void PadTimeline::drawRegion(juce::Graphics& g)
{
    double from = envelope.getADSR().start, to = envelope.getADSR().end;
    if (loopEditMode)
    {
        from = partialStart;
        to = partialStart + partialLength;
    }
    // Shading the parts before and after the region leaves the region itself clear, and a line
    // then marks each of its borders.
    shadeSpan(g, 0.0, from);
    shadeSpan(g, to, 1.0);
    drawPositionLine(g, getPositionLineColour(), 3, from);
    drawPositionLine(g, getPositionLineColour(), 3, to);
}

// ---------------------------------------------------------------------------------------------------------------------
// Sources and readers

void PadTimeline::loadSource()
{
    const auto& path = getSourcePath();
    if (isAlternativeContent())
    {
        // A drum sequence: its notes are drawn instead of a waveform, and no reader is shown.
        if (readerJobPending)
            if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
                factory->cancelReaderCreation(readerJob);
        readerJob = 0;
        readerJobPending = false;
        // Emptied first, so a path that is not absolute leaves no earlier sequence on display.
        sequence.reset();
        if (juce::File::isAbsolutePath(path))
            sequence = Sequencer::readMidiFile(juce::File(path));
        // One lock spans both steps, so code that takes imageLock cannot run between marking the
        // image and emptying the reader.
        const juce::ScopedLock render(imageLock);
        markImageDirty();
        deliverReader(nullptr, 0.0);
        return;
    }

    auto* factory = AsyncReaderFactory::getInstance();
    // The answer to an earlier request could otherwise arrive after the new one and put the old
    // source back on display.
    if (readerJobPending)
        factory->cancelReaderCreation(readerJob);
    readerJob = 0;
    readerJobPending = false;

    const double durationMs = focusedPad != nullptr ? focusedPad->getDurationMs() : 0.0;
    // Outside loop editing only the pad's region is requested, in milliseconds: start 0.25 and
    // length 0.5 of 8000 ms become 2000 and 4000. A missing duration or an empty region falls back
    // to the whole file, passed as -1 and 0.
    bool ranged = !loopEditMode && partialStart >= 0.0 && partialLength > 0.0 && durationMs > 0.0;
    const double startMs = ranged ? partialStart * durationMs : -1.0;
    const double lengthMs = ranged ? partialLength * durationMs : 0.0;
    bool silent = getSecondSourceFlag();
    int status = 0;
    juce::uint64 job = 0;
    auto* reader = factory->createReader(path, status, getFirstSourceFlag(), silent, ranged, startMs, lengthMs,
                                         !getSecondSourceFlag(), this, job);
    // No reader and no error means the reader will be delivered later, so the job number is kept
    // for cancelling. After a failure there is nothing to wait for.
    if (reader == nullptr && status == AsyncReaderFactory::noError)
    {
        readerJob = job;
        readerJobPending = true;
    }
    // A reader that is available at once takes the same path as one delivered later.
    if (reader != nullptr)
        readerCreated(reader, status);
}

// Takes over one use of the delivered reader, and either wraps it in a pending view or gives that
// use back.
void PadTimeline::readerCreated(juce::AudioFormatReader* reader, int status)
{
    const juce::ScopedLock render(imageLock);
    // loadSource and the destructor use this flag without a lock, so a delivery on another thread
    // leaves it alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        readerJobPending = false;
    if (status != AsyncReaderFactory::noError && reader != nullptr)
    {
        // A reader that came with a failure is no reader, and still carries its use.
        padTimelineRelease(reader);
        reader = nullptr;
    }
    // 88200 samples at 44100 Hz give 2000 ms; a sample rate of 0 gives 0 and avoids the division.
    const double durationMs = reader != nullptr && reader->sampleRate > 0.0
                                  ? static_cast<double>(reader->lengthInSamples) / reader->sampleRate * 1000.0
                                  : 0.0;

    // No reader leaves the display as it is (a reader still pending is shown at its hand-over).
    if (reader == nullptr)
        return;
    const juce::ScopedLock source(readerLock);
    if (pendingView != nullptr && pendingView->shared == reader)
    {
        // Each delivery of a shared reader carries one use of it: a second delivery of the pending
        // reader gives its use back.
        padTimelineRelease(reader);
        return;
    }
    auto* view = new SharedReaderView(reader, durationMs);
    deliverReader(view, durationMs); // releases the pending view it replaces
    // readerLock is still held here, so the hand-over cannot make the view current before it is
    // recorded as pending, which would leave a displayed view marked as waiting.
    pendingView = view;
}

// Clears the caller's pointer in every case, but releases only views made by this timeline; any
// other reader is left alone.
void PadTimeline::releaseReader(juce::AudioFormatReader*& reader)
{
    auto* view = dynamic_cast<SharedReaderView*>(reader);
    reader = nullptr;
    if (view == nullptr)
        return;
    const bool wasCurrent = view == currentView;
    if (view == pendingView)
        pendingView = nullptr;
    releaseView(view);
    // The length drops to 0 only when the displayed reader goes with none waiting; otherwise the
    // length belonging to the pending one must stay.
    if (wasCurrent && pendingView == nullptr)
        contentLength = 0.0;
}

void PadTimeline::releaseView(SharedReaderView* view)
{
    // The lock is re-entrant, so callers that already hold readerLock can come through here.
    const juce::ScopedLock source(readerLock);
    if (view == nullptr)
        return;
    auto* shared = view->shared;
    if (view == currentView)
    {
        // The thumbnail owns the view it shows and deletes it as it lets go.
        currentView = nullptr;
        if (thumbnail != nullptr)
            thumbnail->clear();
    }
    else
    {
        if (view == pendingView)
            pendingView = nullptr;
        delete view;
    }
    // Released last, when the view that read from it is gone.
    padTimelineRelease(shared);
}

void PadTimeline::releaseAllReaders()
{
    // The same order as in readerCreated; taking the two locks the other way round could deadlock
    // against a delivery on another thread.
    const juce::ScopedLock render(imageLock);
    const juce::ScopedLock source(readerLock);
    releaseView(pendingView);
    pendingView = nullptr;
    releaseView(currentView);
    currentView = nullptr;
    contentLength = 0.0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Sequence chart

std::vector<PadTimeline::ChartRow> PadTimeline::makeChartRows(const Sequencer::Sequence& sequence)
{
    // Sorting by cell and then by time puts the events of each cell side by side for pairing: kind
    // 0 opens a span and kind 1 closes it, with -1 for a side not yet known. Kind 0 at 1.0 and 1.5
    // followed by kind 1 at 2.0 gives a single span from 1.0 to 2.0.
    auto events = sequence.events;
    std::stable_sort(events.begin(), events.end(), [](const Sequencer::Event& a, const Sequencer::Event& b) {
        if (a.cell != b.cell)
            return a.cell < b.cell;
        if (a.time != b.time)
            return a.time < b.time;
        return a.kind < b.kind;
    });
    std::map<int, std::vector<std::pair<double, double>>> cells;
    const Sequencer::Event* previous = nullptr;
    for (const auto& e : events)
    {
        const bool repeat = previous != nullptr && previous->kind == e.kind && previous->cell == e.cell;
        // Moved on even for a skipped event, so a run of equal events of any length counts as its
        // first.
        previous = &e;
        if (repeat)
            continue;
        // This creates the cell's entry even if no span comes of it, so a cell with just a closing
        // event still takes up a row.
        auto& spans = cells[e.cell];
        const bool lastOpen = !spans.empty() && (spans.back().first < 0.0 || spans.back().second < 0.0);
        if (e.kind == 0)
        {
            if (lastOpen)
                spans.back().first = e.time;
            else
                spans.emplace_back(e.time, -1.0);
        }
        else if (e.kind == 1 && lastOpen)
        {
            spans.back().second = e.time;
        }
    }
    std::vector<ChartRow> rows;
    rows.reserve(cells.size());
    // The map is ordered, so the rows come out by ascending cell number.
    for (auto& [cell, spans] : cells)
        rows.push_back({ cell, std::move(spans) });
    return rows;
}

juce::Colour PadTimeline::colourOfCell(int cell) const
{
    auto* session = Session::getInstance();
    auto* pad = session != nullptr ? session->getDrumPad(cell) : nullptr;
    // Without a session or a pad for the cell, the notes are still drawn, in white.
    if (pad == nullptr)
        return juce::Colours::white;
    int colorId = pad->getColumnColorId();
    // A negative id means the column has no colour of its own, so the default for its position is
    // used.
    if (colorId < 0)
        colorId = samples::SamplePackColumn::getDefaultColorId(pad->getColumnInGrid());
    return samples::SamplePackColumn::getColour(colorId);
}

void PadTimeline::renderAlternativeImage()
{
    // The chart has twice the inner size in each direction, so the coordinates below are in image
    // pixels and not component pixels.
    const int mi = static_cast<int>(imageInset);
    const int width = 2 * juce::jmax(0, getWidth() - 2 * mi);
    const int height = 2 * juce::jmax(0, getHeight() - 2 * mi);
    if (width == 0 || height == 0)
    {
        image = {};
        return;
    }
    juce::Image chart(juce::Image::ARGB, width, height, true);
    // A length of 0 is excluded because the note positions are divided by it; the chart then stays
    // transparent.
    if (sequence != nullptr && sequence->length != 0.0)
    {
        const auto rows = makeChartRows(*sequence);
        const auto n = static_cast<int>(rows.size());
        if (n > 0)
        {
            juce::Graphics g(chart);
            // Each row is followed by a gap of 4. At a height of 200, ten rows get 16 each and
            // fill the image exactly, while five would get 36 and are held to 20.
            const int r = juce::jmin(juce::roundToInt(static_cast<double>(height - 4 * n) / n), 20);
            int top = 0;
            for (const auto& row : rows)
            {
                g.setColour(colourOfCell(row.cell));
                for (const auto& [start, end] : row.spans)
                {
                    // A span that was never closed still has -1 as its end and is not drawn.
                    if (start < 0.0 || end < 0.0)
                        continue;
                    // Times scale to the image width: with a width of 800 and a length of 4, a
                    // note from 1 to 1.5 covers 200 to 300.
                    const int x1 = juce::roundToInt(start * width / sequence->length);
                    const int x2 = juce::roundToInt(end * width / sequence->length);
                    g.fillRoundedRectangle(juce::Rectangle<int>(x1, top, x2 - x1, r).toFloat(),
                                           static_cast<float>(r) * 0.25f);
                }
                top += r + 4;
            }
        }
    }
    // Assigned even when nothing was drawn, so a blank chart replaces the earlier image.
    image = chart;
}
} // namespace tarvelion_engine
