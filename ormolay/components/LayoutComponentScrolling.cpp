/*
 * Scrolls a layout component's viewport, at once or animated, and decides which scroll bars it
 * shows. Both axes share one timer but keep separate animation records, and timerCallback advances
 * whichever is running. Scroll moves made here also store the position as a fraction of the
 * content size, from which restoreScrollPosition finds the matching place after the content has
 * changed size.
 */
#include "ormolay/components/LayoutComponent.h"

#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
namespace
{
constexpr int scrollAnimationPeriodMs = 60;

// Empty content gives 0 rather than a division by zero.
float scrollFractionOf(int position, int contentLength)
{
    return contentLength > 0 ? static_cast<float>(position) / static_cast<float>(contentLength) : 0.0f;
}
} // namespace

int LayoutComponent::getViewportX() const { return viewport != nullptr ? viewport->getViewPositionX() : 0; }

int LayoutComponent::getViewportY() const { return viewport != nullptr ? viewport->getViewPositionY() : 0; }

// Needs a viewport; callers check for one first. The position is read back after the move because
// the viewport limits it to the content, so the fraction describes where the view really ended up.
void LayoutComponent::setViewPositionKeepingFractions(int x, int y)
{
    viewport->setViewPosition(x, y);
    const auto* content = viewport->getViewedComponent();
    scrollFractionX = scrollFractionOf(viewport->getViewPositionX(), content != nullptr ? content->getWidth() : 0);
    scrollFractionY = scrollFractionOf(viewport->getViewPositionY(), content != nullptr ? content->getHeight() : 0);
}

void LayoutComponent::restoreScrollPosition()
{
    if (viewport == nullptr)
        return;
    // Position 150 in content 600 wide is stored as 0.25, and content of 800 then scrolls to 200.
    // The viewport is moved directly, leaving the fractions as they are, so passing through a
    // small or empty content size does not lose the place.
    if (const auto* content = viewport->getViewedComponent())
        viewport->setViewPosition(static_cast<int>(static_cast<float>(content->getWidth()) * scrollFractionX),
                                  static_cast<int>(static_cast<float>(content->getHeight()) * scrollFractionY));
}

void LayoutComponent::setViewportX(int x, int durationMs, const juce::String& script)
{
    // Nothing happens when the view is already there: no animation starts and the script is not
    // run.
    if (viewport == nullptr || x == viewport->getViewPositionX())
        return;
    // A zero duration must not reach stepAnimation, which divides by it. The script is run only at
    // the end of an animated scroll.
    if (durationMs == 0)
    {
        setViewPositionKeepingFractions(x, viewport->getViewPositionY());
        return;
    }
    // A new request starts its own course, also when it replaces one still running.
    animationX = { viewport->getViewPositionX(), x, durationMs, 0.0, 0, script, true };
    startTimer(scrollAnimationPeriodMs);
}

void LayoutComponent::setViewportY(int y, int durationMs, const juce::String& script)
{
    if (viewport == nullptr || y == viewport->getViewPositionY())
        return;
    if (durationMs == 0)
    {
        setViewPositionKeepingFractions(viewport->getViewPositionX(), y);
        return;
    }
    animationY = { viewport->getViewPositionY(), y, durationMs, 0.0, 0, script, true };
    startTimer(scrollAnimationPeriodMs);
}

void LayoutComponent::stepAnimation(ScrollAnimation& animation, bool horizontal, juce::uint32 now)
{
    const auto current = [this, horizontal] { return horizontal ? getViewportX() : getViewportY(); };
    const auto moveTo = [this, horizontal](int position) {
        if (horizontal)
            setViewPositionKeepingFractions(position, viewport->getViewPositionY());
        else
            setViewPositionKeepingFractions(viewport->getViewPositionX(), position);
    };
    // Zero marks an animation that has not ticked yet. Its first tick therefore adds no elapsed
    // time, and the course begins with the first callback, not with the request.
    if (animation.lastTickMs == 0 || animation.lastTickMs == now)
        animation.lastTickMs = now;
    // The subtraction is unsigned, so it stays correct when the millisecond counter wraps around.
    animation.elapsedMs += static_cast<double>(now - animation.lastTickMs);
    const double t = animation.elapsedMs / static_cast<double>(animation.durationMs);
    if (t >= 0.0 && t < 1.0)
    {
        // From 100 to 300 in 600 ms, 60 ms elapsed gives t = 0.1 and position 120. Progress
        // follows measured time, so late ticks make larger steps, not a longer scroll.
        const auto position =
            static_cast<int>(animation.start + t * static_cast<double>(animation.target - animation.start));
        if (viewport != nullptr && position != current())
            moveTo(position);
        animation.lastTickMs = now;
        return;
    }
    // Interpolation stops short of t = 1, so the exact target is set here.
    if (viewport != nullptr && animation.target != current())
        moveTo(animation.target);
    // Copied because the reset clears it. The reset comes before the run so that a script starting
    // a new scroll on this axis does not have it wiped out.
    const auto script = animation.script;
    animation = {};
    animation.start = animation.target = 0;
    if (script.isNotEmpty())
    {
        juce::String ignored;
        GuiActionManager::getInstance().runScript(script, ignored, "timerCallback", 0, false);
    }
}

void LayoutComponent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::Component::BailOutChecker checker(this);
    for (auto* animation : { &animationX, &animationY })
        if (animation->running)
        {
            stepAnimation(*animation, animation == &animationX, now);
            // The finishing script may have deleted this component, and the animation records with
            // it.
            if (checker.shouldBailOut())
                return;
        }
    // Checked after both steps, so a scroll started by a finishing script keeps the timer alive.
    if (!animationX.running && !animationY.running)
        stopTimer();
}

void LayoutComponent::updateScrollBars()
{
    const auto pass = juce::Time::getMillisecondCounter();
    const auto childrenLength = [this, pass](bool horizontal) {
        // A negative length means the host gave no answer; the proxy's children are then measured.
        // Without a proxy the -1 stays, which asks for no bar on an element of ordinary size.
        const int told = getHost() != nullptr ? getHost()->getChildrenLength(*this, horizontal, pass) : -1;
        if (told >= 0 || proxy == nullptr)
            return told;
        const auto content = proxy->computeChildrenBounds(false);
        return horizontal ? content.getRight() : content.getBottom();
    };
    const bool verticalNeeded = overflowVisible && displayedStyle.height.getValue() < childrenLength(false);
    const bool horizontalNeeded = overflowVisible && displayedStyle.width.getValue() < childrenLength(true);
    bool showVertical = viewport->isVerticalScrollBarShown();
    bool showHorizontal = viewport->isHorizontalScrollBarShown();
    // The padding gives the bar its room; a bar going away takes back what it was given.
    const auto toggle = [this](bool& shown, LayoutInt& padding) {
        if (shown)
            padding = padding.getValue() - viewport->getScrollBarThickness();
        else
        {
            // Half the component's height, kept within 12 to 20: a height of 30 gives 15, and 100
            // gives 20. It is set before being added to the padding, so the padding grows by the
            // thickness in use.
            viewport->setScrollBarThickness(juce::jlimit(12, 20, getHeight() / 2));
            padding = padding.getValue() + viewport->getScrollBarThickness();
        }
        shown = !shown;
    };
    // Padding changes only when a bar appears or disappears, so repeated calls with the same need
    // do not add it up. Without visible overflow, bars and padding stay as they were.
    if (overflowVisible && verticalNeeded != showVertical)
        toggle(showVertical, style.paddingRight);
    if (overflowVisible && horizontalNeeded != showHorizontal)
        toggle(showHorizontal, style.paddingBottom);
    // The last two arguments rule out scrolling along an axis whose bar is not shown.
    viewport->setScrollBarsShown(showVertical, showHorizontal, false, false);
}
} // namespace ormolay
