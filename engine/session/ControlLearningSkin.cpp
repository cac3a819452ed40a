#include "engine/session/ControlLearningSkin.h"

namespace tarvelion_engine
{
namespace
{
// Set at start-up and read by learn mode, both on the message thread.
ControlLearningSkin* controlLearningSkinInstance = nullptr;
} // namespace

void ControlLearningSkin::set(ControlLearningSkin* skin) noexcept { controlLearningSkinInstance = skin; }

ControlLearningSkin* ControlLearningSkin::get() noexcept { return controlLearningSkinInstance; }

std::unique_ptr<juce::Component> WindowControlLearningSkin::createLayer(LearnControlHook learnControl)
{
    auto layer = std::make_unique<Layer>(std::move(learnControl));
    layer->setVisible(false);
    return layer;
}

void WindowControlLearningSkin::learningFinished(juce::Component& layer)
{
    if (auto* plain = dynamic_cast<Layer*>(&layer))
        plain->learningFinished();
}

void WindowControlLearningSkin::addToBody(juce::Component& layer)
{
    window.addChildComponent(layer);
    layer.setBounds(window.getLocalBounds());
    layer.toFront(false);
}

void WindowControlLearningSkin::removeFromBody(juce::Component& layer)
{
    if (layer.getParentComponent() == &window)
        window.removeChildComponent(&layer);
}

void WindowControlLearningSkin::setLayerShown(juce::Component& layer, bool show)
{
    if (layer.getParentComponent() == &window)
        layer.setBounds(window.getLocalBounds());
    layer.setVisible(show);
}

void WindowControlLearningSkin::layoutBuilt()
{
    listeners.call([](Listener& l) { l.layoutInitializationComplete(); });
}

void WindowControlLearningSkin::layoutWillBeRebuilt()
{
    listeners.call([](Listener& l) { l.layoutWillBeReInitialized(); });
}
} // namespace tarvelion_engine
