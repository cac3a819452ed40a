/*
 * Draws a progress value, or an endless busy motion when the value is negative, as a spinner,
 * bars, a ring, a pie, a level meter, a clock or a line. A changed value is stored first and then
 * subscribes the component to one process-wide timer; the next tick works out which pixels differ,
 * repaints them and unsubscribes unless something still moves. Clocks and level meters describe
 * what they show in a Look, so that a tick can compare the previous picture with the current one
 * and repaint only strips or the hand's area. Each paint reports its own Look back, because
 * painting may happen between ticks with newer values. The geometry and the Look must agree with
 * the paint methods: a change in one without the other leaves stale pixels on screen.
 */
#include "ormolay/components/StylableProgressComponent.h"

#include "ormolay/components/ShownInWindow.h"
#include "ormolay/components/TimedRepainter.h"

#include <algorithm>
#include <cmath>

namespace ormolay
{
namespace
{
// Read and written under the mutex below; set by the first getInstance and cleared by the
// destructor of the object it points to.
MutualisedTimer* mutualisedTimerInstance = nullptr;
std::mutex mutualisedTimerInstanceLock;

constexpr double progressTwoPi = juce::MathConstants<double>::twoPi;
constexpr float progressTwoPiF = juce::MathConstants<float>::twoPi;
/** The busy ring's arc: 330 degrees. */
constexpr float busyRingArc = 5.7595868f;
// Time in milliseconds over which a level meter's peak line fades from opaque to nothing.
constexpr double peakLineHoldMs = 1000.0;

} // namespace

// --- the shared timer ----------------------------------------------------------------------------

MutualisedTimer& MutualisedTimer::getInstance()
{
    const std::lock_guard<std::mutex> guard(mutualisedTimerInstanceLock);
    if (mutualisedTimerInstance == nullptr)
        mutualisedTimerInstance = new MutualisedTimer();
    return *mutualisedTimerInstance;
}

// Lets a caller reach the timer without bringing it to life: null means that none exists, so there
// is nobody to unsubscribe from.
MutualisedTimer* MutualisedTimer::getInstanceWithoutCreating() noexcept
{
    const std::lock_guard<std::mutex> guard(mutualisedTimerInstanceLock);
    return mutualisedTimerInstance;
}

MutualisedTimer::~MutualisedTimer()
{
    // The relay's callback captures this, so it is dropped before the rest of the object goes
    // away.
    tick.reset();
    const std::lock_guard<std::mutex> guard(mutualisedTimerInstanceLock);
    if (mutualisedTimerInstance == this)
        mutualisedTimerInstance = nullptr;
}

void MutualisedTimer::addTimer(juce::Timer* timer)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The vector is sorted by address and free of duplicates, which the binary searches in
        // removeTimer and isSubscribed rely on. std::less gives a total order even for pointers to
        // unrelated objects, which a plain < does not promise.
        const auto at = std::lower_bound(timers.begin(), timers.end(), timer, std::less<juce::Timer*>());
        if (at == timers.end() || *at != timer)
            timers.insert(at, timer);
    }
    if (!tick.has_value())
    {
        // The first tick comes a whole interval after the first subscriber, as a timer's would.
        relayTicks.reset();
        tick.emplace([this] { onRelayTick(); }, realtime::AudioToMessageRelay::Mode::everyTick);
    }
}

void MutualisedTimer::removeTimer(juce::Timer* timer)
{
    // Decided under the lock but acted on after it, so that the relay is torn down without the
    // list's mutex held.
    bool none = false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto at = std::lower_bound(timers.begin(), timers.end(), timer, std::less<juce::Timer*>());
        if (at != timers.end() && *at == timer)
            timers.erase(at);
        none = timers.empty();
    }
    // Nothing animates: no tick until something does again (the relay allows it inside the tick).
    if (none)
        tick.reset();
}

void MutualisedTimer::onRelayTick()
{
    // The division below must be exact. With an interval of 40 ms and a relay tick of 10 ms, one
    // pass would run for every 4 relay ticks; an interval of 45 ms would be cut to the same 4.
    static_assert(intervalMs % realtime::AudioToMessageRelay::intervalMs == 0);
    relayTicks.count();
    if (!relayTicks.takePeriod(intervalMs / realtime::AudioToMessageRelay::intervalMs))
        return;
    timerCallback();
}

bool MutualisedTimer::isSubscribed(juce::Timer* timer) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return std::binary_search(timers.begin(), timers.end(), timer, std::less<juce::Timer*>());
}

int MutualisedTimer::getNumSubscribers() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(timers.size());
}

// Calls the subscribers from a snapshot and without holding the lock: they add and remove timers
// from their callbacks, which would deadlock on the non-recursive mutex and would invalidate
// iterators into the live list. A timer added during the pass is first called in the next one.
void MutualisedTimer::timerCallback()
{
    // A pass inside another (a subscriber's modal loop) takes a copy of its own.
    std::vector<juce::Timer*> nested;
    // The outermost pass reuses passTimers to avoid an allocation for each tick. A nested pass
    // must leave that vector alone, since the outer loop is still walking it, and must not clear
    // inPass either.
    const bool outermost = !inPass;
    auto& copy = outermost ? passTimers : nested;
    {
        const std::lock_guard<std::mutex> guard(lock);
        copy.assign(timers.begin(), timers.end());
    }
    inPass = true;
    for (auto* timer : copy)
    {
        // A subscriber ticked before may have deleted or unsubscribed this one.
        if (!isSubscribed(timer))
            continue;
        timer->timerCallback();
    }
    if (outermost)
        inPass = false;
}

// --- phase generator -----------------------------------------------------------------------------

double StylableProgressComponent::PhaseGenerator::getPhase(double nowMs) const
{
    // At zero frequency there is no period to divide by, and a start time still ahead of the clock
    // would give a negative elapsed time; both hold the stored phase.
    if (startTime > nowMs || frequency == 0.0)
        return phase;
    const double period = 1000.0 / frequency;
    // The stored phase is turned into milliseconds, advanced by the elapsed time and wrapped. At
    // 0.5 Hz the period is 2000 ms, so phase 0.25 read 500 ms after the start gives (500 + 500) /
    // 2000 = 0.5.
    return juce::jlimit(0.0, 1.0, std::fmod(phase * period + (nowMs - startTime), period) / period);
}

void StylableProgressComponent::PhaseGenerator::setFrequency(double newFrequency, double nowMs)
{
    // The phase reached so far is taken first, while startTime and frequency still hold their old
    // values. The motion then goes on from where it was instead of jumping when the speed changes.
    phase = getPhase(nowMs);
    startTime = nowMs;
    frequency = newFrequency;
}

// --- component -----------------------------------------------------------------------------------

StylableProgressComponent::StylableProgressComponent() { barPhase.startTime = busyPhase.startTime = now(); }

StylableProgressComponent::~StylableProgressComponent()
{
    // The shared list holds plain pointers, so the component has to leave it before it is
    // destroyed. Asking for an existing instance only keeps a destructor from creating the timer.
    if (auto* shared = MutualisedTimer::getInstanceWithoutCreating())
        shared->removeTimer(this);
}

double StylableProgressComponent::now() const
{
    return clockSource ? clockSource() : juce::Time::getMillisecondCounterHiRes();
}

void StylableProgressComponent::setClock(std::function<double()> newClock)
{
    clockSource = std::move(newClock);
    // Clocks need not share an origin. A start time taken from the old clock could lie ahead of
    // the new one and freeze getPhase, so both generators restart from the new clock's present.
    barPhase.startTime = busyPhase.startTime = now();
}

void StylableProgressComponent::requestRepaint() { TimedRepainter::requestRepaint(this); }

void StylableProgressComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StylableProgressComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

void StylableProgressComponent::notifyListeners()
{
    // A listener may delete this component from its callback. The weak reference then turns null
    // and the loop ends before it touches the freed list.
    const juce::WeakReference<StylableProgressComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        // Walks backwards and pulls the index back into range when a callback has removed
        // listeners. With three listeners, if the call at index 2 removes two of them, the next
        // index 1 is past the end and becomes 0.
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        listeners.getUnchecked(index)->progressValueChanged(this);
        if (self == nullptr)
            return;
    }
}

void StylableProgressComponent::initialise(const LayoutComponentStyle& style, const juce::String&, SkinSource* source,
                                           const juce::XmlElement* element)
{
    if (element != nullptr)
        readParams(*element);
    // No repaint is requested here, unlike when a style is applied later with repaintNow set.
    applyStyle(style, source, false);
}

void StylableProgressComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
    {
        if (!param->hasAttribute("name") || !param->hasAttribute("value"))
            continue;
        const auto name = param->getStringAttribute("name");
        const auto text = param->getStringAttribute("value");
        if (name == "style")
            setStyleName(text);
        else if (name == "isActive")
            active = text.trim().equalsIgnoreCase("true") || text.getIntValue() != 0;
        else if (name == "barCount")
            setBarCount(text.getIntValue());
        else if (name == "minBarHeight")
            minBarHeight = text.getIntValue();
        else if (name == "barTimeOffset")
            barTimeOffset = text.getIntValue();
        else if (name == "barPeriod")
            setBarPeriod(text.getDoubleValue());
        else if (name == "color")
            addColourRange(static_cast<float>(param->getDoubleAttribute("min", 0.0)),
                           static_cast<float>(param->getDoubleAttribute("max", 0.0)), LayoutColor::parseColour(text));
        else if (name == "stringControlValue")
        {
            // A non-null stringValue is what makes setControlValue compare incoming strings with
            // the template's text; without this parameter string values have no effect on
            // visibility.
            stringTemplate.set(text, true);
            stringValue = std::make_unique<control::ControlValue>(control::ControlValue::string(stringTemplate));
        }
    }
}

void StylableProgressComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    backgroundColour = style.backgroundColor;
    colour = style.color;
    overColour = style.colorOver;
    activeColour = style.colorActive;
    activeOverColour = style.colorActiveOver;
    // Disabled colours are optional and fall back to the matching over colours, so the paint
    // methods can use them without checking.
    disabledColour = style.colorDisabled.isSet() ? style.colorDisabled : style.colorOver;
    activeDisabledColour = style.colorActiveDisabled.isSet() ? style.colorActiveDisabled : style.colorActiveOver;
    borderPainter.applyStyle(style);
    backgroundPainter.applyStyle(style, source);
    if (repaintNow)
        requestRepaint();
}

void StylableProgressComponent::setStyleName(const juce::String& name)
{
    // The position in this table is the style number stored in styleType, so the order must match
    // the style constants: "Circle" gives 3. Entry 0 is skipped by the search, and a name that is
    // not found, including one in another case, gives the spinner.
    static const char* const names[] = { "",
                                         "WaveBar",
                                         "Sinusoid",
                                         "Circle",
                                         "Pie",
                                         "SquarePie",
                                         "VumeterH",
                                         "VumeterV",
                                         "Clock",
                                         "ClockWithActiveFirstBeat",
                                         "ClockWithInactiveHandStyle",
                                         "ClockWithoutHand",
                                         "Line",
                                         "TerminatedLine",
                                         "TerminatedArrow" };
    styleType = spinner;
    for (int index = 1; index < static_cast<int>(std::size(names)); ++index)
        if (name == names[index])
            styleType = index;
    // The clock paths are built for one style and size, so they are rebuilt, or emptied when the
    // new style is not a clock.
    resized();
}

void StylableProgressComponent::setBarCount(int count)
{
    // Only the upper end is limited. Zero or less is kept and has a meaning: the wave bar derives
    // its count from the width, and a clock has no segments.
    barCount = std::min(count, maxBarCount);
    resized();
}

void StylableProgressComponent::setBarPeriod(double milliseconds)
{
    barPeriod = milliseconds;
    // One time is read for both generators so that they change speed at the same instant. A period
    // of 2000 ms becomes 0.5 Hz, and a period of 0 becomes frequency 0, which stops them.
    const double t = now();
    const double frequency = milliseconds != 0.0 ? 1000.0 / milliseconds : 0.0;
    barPhase.setFrequency(frequency, t);
    busyPhase.setFrequency(frequency, t);
    resized();
}

// Keeps the ranges in ascending order whatever order they arrive in. With 0.5 to 1 present, adding
// 0 to 0.5 finds that 0.5 is not below 0.5 and inserts in front of it. The meter's fill and
// rangesTile walk the array in this order.
void StylableProgressComponent::addColourRange(float min, float max, juce::Colour rangeColour)
{
    // Before the first range whose min is not below the new max (bisection over the sorted array).
    int low = 0, high = colourRanges.size();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (colourRanges.getReference(middle).min < max)
            low = middle + 1;
        else
            high = middle;
    }
    colourRanges.insert(low, { min, max, rangeColour });
    // The version is part of a level meter's look key, so a new number makes the next tick repaint
    // the whole meter rather than a strip.
    ++rangesVersion;
}

// Parses key:value pairs separated by semicolons, such as min:0;max:0.5;value: followed by a
// colour. Separators inside double quotes do not split. Pairs without a colon and unknown keys are
// skipped, and a missing min or max stays 0.
void StylableProgressComponent::addColourRangeFromText(const juce::String& argument)
{
    float min = 0.0f, max = 0.0f;
    juce::Colour rangeColour;
    for (const auto& token : juce::StringArray::fromTokens(argument, ";", "\""))
    {
        const auto parts = juce::StringArray::fromTokens(token, ":", "\"");
        if (parts.size() < 2)
            continue;
        const auto key = parts[0].trim().unquoted();
        const auto text = parts[1].trim().unquoted();
        if (key == "min")
            min = text.getFloatValue();
        else if (key == "max")
            max = text.getFloatValue();
        else if (key == "value")
            rangeColour = LayoutColor::parseColour(text);
    }
    addColourRange(min, max, rangeColour);
}

void StylableProgressComponent::setValue(double newValue)
{
    // The comparison is with the last stored value, not the last one offered, so many tiny steps
    // in one direction add up and are taken once their sum passes the tolerance.
    if (std::abs(newValue - value) > valueTolerance)
    {
        value = newValue;
        // A style that does not draw the value needs no tick and no repaint, so the listeners are
        // told at once.
        if (!drawsValue())
        {
            notifyListeners();
            return;
        }
        // Nothing is painted here: joining the shared timer makes the next tick repaint, so
        // several values between two ticks cost one repaint. Outside a window the value is just
        // stored.
        if (isShownInWindow(*this))
            setAnimating(true);
    }
    if (animating)
        notifyListeners();
}

void StylableProgressComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& newValue)
{
    if (newValue.isNormal() && std::abs(newValue.getNormal() - value) > valueTolerance)
    {
        value = newValue.getNormal();
        if (!drawsValue())
        {
            notifyListeners();
            return;
        }
        if (isShownInWindow(*this))
            setAnimating(true);
    }
    else if (stringValue != nullptr && newValue.isString())
    {
        // The component is shown only while the received string equals the template's text. The
        // string is remembered even when visibility stays the same, so that setTemplateArguments
        // can compare it again with a new text.
        const auto text = newValue.getString();
        const bool nowShown = text == stringTemplate.getText();
        if (nowShown != shown)
        {
            shown = nowShown;
            setAnimating(true);
        }
        lastString = text;
    }
    else if (newValue.isLogic())
    {
        active = newValue.getLogic();
        setAnimating(true);
        requestRepaint();
    }
    if (animating)
        notifyListeners();
}

// Keeps the flag and the timer subscription in step and returns true only when the state changed.
// timerCallback relies on that result to make its last repaint exactly once.
bool StylableProgressComponent::setAnimating(bool shouldAnimate)
{
    if (animating == shouldAnimate)
        return false;
    animating = shouldAnimate;
    auto& shared = MutualisedTimer::getInstance();
    if (shouldAnimate)
        shared.addTimer(this);
    else
        shared.removeTimer(this);
    return true;
}

void StylableProgressComponent::timerCallback()
{
    // A busy indicator moves on every tick, and a peak line fades out over its hold time; the
    // rest repaints once for its change and leaves the shared timer.
    const bool fading = isLevelMeter() && peakVisible;
    if (value < 0.0 || fading)
    {
        repaintChange();
        return;
    }
    // Unsubscribing from inside the tick is allowed: the timer's pass runs on a copy of the list
    // and checks each entry before calling it.
    if (setAnimating(false))
        repaintChange();
}

// Compares the look at this tick with tickLook, which holds the previous tick's look plus the
// marks painted since. Equal keys on two partial looks mean that everything outside the marks and
// the moving end of the fill is already right on screen; otherwise the whole component is
// repainted.
void StylableProgressComponent::repaintChange()
{
    auto& look = nextLook;
    currentLook(look, true);
    const bool whole = paintedOtherLook || !look.partial || !tickLook.partial || look.key != tickLook.key;
    if (whole)
        requestRepaint();
    else
    {
        // The screen shows this key everywhere; its pictures differ from the current one only
        // within the marks painted since the last tick and the current marks.
        for (const auto& area : tickLook.marks)
            repaint(area);
        for (const auto& area : look.marks)
            repaint(area);
        if (look.filled)
        {
            // Rounded slices end within a pixel of each other's ends.
            const auto ends = tickLook.fillEnds.getUnionWith(look.fillEnds);
            repaint(meterStrip(ends.getStart() - 2, ends.getEnd() + 2));
        }
    }
    // The repaint that follows may paint later values: its marks are added as it paints.
    std::swap(tickLook, look);
    paintedOtherLook = !tickLook.partial;
}

// Called after each paint. A paint between ticks may put the hand, the peak line or the fill's end
// somewhere the last tick did not foresee; unless those places are added here, the next tick would
// not clear them. A different key cannot be described by marks and forces a whole repaint.
void StylableProgressComponent::notePainted(const Look& look)
{
    if (!look.partial || !tickLook.partial || look.key != tickLook.key)
        paintedOtherLook = true;
    else
    {
        tickLook.marks.add(look.marks);
        tickLook.fillEnds = tickLook.fillEnds.getUnionWith(look.fillEnds);
    }
}

// Describes the current picture. The key holds what affects it everywhere, the marks the places
// that move. forTick is true for the picture about to be painted and false for the one just
// painted. A look left non-partial, as for hidden content and the other styles, means repainting
// everything.
void StylableProgressComponent::currentLook(Look& look, bool forTick) const
{
    // Filled in place: the marks keep their storage from one look to the next.
    look.key = {};
    look.marks.clear();
    look.fillEnds = {};
    look.partial = look.filled = false;
    const auto argbOf = [](const LayoutColor& c) { return c.getColour().getARGB(); };
    // Width in the low 16 bits and height above them: 200 by 100 gives 6553800.
    const auto size = static_cast<juce::uint32>(getWidth()) | static_cast<juce::uint32>(getHeight()) << 16;
    if (!shown)
        return;
    if (isClock() && styleType != clockWithoutHand)
    {
        // The face key fills the first entries, and what is painted outside the cached face, the
        // border and the hand's colours, goes into the later ones.
        const auto face = clockFaceKey(litSegment());
        std::copy(face.begin(), face.end(), look.key.begin());
        look.key[8] = borderPainter.getPaintVersion();
        look.key[9] = argbOf(activeColour);
        look.key[10] = argbOf(colour);
        // The last entry also tells the kinds apart: 1 or 3 for a clock, 4 for a meter, 0 for an
        // empty look, so keys of different kinds cannot be equal.
        look.key[11] = 1u | (active ? 2u : 0u);
        addClockHandAreas(look.marks, handAngle());
        look.partial = true;
    }
    else if (isLevelMeter() && rangesTile())
    {
        look.key = { backgroundPainter.getPaintVersion(),
                     backgroundColour.isSet() ? argbOf(backgroundColour) : 0u,
                     backgroundColour.isSet() ? 1u : 0u,
                     argbOf(colour),
                     size,
                     static_cast<juce::uint32>(styleType),
                     rangesVersion,
                     borderPainter.getPaintVersion(),
                     0u,
                     0u,
                     0u,
                     4u };
        const int length = styleType == vumeterH ? getWidth() : getHeight();
        const double level = value == -1.0 ? busyPhase.getPhase(now()) : value;
        const int end = meterFillEnd(level);
        look.fillEnds = { end, end };
        look.filled = true;
        // Three pixels around the one-pixel peak line. On a meter 100 pixels long, a peak at 0.5
        // marks pixels 49 to 51, and a peak at 1 is pulled back from 100 to the last pixel, 99, as
        // in paintLevelMeter.
        const auto addPeakAt = [&](double at) {
            const int x = std::min(juce::roundToInt(at * length), length - 1);
            look.marks.add(meterStrip(x - 1, x + 2));
        };
        // With no level, paintLevelMeter draws no peak line, so a look taken after painting has
        // none to mark.
        if (peakVisible && (forTick || level > 0.0))
            addPeakAt(peakValue);
        // The coming paint may move the peak to the present level, so that place is marked in
        // advance.
        if (forTick && level > 0.0)
            addPeakAt(level);
        look.partial = true;
    }
}

// Lists what the cached face depends on; anything new that paintClockFace or the background uses
// must be added here or an old picture is reused. The hand's colours are absent because the hand
// is painted over the cached face. The last entry separates an unset background from a set colour
// whose ARGB is 0.
PaintCache::Key StylableProgressComponent::clockFaceKey(int current) const
{
    const auto argbOf = [](const LayoutColor& c) { return c.getColour().getARGB(); };
    return { backgroundPainter.getPaintVersion(),
             argbOf(active ? overColour : disabledColour),
             argbOf(active ? activeOverColour : activeDisabledColour),
             backgroundColour.isSet() ? argbOf(backgroundColour) : 0u,
             static_cast<juce::uint32>(getWidth()) | static_cast<juce::uint32>(getHeight()) << 16,
             static_cast<juce::uint32>(styleType) | static_cast<juce::uint32>(barCount + 1) << 8
                 | static_cast<juce::uint32>(current + 1) << 20,
             backgroundColour.isSet() ? 1u : 0u };
}

// Turns about the centre of the centred square that resized builds the hand in. The corner is cut
// to whole pixels exactly as there: for 101 by 50 it lies at x 25, not 25.5, and the centre at 50.
// A different rounding would make the hand wobble.
juce::AffineTransform StylableProgressComponent::handRotation(double angle) const
{
    const int m = std::min(getWidth(), getHeight());
    const float x0 = static_cast<float>(static_cast<int>(getWidth() / 2.0f - m / 2.0f));
    const float y0 = static_cast<float>(static_cast<int>(getHeight() / 2.0f - m / 2.0f));
    return juce::AffineTransform::rotation(static_cast<float>(angle), x0 + m / 2.0f, y0 + m / 2.0f);
}

void StylableProgressComponent::addClockHandAreas(juce::RectangleList<int>& areas, double angle) const
{
    // The hub and the arm apart: as the hand turns, only the arm's pixels and the hub's edge where
    // the arm meets it change. The smoothed edges reach into the pixels their bounds cut.
    const auto rotation = handRotation(angle);
    areas.add(handHub.getBoundsTransformed(rotation).getSmallestIntegerContainer().expanded(1));
    areas.add(handArm.getBoundsTransformed(rotation).getSmallestIntegerContainer().expanded(1));
}

// Repeats the slice arithmetic of paintLevelMeter and must change together with it. Offset and
// size are rounded apart, so the end can differ by a pixel from rounding the level once. For
// ranges 0 to 0.5 and 0.5 to 1, level 0.75 and length 100, the ends are 50 and then 50 + 25 = 75.
int StylableProgressComponent::meterFillEnd(double level) const
{
    if (level <= 0.0)
        return 0;
    const int length = styleType == vumeterH ? getWidth() : getHeight();
    if (colourRanges.isEmpty())
        return juce::roundToInt(level * length);
    double remaining = level, start = 0.0;
    int end = 0;
    for (const auto& range : colourRanges)
    {
        if (range.min > level)
            continue;
        const double part = std::min(static_cast<double>(range.max) - range.min, remaining);
        end = std::max(end, juce::roundToInt(start * length) + juce::roundToInt(part * length));
        remaining -= part;
        start += static_cast<double>(range.max) - range.min;
    }
    return end;
}

// Takes distances from the meter's start, which is the bottom for a vertical one: 20 to 30 on a
// height of 100 is the band from y 70 to 80.
juce::Rectangle<int> StylableProgressComponent::meterStrip(int from, int to) const
{
    if (styleType == vumeterH)
        return { from, 0, to - from, getHeight() };
    return { 0, getHeight() - to, getWidth(), to - from };
}

// A strip repaint is right only if raising the level leaves the slices below it as they were,
// which holds when each range starts exactly where the one before ends and the first starts at or
// below 0. Ranges 0 to 0.5 and 0.6 to 1 leave a gap, so such a meter is repainted whole.
bool StylableProgressComponent::rangesTile() const
{
    for (int index = 1; index < colourRanges.size(); ++index)
        if (colourRanges.getReference(index).min != colourRanges.getReference(index - 1).max)
            return false;
    return colourRanges.isEmpty() || colourRanges.getReference(0).min <= 0.0f;
}

// Puts the new arguments into the template, then feeds the last received string through
// setControlValue again, since it may match now or no longer match. Returns whether the template's
// text changed; a template without arguments is left alone.
bool StylableProgressComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    if (!stringTemplate.hasTemplateArguments())
        return false;
    const auto before = stringTemplate.getText();
    stringTemplate.setTemplateArguments(arguments);
    stringValue = std::make_unique<control::ControlValue>(control::ControlValue::string(stringTemplate));
    setControlValue({}, control::ControlValue::string(lastString));
    return before != stringTemplate.getText();
}

void StylableProgressComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    names.addArray(stringTemplate.getTemplateArgumentNames());
}

void StylableProgressComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    if (method == "style")
        setStyleName(argument);
    else if (method == "barCount")
        setBarCount(argument.getIntValue());
    else if (method == "minBarHeight")
        minBarHeight = argument.getIntValue();
    else if (method == "barTimeOffset")
        barTimeOffset = argument.getIntValue();
    else if (method == "barPeriod")
        setBarPeriod(argument.getDoubleValue());
    else if (method == "clearColors")
    {
        colourRanges.clear();
        // Clearing counts as a change of ranges too, so the look key must differ from the one
        // painted before.
        ++rangesVersion;
    }
    else if (method == "color")
        addColourRangeFromText(argument);
    // Asked for whatever the method was, since some branches only store a number and request no
    // repaint themselves.
    requestRepaint();
}

void StylableProgressComponent::resized()
{
    const int width = getWidth(), height = getHeight();
    borderPainter.setSize(width, height);
    backgroundPainter.setSize(width, height);
    handPath.clear();
    handHub.clear();
    handArm.clear();
    segmentsPath.clear();
    // The clock styles must stay consecutive numbers for this test. Other styles leave with empty
    // paths.
    if (styleType < clock || styleType > clockWithoutHand)
        return;
    const float m = static_cast<float>(std::min(width, height));
    const float x0 = static_cast<float>(static_cast<int>(width / 2.0f - m / 2.0f));
    const float y0 = static_cast<float>(static_cast<int>(height / 2.0f - m / 2.0f));
    if (styleType != clockWithoutHand)
    {
        // The hand is built pointing to twelve o'clock. For a square of 100 pixels the hub is 25
        // across at the centre, and the arm is 10 wide and runs from 20 below the top edge to the
        // centre. The parts are also kept apart because addClockHandAreas needs their separate
        // bounds.
        handHub.addEllipse(x0 + 0.375f * m, y0 + 0.375f * m, 0.25f * m, 0.25f * m);
        handArm.addRectangle(x0 + 0.45f * m, y0 + 0.2f * m, m / 10.0f, 0.3f * m);
        handPath = handHub;
        handPath.addPath(handArm);
    }
    if (barCount <= 0)
        return;
    const float seg = progressTwoPiF / static_cast<float>(barCount);
    // Each segment starts 0.05 radians late and ends 0.1 early, which leaves a gap of 0.15 between
    // neighbours. With 4 bars the first runs from 0.05 to about 1.47 and the second starts at
    // about 1.62. paintClockFace repeats these numbers to cover one segment exactly.
    for (int i = 0; i < barCount; ++i)
        segmentsPath.addPieSegment(x0, y0, m, m, static_cast<float>(i) * seg + 0.05f,
                                   static_cast<float>(i + 1) * seg - 0.1f, 0.8f);
}

double StylableProgressComponent::busyOr(double level) const { return level < 0.0 ? busyPhase.getPhase(now()) : level; }

void StylableProgressComponent::paint(juce::Graphics& g)
{
    const bool bordered = borderPainter.hasBorder();
    if (bordered)
        g.reduceClipRegion(borderPainter.createOutlinePath(true));
    if (isClock() && shown)
    {
        // The face changes with the lit segment and the state; the hand turns at every value.
        const int current = litSegment();
        // Slot 0 is for no lit segment and the others follow the segment number, so a running
        // clock can reuse the faces it has drawn. Segments that share a slot through the modulo
        // are told apart by the key.
        auto& face = clockFaces[static_cast<size_t>((current + 1) % numClockFaces)];
        face.draw(g, getLocalBounds(), clockFaceKey(current), [this, current](juce::Graphics& target) {
            if (backgroundColour.isSet())
                target.fillAll(backgroundColour.getColour());
            backgroundPainter.paint(target);
            paintClockFace(target, current);
        });
        if (styleType != clockWithoutHand)
            paintClockHand(g, handAngle());
        if (bordered)
            borderPainter.paint(g);
        currentLook(paintedLook, false);
        notePainted(paintedLook);
        return;
    }
    if (backgroundColour.isSet())
        g.fillAll(backgroundColour.getColour());
    backgroundPainter.paint(g);
    if (!shown)
    {
        // An empty look is not partial, so the next tick repaints everything, including when the
        // content is shown again.
        notePainted({});
        return;
    }
    const double counter = now();
    switch (styleType)
    {
        case waveBar: paintWaveBar(g, counter); break;
        case sinusoid: paintSinusoid(g, counter); break;
        case circle: paintRing(g, counter); break;
        case pie:
        case squarePie: paintPie(g, counter); break;
        case vumeterH:
        case vumeterV: paintLevelMeter(g, counter); break;
        case clock:
        case clockWithActiveFirstBeat:
        case clockWithInactiveHandStyle:
        case clockWithoutHand: paintClock(g, counter); break;
        case line:
        case terminatedLine:
        case terminatedArrow: paintLine(g, counter); break;
        default: paintSpinner(g, counter); break;
    }
    if (bordered)
        borderPainter.paint(g);
    // Taken after painting, because paintLevelMeter may just have moved or hidden the peak line.
    currentLook(paintedLook, false);
    notePainted(paintedLook);
}

void StylableProgressComponent::paintSpinner(juce::Graphics& g, double counter) const
{
    const float r = static_cast<float>(std::min(getWidth(), getHeight())) * 0.4f;
    const float t = 0.15f * r;
    juce::Path spoke;
    spoke.addRoundedRectangle(0.4f * r, -0.5f * t, 0.6f * r, t, 0.5f * t);
    // One step every 100 ms, so a turn takes 1.2 seconds. The wrap is done in double, before the
    // cast, so a large counter does not overflow the int.
    const int k = static_cast<int>(std::fmod(std::floor(counter / 100.0), 12.0));
    const auto centre = getLocalBounds().toFloat().getCentre();
    for (int i = 0; i < 12; ++i)
    {
        // The remainder of a negative i - k is negative in C++, hence the added 12. At k = 3,
        // spoke 3 has step 0 and is the faintest, while spoke 2 has step 11 and full opacity.
        const int step = ((i - k) % 12 + 12) % 12;
        g.setColour(colour.getColour().withMultipliedAlpha(static_cast<float>(step + 1) / 12.0f));
        g.fillPath(spoke, juce::AffineTransform::rotation(static_cast<float>(i) * juce::MathConstants<float>::pi / 6.0f)
                              .translated(centre));
    }
}

void StylableProgressComponent::paintWaveBar(juce::Graphics& g, double counter) const
{
    const int width = getWidth(), height = getHeight();
    const int n = barCount >= 1 ? barCount : juce::roundToInt(width / 6.0);
    if (n <= 0)
        return;
    // Each bar gives up one pixel for the gap after it, and the group is centred. For width 65 and
    // 10 bars, each bar is 5 wide, the group takes 59 pixels and starts at x 3.
    const int b = static_cast<int>(static_cast<double>(width) / n - 1.0);
    int x = juce::roundToInt((width - n - n * b + 1) / 2.0);
    double t = counter;
    g.setColour(colour.getColour());
    for (int bar = 0; bar < n; ++bar)
    {
        const double l = barPhase.getPhase(t);
        // The phase becomes a triangle: 0.25 and 0.75 both give half the height, 0.5 the full
        // height. Each further bar reads the phase barTimeOffset later, which makes the crest
        // travel.
        const int h = std::max(minBarHeight, juce::roundToInt((l < 0.5 ? 2.0 * l : 2.0 - 2.0 * l) * height));
        g.fillRect(x, static_cast<int>((height - h) / 2.0), b, h);
        x += b + 1;
        t += barTimeOffset;
    }
}

void StylableProgressComponent::paintSinusoid(juce::Graphics& g, double counter) const
{
    const int width = getWidth(), height = getHeight();
    // Sizes leave room for the pulsing rings at the wave's right end. A height of 55 gives a ring
    // size of 12, an amplitude of 39 and a top of 8, so the wave stays between 8 and 47 and a ring
    // of radius 6 still fits.
    const int s = juce::roundToInt(height * 20 / 100.0) + 1;
    const int w = static_cast<int>(width - juce::roundToInt(s / 2.0) - 2);
    const int amplitude = juce::roundToInt(static_cast<double>(height - s - 4));
    const int y0 = static_cast<int>(juce::roundToInt(s / 2.0) + 2);
    if (w <= 0)
        return;
    juce::Path wave;
    int lastY = 0;
    for (int x = 0; x < w; x += 4)
    {
        lastY = static_cast<int>(std::sin(counter / barPeriod + barCount * progressTwoPi * x / w) * amplitude / 2.0
                                 + amplitude / 2.0 + y0);
        if (x == 0)
            wave.startNewSubPath(static_cast<float>(x), static_cast<float>(lastY));
        else
            wave.lineTo(static_cast<float>(x), static_cast<float>(lastY));
    }
    g.setColour(colour.getColour());
    g.strokePath(wave, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const double u = counter / 1000.0;
    const double offsets[] = { 0.0, juce::MathConstants<double>::pi, progressTwoPi };
    const float alphas[] = { 0.4f, 0.7f, 1.0f };
    for (int ring = 0; ring < 3; ++ring)
    {
        // Only the fraction of the turn counts, so each ring grows from nothing to full size once
        // a second. The offsets 0, pi and two pi put the rings at 0, about 0.14 and about 0.28 of
        // their growth when the first one starts.
        const double turn = u + offsets[ring];
        const float diameter = static_cast<float>((turn - std::floor(turn)) * s);
        g.setColour(colour.getColour().withMultipliedAlpha(alphas[ring]));
        g.drawEllipse(static_cast<float>(w) - diameter / 2.0f, static_cast<float>(lastY) - diameter / 2.0f, diameter,
                      diameter, 2.0f);
    }
}

void StylableProgressComponent::paintRing(juce::Graphics& g, double) const
{
    const int m = std::min(getWidth(), getHeight());
    const auto square = juce::Rectangle<int>((getWidth() - m) / 2, (getHeight() - m) / 2, m, m).toFloat();
    juce::Path ring;
    if (value < 0.0)
    {
        // While busy, an arc of fixed length turns; otherwise the arc starts at twelve o'clock and
        // grows clockwise, so 0.25 fills the right upper quarter.
        const float start = static_cast<float>(busyPhase.getPhase(now()) * progressTwoPi);
        ring.addPieSegment(square, start, start + busyRingArc, 0.9f);
    }
    else
        ring.addPieSegment(square, 0.0f, static_cast<float>(value * progressTwoPi), 0.9f);
    g.setColour(colour.getColour());
    g.fillPath(ring);
}

void StylableProgressComponent::paintPie(juce::Graphics& g, double) const
{
    const int width = getWidth(), height = getHeight();
    juce::Rectangle<float> area;
    // The ellipse is twice the component's size about the same centre, so it reaches past the
    // corners and the component's bounds cut the wedge to a rectangle.
    if (styleType == squarePie)
        area = { -width / 2.0f, -height / 2.0f, 2.0f * width, 2.0f * height };
    else
    {
        const int m = std::min(width, height);
        area = juce::Rectangle<int>((width - m) / 2, (height - m) / 2, m, m).toFloat();
    }
    juce::Path wedge;
    wedge.addPieSegment(area, 0.0f, static_cast<float>(busyOr(value) * progressTwoPi), 0.0f);
    g.setColour(colour.getColour());
    g.fillPath(wedge);
}

void StylableProgressComponent::paintLevelMeter(juce::Graphics& g, double counter)
{
    const double level = value == -1.0 ? busyPhase.getPhase(counter) : value;
    if (level <= 0.0)
        return;
    // Expiry is checked before the rise below, so a level that rises after a long hold shows a new
    // line at once.
    if (counter - peakTime > peakLineHoldMs)
        peakVisible = false;
    // A rise since the last paint restarts the peak even below the old one: after a fall from 0.8
    // to 0.3, a level of 0.4 moves the line to 0.4 and starts its fade again.
    if (level > peakValue || level > lastValue)
    {
        peakVisible = true;
        peakValue = level;
        peakTime = counter;
    }
    lastValue = level;

    const bool horizontal = styleType == vumeterH;
    const int width = getWidth(), height = getHeight();
    const int length = horizontal ? width : height;
    // A slice from the meter's start (the left, or the bottom) at offset, of size pixels.
    const auto fillSlice = [&](int offset, int size) {
        if (horizontal)
            g.fillRect(offset, 0, size, height);
        else
            g.fillRect(0, height - offset - size, width, size);
    };
    if (colourRanges.isEmpty())
    {
        g.setColour(colour.getColour());
        fillSlice(0, juce::roundToInt(level * length));
    }
    else
    {
        double remaining = level, start = 0.0;
        for (const auto& range : colourRanges)
        {
            if (range.min > level)
                continue;
            const double span = static_cast<double>(range.max) - range.min;
            // Each range takes its full span until the level is used up. meterFillEnd must round
            // in the same way.
            const double part = std::min(span, remaining);
            g.setColour(range.colour);
            fillSlice(juce::roundToInt(start * length), juce::roundToInt(part * length));
            remaining -= part;
            start += span;
        }
    }
    if (!peakVisible)
        return;
    juce::Colour peakColour = colour.getColour();
    if (!colourRanges.isEmpty())
    {
        peakColour = juce::Colour();
        // The upper bound is exclusive, so a peak at 0.5 between 0 to 0.5 and 0.5 to 1 takes the
        // second colour.
        for (const auto& range : colourRanges)
            if (range.min <= peakValue && peakValue < range.max)
            {
                peakColour = range.colour;
                break;
            }
    }
    const float fade = static_cast<float>(std::max(0.0, 1.0 - (counter - peakTime) / peakLineHoldMs));
    g.setColour(peakColour.brighter(0.7f).withAlpha(fade));
    const int at = std::min(juce::roundToInt(peakValue * length), length - 1);
    if (horizontal)
        g.fillRect(at, 0, 1, height);
    else
        g.fillRect(0, height - 1 - at, width, 1);
}

void StylableProgressComponent::paintClock(juce::Graphics& g, double) const
{
    paintClockFace(g, litSegment());
    if (styleType != clockWithoutHand)
        paintClockHand(g, handAngle());
}

// With 4 bars a value of 0.6 lies at 2.4 segments and lights number 2. A value of 1 would give 4,
// which is past the last one, so nothing is lit and -1 is returned.
int StylableProgressComponent::litSegment() const
{
    if (styleType == clockWithoutHand || barCount <= 0)
        return -1;
    const double angle = busyOr(value) * progressTwoPi;
    const int current = static_cast<int>(std::floor(angle / (progressTwoPi / barCount)));
    return current >= 0 && current < barCount ? current : -1;
}

void StylableProgressComponent::paintClockFace(juce::Graphics& g, int current) const
{
    // All segments are filled in the plain colour first and the lit one is painted over them.
    g.setColour(active ? overColour.getColour() : disabledColour.getColour());
    g.fillPath(segmentsPath);
    if (current < 0)
        return;
    const int m = std::min(getWidth(), getHeight());
    const float x0 = static_cast<float>(static_cast<int>(getWidth() / 2.0f - m / 2.0f));
    const float y0 = static_cast<float>(static_cast<int>(getHeight() / 2.0f - m / 2.0f));
    const double seg = progressTwoPi / barCount;
    juce::Path segment;
    segment.addPieSegment(x0, y0, static_cast<float>(m), static_cast<float>(m),
                          static_cast<float>(current * seg) + 0.05f, static_cast<float>((current + 1) * seg) - 0.1f,
                          0.8f);
    g.setColour(active ? activeOverColour.getColour() : activeDisabledColour.getColour());
    g.fillPath(segment);
}

void StylableProgressComponent::paintClockHand(juce::Graphics& g, double angle) const
{
    const double seg = barCount > 0 ? progressTwoPi / barCount : 0.0;
    juce::Colour handColour = activeColour.getColour();
    // The hand takes the active colour only while it is within the first segment, below 0.25 with
    // 4 bars. Without bars there is no first beat and the ordinary colour is used.
    if (styleType == clockWithActiveFirstBeat)
        handColour = seg > 0.0 && angle < seg ? activeColour.getColour() : colour.getColour();
    else if (styleType == clockWithInactiveHandStyle)
        handColour = active ? activeColour.getColour() : colour.getColour();
    g.setColour(handColour);
    g.fillPath(handPath, handRotation(angle));
}

void StylableProgressComponent::paintLine(juce::Graphics& g, double) const
{
    const int width = getWidth(), height = getHeight();
    const int t = std::max(2, juce::roundToInt(8.0 * height / 100.0));
    // One pixel is left free between the track and each end stop. For 200 by 100 the thickness is
    // 8, the track runs from 9 to 191 and the right stop starts at 192.
    const int length = std::max(0, width - 2 * t - 2);
    const int x = t + 1;
    const int top = juce::roundToInt(height / 2.0 - t / 2.0);
    const int stopTop = juce::roundToInt(height / 2.0 - 3.0 * t / 2.0);
    const auto trackColour = active ? overColour.getColour() : disabledColour.getColour();
    const auto valueColour = active ? activeOverColour.getColour() : activeDisabledColour.getColour();
    juce::Path arrow;
    if (styleType == terminatedArrow)
        arrow.addArrow({ static_cast<float>(x), height / 2.0f, static_cast<float>(x + length), height / 2.0f },
                       static_cast<float>(t), 3.0f * t, 3.0f * t);
    g.setColour(trackColour);
    if (styleType == terminatedArrow)
        g.fillPath(arrow);
    else
        g.fillRect(x, top, length, t);
    if (styleType != line)
    {
        g.fillRect(0, stopTop, t, 3 * t);
        g.fillRect(width - t, stopTop, t, 3 * t);
    }
    const double level = busyOr(value);
    if (level <= 0.0)
        return;
    const int filled = static_cast<int>(level * length);
    g.setColour(valueColour);
    if (styleType == terminatedArrow)
    {
        // The value is shown by filling the same arrow again through a narrower clip, which keeps
        // the head's shape. The saved state restores the clip for the border that is painted
        // afterwards.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(x, 0, filled, height);
        g.fillPath(arrow);
    }
    else
        g.fillRect(x, top, filled, t);
}
} // namespace ormolay
