#pragma once

#include "engine/session/ControlLearningSkin.h"
#include "ormolay/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tarvelion_engine
{
/** Learn mode's overlay on the skin the layout manager shows: the overlay is a
    ControlLearningLayer, its place is the manager's body, and the manager's notices around a skin
    load reach learn mode. The program registers one (ControlLearningSkin::set) before the session
    is made and clears it after the session has gone. Message thread. */
class LayoutControlLearningSkin final : public ControlLearningSkin, private ormolay::LayoutManagerListener
{
public:
    /** Listens to the process-wide layout manager (making it). */
    LayoutControlLearningSkin();
    ~LayoutControlLearningSkin() override;

    std::unique_ptr<juce::Component> createLayer(LearnControlHook learnControl) override;
    void learningFinished(juce::Component& layer) override;
    void addToBody(juce::Component& layer) override;
    void removeFromBody(juce::Component& layer) override;
    void setLayerShown(juce::Component& layer, bool show) override;
    void addListener(Listener* listener) override;
    void removeListener(Listener* listener) override;

    /** The body is about to go for good (the program's shut-down deletes the layout manager
        before the session): the listeners take their overlays out of it first. */
    void bodyWillBeDeleted();

private:
    void layoutInitializationComplete(const ormolay::LayoutManager*) override;
    void layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource*) override;
    /** Each listener in the order added; one removed meanwhile is skipped. */
    void callListeners(void (Listener::*callback)());

    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayoutControlLearningSkin)
};
} // namespace tarvelion_engine
