// The layout pass: styles into bounds, top-down.
#include "ormolay/layout/LayoutManager.h"

#include "ormolay/components/ShownInWindow.h"
#include "ormolay/layout/DeveloperConsole.h"

#include <algorithm>

namespace ormolay
{
namespace
{
// A mode that is unset and a mode set to 0 give the same answer, so callers don't need to test
// isSet themselves. The answer decides whether a component takes room in its parent or is handled
// as a window of its own.
bool layoutIsOnDesktop(const LayoutComponentStyle& style)
{
    return style.isOnDesktop.isSet() && style.isOnDesktop.getValue() != 0;
}

const LayoutPosition& layoutLength(const LayoutComponentStyle& style, bool horizontal)
{
    return horizontal ? style.width : style.height;
}

// Returns a writable reference into the displayed style, the record of what the layout worked out,
// as opposed to the wish held in the style. getProvisionalLength stores an intermediate length
// through it.
LayoutPosition& layoutShownLength(LayoutComponent& component, bool horizontal)
{
    return horizontal ? component.getDisplayedStyle().width : component.getDisplayedStyle().height;
}

int layoutPaddingSum(const LayoutComponentStyle& style, bool horizontal)
{
    return horizontal ? style.paddingLeft.getValue() + style.paddingRight.getValue()
                      : style.paddingTop.getValue() + style.paddingBottom.getValue();
}

// Drops the fraction towards zero, so 83.25 gives 83 and -0.5 gives 0. Shares of a length
// therefore never add up to more than the length they were cut from, though a few pixels may be
// left over.
int layoutTruncate(float value) { return static_cast<int>(value); }

// Starting from a fresh LayoutPosition discards whatever the earlier value carried, its unit
// included. The stamp has to come last, because replacing the object would wipe it.
void layoutSetPixels(LayoutPosition& position, int value, int stamp)
{
    position = LayoutPosition();
    position = value;
    position.setLayoutPass(stamp);
}

/** Marks a (component, axis) as being computed for the scope; false when it already was. */
class LayoutVisit
{
public:
    // The axis is part of the key, so a width that asks for the height of the same component is
    // not taken for a cycle. Only a second request for the same axis, while the first is still
    // being worked out, is refused.
    LayoutVisit(std::vector<std::pair<const LayoutComponent*, bool>>& visitsToUse, const LayoutComponent* component,
                bool horizontal)
        : visits(visitsToUse), entry(component, horizontal)
    {
        entered = std::find(visits.begin(), visits.end(), entry) == visits.end();
        if (entered)
            visits.push_back(entry);
    }
    // A visit that was refused pushed nothing and must pop nothing, or it would remove the entry
    // of the outer visit. Visits are locals, so they end in reverse order and the last entry is
    // the one that belongs here.
    ~LayoutVisit()
    {
        if (entered)
            visits.pop_back();
    }
    // A copy would run the destructor a second time and pop an entry that belongs to another
    // visit.
    LayoutVisit(const LayoutVisit&) = delete;
    LayoutVisit& operator=(const LayoutVisit&) = delete;
    bool isFirst() const noexcept { return entered; }

private:
    std::vector<std::pair<const LayoutComponent*, bool>>& visits;
    std::pair<const LayoutComponent*, bool> entry;
    bool entered = false;
};

/** While a parent's children are laid out: the parent's automatic lengths are kept for the loop. */
class AutoLengthsInLoop
{
public:
    // Pushes an entry with both lengths still empty; getAutoLength fills them when first asked.
    // The entries form a stack because laying out a child opens a scope for its own children while
    // the parent's loop is still running.
    AutoLengthsInLoop(std::vector<LayoutManager::AutoLengths>& stackToUse, const LayoutComponent* parent)
        : stack(stackToUse)
    {
        stack.push_back({ parent, {} });
    }
    ~AutoLengthsInLoop() { stack.pop_back(); }
    AutoLengthsInLoop(const AutoLengthsInLoop&) = delete;
    AutoLengthsInLoop& operator=(const AutoLengthsInLoop&) = delete;

private:
    std::vector<LayoutManager::AutoLengths>& stack;
};

// Only reports. The callers raise circularSizes themselves before calling it, and getAutoLength
// relies on that counter to tell whether a result may be kept.
void logCircularSize(const LayoutComponent& component, bool horizontal)
{
    DeveloperConsole::getInstance().log("Layout: the " + juce::String(horizontal ? "width" : "height") + " of \""
                                            + component.getId() + "\" depends on itself, 0 used",
                                        3);
}
} // namespace

// Pixels are returned as they are. A positive number in another unit is a percentage of the
// reference: 25 of 333 gives 83. Zero and negative numbers pass through untouched, because callers
// read -1 as a share of the parent's free room, -2 as the size of the text and -3 as the size of
// the children. The product is formed as an int before the division, so value times reference has
// to fit in one.
int LayoutManager::resolvePosition(const LayoutPosition& position, int reference)
{
    if (position.getUnit() == LayoutPosition::px)
        return position.getValue();
    if (position.getValue() > 0)
        return layoutTruncate(static_cast<float>(position.getValue() * reference) / 100.0f);
    return position.getValue();
}

// The maximum is applied after the minimum and so wins when the two conflict: length 100 with
// minimum 200 and maximum 150 becomes 200, then 150. Limits that are not set are skipped, and
// relative ones are taken from the reference. A negative code such as -1 counts as a small number
// here, so a positive minimum replaces it.
int LayoutManager::clampLength(int length, const LayoutComponentStyle& style, int reference, bool horizontal) const
{
    const auto& minimum = horizontal ? style.minWidth : style.minHeight;
    const auto& maximum = horizontal ? style.maxWidth : style.maxHeight;
    if (minimum.isSet() && length < resolvePosition(minimum, reference))
        length = resolvePosition(minimum, reference);
    if (maximum.isSet() && length >= resolvePosition(maximum, reference))
        length = resolvePosition(maximum, reference);
    return length;
}

// The added pixel means that text which is not empty never measures 0, while empty text takes no
// room at all.
int LayoutManager::getTextWidth(const juce::String& text, int fontHeight, int fontStyle) const
{
    if (text.isEmpty())
        return 0;
    return juce::Font(static_cast<float>(fontHeight), fontStyle).getStringWidth(text) + 1;
}

// A relative font height refers to the number in the styled height, not to the height the layout
// arrives at: 50 with a styled height of 40 gives 20. It can therefore be asked for before the
// component has been laid out, which the text measurements rely on.
int LayoutManager::getFontHeight(const LayoutComponent& component) const
{
    const auto& style = component.getStyle();
    return resolvePosition(style.fontHeight, style.height.getValue());
}

// Viewport units refer to this rectangle. A component that is not shown in a window falls back to
// the main component's window, and with neither the rectangle is empty, so positive viewport
// lengths resolve to 0.
juce::Rectangle<int> LayoutManager::getWindowBounds(const juce::Component* component) const
{
    const juce::Component* window = nullptr;
    if (component != nullptr && isShownInWindow(*component))
        window = component->getTopLevelComponent();
    else if (mainComponent != nullptr)
        window = mainComponent->getTopLevelComponent();
    return window != nullptr ? window->getBounds() : juce::Rectangle<int>();
}

int LayoutManager::getProvisionalWidth(LayoutComponent* component, juce::uint32 pass)
{
    return getProvisionalLength(component, pass, true);
}

int LayoutManager::getProvisionalHeight(LayoutComponent* component, juce::uint32 pass)
{
    return getProvisionalLength(component, pass, false);
}

int LayoutManager::getAutoWidth(LayoutComponent* parent, juce::uint32 pass)
{
    return getAutoLength(parent, pass, true);
}

int LayoutManager::getAutoHeight(LayoutComponent* parent, juce::uint32 pass)
{
    return getAutoLength(parent, pass, false);
}

int LayoutManager::getChildrenWidth(LayoutComponent* component, juce::uint32 pass)
{
    return getChildrenLength(component, pass, true);
}

int LayoutManager::getChildrenHeight(LayoutComponent* component, juce::uint32 pass)
{
    return getChildrenLength(component, pass, false);
}

// Estimates a length from the styles without waiting for the component to be laid out. Relative
// lengths climb through the parents until a pixel length, the body or a missing parent ends the
// recursion: 50 percent inside a parent of 400 pixels gives 200. The body answers with its real
// size, and pixel lengths return at once, without the limits being applied.
int LayoutManager::getProvisionalLength(LayoutComponent* component, juce::uint32 pass, bool horizontal)
{
    if (component == nullptr)
        return 0;
    if (component == body)
        return horizontal ? body->getWidth() : body->getHeight();
    const auto& style = component->getStyle();
    const auto& length = layoutLength(style, horizontal);
    if (length.getUnit() == LayoutPosition::px)
        return length.getValue();

    // Has to stay alive until the method returns, since the recursion below can come back to this
    // component. A width and a height that are both ratios of each other are caught here: the
    // second request for the first axis gets 0 and the recursion ends.
    const LayoutVisit visit(provisionalVisits, component, horizontal);
    if (!visit.isFirst())
    {
        ++circularSizes;
        logCircularSize(*component, horizontal);
        return 0;
    }
    const auto window = getWindowBounds(component);
    int reference = 0;
    switch (length.getUnit())
    {
        case LayoutPosition::ratio:
        {
            auto& other = layoutShownLength(*component, !horizontal);
            // The stamp tells whether the other length already belongs to this pass. If not, it is
            // estimated and written into the displayed style, where later requests of the same
            // pass find it; layoutComponent overwrites it with the final value. Both sides of the
            // comparison cast the pass number the same way, so a large number that turns negative
            // still matches.
            if (other.getLayoutPass() != static_cast<int>(pass))
            {
                other = getProvisionalLength(component, pass, !horizontal);
                other.setLayoutPass(static_cast<int>(pass));
            }
            reference = other.getValue();
            break;
        }
        case LayoutPosition::viewportWidth: reference = window.getWidth(); break;
        case LayoutPosition::viewportHeight: reference = window.getHeight(); break;
        case LayoutPosition::text:
            if (horizontal)
                return getTextWidth(component->getText(), getFontHeight(*component), style.fontStyle.getValue());
            reference = 0;
            break;
        default: reference = getProvisionalLength(getParentLayoutComponent(component), pass, horizontal); break;
    }
    const int value = clampLength(resolvePosition(length, reference), style, reference, horizontal);
    // A negative value is one of the size codes, and at this point all of them are answered with
    // the parent's automatic length. An automatic length with a positive minimum doesn't get this
    // far, because the clamping above has already turned -1 into that minimum.
    if (value >= 0)
        return value;
    auto* parent = LayoutComponent::asLayoutComponent(component->getParentComponent());
    return clampLength(parent != nullptr ? getAutoLength(parent, pass, horizontal) : 0, style, reference, horizontal);
}

// Gives the length that an automatically sized child of the parent receives before its own limits
// are applied. The search runs from the back, so the innermost loop over this parent is used;
// index 0 holds the width and 1 the height. Outside such a loop the length is worked out afresh.
int LayoutManager::getAutoLength(LayoutComponent* parent, juce::uint32 pass, bool horizontal)
{
    if (parent == nullptr)
        return 0;
    // Laying out a parent's children asks for its automatic length once per such child and once
    // per sibling before each flowing child: while the loop runs the answer stays the same, unless
    // a ratio-sized child or a size that depends on itself took part in it.
    auto entry = std::find_if(autoLengthsInLoop.rbegin(), autoLengthsInLoop.rend(),
                              [parent](const AutoLengths& lengths) { return lengths.parent == parent; });
    if (entry != autoLengthsInLoop.rend() && entry->length[horizontal ? 0 : 1].has_value())
        return *entry->length[horizontal ? 0 : 1];
    // The counter is compared before and after because a 0 given for a circular size depends on
    // which visits happened to be open. A later request from another place could get a different
    // answer, so such a result must not be kept.
    const auto circularBefore = circularSizes;
    bool ratioChild = false;
    const int length = computeAutoLength(parent, pass, horizontal, ratioChild);
    // The iterator is still valid here because the calculation only pushes onto the visit lists.
    // Opening an AutoLengthsInLoop scope from inside it could reallocate the vector and leave the
    // iterator dangling.
    if (entry != autoLengthsInLoop.rend() && !ratioChild && circularSizes == circularBefore)
        entry->length[horizontal ? 0 : 1] = length;
    return length;
}

// Shares out the parent's inner length in two steps: it first adds up the children with a known
// length and counts the automatic ones, then looks for the share at which the limits of the
// automatic ones are respected. One number is returned for all of them; each child's own limits
// are applied later by clampLength. Reports through ratioChild that a ratio took part, as that
// length can change while the children are laid out.
int LayoutManager::computeAutoLength(LayoutComponent* parent, juce::uint32 pass, bool horizontal, bool& ratioChild)
{
    const LayoutVisit visit(autoVisits, parent, horizontal);
    if (!visit.isFirst())
    {
        ++circularSizes;
        logCircularSize(*parent, horizontal);
        return 0;
    }
    int n = 0;
    int fixed = 0;
    // The limits are kept as bare numbers with no link to their child. A child with both limits
    // appears in both lists, and an index in one list says nothing about the other.
    juce::Array<int> minimums, maximums;
    for (auto* childComponent : parent->getChildren())
    {
        auto* child = LayoutComponent::asLayoutComponent(childComponent);
        if (child == nullptr)
            continue;
        const auto& style = child->getStyle();
        const auto& flow = horizontal ? style.xPositionning : style.yPositionning;
        // Hidden children, windows on the desktop and children without a flow mode on this axis
        // take no room from the others, so they count neither as fixed nor as sharing.
        if (!style.visible.getValue() || layoutIsOnDesktop(style) || !flow.isSet() || flow.getValue() == 0)
            continue;
        const auto& length = layoutLength(style, horizontal);
        if (length.isAuto())
        {
            ++n;
            const auto& minimum = horizontal ? style.minWidth : style.minHeight;
            const auto& maximum = horizontal ? style.maxWidth : style.maxHeight;
            if (minimum.isSet())
                minimums.add(minimum.getValue());
            if (maximum.isSet())
                maximums.add(maximum.getValue());
        }
        else
        {
            ratioChild = ratioChild || length.getUnit() == LayoutPosition::ratio;
            fixed += length.getUnit() == LayoutPosition::px ? length.getValue()
                                                            : getProvisionalLength(child, pass, horizontal);
        }
    }

    const auto& parentStyle = parent->getStyle();
    const auto& parentLength = layoutLength(parentStyle, horizontal);
    const auto& shown = layoutShownLength(*parent, horizontal);
    int reference = 0;
    // The displayed length is preferred because layoutComponent records a parent's final size
    // before it goes on to the children. The branches below serve requests that come before that.
    if (shown.isSet())
        reference = shown.getValue();
    else if (parentLength.isRelative() && parentLength.getValue() >= 1)
    {
        const auto number = static_cast<float>(parentLength.getValue());
        const auto window = getWindowBounds(parent);
        switch (parentLength.getUnit())
        {
            case LayoutPosition::text:
                reference = horizontal ? getTextWidth(parent->getText(), getFontHeight(*parent),
                                                      parentStyle.fontStyle.getValue())
                                       : getFontHeight(*parent);
                break;
            case LayoutPosition::ratio:
                reference = layoutTruncate(static_cast<float>(layoutShownLength(*parent, !horizontal).getValue())
                                           * number / 100.0f);
                break;
            case LayoutPosition::viewportHeight:
                reference = layoutTruncate(static_cast<float>(window.getHeight()) * number / 100.0f);
                break;
            case LayoutPosition::viewportWidth:
                reference = layoutTruncate(static_cast<float>(window.getWidth()) * number / 100.0f);
                break;
            default:
            {
                auto* ancestor = getParentLayoutComponent(parent);
                int ancestorLength = 0;
                if (ancestor != nullptr)
                {
                    const auto& ancestorShown = layoutShownLength(*ancestor, horizontal);
                    // Padding is taken off the ancestor's length, since the parent's percentage
                    // refers to the room inside that padding: 50 percent of an ancestor of 420
                    // with 10 on either side is 200.
                    ancestorLength = (ancestorShown.isSet() ? ancestorShown.getValue()
                                                            : getProvisionalLength(ancestor, pass, horizontal))
                                     - layoutPaddingSum(ancestor->getStyle(), horizontal);
                }
                reference = layoutTruncate(static_cast<float>(ancestorLength) * number / 100.0f);
                break;
            }
        }
    }
    else
        reference = getProvisionalLength(parent, pass, horizontal);
    const int inner = reference - layoutPaddingSum(parentStyle, horizontal);

    // Leaving here also keeps the divisions below from starting with a denominator of 0.
    if (n == 0)
        return 0;
    auto divide = [](int numerator, int denominator) {
        return layoutTruncate(static_cast<float>(numerator) / static_cast<float>(denominator));
    };
    // r counts the automatic children still sharing, while fixed grows by the lengths already
    // settled. raisedSum and raisedCount hold children at their minimum provisionally, for one
    // more look at the maximums. Example with 600 to share among three children, one having a
    // maximum of 100: the share is 200, that child is settled at 100, and the next turn divides
    // 500 by 2. The result is 250, and the limited child is cut back to 100 by clampLength.
    int r = n, raisedSum = 0, raisedCount = 0, share = 0;
    while (true)
    {
        share = divide(inner - fixed - raisedSum, r - raisedCount);
        int capped = 0, cappedSum = 0;
        juce::Array<int> cappedIndexes;
        for (int index = maximums.size(); --index >= 0;)
            if (maximums[index] < share)
            {
                ++capped;
                cappedSum += maximums[index];
                cappedIndexes.add(index);
            }
        // No maximum is exceeded with the minimums held back, so they become final. With 600 for
        // three children, one having a minimum of 300, the first turn gives 200 and holds 300
        // back; the second gives 150, reaches this point, and the two others share the remaining
        // 300.
        if (capped == 0 && raisedCount > 0)
        {
            fixed += raisedSum;
            r -= raisedCount;
            break;
        }
        const int remaining = r - capped;
        // All that still share would exceed their maximum, so nobody is left to take the surplus.
        // The plain share is returned and clampLength cuts each child down.
        if (remaining == 0)
            break;
        // The minimums are tested against the share that remains once the capped children have
        // taken their maximum, since what those leave over may be enough to satisfy a minimum.
        const int share2 = divide(inner - fixed - cappedSum, remaining);
        int raised = 0, raisedTotal = 0;
        juce::Array<int> raisedIndexes;
        for (int index = minimums.size(); --index >= 0;)
            if (minimums[index] > share2)
            {
                ++raised;
                raisedTotal += minimums[index];
                raisedIndexes.add(index);
            }
        // The indexes were collected from the back, so each removal leaves the positions of those
        // still to be removed unchanged. The minimums further down are removed in the same order
        // for the same reason.
        auto removeCapped = [&] {
            for (const int index : cappedIndexes) // highest index first
                maximums.remove(index);
        };
        if (raised == 0)
        {
            if (capped == 0)
                break;
            removeCapped();
            fixed += cappedSum;
            r = remaining;
            raisedSum = 0;
            raisedCount = 0;
            continue;
        }
        int minimumsSum = 0;
        for (const int minimum : minimums)
            minimumsSum += minimum;
        // If all minimums still fit, the maximums are settled and the raised children are only
        // held back for the next turn, their entries staying in the list. Otherwise the raised
        // minimums are settled first and the maximums are judged again against the smaller share.
        if (fixed + cappedSum + minimumsSum <= inner)
        {
            removeCapped();
            fixed += cappedSum;
            r = remaining;
            raisedSum = raisedTotal;
            raisedCount = raised;
        }
        else
        {
            for (const int index : raisedIndexes)
                minimums.remove(index);
            fixed += raisedTotal;
            r -= raised;
            raisedSum = 0;
            raisedCount = 0;
        }
        if (r - raisedCount == 0)
            break;
    }
    // When the settled lengths exceed the inner length, the others get 0 instead of a negative
    // length. Example: 600 for three children with minimums of 500 and 200 settles 700, so the
    // third gets 0.
    if (r != 0)
        return fixed <= inner ? divide(inner - fixed, r) : 0;
    return fixed <= inner ? share : 0;
}

// Adds up lengths along one axis whatever the flow mode of the children, so the result is a sum
// and not the extent of their bounds. Hidden children and those on the desktop are left out.
int LayoutManager::getChildrenLength(LayoutComponent* component, juce::uint32 pass, bool horizontal)
{
    if (component == nullptr)
        return 0;
    int total = 0;
    for (int index = component->getNumLayoutChildComponents(); --index >= 0;)
    {
        auto* child = LayoutComponent::asLayoutComponent(component->getLayoutChildComponent(index));
        if (child == nullptr)
            continue;
        const auto& style = child->getStyle();
        if (!style.visible.getValue() || layoutIsOnDesktop(style))
            continue;
        const auto& length = layoutLength(style, horizontal);
        if (length.getUnit() == LayoutPosition::px)
        {
            // A displayed length has had its margins taken off by layoutComponent, so they are
            // added back: a width of 100 with margins of 5 and 5 is displayed as 90 and counts as
            // 100 again.
            const auto& shown = layoutShownLength(*child, horizontal);
            total += shown.isSet() ? shown.getValue() : getProvisionalLength(child, pass, horizontal);
            const auto& before = horizontal ? style.marginLeft : style.marginTop;
            const auto& after = horizontal ? style.marginRight : style.marginBottom;
            if (before.isSet())
                total += before.getValue();
            if (after.isSet())
                total += after.getValue();
        }
        else
            total += getProvisionalLength(child, pass, horizontal);
    }
    return total;
}

// Sums the lengths of the siblings that come before the component and have the same flow mode:
// after siblings of 100 and 50 the offset is 150. The order of the parent's children therefore
// decides the order on the screen. Margins are not added, because they lie inside a sibling's
// length and only reduce its displayed size.
int LayoutManager::getFlowOffset(LayoutComponent* component, juce::uint32 pass, bool horizontal)
{
    auto* parentComponent = component->getParentComponent();
    if (parentComponent == nullptr)
        return 0;
    auto* parent = LayoutComponent::asLayoutComponent(parentComponent);
    const auto& ownFlow = horizontal ? component->getStyle().xPositionning : component->getStyle().yPositionning;
    const auto window = getWindowBounds(component);
    int offset = 0;
    for (auto* siblingComponent : parentComponent->getChildren())
    {
        if (siblingComponent == component)
            break;
        auto* sibling = LayoutComponent::asLayoutComponent(siblingComponent);
        if (sibling == nullptr)
            continue;
        const auto& style = sibling->getStyle();
        const auto& flow = horizontal ? style.xPositionning : style.yPositionning;
        if (!style.visible.getValue() || flow.getValue() != ownFlow.getValue())
            continue;
        const auto& length = layoutLength(style, horizontal);
        int value = 0;
        if (length.getUnit() == LayoutPosition::px)
            value = length.getValue();
        else if (length.getUnit() == LayoutPosition::text)
            value = horizontal ? getTextWidth(sibling->getText(), getFontHeight(*sibling), style.fontStyle.getValue())
                               : (sibling->getText().isEmpty() ? 0 : getFontHeight(*sibling));
        else
        {
            int reference = 0;
            switch (length.getUnit())
            {
                // Reads the sibling's displayed length on the other axis without checking its
                // stamp, so the value is current only if that sibling was laid out earlier in the
                // pass.
                case LayoutPosition::ratio: reference = layoutShownLength(*sibling, !horizontal).getValue(); break;
                case LayoutPosition::viewportHeight: reference = window.getHeight(); break;
                case LayoutPosition::viewportWidth: reference = window.getWidth(); break;
                default: reference = horizontal ? parentComponent->getWidth() : parentComponent->getHeight(); break;
            }
            value = resolvePosition(length, reference);
        }
        // The codes that resolvePosition let through are turned into lengths here, as
        // layoutComponent does for the component itself. The two have to agree, or the siblings
        // would overlap or leave gaps. Other negative values count as 0.
        if (value == -3)
            value = getChildrenLength(sibling, pass, horizontal);
        else if (value == -2)
            value = horizontal ? getTextWidth(sibling->getText(), getFontHeight(*sibling), style.fontStyle.getValue())
                               : (sibling->getText().isEmpty() ? 0 : getFontHeight(*sibling));
        else if (value == -1)
            value = parent != nullptr ? getAutoLength(parent, pass, horizontal) : -1;
        else if (value < 0)
            value = 0;
        const int reference = parent != nullptr ? layoutShownLength(*parent, horizontal).getValue() : -1;
        offset += clampLength(value, style, reference, horizontal);
    }
    return offset;
}

// Without a JUCE application object each call asks for a layout of the body first, so this getter
// can move components and run their behaviours. The usual conditions of updateLayout still apply,
// and the body is returned even when that pass was postponed.
LayoutComponent* LayoutManager::getBodyComponent() const
{
    // Laying out changes the components, not what the manager holds: listeners ask through a
    // const manager too.
    if (body != nullptr && juce::JUCEApplicationBase::getInstance() == nullptr)
        const_cast<LayoutManager*>(this)->updateLayout(body, false, false, false, juce::Time::getMillisecondCounter());
    return body;
}

// Takes a snapshot, because a behaviour told about its layout may add or delete children while the
// caller is still looping. A deleted child turns into a null pointer, which the callers test just
// before each use; one added meanwhile is not part of the loop.
std::vector<juce::Component::SafePointer<LayoutComponent>>
LayoutManager::getLayoutChildrenNow(const LayoutComponent& component)
{
    std::vector<juce::Component::SafePointer<LayoutComponent>> children;
    for (int index = 0; index < component.getNumLayoutChildComponents(); ++index)
        if (auto* child = LayoutComponent::asLayoutComponent(component.getLayoutChildComponent(index)))
            children.emplace_back(child);
    return children;
}

namespace
{
/** The component and its parents are visible, the outermost on the desktop: what isShowing says,
    without its question to the window system (a round trip to the X server per call) whether the
    window is minimised. */
bool layoutInSight(const juce::Component& component)
{
    for (const auto* at = &component; at != nullptr; at = at->getParentComponent())
    {
        if (!at->isVisible())
            return false;
        if (at->getParentComponent() == nullptr)
            return at->isOnDesktop();
    }
    return false;
}
} // namespace

void LayoutManager::updateBodyLayout(juce::uint32 pass, bool animate)
{
    updateLayout(body, animate, false, false, pass);
}

// Lays out the children of the starting component, not that component itself. To have a
// component's own bounds worked out again, pass fromParent so that the pass starts one level
// higher. A null component means the body. Forced passes skip the checks that drop or postpone a
// pass, but not the move to the message thread.
void LayoutManager::updateLayout(LayoutComponent* component, bool animate, bool fromParent, bool forced,
                                 juce::uint32 pass)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The message holds the component through a safe pointer: one deleted meanwhile is skipped.
        postOperation(
            0, [=](LayoutManager& manager) { manager.updateLayout(component, animate, fromParent, forced, pass); },
            component);
        return;
    }
    LayoutComponent* start = component;
    if (fromParent && component != nullptr)
        if (auto* parent = getParentLayoutComponent(component))
            start = parent;
    if (start == nullptr)
        start = body;
    // The order of the checks matters: a prevented pass is dropped without a trace, one during a
    // load batch only leaves a flag, and one during deferral is remembered with its starting
    // component.
    if (!forced)
    {
        if (layoutUpdatePrevented)
            return;
        if (loadBatchDepth > 0)
        {
            relayoutWaiting = true;
            return;
        }
        if (relayoutDeferral > 0 && start != nullptr)
        {
            if (!animate)
            {
                deferRelayout(*start);
                return;
            }
            // An animation starts from the layout the waiting passes give.
            flushDeferredRelayouts();
        }
        if (start != nullptr && mainComponent != nullptr && juce::JUCEApplicationBase::getInstance() != nullptr
            && start->getTopLevelComponent() == mainComponent->getTopLevelComponent()
            && !isShownInWindow(*mainComponent))
            return;
    }
    ++layoutPassCount;
    // Passing true moves components to their final positions before they are placed anew; an
    // animation left running would go on overwriting the new bounds. The animator is shared by the
    // whole desktop, so this ends animations outside the starting component as well.
    if (!animate)
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(true);
    // A pass asked for from inside another (a widget told it was laid out) finds nothing kept.
    forgetAutoLengths();
    if (start != nullptr)
    {
        const AutoLengthsInLoop scope(autoLengthsInLoop, start);
        for (auto& child : getLayoutChildrenNow(*start))
            if (child != nullptr)
                layoutComponent(pass, child, animate, start, true, forced);
    }
    if (desktopRoot == nullptr)
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int>();
    // The root stands in as parent of the windows, so their layout reads the primary display's
    // usable area as the parent's size. It is refreshed in each pass that gets here, which follows
    // a changed display; without a display the area is empty.
    auto& rootShown = desktopRoot->getDisplayedStyle();
    rootShown.width = area.getWidth();
    rootShown.height = area.getHeight();
    rootShown.width.setLayoutPass(static_cast<int>(pass));
    rootShown.height.setLayoutPass(static_cast<int>(pass));
    // The windows are laid out whichever component the pass started from. Each is handled without
    // recursion, with the root as its parent, and its children follow with the window as theirs.
    for (int index = desktopComponents.size(); --index >= 0;)
    {
        auto* desktopComponent = desktopComponents[index];
        layoutComponent(pass, desktopComponent, animate, desktopRoot.get(), false, false);
        for (auto& child : getLayoutChildrenNow(*desktopComponent))
            if (child != nullptr)
                layoutComponent(pass, child, animate, desktopComponent, true, forced);
    }
}

// Does nothing while component motion is prevented. An alpha below 1 counts as not yet in the
// wanted state, even if the visibility already matches: layoutComponent sets alpha to 0 before a
// fade-in and relies on this call to go ahead.
void LayoutManager::setComponentVisible(LayoutComponent* component, bool visible, bool animate)
{
    if (component == nullptr || componentMotionPrevented)
        return;
    if (component->isVisible() == visible && component->getAlpha() >= 1.0f)
        return;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // A fade is seen only where the component's parent is on the screen (a window of its own: on
    // the desktop).
    const auto* parent = component->getParentComponent();
    const bool seen = parent != nullptr ? layoutInSight(*parent) : component->isOnDesktop();
    if (animate && animationsEnabled && seen)
    {
        if (visible)
            animator.fadeIn(component, 300);
        else
            animator.fadeOut(component, 300);
    }
    else
    {
        // Alpha is restored when hiding too, so that the component isn't transparent the next time
        // it is shown without a fade.
        component->setAlpha(1.0f);
        component->setVisible(visible);
    }
}

// Called for a component not yet in desktopComponents. That list and desktopComponentParents run
// in parallel, the same index naming a window and the parent it came from, so entries have to be
// added and removed in both together. The styled position is used only when both coordinates are
// set; otherwise the window is centred.
void LayoutManager::placeOnDesktop(LayoutComponent& component, LayoutComponent* parent)
{
    const auto& style = component.getStyle();
    component.addToDesktop(style.desktopFlags.isSet() ? style.desktopFlags.getValue() : 137);
    component.setLookAndFeel(nullptr);
    if (style.x.isSet() && style.y.isSet())
        component.setBounds(style.x.getValue(), style.y.getValue(), style.width.getValue(), style.height.getValue());
    else
        component.centreWithSize(style.width.getValue(), style.height.getValue());
    desktopComponents.add(&component);
    desktopComponentParents.add(parent);
    component.addComponentListener(this);
}

// Works out one component's bounds from its style, records them in the displayed style, applies
// them, tells the behaviour and then goes on to the children. Parents have to come first, since a
// child reads its parent's displayed size. A hidden component keeps its bounds and its children
// are not visited.
void LayoutManager::layoutComponent(juce::uint32 pass, LayoutComponent* component, bool animate,
                                    LayoutComponent* parent, bool recursive, bool forced)
{
    if (component == nullptr)
        return;
    auto& style = component->getStyle();
    auto& shown = component->getDisplayedStyle();
    const bool visible = style.visible.getValue();
    const bool animateThisCall = animate;
    bool fadeIn = false;
    // A component that is about to appear is put straight in its place, and its children with it,
    // instead of sliding in from old bounds. Clearing animate does that, while animateThisCall
    // keeps the caller's wish for the fade at the end.
    if (animate && visible && !shown.visible.getValue())
    {
        component->setAlpha(0.0f);
        fadeIn = true;
        animate = false;
    }
    else
        setComponentVisible(component, visible, animate);

    if (!visible)
        shown.visible = false;
    else
    {
        const int stamp = static_cast<int>(pass);
        // Mode 0, set or not, sits in its parent: a restored state or a script that puts a window
        // back sets it, and the component is laid out there like any other.
        if (!layoutIsOnDesktop(style))
        {
            int pw = 0, ph = 0, availableWidth = 0, availableHeight = 0;
            if (parent != nullptr)
            {
                // Two sizes are kept per axis: the full one, from which right-aligned,
                // bottom-aligned and centred positions are measured, and the one without padding,
                // to which percentages refer.
                const auto& parentShown = parent->getDisplayedStyle();
                pw = parentShown.width.isSet() ? parentShown.width.getValue() : getProvisionalWidth(parent, pass);
                ph = parentShown.height.isSet() ? parentShown.height.getValue() : getProvisionalHeight(parent, pass);
                availableWidth = pw - layoutPaddingSum(parent->getStyle(), true);
                availableHeight = ph - layoutPaddingSum(parent->getStyle(), false);
            }
            int x = resolvePosition(style.x, availableWidth);
            int y = resolvePosition(style.y, availableHeight);
            int w = resolvePosition(style.width, availableWidth);
            int h = resolvePosition(style.height, availableHeight);
            const int fontHeight = getFontHeight(*component);
            if (w == -1 && parent != nullptr)
                w = getAutoWidth(parent, pass);
            else if (w == -2)
                w = getTextWidth(component->getText(), fontHeight, style.fontStyle.getValue());
            else if (w == -3)
                w = getChildrenWidth(component, pass);
            if (h == -1 && parent != nullptr)
                h = getAutoHeight(parent, pass);
            else if (h == -2)
                h = component->getText().isEmpty() ? 0 : fontHeight;
            else if (h == -3)
                h = getChildrenHeight(component, pass);

            const auto window = getWindowBounds(component);
            // Turns a percentage into its reciprocal, so that the other side can be found from the
            // one that was cut: 50 becomes 200, because a width that is half the height means a
            // height twice the width.
            auto inverse = [](const LayoutPosition& position, int against) {
                LayoutPosition copy = position;
                copy = layoutTruncate(1.0f / static_cast<float>(position.getValue()) * 100.0f * 100.0f);
                return resolvePosition(copy, against);
            };
            const int widthUnit = style.width.getUnit();
            if (widthUnit == LayoutPosition::ratio || widthUnit == LayoutPosition::viewportWidth
                || widthUnit == LayoutPosition::viewportHeight)
            {
                // The first resolution used the available room as reference, which is wrong for
                // these units, so the width is worked out again. A ratio needs the height, which
                // is why the size codes of both axes are replaced before this point.
                const int reference = widthUnit == LayoutPosition::ratio           ? h
                                      : widthUnit == LayoutPosition::viewportWidth ? window.getWidth()
                                                                                   : window.getHeight();
                w = resolvePosition(style.width, reference);
                // A ratio keeps its proportion when it doesn't fit. A width of 200 percent of a
                // height of 300 asks for 600; with 400 available the width becomes 400 and the
                // height 200.
                if (w > availableWidth && style.width.getValue() > 0)
                {
                    w = availableWidth;
                    h = inverse(style.width, w);
                }
            }
            const int heightUnit = style.height.getUnit();
            if (heightUnit == LayoutPosition::ratio || heightUnit == LayoutPosition::viewportWidth
                || heightUnit == LayoutPosition::viewportHeight)
            {
                const int reference = heightUnit == LayoutPosition::ratio            ? w
                                      : heightUnit == LayoutPosition::viewportHeight ? window.getHeight()
                                                                                     : window.getWidth();
                h = resolvePosition(style.height, reference);
                if (h > availableHeight && style.height.getValue() > 0)
                {
                    h = availableHeight;
                    w = inverse(style.height, h);
                }
            }
            // Limits come after the ratio and can therefore break the proportion. Margins are
            // taken off inside the limited length, and the lower bound of 0 also catches a size
            // code that nothing replaced, such as -1 without a parent.
            w = clampLength(w, style, availableWidth, true);
            h = clampLength(h, style, availableHeight, false);
            w = juce::jmax(0, w - style.marginLeft.getValue() - style.marginRight.getValue());
            h = juce::jmax(0, h - style.marginTop.getValue() - style.marginBottom.getValue());

            // Mode 3 lines up from the left, 4 from the right and 5 centres. In a parent 400 wide,
            // a component of 100 with x at 10 and 50 taken by earlier siblings lands at 240 in
            // mode 4. Centred with x at 0 it lands at 150; there x is a shift from the centre.
            const int xFlow = style.xPositionning.getValue();
            if (xFlow == 3)
                x += getFlowOffset(component, pass, true);
            else if (xFlow == 4 && parent != nullptr)
                x = pw - x - w - getFlowOffset(component, pass, true);
            else if (xFlow == 5 && parent != nullptr)
                x = layoutTruncate(static_cast<float>(x) + static_cast<float>(pw) * 0.5f
                                   - static_cast<float>(w) * 0.5f);
            const int yFlow = style.yPositionning.getValue();
            if (yFlow == 1)
                y += getFlowOffset(component, pass, false);
            else if (yFlow == 2 && parent != nullptr)
                y = ph - y - h - getFlowOffset(component, pass, false);
            else if (yFlow == 5)
                y = layoutTruncate(static_cast<float>(y) + static_cast<float>(ph) * 0.5f
                                   - static_cast<float>(h) * 0.5f);
            if (parent != nullptr)
            {
                x += parent->getStyle().paddingLeft.getValue();
                y += parent->getStyle().paddingTop.getValue();
            }
            // The width is already reduced by both margins, so one margin is enough to place the
            // component within its slot: the right one when lining up from the right, otherwise
            // the left one. A centred component in a parent is not shifted. The vertical axis
            // follows the same scheme.
            if (xFlow == 4)
                x -= style.marginRight.getValue();
            else if (!(xFlow == 5 && parent != nullptr))
                x += style.marginLeft.getValue();
            if (yFlow == 2)
                y -= style.marginBottom.getValue();
            else if (!(yFlow == 5 && parent != nullptr))
                y += style.marginTop.getValue();
            // These limits are applied last and so hold over flow, padding and margins. As with
            // lengths, the maximum wins over a conflicting minimum.
            if (style.minX.isSet())
                x = juce::jmax(x, style.minX.getValue());
            if (style.maxX.isSet())
                x = juce::jmin(x, style.maxX.getValue());
            if (style.minY.isSet())
                y = juce::jmax(y, style.minY.getValue());
            if (style.maxY.isSet())
                y = juce::jmin(y, style.maxY.getValue());

            // The target is recorded before the component moves. While an animation is running the
            // real bounds are still in between, and the children have to be laid out against the
            // final size. The record is also updated when motion is prevented and the bounds stay
            // as they are.
            shown.visible = true;
            layoutSetPixels(shown.x, x, stamp);
            layoutSetPixels(shown.y, y, stamp);
            layoutSetPixels(shown.width, w, stamp);
            layoutSetPixels(shown.height, h, stamp);
            if (!componentMotionPrevented)
            {
                // Only a move on the screen is animated: a component out of sight, or already where
                // it goes and not moving, takes its place at once. Each animation is a task of the
                // desktop's shared animator, which looks through all of them on every call and tick.
                const juce::Rectangle<int> target { x, y, w, h };
                auto& animator = juce::Desktop::getInstance().getAnimator();
                const bool moving = animate && animator.isAnimating(component);
                // A moving component gets a new animation even if its bounds happen to equal the
                // target at this moment, as its old animation would carry it on to another place.
                if (animate && animationsEnabled && layoutInSight(*component)
                    && (moving || component->getBounds() != target))
                    animator.animateComponent(component, target, 1.0f, 300, false, 1.0, 1.0);
                else
                {
                    // The old animation has to end before the bounds are set, or its next tick
                    // would move the component away again. Passing false avoids a jump to the old
                    // destination.
                    if (moving)
                        animator.cancelAnimation(component, false);
                    component->setBounds(target);
                }
            }
        }
        else if (style.isOnDesktop.isSet() && style.isOnDesktop.getValue() > 0)
        {
            if (!desktopComponents.contains(component))
                placeOnDesktop(*component, parent);
            // A mode the component does not show yet (a restored state, a changed style) is applied.
            if (shown.isOnDesktop != style.isOnDesktop)
            {
                component->setOnDesktop(style.isOnDesktop.getValue(), true);
                shown.isOnDesktop = style.isOnDesktop.getValue();
            }
            // From mode 2 on the window decides and its current bounds are copied back into the
            // style, so a window that was moved or resized keeps its place. In mode 1 the style
            // decides and the bounds are set again in each pass.
            if (style.isOnDesktop.getValue() >= 2)
            {
                const auto bounds = component->getBounds();
                style.x = bounds.getX();
                style.y = bounds.getY();
                style.width = bounds.getWidth();
                style.height = bounds.getHeight();
            }
            else if (!componentMotionPrevented)
                component->setBounds(style.x.getValue(), style.y.getValue(), style.width.getValue(),
                                     style.height.getValue());
        }
        // Told after the component has its bounds and before its children are collected, so
        // children that the behaviour adds or removes here are taken into account below.
        if (auto* behaviour = component->getBehaviour())
            behaviour->componentLaidOut();
        if (recursive)
        {
            // Keeps this component's automatic lengths for the loop over its children. The scope
            // starts only now because the displayed size they are derived from has just been
            // settled.
            const AutoLengthsInLoop scope(autoLengthsInLoop, component);
            for (auto& child : getLayoutChildrenNow(*component))
                if (child != nullptr)
                    layoutComponent(pass, child, animate, component, recursive, forced);
        }
    }
    // Starts the fade last, once the component and its children are in place, with the animation
    // setting the caller asked for.
    if (fadeIn)
        setComponentVisible(component, true, animateThisCall);
}
} // namespace ormolay
