#pragma once

#include "engine/audio/ADSREnvelope.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Sequencer.h"
#include "ormolay/components/StylableAudioTimelineComponent.h"
#include "settings/SettingsManager.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace tarvelion_engine
{
class AdsrSlider;
class FocusedPad;

/** The waveform editor of a focused pad: the media of the followed pad (its waveform, or a chart of
    the notes of a drum sequence), the play position, the played region and the envelope with six
    draggable handles, every edit written back to the focused pad. The focused pad makes it through
    the pad-timeline services, registers it with the skin and drives it.

    Modes: envelope (six handles, envelope drawn; the reader covers the track's region of the file),
    region (envelope switched off for the media: start and end only, the rest shaded) and loop edit
    (start and end move the track's region of the file, which is shown whole).

    Threads: readers may be delivered on any thread (readerCreated); everything else on the message
    thread. The render lock (imageLock) is always taken before the source lock (readerLock). */
class PadTimeline : public ormolay::StylableAudioTimelineComponent,
                    public AsyncReaderCreationCallback,
                    public juce::Slider::Listener,
                    public settings::SettingsListener,
                    public juce::MessageListener
{
public:
    /** The handles in their order; the envelope property of each is handleProperties[index]. */
    enum Handle
    {
        startHandle,
        attackHandle,
        decayHandle,
        sustainHandle,
        releaseHandle,
        endHandle,
        handleCount
    };
    /** Envelope properties as the focused pad numbers them: start 0, end 1, attack 2, decay 3,
        sustain 4, release 5. */
    static constexpr int handleProperties[handleCount] = { 0, 2, 3, 4, 5, 1 };
    /** Samples of the source per thumbnail sample. */
    static constexpr int thumbnailResolution = 512;

    PadTimeline();
    ~PadTimeline() override;

    // What the focused pad tells it.
    void setFocusedPad(FocusedPad* pad) noexcept { focusedPad = pad; }
    FocusedPad* getFocusedPad() const noexcept { return focusedPad; }
    /** Takes the envelope, with its snap flag kept only for media with a tempo and a minimum
        length of one beat of the media. */
    void setAdsr(const ADSR& values);
    /** The track's region of the file, as fractions of the file. */
    void setPartialRange(double start, double length);
    void setLoopEditMode(bool on);
    /** False: the media takes no envelope (start and end only; the position line turns white). */
    void setAdsrEnabled(bool on);
    void setSelectedAdsrProperty(int property);

    // Readings.
    const ADSREnvelope& getEnvelope() const noexcept { return envelope; }
    float getBeatLength() const noexcept { return beatLength; }
    double getPartialStart() const noexcept { return partialStart; }
    double getPartialLength() const noexcept { return partialLength; }
    bool isLoopEditMode() const noexcept { return loopEditMode; }
    bool isAdsrEnabled() const noexcept { return adsrEnabled; }
    int getSelectedAdsrProperty() const noexcept { return selectedProperty; }
    bool isAdsrEditorDisplayed() const noexcept { return displayAdsrEditor; }
    AdsrSlider* getHandle(Handle handle) const noexcept { return handles[(size_t) handle].get(); }
    /** The envelope property of one of the six handles, else -1. */
    int getHandleProperty(const AdsrSlider* handle) const noexcept;
    /** The MIDI sequence shown, or null. */
    const Sequencer::Sequence* getSequence() const noexcept { return sequence.get(); }
    /** The rows of the sequence chart: the cells in the order drawn, and each cell's spans. */
    struct ChartRow
    {
        int cell = 0;
        std::vector<std::pair<double, double>> spans;
    };
    static std::vector<ChartRow> makeChartRows(const Sequencer::Sequence& sequence);
    /** The reader delivered last and not shown yet, or null. */
    juce::AudioFormatReader* getPendingReader() const;
    /** The reader the waveform shows, or null. */
    juce::AudioFormatReader* getDisplayedReader() const;
    juce::Colour getAdsrColour() const noexcept { return adsrColour; }

    /** Recomputes the handles' step from the "ADSR edit snap" setting and the media's beats; from
        another thread it is posted to the message thread. */
    void updateSnapInterval();

    // The audio timeline.
    void paint(juce::Graphics& g) override;
    void resized() override;
    void applyStyle(const ormolay::LayoutComponentStyle& style, ormolay::SkinSource* source, bool repaintNow) override;
    void timerCallback(int timerID) override;
    void handleAsyncUpdate() override;

    // AsyncReaderCreationCallback: any thread.
    void readerCreated(juce::AudioFormatReader* reader, int status) override;
    // juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    // settings::SettingsListener
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    // juce::MessageListener
    void handleMessage(const juce::Message& message) override;

protected:
    void readParameters(const juce::XmlElement* element) override;
    void loadSource() override;
    void releaseReader(juce::AudioFormatReader*& reader) override;
    void renderAlternativeImage() override;

private:
    class SharedReaderView;
    class Thumbnail;

    void layoutHandles();
    void computeBeatLength();
    /** The shared reader behind a view goes back to the factory; the view is deleted (by the
        thumbnail when it shows it). Under the source lock. */
    void releaseView(SharedReaderView* view);
    void releaseAllReaders();
    void shadeSpan(juce::Graphics& g, double from, double to) const;
    void drawEnvelope(juce::Graphics& g) const;
    void drawRegion(juce::Graphics& g);
    juce::Colour colourOfCell(int cell) const;

    juce::uint64 readerJob = 0;
    bool readerJobPending = false;
    std::unique_ptr<Sequencer::Sequence> sequence;
    ADSREnvelope envelope;
    float beatLength = 0.0f;
    FocusedPad* focusedPad = nullptr; // not owned
    double mediaBpm = 0.0;
    double partialStart = 0.0;
    double partialLength = 1.0;
    bool loopEditMode = false;
    juce::Colour adsrColour { 0xffffffff };
    int selectedProperty = 0;
    bool displayAdsrEditor = true;
    std::unique_ptr<Thumbnail> thumbnail;
    std::array<std::unique_ptr<AdsrSlider>, handleCount> handles;
    bool needsLayout = true;
    bool adsrEnabled = true;
    settings::SettingsManager* listenedSettings = nullptr; // the settings it listens to
    // The shared readers' views: the one the thumbnail shows and the one delivered after it.
    SharedReaderView* currentView = nullptr; // under readerLock
    SharedReaderView* pendingView = nullptr; // under readerLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadTimeline)
};
} // namespace tarvelion_engine
