/*
 * Shows one owned component at a time and moves replaced ones to a retired list, from which
 * setComponent can take them back.
 */
#include "app/src/ComponentHolder.h"

#include <algorithm>

namespace tarvelion_program
{
ComponentHolder::ComponentHolder() : juce::Component("ComponentHolder") {}

ComponentHolder::~ComponentHolder()
{
    retireCurrent();
    // Resets front to back explicitly, as a vector does not promise in which order it destroys its
    // elements.
    for (auto& component : retired)
        component.reset();
    retired.clear();
}

void ComponentHolder::retireCurrent()
{
    if (current == nullptr)
        return;
    removeChildComponent(current.get());
    retired.push_back(std::move(current));
}

void ComponentHolder::setComponent(juce::Component* component)
{
    if (component != nullptr && component == current.get())
        return;
    // Must come before the search below: it appends to the retired list, which could invalidate an
    // iterator already found.
    retireCurrent();
    // A component shown before comes back from the retired list: it is owned once.
    const auto earlier =
        std::find_if(retired.begin(), retired.end(), [component](const auto& held) { return held.get() == component; });
    if (component != nullptr && earlier != retired.end())
    {
        current = std::move(*earlier);
        retired.erase(earlier);
    }
    else
        current.reset(component);
    if (current == nullptr)
        return;
    addAndMakeVisible(current.get());
    current->toFront(false);
    repaint();
}

void ComponentHolder::resized()
{
    if (current != nullptr)
        current->setBounds(getLocalBounds());
}
} // namespace tarvelion_program
