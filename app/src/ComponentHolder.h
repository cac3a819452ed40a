#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tarvelion_program
{
/** Carries the program's interface inside a host's component (the plug-in editor): shows one
    component at a time and keeps every component it showed alive until it goes itself, so a
    replaced component that something still points at is never deleted under it. */
class ComponentHolder : public juce::Component
{
public:
    ComponentHolder();
    /** Deletes the current and every earlier component, in the order they were shown. */
    ~ComponentHolder() override;

    /** Retires the current component (kept, no longer a child) and shows this one, on top, with
        its own bounds until the holder is resized next. Null shows nothing. Takes ownership. */
    void setComponent(juce::Component* component);
    juce::Component* getComponent() const noexcept { return current.get(); }
    size_t getNumRetired() const noexcept { return retired.size(); }

    void resized() override;

private:
    void retireCurrent();

    std::unique_ptr<juce::Component> current;
    std::vector<std::unique_ptr<juce::Component>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentHolder)
};
} // namespace tarvelion_program
