#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
class Service;
class ServiceInfos;

/** The content of an upload's progress window: the status of the service's running task (its
    description and progress, read from the manager), and Cancel, which cancels that task. */
class UploadProgress : public juce::Component, private juce::Timer
{
public:
    UploadProgress(const core::Ref<Service>& service, ServiceInfos* infos);
    ~UploadProgress() override;

    void resized() override;
    juce::String getStatusText() const { return status.getText(); }
    double getShownProgress() const noexcept { return progress; }

private:
    void timerCallback() override;

    core::Ref<Service> service;
    double progress = -1.0;
    juce::Label status;
    juce::ProgressBar bar { progress };
    juce::TextButton cancel { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadProgress)
};
} // namespace remote_media
