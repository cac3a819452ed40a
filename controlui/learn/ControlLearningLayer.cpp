/*
 * Covers a skin with a grid that leaves its learnable controls visible, and highlights the control
 * on which the mouse rests. While the layer is visible a timer runs, and evaluate compares what
 * lies under the pointer with the current candidate. Once a candidate has stayed unchanged for
 * longer than restMs it becomes the shown selection, the layer is repainted and the hook receives
 * its address and hint. Painting and evaluation both depend on the body pointer, which is set when
 * a layout is complete and cleared before the next one is initialised.
 */
#include "controlui/learn/ControlLearningLayer.h"

#include "control/ControlCenter.h"
#include "control/ControlDescription.h"

namespace tarvelion_engine
{
namespace
{
// The coarse step is five fine steps (5 * 21 = 105), so each coarse line falls on a fine one.
constexpr int learnLayerFineStep = 21;
constexpr int learnLayerCoarseStep = 105;

ormolay::LayoutComponentStyle learnLayerStyle()
{
    ormolay::LayoutComponentStyle style;
    style.setProperty("x", "0px");
    style.setProperty("y", "0px");
    style.setProperty("width", "100%");
    style.setProperty("height", "100%");
    style.setProperty("visible", "false");
    return style;
}

/** The inner part of a cut-out: its frame is the rectangle's outermost ring of pixels. */
juce::Rectangle<int> learnLayerInside(const juce::Rectangle<int>& r)
{
    // A rectangle of 10 by 10 at (5, 5) becomes 8 by 8 at (6, 6). The floor of 0 keeps one that is
    // a single pixel wide from getting a negative size.
    return { r.getX() + 1, r.getY() + 1, std::max(r.getWidth() - 2, 0), std::max(r.getHeight() - 2, 0) };
}
} // namespace

ControlLearningLayer::ControlLearningLayer(ControlLearningSkin::LearnControlHook hook)
    : ormolay::LayoutComponent(nullptr, nullptr, nullptr, false), ormolay::LayoutManagerListener(true),
      learnControlHook(std::move(hook))
{
    juce::Component::setName(layerId);
    setComponentID(layerId);
    getStyle() = learnLayerStyle();
    // Mouse events pass through the layer, so evaluate finds the skin's component under the
    // pointer and not the layer that covers it.
    setInterceptsMouseClicks(false, false);
    setVisible(false);
    setAlwaysOnTop(true);
    // Made after a skin was laid out, it covers that skin's body until the next load.
    if (auto* manager = ormolay::LayoutManager::getInstanceWithoutCreating(); manager != nullptr && manager->hasBody())
        body = manager->getBodyComponent();
}

ControlLearningLayer::~ControlLearningLayer() { evaluationTimer.stopTimer(); }

// Returns the first address that is not empty, in the order listed, and falls back on the first
// valueChanged entry. A component with both leftDown and drag set is learnt by leftDown. An empty
// result means there is nothing to learn.
juce::String ControlLearningLayer::getLearnAddress(const ormolay::LayoutComponent& component)
{
    const auto& a = component.addresses;
    const auto& b = component.getEventBindings();
    for (const auto* text : { &a.click, &a.doubleClick, &a.leftUp, &a.rightUp, &a.leftDown, &a.rightDown,
                              &b.mouseEnterAddressOut, &b.mouseExitAddressOut, &a.drag })
        if (text->isNotEmpty())
            return *text;
    return a.valueChanged.isEmpty() ? juce::String() : a.valueChanged[0];
}

// Accepts null, since the cast then yields null and the answer is false. The learnable flag of the
// event bindings is not looked at here: evaluate does that, so a control with the flag off is
// still outlined.
bool ControlLearningLayer::isLearnable(const juce::Component* component) const
{
    const auto* layout = dynamic_cast<const ormolay::LayoutComponent*>(component);
    return layout != nullptr && layout != this && layout->isShowing() && !excludedIds.contains(layout->getComponentID())
           && getLearnAddress(*layout).isNotEmpty();
}

ormolay::LayoutComponent* ControlLearningLayer::findLearnableAt(juce::Component* underMouse) const
{
    if (underMouse == nullptr)
        return nullptr;
    // A skin component's widget is the component itself: the pointer over a button's widget is
    // over the button.
    auto* own = dynamic_cast<ormolay::LayoutComponent*>(underMouse);
    if (own == nullptr)
        if (auto* holder = dynamic_cast<ormolay::LayoutComponent*>(underMouse->getParentComponent());
            holder != nullptr && holder->getStylableComponent() == underMouse)
            own = holder;
    if (own != nullptr && isLearnable(own))
        return own;
    // Otherwise only the nearest layout component around it: a grand-parent is never offered.
    auto* parent = (own != nullptr ? static_cast<juce::Component*>(own) : underMouse)
                       ->findParentComponentOfClass<ormolay::LayoutComponent>();
    return isLearnable(parent) ? parent : nullptr;
}

// Converts into this layer's own coordinates, in which the rectangles are compared, stored and
// painted.
juce::Rectangle<int> ControlLearningLayer::boundsOf(const juce::Component& component) const
{
    return getLocalArea(&component, component.getLocalBounds());
}

// Visits a component before its children. One that is not learnable is still searched, but a
// hidden one is skipped with everything below it.
void ControlLearningLayer::forEachLearnable(const std::function<void(const ormolay::LayoutComponent&)>& visit) const
{
    if (body == nullptr)
        return;
    std::function<void(const ormolay::LayoutComponent&)> walk = [&](const ormolay::LayoutComponent& node) {
        if (isLearnable(&node))
            visit(node);
        for (int i = 0; i < node.getNumLayoutChildComponents(); ++i)
        {
            const auto* child = dynamic_cast<const ormolay::LayoutComponent*>(node.getLayoutChildComponent(i));
            if (child != nullptr && child != this && child->isShowing())
                walk(*child);
        }
    };
    if (body->isShowing())
        walk(*body);
}

// --- Skin ------------------------------------------------------------------------------------------

void ControlLearningLayer::layoutInitializationComplete(const ormolay::LayoutManager*)
{
    body = ormolay::LayoutManager::getInstance().getBodyComponent();
}

void ControlLearningLayer::layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource*)
{
    // The old skin's body must not be used from here on. Until the next layout is complete,
    // evaluate returns early and forEachLearnable visits nothing.
    body = nullptr;
}

void ControlLearningLayer::visibilityChanged()
{
    if (isVisible())
        evaluationTimer.startTimer(evaluationPeriodMs);
    else
        evaluationTimer.stopTimer();
}

// --- Evaluation ------------------------------------------------------------------------------------

void ControlLearningLayer::dismissHoveredControl()
{
    ++dismissals;
    hold = true;
    evaluate();
}

void ControlLearningLayer::evaluate()
{
    ++evaluations;
    if (body == nullptr)
        return;
    std::vector<juce::Rectangle<int>> newRectangles;
    juce::StringArray newNames;
    juce::String pendingHint;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (under == nullptr)
            continue;
        const auto position = source.getScreenPosition();
        if (position == lastMousePosition && hold)
            continue;
        hold = false;
        lastMousePosition = position;
        auto* learnable = findLearnableAt(under);
        if (learnable == nullptr)
            continue;
        // The control's rectangle goes in first and the panels follow below, so entry 0 of the
        // names belongs to entry 0 of the rectangles. The panels have no names.
        newRectangles.push_back(boundsOf(*learnable));
        newNames.add(learnable->getEventBindings().learnable ? getLearnAddress(*learnable) : juce::String());
        pendingHint = learnable->getEventBindings().mappingHint;
        break;
    }
    for (const auto& id : alwaysShownIds)
        if (auto* panel = dynamic_cast<juce::Component*>(
                ormolay::LayoutManager::getInstance().getRegistry().getComponentById(id, false)))
            newRectangles.push_back(boundsOf(*panel));

    // A new set of rectangles starts the rest time again, so sweeping the pointer across several
    // controls selects none of them on the way.
    if (newRectangles != candidateRectangles)
    {
        candidateRectangles = std::move(newRectangles);
        candidateNames = newNames;
        changeTime = juce::Time::getCurrentTime();
    }
    // A control that cannot be learnt offers nothing, as no control does: once that has been said,
    // resting on it says nothing more.
    const bool offersNothing = candidateNames.isEmpty() || (candidateNames.size() == 1 && candidateNames[0].isEmpty());
    // Names already shown are not reported twice. The last test is needed because a candidate
    // holding one empty name differs from an empty list, so without it the hook would be called on
    // each evaluation.
    if ((juce::Time::getCurrentTime() - changeTime).inMilliseconds() <= restMs || shownNames == candidateNames
        || (offersNothing && shownNames.isEmpty()))
        return;
    if (offersNothing)
    {
        shownRectangles.clear();
        shownNames.clear();
        repaint();
        if (learnControlHook != nullptr)
            learnControlHook({}, {});
        return;
    }
    // The selection is stored before the hook runs, so a hook that calls back into the layer finds
    // the new state.
    shownRectangles = candidateRectangles;
    shownNames = candidateNames;
    repaint();
    if (learnControlHook != nullptr)
        learnControlHook(shownNames[0], pendingHint);
}

// --- Painting --------------------------------------------------------------------------------------

void ControlLearningLayer::paint(juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    {
        // The cut-outs apply to the grid only. The clip must be restored before paintSelection,
        // which has to darken the other controls as well.
        const juce::Graphics::ScopedSaveState state(g);
        forEachLearnable(
            [&](const ormolay::LayoutComponent& c) { g.excludeClipRegion(learnLayerInside(boundsOf(c))); });
        g.fillAll(gridColour);
        const auto fine = lineColour.withAlpha(0.5f);
        const auto lines = [&](int step, juce::Colour colour) {
            g.setColour(colour);
            for (int x = 0; x < width; x += step)
                g.drawVerticalLine(x, 0.0f, static_cast<float>(height));
            for (int y = 0; y < height; y += step)
                g.drawHorizontalLine(y, 0.0f, static_cast<float>(width));
        };
        lines(learnLayerFineStep, fine);
        // Drawn after the fine lines, so that the full colour lies on top at every fifth one.
        lines(learnLayerCoarseStep, lineColour);
        g.setColour(lineColour);
        forEachLearnable([&](const ormolay::LayoutComponent& c) { g.drawRect(boundsOf(c), 1); });
    }
    if (!shownRectangles.empty() && body != nullptr)
        paintSelection(g);
}

// Darkens everything but the shown rectangles and writes the control's name and label beside it.
// The caller makes sure that body is not null, as it is dereferenced here. Without a control
// centre the darkening stays and the text is left out.
void ControlLearningLayer::paintSelection(juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state(g);
    for (const auto& r : shownRectangles)
        g.excludeClipRegion(learnLayerInside(r));
    g.fillAll(juce::Colours::black.withAlpha(0.5f));

    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (centre == nullptr)
        return;
    const int width = getWidth(), height = getHeight();
    for (int i = 0; i < shownNames.size() && i < static_cast<int>(shownRectangles.size()); ++i)
    {
        control::ControlAddress address;
        control::ControlDescription description;
        // A name that does not parse or has no description is passed over; the first one that has
        // both is drawn and ends the loop.
        if (!address.fromString(shownNames[i]) || !centre->findControlDescription(address, description))
            continue;
        const auto& r = shownRectangles[static_cast<size_t>(i)];
        const auto bodyBounds = boundsOf(*body);
        // A control right of the body's middle gets its text on its left, so it stays on screen.
        const bool onTheLeft = bodyBounds.getWidth() / 2 + bodyBounds.getX() < r.getX();
        // With layer and body both 1000 wide, a control at x = 600 lies right of the middle at
        // 500, so its text area runs from 0 to 600 and is aligned right, against the control. One
        // at x = 500 still gets its text on the right.
        const auto area =
            onTheLeft ? juce::Rectangle<int>(0, r.getY(), r.getX() + bodyBounds.getWidth() - width, height - r.getY())
                      : juce::Rectangle<int>(r.getRight(), r.getY(), width - r.getRight(), height - r.getY());
        const auto justification = onTheLeft ? juce::Justification::topRight : juce::Justification::topLeft;
        g.setColour(textColour);
        g.setFont(16.0f);
        g.drawText(description.name, area, justification, true);
        // The label starts 26 pixels below the top of the name, but never below the area: with
        // only 20 pixels left the gap is 20 and the label has no height.
        const int gap = std::min(16 + 10, area.getHeight());
        g.setColour(textColour.darker(0.4f));
        g.setFont(12.0f);
        g.drawText(description.label, area.withTrimmedTop(gap), justification, true);
        break;
    }
}
} // namespace tarvelion_engine
