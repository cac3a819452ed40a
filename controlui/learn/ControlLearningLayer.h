#pragma once

#include "engine/session/ControlLearningSkin.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarvelion_engine
{
/** Learn mode's overlay over the skin's body: a translucent blue sheet with a grid in which every
    control with a command is cut out as a clear, framed window. When the pointer rests on a
    control marked learnable="true" for more than a second, everything but that control (and the
    skin's learn panel) is darkened, the control's name and label are written beside it and the
    hook hears its address and mapping hint; resting elsewhere for as long clears that again and
    the hook hears two empty texts.

    It takes no clicks. Learn mode owns it and puts it into the body; the layout shows it through
    its style's "visible". Message thread. */
class ControlLearningLayer final : public ormolay::LayoutComponent, public ormolay::LayoutManagerListener
{
public:
    static constexpr const char* layerId = "ControlLearningLayer";
    /** The skin's learn panel: never offered, always kept clear of the dark layer. */
    static constexpr const char* learnPanelId = "commandLearning";
    static constexpr int evaluationPeriodMs = 500;
    static constexpr int restMs = 1000;

    explicit ControlLearningLayer(ControlLearningSkin::LearnControlHook hook);
    ~ControlLearningLayer() override;

    /** After a learn: what the still pointer rests on is not offered again until it moves. */
    void dismissHoveredControl();

    /** The address a component offers to learn: the first of its output addresses that is not
        empty (click, double-click, mouse up and down, enter, exit, drag, the first value change). */
    static juce::String getLearnAddress(const ormolay::LayoutComponent& component);
    /** A showing layout component other than this one, not excluded, with a learn address. */
    bool isLearnable(const juce::Component* component) const;
    /** The layout component under the pointer (its widget counts as the component) when it is
        learnable, else its nearest layout-component ancestor when that is; null otherwise. */
    ormolay::LayoutComponent* findLearnableAt(juce::Component* underMouse) const;

    /** What is highlighted now, in this component's coordinates, and the addresses shown. */
    const std::vector<juce::Rectangle<int>>& getShownRectangles() const noexcept { return shownRectangles; }
    const juce::StringArray& getShownNames() const noexcept { return shownNames; }
    /** How many evaluations ran (those without a body included), and how many dismissals. */
    int getEvaluationCount() const noexcept { return evaluations; }
    int getDismissCount() const noexcept { return dismissals; }

    void layoutInitializationComplete(const ormolay::LayoutManager*) override;
    void layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource*) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

private:
    /** The evaluation's timer (the layout component's own timer base scrolls its view). */
    struct EvaluationTimer final : juce::Timer
    {
        explicit EvaluationTimer(ControlLearningLayer& l) : layer(l) {}
        void timerCallback() override { layer.evaluate(); }
        ControlLearningLayer& layer;
    };

    void evaluate();
    juce::Rectangle<int> boundsOf(const juce::Component& component) const;
    /** Calls the function for every learnable component of the body's tree that is showing. */
    void forEachLearnable(const std::function<void(const ormolay::LayoutComponent&)>& visit) const;
    void paintSelection(juce::Graphics& g);

    ControlLearningSkin::LearnControlHook learnControlHook;
    // The body goes with its skin; a safe pointer never leaves this one holding a deleted body.
    juce::Component::SafePointer<ormolay::LayoutComponent> body;
    const juce::Colour gridColour { juce::Colour(0xff0275ea).withAlpha(0.5f) };
    const juce::Colour lineColour { juce::Colour(0xff68acf5).withAlpha(0.8f) };
    const juce::Colour textColour { juce::Colours::white };
    std::vector<juce::Rectangle<int>> shownRectangles;
    juce::StringArray shownNames;
    juce::Time changeTime;
    std::vector<juce::Rectangle<int>> candidateRectangles;
    juce::StringArray candidateNames;
    juce::StringArray excludedIds { learnPanelId };
    juce::StringArray alwaysShownIds { learnPanelId };
    juce::Point<float> lastMousePosition { -1.0f, -1.0f };
    bool hold = false;
    int evaluations = 0, dismissals = 0;
    EvaluationTimer evaluationTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlLearningLayer)
};
} // namespace tarvelion_engine
