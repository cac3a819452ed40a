/*
 * Holds one owned content component at the full size of the holder, both when it is set and after
 * each resize.
 */
#include "plinth/windows/ComponentHolder.h"

namespace plinth
{
ComponentHolder::~ComponentHolder() { content.reset(); }

void ComponentHolder::setContentComponent(juce::Component* newContent)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the content and keep a
    // dangling pointer.
    if (newContent == content.get())
        return;
    content.reset(newContent);
    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        resized();
    }
}

void ComponentHolder::resized()
{
    if (content != nullptr)
        content->setBounds(0, 0, getWidth(), getHeight());
}
} // namespace plinth
