#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The skin's "audioTimeline": the waveform of one audio source, rendered once into an image at twice
    the resolution it is shown at, over a background, with a one-pixel bar at the play position.
    Listeners hear of position changes at most every 33 ms, and one last time 33 ms after the
    position stops.

    It loads nothing itself: a subclass owns the thumbnail (made with getThumbnailCache()), starts
    loading in loadSource, hands readers over with deliverReader from any thread and disposes of
    them in releaseReader. Everything else on the message thread. */
class StylableAudioTimelineComponent : public juce::Component,
                                       public ComponentAdditionalBehaviour,
                                       public juce::MultiTimer,
                                       public juce::ChangeListener,
                                       public juce::AsyncUpdater
{
public:
    /** Told on the message thread; reads what it needs back from the timeline. A listener may delete
        the timeline. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timelinePositionChanged(StylableAudioTimelineComponent*) {}
        virtual void timelineContentChanged(StylableAudioTimelineComponent*) {}
    };

    static constexpr const char* typeName = "audioTimeline";
    /** The period of the timers that publish position and content changes. */
    static constexpr int notifyIntervalMs = 33;

    StylableAudioTimelineComponent();
    /** Deletes neither the thumbnail nor the readers (the subclass's). */
    ~StylableAudioTimelineComponent() override;

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    /** Reads the parameters (readParameters), then applies the style without repainting. */
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    /** "color" is the waveform's, "background-color" the background's; the image is rendered again
        and a repaint is always requested. */
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;

    /** A new path (compared exactly) is stored with the flags and loaded (loadSource); the same path
        changes nothing, flags included. alternativeContent: not audio, drawn by renderAlternativeImage. */
    void setSource(const juce::String& path, bool firstFlag, bool secondFlag, bool alternativeContent);
    const juce::String& getSourcePath() const noexcept { return sourcePath; }
    bool getFirstSourceFlag() const noexcept { return firstSourceFlag; }
    bool getSecondSourceFlag() const noexcept { return secondSourceFlag; }
    bool isAlternativeContent() const noexcept { return alternativeContent; }

    /** Mirrors the waveform left to right. */
    void setReversed(bool shouldBeReversed);
    bool isReversed() const noexcept { return reversed; }

    /** 0 to 1 shows the bar (0 itself none). */
    void setPlayPosition(double position);
    double getPlayPosition() const noexcept { return playPosition; }

    /** The waveform in a new transparent image of the area's size, mirrored when reversed. An empty
        area becomes the component's whole local area (the area given is set to it); a null image
        when that is empty too. */
    juce::Image renderWaveformImage(juce::Rectangle<int>& area);
    /** A bar lineWidth pixels wide (one for 0 or 1) at the position of the inner area. */
    void drawPositionLine(juce::Graphics& g, juce::Colour colour, int lineWidth, double position);

    /** Adds it unless it is there; null is ignored. Not owned. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    /** Last added first; false when a listener deleted the timeline (the walk stops there). */
    bool notifyContentChanged();
    bool notifyPositionChanged();

    juce::Colour getWaveformColour() const noexcept { return waveformColour; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getPositionLineColour() const noexcept { return positionLineColour; }
    void setPositionLineColour(juce::Colour colour) { positionLineColour = colour; }
    double getContentLength() const noexcept { return contentLength; }
    float getDrawInset() const noexcept { return drawInset; }
    bool isImageDirty() const noexcept { return imageDirty; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback(int timerID) override;
    /** The thumbnail's loading progress: the image is rendered again at the next paint. */
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    /** Takes over the delivered reader. */
    void handleAsyncUpdate() override;

protected:
    virtual void readParameters(const juce::XmlElement* /*element*/) {}
    virtual void loadSource() {}
    /** Disposes of a reader being replaced and nulls the pointer. A reader handed to the thumbnail
        belongs to the thumbnail (it deletes it); one still pending belongs to the subclass. */
    virtual void releaseReader(juce::AudioFormatReader*& /*reader*/) {}
    /** The image for audio content: the waveform at twice the size of the space it is drawn into. */
    virtual void renderAudioImage();
    virtual void renderAlternativeImage() {}

    /** Any thread: the reader (with the content's length) replaces any still pending, and the
        message thread hands it to the thumbnail. */
    void deliverReader(juce::AudioFormatReader* reader, double length);
    /** Not owned; the timeline listens to its loading progress. The subclass deletes it, or sets
        null, before the timeline goes. */
    void setThumbnail(juce::AudioThumbnail* newThumbnail);
    juce::AudioThumbnail* getThumbnail() const noexcept { return thumbnail; }
    juce::AudioThumbnailCache& getThumbnailCache() noexcept { return thumbnailCache; }
    void markImageDirty() noexcept { imageDirty = true; }
    void requestRepaint();
    /** The holder's content-changed notice; false when a listener deleted the timeline. */
    bool tellHolderContentChanged();

    juce::CriticalSection imageLock;  // held while the image is rendered
    juce::CriticalSection readerLock; // held while a reader is handed over
    juce::Image image;
    double contentLength = 0.0;
    float imageInset = 0.0f;
    float drawInset = 0.0f;

private:
    bool notify(void (Listener::*callback)(StylableAudioTimelineComponent*));
    void startTimerUnlessRunning(int timerID);

    juce::Array<Listener*> listeners;
    juce::AudioFormatReader* currentReader = nullptr;
    juce::AudioFormatReader* pendingReader = nullptr;
    juce::String sourcePath;
    bool firstSourceFlag = false;
    bool secondSourceFlag = false;
    bool alternativeContent = false;
    bool reversed = false;
    bool imageDirty = true;
    double playPosition = 0.0;
    juce::int64 readerSerial = 0;
    juce::Colour waveformColour { 0xffff0000 };
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour positionLineColour { 0xffff0000 };
    juce::AudioThumbnail* thumbnail = nullptr;
    juce::AudioThumbnailCache thumbnailCache { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableAudioTimelineComponent)
};
} // namespace ormolay
