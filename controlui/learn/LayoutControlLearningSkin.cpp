/*
 * Makes the overlay, moves it into and out of the layout manager's body and switches its
 * visibility, each on a caller's request; the layer is passed in every time and not remembered
 * here. The only state kept is the listener list. Around a skin load the manager's two notices go
 * to that list: the first is the listeners' chance to take their layer out of the old body, the
 * second to hand it to addToBody for the new one.
 */
#include "controlui/learn/LayoutControlLearningSkin.h"

#include "controlui/learn/ControlLearningLayer.h"

#include <algorithm>

namespace tarvelion_engine
{
LayoutControlLearningSkin::LayoutControlLearningSkin() : ormolay::LayoutManagerListener(true) {}

LayoutControlLearningSkin::~LayoutControlLearningSkin() = default;

std::unique_ptr<juce::Component> LayoutControlLearningSkin::createLayer(LearnControlHook learnControl)
{
    return std::make_unique<ControlLearningLayer>(std::move(learnControl));
}

void LayoutControlLearningSkin::learningFinished(juce::Component& layer)
{
    if (auto* overlay = dynamic_cast<ControlLearningLayer*>(&layer))
        overlay->dismissHoveredControl();
}

void LayoutControlLearningSkin::addToBody(juce::Component& layer)
{
    auto* manager = ormolay::LayoutManager::getInstanceWithoutCreating();
    auto* body = manager != nullptr ? manager->getBodyComponent() : nullptr;
    if (body == nullptr)
        return;
    // Added without being made visible: the layer's "visible" style decides that in the layout
    // pass below.
    body->addChildComponent(layer);
    layer.toFront(false);
    // Covering the body at once: a pass while a skin loads is held back until the load is over.
    layer.setBounds(body->getLocalBounds());
    manager->updateBodyLayout(juce::Time::getMillisecondCounter(), false);
}

void LayoutControlLearningSkin::removeFromBody(juce::Component& layer)
{
    // Wherever it is: the body it was put into may already be on its way out.
    if (auto* parent = layer.getParentComponent())
        parent->removeChildComponent(&layer);
}

void LayoutControlLearningSkin::setLayerShown(juce::Component& layer, bool show)
{
    // Set even while the layer is in no body: the style stays with the layer, so the pass in
    // addToBody applies it later and a shown layer comes back shown after a reload.
    if (auto* overlay = dynamic_cast<ormolay::LayoutComponent*>(&layer))
        overlay->getStyle().setProperty("visible", show ? "true" : "false");
    auto* manager = ormolay::LayoutManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->hasBody() && layer.getParentComponent() != nullptr)
        manager->updateBodyLayout(juce::Time::getMillisecondCounter(), false);
}

void LayoutControlLearningSkin::addListener(Listener* listener)
{
    // Null and repeated entries are ignored, so a listener hears each notice once.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void LayoutControlLearningSkin::removeListener(Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void LayoutControlLearningSkin::callListeners(void (Listener::*callback)())
{
    // A callback may change the list, which would invalidate a loop over it. With A, B, C where A
    // removes B, the copy still holds B but the lookup in the live list skips it; a listener added
    // meanwhile waits for the next notice.
    const auto current = listeners;
    for (auto* listener : current)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            (listener->*callback)();
}

// Sends the same notice as a rebuild, so listeners need no separate path for shut-down.
void LayoutControlLearningSkin::bodyWillBeDeleted() { callListeners(&Listener::layoutWillBeReInitialized); }

void LayoutControlLearningSkin::layoutInitializationComplete(const ormolay::LayoutManager*)
{
    callListeners(&Listener::layoutInitializationComplete);
}

void LayoutControlLearningSkin::layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource*)
{
    callListeners(&Listener::layoutWillBeReInitialized);
}
} // namespace tarvelion_engine
