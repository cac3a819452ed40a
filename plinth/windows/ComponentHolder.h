#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace plinth
{
/** Owns one content component and keeps it filling the holder. */
class ComponentHolder : public juce::Component
{
public:
    ComponentHolder() = default;
    ~ComponentHolder() override;

    /** Deletes the previous content and shows this one (owned) on top, laid out at once. */
    void setContentComponent(juce::Component* newContent);
    juce::Component* getContentComponent() const { return content.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentHolder)
};
} // namespace plinth
