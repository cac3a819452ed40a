#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tarvelion_engine
{
/** What learn mode asks of the skin and of its learn overlay: the overlay itself, its place in the
    skin's body and its visibility there, and the two notices around a skin's (re-)initialisation.
    The program registers one at start-up; without one learn mode has no overlay. Message thread. */
class ControlLearningSkin
{
public:
    /** The overlay's call when the pointer rested on a control with a command (its address text
        and the preset name the component names), or left every such control (two empty texts). */
    using LearnControlHook = std::function<void(const juce::String& addressText, const juce::String& presetName)>;

    /** Hears the skin's layout being built and about to be rebuilt. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void layoutInitializationComplete() = 0;
        virtual void layoutWillBeReInitialized() = 0;
    };

    virtual ~ControlLearningSkin() = default;

    /** A new overlay, hidden, that calls the hook; owned by the caller. */
    virtual std::unique_ptr<juce::Component> createLayer(LearnControlHook learnControl) = 0;
    /** Tells the overlay a learn ended: it looks again at what the pointer is on. */
    virtual void learningFinished(juce::Component& layer) = 0;
    /** Puts the overlay on top of the body's children, its visibility unchanged; nothing without a body. */
    virtual void addToBody(juce::Component& layer) = 0;
    /** Takes the overlay out of the body when it is there. */
    virtual void removeFromBody(juce::Component& layer) = 0;
    /** Sets the overlay's visibility in the layout and lays the body out again. */
    virtual void setLayerShown(juce::Component& layer, bool show) = 0;

    virtual void addListener(Listener* listener) = 0;
    virtual void removeListener(Listener* listener) = 0;

    /** The program's (null: none); message thread. */
    static void set(ControlLearningSkin* skin) noexcept;
    static ControlLearningSkin* get() noexcept;
};

} // namespace tarvelion_engine
