#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/PaintCache.h"
#include "ormolay/style/TemplatedString.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ormolay
{
/** One 50 ms tick on the message thread shared by every progress display, so that a body full
    of meters costs one tick. It rides every fifth of the audio-to-message relay's ticks, which the
    window's refresh runs beside, rather than a timer of its own: a value changing a few times a
    second would otherwise start, fire and stop a timer pass of its own each time. Subscribers are
    ticked outside the lock, so a tick may unsubscribe its own timer (or another). Made on first
    use, deleted at shutdown. Subscribed and unsubscribed on the message thread. */
class MutualisedTimer : public juce::DeletedAtShutdown
{
public:
    static constexpr int intervalMs = 50;

    static MutualisedTimer& getInstance();
    static MutualisedTimer* getInstanceWithoutCreating() noexcept;
    ~MutualisedTimer() override;

    /** Subscribes the timer and starts ticking when it was not. */
    void addTimer(juce::Timer* timer);
    /** Unsubscribes; the shared tick stops with the last subscriber. */
    void removeTimer(juce::Timer* timer);
    bool isSubscribed(juce::Timer* timer) const;
    int getNumSubscribers() const;
    /** Whether the relay's ticks are counted for the subscribers. */
    bool isTicking() const noexcept { return tick.has_value(); }

    /** Ticks a copy of the subscriber set. */
    void timerCallback();

private:
    MutualisedTimer() = default;
    void onRelayTick();

    // Sorted by address. A display subscribes and leaves again at every change of its value, a
    // few times a second at rest: the lists keep their storage, and the relay's client is held in
    // place, so that none of it allocates.
    std::vector<juce::Timer*> timers;
    std::vector<juce::Timer*> passTimers; // the outermost pass's copy (message thread)
    bool inPass = false;
    mutable std::mutex lock;
    std::optional<realtime::AudioToMessageRelay::Client> tick;
    realtime::AudioToMessageRelay::TickCount relayTicks;
};

/** The skin's "progress": a spinner, pulsing bars, a sine, a ring or pie, level meters with
    colour ranges and a fading peak line, beat clocks, and lines and arrows. A Normal value is the
    progress (0..1); a negative value (setValue) means busy and animates for as long as it stays;
    Logic values light the indicator, and a String value equal to "stringControlValue" shows it
    (any other hides it). Changes repaint on the next shared tick. Message thread. */
class StylableProgressComponent : public juce::Component, public ComponentAdditionalBehaviour, public juce::Timer
{
public:
    static constexpr const char* typeName = "progress";
    /** "barCount" values from here on are clamped. */
    static constexpr int maxBarCount = 128;
    static constexpr double valueTolerance = 2.220446049250313e-16;

    enum StyleType
    {
        spinner = 0,
        waveBar,
        sinusoid,
        circle,
        pie,
        squarePie,
        vumeterH,
        vumeterV,
        clock,
        clockWithActiveFirstBeat,
        clockWithInactiveHandStyle,
        clockWithoutHand,
        line,
        terminatedLine,
        terminatedArrow
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void progressValueChanged(StylableProgressComponent* component) = 0;
    };

    /** A phase 0..1 running at a frequency from a start time (millisecond counter). */
    struct PhaseGenerator
    {
        double startTime = 0.0, phase = 0.0, frequency = 2.0;
        double getPhase(double nowMs) const;
        /** Keeps the phase reached at nowMs and runs on from there at the new frequency. */
        void setFrequency(double newFrequency, double nowMs);
    };

    struct ColourRange
    {
        float min, max;
        juce::Colour colour;
    };

    StylableProgressComponent();
    ~StylableProgressComponent() override;

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    bool setTemplateArguments(const juce::StringPairArray& arguments) override;
    bool usesTemplateArguments() const override { return stringTemplate.hasTemplateArguments(); }
    void getTemplateArgumentNames(juce::StringArray& names) const override;
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** The shared tick: repaints after a change, then leaves the shared timer unless the
        indicator is busy or a level meter's peak line is still fading. A clock whose face is as
        it was repaints its hands' areas alone, a level meter the ends of its fill and its peak
        lines; anything else repaints whole. */
    void timerCallback() override;

    double getValue() const noexcept { return value; }
    /** As a Normal control value would, without its 0..1 clamp: negative values mean busy. */
    void setValue(double newValue);
    /** Whether the state changed; on subscribes to the shared timer, off leaves it. */
    bool setAnimating(bool shouldAnimate);
    bool isAnimating() const noexcept { return animating; }
    void setStyleName(const juce::String& name);
    int getStyleType() const noexcept { return styleType; }
    void setBarPeriod(double milliseconds);
    void setBarCount(int count);
    int getBarCount() const noexcept { return barCount; }
    void addColourRange(float min, float max, juce::Colour colour);
    const juce::Array<ColourRange>& getColourRanges() const noexcept { return colourRanges; }
    bool isActive() const noexcept { return active; }
    bool isShown() const noexcept { return shown; }
    bool isPeakVisible() const noexcept { return peakVisible; }
    const juce::Path& getSegmentsPath() const noexcept { return segmentsPath; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** The millisecond clock the animations and the peak hold read (tests step it). */
    void setClock(std::function<double()> newClock);

private:
    double now() const;
    void requestRepaint();
    void notifyListeners();
    void readParams(const juce::XmlElement& element);
    void addColourRangeFromText(const juce::String& argument);
    double busyOr(double level) const;
    bool isLevelMeter() const noexcept { return styleType == vumeterH || styleType == vumeterV; }
    /** False for a clock without its hand, whose segments are drawn alike at every value: a value
        changes nothing on screen, so it repaints nothing. */
    bool drawsValue() const noexcept { return styleType != clockWithoutHand; }

    void paintSpinner(juce::Graphics& g, double counter) const;
    void paintWaveBar(juce::Graphics& g, double counter) const;
    void paintSinusoid(juce::Graphics& g, double counter) const;
    void paintRing(juce::Graphics& g, double counter) const;
    void paintPie(juce::Graphics& g, double counter) const;
    void paintLevelMeter(juce::Graphics& g, double counter);
    void paintClock(juce::Graphics& g, double counter) const;
    bool isClock() const noexcept { return styleType >= clock && styleType <= clockWithoutHand; }
    /** The lit segment of a clock with a hand at its value, or -1. */
    int litSegment() const;
    /** A clock's face under its hand: the background, the segments and the lit one. */
    void paintClockFace(juce::Graphics& g, int current) const;
    void paintClockHand(juce::Graphics& g, double angle) const;
    double handAngle() const { return busyOr(value) * juce::MathConstants<double>::twoPi; }
    void paintLine(juce::Graphics& g, double counter) const;

    /** What a paint shows: everything but its marks (a clock's hand, a meter's peak line and the
        end of its fill) as a key, the marks' areas and where the fill ends along the meter (a range
        of ends once several are gathered). Two pictures of one key differ only within their marks
        and between their fills' ends. Without marks (partial false) every change repaints the
        whole. */
    struct Look
    {
        std::array<juce::uint32, 12> key {};
        juce::RectangleList<int> marks;
        juce::Range<int> fillEnds;
        bool partial = false, filled = false;
    };
    /** The look at the current values. For the tick, a meter's peak line is also where the next
        paint may put it (at its level); for a paint, only where it was drawn. */
    void currentLook(Look& look, bool forTick) const;
    PaintCache::Key clockFaceKey(int current) const;
    void addClockHandAreas(juce::RectangleList<int>& areas, double angle) const;
    juce::AffineTransform handRotation(double angle) const;
    /** Where a meter's fill ends (pixels from its start, the rounded slices summed as painted),
        and the strip around a position along the meter. */
    int meterFillEnd(double level) const;
    juce::Rectangle<int> meterStrip(int from, int to) const;
    /** Whether the colour ranges follow each other without gaps, so that a level's fill differs
        from another's only near their ends. */
    bool rangesTile() const;
    /** Adds what a paint showed to what the next tick repaints. */
    void notePainted(const Look& look);
    /** The tick's repaint: the marks painted since the last tick and the current ones, or the
        whole when a paint or the current values show another key. */
    void repaintChange();

    juce::Array<Listener*> listeners;
    BorderPainter borderPainter;
    BackgroundPainter backgroundPainter;
    LayoutColor backgroundColour, colour, overColour, activeColour, activeOverColour, disabledColour,
        activeDisabledColour;
    int styleType = spinner;
    int barCount = -1;
    int minBarHeight = 0;
    int barTimeOffset = 50;
    double barPeriod = 0.1;
    PhaseGenerator barPhase, busyPhase;
    double value = -2.0;
    juce::Array<ColourRange> colourRanges;
    double peakTime = 0.0; // millisecond counter
    double peakValue = -1.0, lastValue = -1.0;
    bool peakVisible = false, animating = false, active = false, shown = true;
    std::unique_ptr<control::ControlValue> stringValue;
    juce::String lastString;
    TemplatedString stringTemplate;
    juce::Path handPath, segmentsPath;
    /** The hand's two parts (handPath holds both). */
    juce::Path handHub, handArm;
    /** A clock's faces under the hand drawn at each paint, one kept per lit segment (none lit
        first), so that the beat's change of segment draws a face kept a bar before. A clock of
        more segments shares the faces: each holds the last it painted. */
    static constexpr int numClockFaces = 8;
    std::array<PaintCache, numClockFaces> clockFaces;
    /** The key at the last tick and the marks painted since (every area the screen may show a
        mark of the same key in); a paint of another key makes the next tick repaint whole. */
    Look tickLook;
    // The looks taken at a tick and at a paint, kept so that their marks keep their storage.
    Look nextLook, paintedLook;
    bool paintedOtherLook = true;
    juce::uint32 rangesVersion = 0;
    std::function<double()> clockSource;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableProgressComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableProgressComponent)
};
} // namespace ormolay
