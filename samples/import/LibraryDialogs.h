#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
/** The content of the "Record" dialog: the recording's name and id. */
class RecordDetails : public juce::Component
{
public:
    explicit RecordDetails(const juce::String& recordingId);
    void resized() override;

private:
    juce::Label label;
};

/** The content of the "Pack" dialog: the pack's name and id; the extended form also its product id. */
class PackDetails : public juce::Component
{
public:
    PackDetails(const juce::String& packId, bool extended);
    void resized() override;

private:
    juce::Label label;
};

/** The content of the "New Pack" dialog: the product id the new pack would get. */
class NewPackDetails : public juce::Component
{
public:
    explicit NewPackDetails(bool extended);
    void resized() override;

private:
    juce::Label label;
};
} // namespace tarvelion_engine
