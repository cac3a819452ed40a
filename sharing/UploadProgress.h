#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/task/TaskListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace remote_media
{
class Service;
class ServiceInfos;

/** The content of an upload's progress window: the step and progress of its service's task as
    the task reports them (other services' tasks are ignored), and Cancel, which stops that task.
    The window closes when the task ends or is cancelled. Reports may come on any thread; the
    label changes on the message thread. */
class UploadProgress : public juce::Component,
                       public task::TaskListener,
                       private juce::Button::Listener,
                       private juce::AsyncUpdater
{
public:
    UploadProgress(Service* service, ServiceInfos* infos);
    ~UploadProgress() override;

    void resized() override;

    void taskStarted(const task::Task* task) override { update(task); }
    void taskDescriptionChanged(const task::Task* task) override { update(task); }
    void taskProgressChanged(const task::Task* task, float) override { update(task); }
    void taskCancelled(const task::Task* task) override;
    void taskTerminated(const task::Task* task) override;
    void taskAboutToBeDeleted(const task::Task* task) override;

    juce::String getStatusText() const { return statusLabel.getText(); }
    double getShownProgress() const noexcept { return progress; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

private:
    void update(const task::Task* task);
    /** Every task that carries this window as a listener has told it something: it is left on the way out. */
    void remember(const task::Task* task);
    bool isOwnTask(const task::Task* task) const;
    void close(int result);
    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;

    // Held while the window shows: a report may still name it after its task let go of it.
    core::Ref<Service> service;
    std::atomic<bool> taskReported { false };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    juce::Label statusLabel;
    juce::TextButton cancelButton;
    juce::CriticalSection statusLock;
    juce::String statusText;
    std::atomic<int> closeResult { -1 };
    std::vector<task::Task*> heardTasks; // under statusLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadProgress)
};
} // namespace remote_media
