/*
 * Runs a pop-up window that points an arrow at another component. showFor measures the target in
 * screen coordinates, updatePosition chooses the bounds and the arrow tip, and updateOutline turns
 * these into one path that painting, hit testing and the outside-click test share. Whatever
 * changes the bounds, the tip or the paddings therefore has to be followed by updateOutline. The
 * box also listens to its content, its target and the keyboard focus, to follow the first two and
 * to close on the third. A modal box closes by leaving its modal state, whose callback then calls
 * dismiss.
 */
#include "ormolay/components/StylableCalloutBox.h"

#include <cmath>

namespace ormolay
{
namespace
{
enum Placement
{
    absolutePlacement = 0,
    topPlacement = 1,
    bottomPlacement = 2,
    leftPlacement = 3,
    rightPlacement = 4
};

// Counted from showFor. Within this time inputAttemptWhenModal does nothing, so an event that
// belongs to the opening, such as a focus change, does not close the box again.
constexpr int minimumShownMilliseconds = 200;

/** The point of the segment from a to b nearest to c. */
juce::Point<float> nearestPointOnSegment(juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    const auto direction = b - a;
    const auto lengthSquared = direction.x * direction.x + direction.y * direction.y;
    // A segment shrinks to a point when both its ends are clamped to the same limit; the division
    // below would then be by zero.
    if (lengthSquared <= 0.0f)
        return a;
    // t is the share of the way from a to b, held to the segment: a (0, 0), b (10, 0) and c (4, 3)
    // give 40 / 100 = 0.4 and the point (4, 0).
    const auto t = juce::jlimit(0.0f, 1.0f, ((c - a).x * direction.x + (c - a).y * direction.y) / lengthSquared);
    return a + direction * t;
}

/** True when the point lies in the area or on its edges. */
bool liesWithin(juce::Point<float> p, juce::Rectangle<float> area)
{
    // Unlike juce::Rectangle::contains, this accepts the right and bottom edges. A corner slid to
    // its limit lies exactly there, and the area has no width at all when the box is as wide as
    // the available area.
    return p.x >= area.getX() && p.x <= area.getRight() && p.y >= area.getY() && p.y <= area.getBottom();
}

/** Tips and bounds are whole pixels, so this is an exact comparison. */
bool sameCoordinate(float a, float b) { return std::abs(a - b) < 0.5f; }

juce::Rectangle<int> userAreaAround(juce::Rectangle<int> area)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(area))
        return display->userArea;
    return {};
}
} // namespace

StylableCalloutBox::StylableCalloutBox(juce::Component* contentComponent, const LayoutComponentStyle& style)
{
    setOpaque(false);
    backgroundPainter.applyStyle(style, nullptr);
    borderPainter.applyStyle(style);
    setContentComponent(contentComponent);
}

StylableCalloutBox::~StylableCalloutBox()
{
    // Target and content belong to others and may outlive the box, so neither may keep a pointer
    // to it. If one was deleted first, componentBeingDeleted has set its pointer to null.
    if (watchedTarget != nullptr)
        watchedTarget->removeComponentListener(this);
    if (content != nullptr)
        content->removeComponentListener(this);
    if (listensToFocus)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (isOnDesktop())
        removeFromDesktop();
}

void StylableCalloutBox::setContentComponent(juce::Component* newContent)
{
    content = newContent;
    if (content == nullptr)
        return;
    addAndMakeVisible(content);
    content->addComponentListener(this);
    fitContent();
}

void StylableCalloutBox::fitContent()
{
    if (content == nullptr)
        return;
    // Content 200 wide between paddings of 12 asks for 224. A width the style gives in pixels
    // leaves the flag false and is kept.
    if (widthFitsContent)
        desiredWidth = paddingLeft + content->getWidth() + paddingRight;
    if (heightFitsContent)
        desiredHeight = paddingTop + content->getHeight() + paddingBottom;
}

void StylableCalloutBox::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    backgroundPainter.applyStyle(style, source);
    borderPainter.applyStyle(style);
    // A length in pixels is the box's own; any other ("auto", a percentage) has no parent to be
    // taken from: the box wraps its content (before, "auto" gave a box one pixel long).
    if (style.width.isSet())
    {
        widthFitsContent = !style.width.isAbsolute();
        if (!widthFitsContent)
            desiredWidth = style.width.getValue();
    }
    if (style.height.isSet())
    {
        heightFitsContent = !style.height.isAbsolute();
        if (!heightFitsContent)
            desiredHeight = style.height.getValue();
    }
    if (style.xPositionning.isSet())
        xPlacement = style.xPositionning;
    if (style.yPositionning.isSet())
        yPlacement = style.yPositionning;
    const auto take = [](const LayoutInt& property, int& field) {
        if (property.isSet())
            field = property.getValue();
    };
    take(style.borderRadiusTopLeft, radiusTopLeft);
    take(style.borderRadiusBottomLeft, radiusBottomLeft);
    take(style.borderRadiusTopRight, radiusTopRight);
    take(style.borderRadiusBottomRight, radiusBottomRight);
    take(style.paddingTop, paddingTop);
    take(style.paddingBottom, paddingBottom);
    take(style.paddingLeft, paddingLeft);
    take(style.paddingRight, paddingRight);
    // Has to follow the paddings, which are part of the fitted lengths. The box is not resized
    // here: new desired lengths show at the next updatePosition.
    fitContent();
    updateOutline();
    if (repaintNow)
        repaint();
}

void StylableCalloutBox::showFor(juce::Component* target, bool modal)
{
    if (target == nullptr)
        return;
    if (LayoutComponentStyle::isConditionTrue("feature=AudioPluginSpec"))
        setAlwaysOnTop(true);
    const auto area = target->getScreenBounds();
    updatePosition(area, userAreaAround(area), false);
    addToDesktop(juce::ComponentPeer::windowIsTemporary, nullptr);
    if (!listensToFocus)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
        listensToFocus = true;
    }
    toFront(false);
    // The box may now lie above other windows than before, so a picture kept from an earlier
    // opening is dropped.
    backdrop = {};
    watchTarget(target);
    // setBounds calls resized or moved only when the bounds change. With the same bounds but a new
    // tip, this call is what redraws the arrow.
    updateOutline();
    shownTime = juce::Time::getCurrentTime();
    if (modal)
    {
        if (juce::Component::getCurrentlyModalComponent() != this)
        {
            // The callback runs later from the message loop, when the owner may have deleted the
            // box; the safe pointer is null then. enterModalState also makes the box visible, and
            // its last argument, false, leaves deletion to the owner.
            juce::Component::SafePointer<StylableCalloutBox> safeThis(this);
            enterModalState(true, juce::ModalCallbackFunction::create([safeThis](int) {
                                if (safeThis != nullptr)
                                    safeThis->dismiss();
                            }),
                            false);
        }
    }
    else
    {
        setAlwaysOnTop(true);
        setVisible(true);
    }
}

void StylableCalloutBox::dismiss()
{
    // Each step tolerates having been done already, since hide calls this directly and the modal
    // callback may call it again.
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    if (listensToFocus)
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        listensToFocus = false;
    }
    watchTarget(nullptr);
}

void StylableCalloutBox::hide()
{
    // The modal state's callback comes later and finds the box dismissed already.
    if (isCurrentlyModal(false))
        exitModalState(0);
    dismiss();
}

bool StylableCalloutBox::isOpen() const { return isOnDesktop() && isVisible(); }

void StylableCalloutBox::closeLater() { postCommandMessage(closeLaterCommandId); }

void StylableCalloutBox::watchTarget(juce::Component* newTarget)
{
    if (watchedTarget == newTarget)
        return;
    if (watchedTarget != nullptr)
        watchedTarget->removeComponentListener(this);
    watchedTarget = newTarget;
    if (watchedTarget != nullptr)
        watchedTarget->addComponentListener(this);
}

void StylableCalloutBox::updatePosition(juce::Rectangle<int> newTargetArea, juce::Rectangle<int> newAvailableArea,
                                        bool automaticOnly)
{
    targetArea = newTargetArea;
    availableArea = newAvailableArea;
    const auto& t = targetArea;
    const auto& a = availableArea;
    const int centreX = t.getX() + t.getWidth() / 2;
    const int centreY = t.getY() + t.getHeight() / 2;
    juce::Rectangle<int> box;

    const auto x = xPlacement.getValue(), y = yPlacement.getValue();
    // One axis other than absolute is enough to force a side. x is looked at first, so y counts
    // only while x is absolute.
    if (!automaticOnly && (x != absolutePlacement || y != absolutePlacement))
    {
        // The tip lies on the target's edge, at the middle of the box's facing side. With a target
        // at (100, 100) sized 50 by 20 and a box of 200 by 80 on the right, the corner is (150,
        // 70) and the tip (150, 110).
        const auto place = [&](int left, int top, int tipX, int tipY) {
            box = { left, top, desiredWidth, desiredHeight };
            arrowTip = { static_cast<float>(tipX), static_cast<float>(tipY) };
        };
        const int middleTop = centreY - desiredHeight / 2;
        const int middleLeft = centreX - desiredWidth / 2;
        if (x == rightPlacement)
            place(t.getRight(), middleTop, t.getRight(), centreY);
        else if (x == leftPlacement)
            place(t.getX() - desiredWidth, middleTop, t.getX(), centreY);
        else if (x == absolutePlacement && y == bottomPlacement)
            place(middleLeft, t.getBottom(), centreX, t.getBottom());
        else if (x == absolutePlacement && y == topPlacement)
            place(middleLeft, t.getY() - desiredHeight, centreX, t.getY());
    }
    else
    {
        const int width = desiredWidth != 0 ? desiredWidth : t.getWidth();
        const int height = desiredHeight != 0 ? desiredHeight : t.getHeight();
        const int hw = width / 2, hh = height / 2;
        struct Candidate
        {
            juce::Point<int> tip, from, to;
        };
        // Below, right, left and above; the strict comparison further down lets the earlier one
        // win a tie. from and to bound the box's top left corner along the side: from centres the
        // box on the tip, to leaves the tip 20 pixels from the box's left or top edge.
        const Candidate candidates[] = {
            { { centreX, t.getBottom() }, { centreX - hw, t.getBottom() }, { centreX - 20, t.getBottom() } },
            { { t.getRight(), centreY }, { t.getRight(), centreY - hh }, { t.getRight(), centreY - 20 } },
            { { t.getX(), centreY },
              { t.getX() - desiredWidth, centreY - hh },
              { t.getX() - desiredWidth, centreY - 20 } },
            { { centreX, t.getY() },
              { centreX - hw, t.getY() - desiredHeight },
              { centreX - 20, t.getY() - desiredHeight } },
        };
        // Where the box's top left corner may lie for the whole box to be in the area. A side's
        // candidate slides along that side only: moved off it, the box would leave its target and
        // the arrow tip its edges, and a box without an outline takes no click (a tall menu by a
        // button near the top left corner opened so, away from its button).
        const juce::Rectangle<float> corners(static_cast<float>(a.getX()), static_cast<float>(a.getY()),
                                             static_cast<float>(juce::jmax(0, a.getWidth() - width)),
                                             static_cast<float>(juce::jmax(0, a.getHeight() - height)));
        const auto middle = a.toFloat().getCentre();
        // Area 1920 by 1080 at the origin, target (900, 100) sized 100 by 40, box 200 by 150:
        // below, the allowed corner nearest the middle (960, 540) is (930, 140), at distance 401.
        // Right gives 442 and left 511; above would start 50 pixels off the area, so its 591 is
        // doubled. The box goes below, its tip at (950, 140).
        float bestScore = 1.0e9f;
        juce::Point<float> bestCorner;
        for (const auto& candidate : candidates)
        {
            const auto from = candidate.from.toFloat(), to = candidate.to.toFloat();
            const bool horizontalSide = candidate.from.y == candidate.to.y;
            const auto slide = [&](juce::Point<float> point) {
                return horizontalSide
                           ? juce::Point<float>(juce::jlimit(corners.getX(), corners.getRight(), point.x), point.y)
                           : juce::Point<float>(point.x, juce::jlimit(corners.getY(), corners.getBottom(), point.y));
            };
            const auto p = nearestPointOnSegment(slide(from), slide(to), middle);
            auto score = p.getDistanceFrom(middle);
            // Sliding cannot mend a lack of room across the side. Doubling the distance puts such
            // a side at a disadvantage without ruling it out, so there is a winner even when no
            // side has room.
            if (!liesWithin(p, corners))
                score *= 2.0f;
            if (score < bestScore)
            {
                bestScore = score;
                bestCorner = p;
                arrowTip = candidate.tip.toFloat();
            }
        }
        box = { static_cast<int>(bestCorner.x), static_cast<int>(bestCorner.y), juce::jmin(width, a.getWidth()),
                juce::jmin(height, a.getHeight()) };
        box.setX(box.getX() < a.getX() ? a.getX() : juce::jmin(box.getX(), a.getRight() - box.getWidth()));
        box.setY(box.getY() < a.getY() ? a.getY() : juce::jmin(box.getY(), a.getBottom() - box.getHeight()));
    }

    // Kept on the display holding the box's centre, clear of its edges.
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    juce::RectangleList<int> screens;
    for (const auto& display : displays)
        screens.add(display.totalArea);
    const juce::Point<int> boxCentre(box.getX() + box.getWidth() / 2, box.getY() + box.getHeight() / 2);
    for (const auto& display : displays)
    {
        const auto& d = display.totalArea;
        if (!d.contains(boxCentre))
            continue;
        if (d.getWidth() > 0 && d.getHeight() > 0)
        {
            box.setWidth(juce::jmax(0, juce::jmin(box.getWidth(), d.getWidth() - 4)));
            box.setX(
                juce::jlimit(d.getX() + 2, juce::jmax(d.getX() + 2, d.getRight() - 2 - box.getWidth()), box.getX()));
            box.setHeight(juce::jmax(0, juce::jmin(box.getHeight(), d.getHeight() - 60)));
            // Leaves 30 pixels above and below: on a display 1080 high with its top at 0, a box
            // 200 high has its top between 30 and 850. The inner jmax keeps the upper limit from
            // falling below the lower one.
            box.setY(juce::jlimit(d.getY() + 30, juce::jmax(d.getY() + 30, d.getBottom() - 30 - box.getHeight()),
                                  box.getY()));
        }
        break;
    }

    // A forced side may leave the box off the displays, for instance when its centre is on none
    // and the loop did not adjust it. One automatic pass then replaces the placement; it has
    // automaticOnly set, so it cannot recurse again.
    if (!automaticOnly && !screens.containsRectangle(box))
    {
        updatePosition(newTargetArea, newAvailableArea, true);
        return;
    }
    setBounds(box);
}

void StylableCalloutBox::updateOutline()
{
    repaint();
    outline.clear();
    arrowInsets = {};
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto dx = arrowTip.x - static_cast<float>(getX());
    const auto dy = arrowTip.y - static_cast<float>(getY());

    enum Side
    {
        none,
        top,
        bottom,
        left,
        right
    };
    // The side is found from the numbers, not taken from updatePosition, because clamping may have
    // moved the box away from the tip since. Top and bottom are tried first and so take a tip at a
    // corner. If no edge matches, the outline stays empty.
    auto side = none;
    if (sameCoordinate(dy, 0.0f))
        side = top;
    else if (sameCoordinate(dy, h))
        side = bottom;
    else if (sameCoordinate(dx, 0.0f))
        side = left;
    else if (sameCoordinate(dx, w))
        side = right;

    if (side != none)
    {
        float l = 0.0f, t = 0.0f, r = w, b = h;
        // s is both the arrow's depth and half the width of its base, taken from the padding on
        // that side. The rounded body shrinks by s there, and the arrow spans the gap to the
        // window's edge.
        float s = 0.0f;
        switch (side)
        {
            case top:
                s = static_cast<float>(paddingTop);
                arrowInsets.setTop(paddingTop);
                t = s;
                break;
            case bottom:
                s = static_cast<float>(paddingBottom);
                arrowInsets.setBottom(paddingBottom);
                b = h - s;
                break;
            case left:
                s = static_cast<float>(paddingLeft);
                arrowInsets.setLeft(paddingLeft);
                l = s;
                break;
            case right:
                s = static_cast<float>(paddingRight);
                arrowInsets.setRight(paddingRight);
                r = w - s;
                break;
            case none: break;
        }
        const auto tl = static_cast<float>(radiusTopLeft), tr = static_cast<float>(radiusTopRight);
        const auto bl = static_cast<float>(radiusBottomLeft), br = static_cast<float>(radiusBottomRight);
        const auto pi = juce::MathConstants<float>::pi;
        // addArc takes the bounding box of the full circle and angles clockwise from the top, and
        // joins the arc to the path so far. For a radius of 0 that box is the corner point itself,
        // so a line to it is enough.
        const auto corner = [this](float x, float y, float radius, float from, float to) {
            if (radius > 0.0f)
                outline.addArc(x, y, 2.0f * radius, 2.0f * radius, from, to, false);
            else
                outline.lineTo(x, y);
        };

        outline.startNewSubPath(l + tl, t);
        if (side == top)
        {
            // The path runs clockwise, so the arrows at the bottom and left are drawn in falling
            // coordinates. With a top padding of 12 and dx 100 this one goes (88, 12), (100, 0),
            // (112, 12).
            outline.lineTo(dx - s, t);
            outline.lineTo(dx, 0.0f);
            outline.lineTo(dx + s, t);
        }
        outline.lineTo(r - tr, t);
        corner(r - 2.0f * tr, t, tr, 0.0f, pi * 0.5f);
        if (side == right)
        {
            outline.lineTo(r, dy - s);
            outline.lineTo(w, dy);
            outline.lineTo(r, dy + s);
        }
        outline.lineTo(r, b - br);
        corner(r - 2.0f * br, b - 2.0f * br, br, pi * 0.5f, pi);
        if (side == bottom)
        {
            outline.lineTo(dx + s, b);
            outline.lineTo(dx, h);
            outline.lineTo(dx - s, b);
        }
        outline.lineTo(l + bl, b);
        corner(l, b - 2.0f * bl, bl, pi, pi * 1.5f);
        if (side == left)
        {
            outline.lineTo(l, dy + s);
            outline.lineTo(0.0f, dy);
            outline.lineTo(l, dy - s);
        }
        outline.lineTo(l, t + tl);
        corner(l, t, tl, pi * 1.5f, pi * 2.0f - 0.05f);
        outline.closeSubPath();
    }

    // An empty outline leaves the painters their plain rectangle; the box then passes every click
    // through to what lies below it.
    backgroundPainter.setClipPath(outline);
    borderPainter.setPath(outline);

    // An arrow on the left or top pushes the content away from it: a box 150 high with content 126
    // high and a top arrow of 12 gives 12 + (150 - 12 - 126) / 2 = 18.
    if (content != nullptr)
        content->setTopLeftPosition(
            arrowInsets.getLeft() + (getWidth() - arrowInsets.getLeft() - content->getWidth()) / 2,
            arrowInsets.getTop() + (getHeight() - arrowInsets.getTop() - content->getHeight()) / 2);
}

bool StylableCalloutBox::hitTest(int x, int y)
{
    // Clicks beside the arrow or beyond the rounded corners miss the box. The last argument is the
    // precision with which curves are flattened, not a margin.
    return outline.contains(static_cast<float>(x), static_cast<float>(y), 1.0f);
}

void StylableCalloutBox::paint(juce::Graphics& g)
{
    // Without a compositor the window's pixels outside the outline (beside the arrow, at the
    // rounded corners) are not blended with what lies below: they would show black. The box
    // draws the program's own windows below it there instead.
    if (!juce::Desktop::canUseSemiTransparentWindows())
    {
        // The picture is kept until the box moves, changes size or is shown again; windows that
        // change below it meanwhile do not renew it.
        if (!backdrop.isValid())
            backdrop = drawWhatLiesBelow();
        g.drawImageAt(backdrop, 0, 0);
    }
    backgroundPainter.paint(g);
    borderPainter.paint(g);
}

juce::Image StylableCalloutBox::drawWhatLiesBelow() const
{
    juce::Image below(juce::Image::ARGB, juce::jmax(1, getWidth()), juce::jmax(1, getHeight()), true);
    if (!isOnDesktop())
        return below;
    juce::Graphics g(below);
    const auto box = getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    // The desktop's windows run from the back to the front: those before this box lie below it.
    for (int index = 0; index < desktop.getNumComponents(); ++index)
    {
        auto* window = desktop.getComponent(index);
        if (window == this)
            break;
        if (window == nullptr || !window->isShowing())
            continue;
        const auto shared = window->getScreenBounds().getIntersection(box);
        if (shared.isEmpty())
            continue;
        // The shared part is converted to the window's own coordinates for the snapshot, then
        // drawn relative to the box. Later windows paint over earlier ones, as on the screen.
        const auto snapshot = window->createComponentSnapshot(window->getLocalArea(nullptr, shared), true, 1.0f);
        g.drawImageAt(snapshot, shared.getX() - box.getX(), shared.getY() - box.getY());
    }
    return below;
}

void StylableCalloutBox::resized()
{
    backdrop = {};
    backgroundPainter.setSize(getWidth(), getHeight());
    borderPainter.setSize(getWidth(), getHeight());
    updateOutline();
}

void StylableCalloutBox::moved()
{
    backdrop = {};
    updateOutline();
}

bool StylableCalloutBox::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    inputAttemptWhenModal();
    return true;
}

void StylableCalloutBox::inputAttemptWhenModal()
{
    if ((juce::Time::getCurrentTime() - shownTime).inMilliseconds() < minimumShownMilliseconds)
        return;
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    if (!targetArea.contains(mouse.roundToInt()))
    {
        // The outline is in the box's coordinates and the mouse in the screen's, hence the
        // subtraction. The window's empty corners count as outside.
        if (!outline.contains(mouse - getPosition().toFloat(), 1.0f))
            exitModalState(0);
    }
    else
        postCommandMessage(dismissCommandId);
}

bool StylableCalloutBox::canModalEventBeSentToComponent(const juce::Component* target)
{
    // findParentComponentOfClass looks only at parents, so the alert itself needs a test of its
    // own.
    return target != nullptr
           && (dynamic_cast<const juce::AlertWindow*>(target) != nullptr
               || target->findParentComponentOfClass<juce::AlertWindow>() != nullptr);
}

void StylableCalloutBox::handleCommandMessage(int commandId)
{
    // The false passed to isCurrentlyModal below accepts a box that lies under another modal
    // component. A box that is not modal ignores closeLater, so a focus change leaves it open.
    if (commandId == dismissCommandId)
        exitModalState(0);
    else if (commandId == closeLaterCommandId && isCurrentlyModal(false))
        inputAttemptWhenModal();
}

void StylableCalloutBox::globalFocusChanged(juce::Component* focusedComponent)
{
    if (focusedComponent == nullptr || (focusedComponent != this && !isParentOf(focusedComponent)))
        closeLater();
}

void StylableCalloutBox::placeForWatchedTarget()
{
    const auto area = watchedTarget->getScreenBounds();
    updatePosition(area, userAreaAround(area), false);
    updateOutline();
}

void StylableCalloutBox::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (&component == content)
    {
        // updateOutline itself moves the content to centre it; answering moves as well would call
        // it again from within.
        if (!wasResized)
            return;
        desiredWidth = paddingLeft + content->getWidth() + paddingRight;
        desiredHeight = paddingTop + content->getHeight() + paddingBottom;
        updatePosition(targetArea, availableArea, false);
        updateOutline();
    }
    else if (&component == watchedTarget)
        placeForWatchedTarget();
}

void StylableCalloutBox::componentBeingDeleted(juce::Component& component)
{
    // The component takes its listener list with it, so dropping the pointer is enough; it keeps
    // later calls off a dead object. Losing the target does not close the box.
    if (&component == content)
        content = nullptr;
    if (&component == watchedTarget)
        watchedTarget = nullptr;
}
} // namespace ormolay
