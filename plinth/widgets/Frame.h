#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** A thin titled frame (a group box) around one content component held inside border insets. The
    frame owns its content: it deletes its children when it is destroyed. Message thread. */
class Frame : public juce::Component
{
public:
    /** Top 15, left 20, bottom 15, right 20: the insets of every frame of the program. */
    static const juce::BorderSize<int> defaultInsets;

    /** content may be null; otherwise it becomes the visible child, placed inside the insets. */
    Frame(juce::Component* content, const juce::String& title, const juce::BorderSize<int>& insets);
    ~Frame() override;

    /** Replaces the content (the old one is removed, not deleted); null leaves the frame empty. */
    void setContent(juce::Component* content);
    /** Repaints only on a change. */
    void setTitle(const juce::String& newTitle);
    /** Places the content again only on a change. */
    void setInsets(const juce::BorderSize<int>& newInsets);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::BorderSize<int>& getInsets() const noexcept { return insets; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::String title;
    juce::BorderSize<int> insets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Frame)
};

/** An overlay of fine parallel lines, one every second pixel, drawn once into a cached image. */
class ScanLineLayer : public juce::Component
{
public:
    ScanLineLayer(const juce::String& name, bool horizontal, juce::Colour colour, float alpha);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void drawCache(int width, int height);

    bool horizontal;
    float alpha;
    juce::Colour colour;
    juce::Image cachedImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScanLineLayer)
};
} // namespace plinth
