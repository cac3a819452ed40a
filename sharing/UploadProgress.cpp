/*
 * Follows the task of one service, shows its current step and percentage, and closes the
 * surrounding dialog window when that task ends. Task callbacks only record what they hear and
 * trigger an asynchronous update; the label and the window are touched later, on the message
 * thread. The status text and the list of heard tasks are shared between threads under one lock,
 * while the closing result travels in an atomic where -1 means nothing to do.
 */
#include "sharing/UploadProgress.h"

#include "foundation/task/AsyncThreadedTask.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/ServiceManager.h"

namespace remote_media
{
UploadProgress::UploadProgress(Service* uploadingService, ServiceInfos* infos)
    : service(uploadingService), cancelButton(TRANS("Cancel"))
{
    // The look and feel stays owned by the infos, so the destructor takes it off again.
    if (infos != nullptr && infos->accentLookAndFeel != nullptr)
        setLookAndFeel(infos->accentLookAndFeel.get());
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->addTaskListener(this);
    addAndMakeVisible(progressBar);
    addAndMakeVisible(statusLabel);
    addAndMakeVisible(cancelButton);
    cancelButton.addListener(this);
    setSize(300, 120);
}

UploadProgress::~UploadProgress()
{
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->removeTaskListener(this);
    // A task that has ended is no longer the manager's to clean up, and would tell a deleted
    // window of its own deletion.
    std::vector<task::Task*> tasks;
    {
        const juce::ScopedLock held(statusLock);
        // The list is swapped out so that the lock is not held while calling into the tasks.
        tasks.swap(heardTasks);
    }
    for (auto* task : tasks)
        task->removeListener(this);
    // Comes after the listeners are removed, or a late report could queue another update.
    cancelPendingUpdate();
    setLookAndFeel(nullptr);
}

void UploadProgress::resized()
{
    const int w = getWidth();
    statusLabel.setBounds(20, 20, w - 40, 20);
    progressBar.setBounds(20, 50, w - 40, 20);
    cancelButton.setBounds(20, 80, w - 40, 20);
}

// The reported task is a wrapper, and the service is known only to the task inside it. Any other
// kind of task counts as foreign.
bool UploadProgress::isOwnTask(const task::Task* task) const
{
    const auto* wrapper = dynamic_cast<const task::AsyncThreadedTask*>(task);
    const auto* serviceTask =
        wrapper != nullptr ? dynamic_cast<const ServiceTask*>(wrapper->getDecoratedTask()) : nullptr;
    return serviceTask != nullptr && serviceTask->getService().get() == service.get();
}

void UploadProgress::remember(const task::Task* task)
{
    const juce::ScopedLock held(statusLock);
    auto* heard = const_cast<task::Task*>(task);
    if (std::find(heardTasks.begin(), heardTasks.end(), heard) == heardTasks.end())
        heardTasks.push_back(heard);
}

void UploadProgress::taskAboutToBeDeleted(const task::Task* task)
{
    const juce::ScopedLock held(statusLock);
    heardTasks.erase(std::remove(heardTasks.begin(), heardTasks.end(), task), heardTasks.end());
}

void UploadProgress::update(const task::Task* task)
{
    // Done before the ownership test, because other services' tasks hold this listener too and
    // must also be left in the destructor.
    remember(task);
    if (!isOwnTask(task))
        return;
    taskReported = true;
    juce::String text;
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
    {
        // "<name>: <progress>%:<description>": the third piece is the step.
        juce::StringArray pieces;
        // "Name: 40%:Sending" splits into "Name", " 40%" and "Sending". With fewer than three
        // pieces the text stays empty.
        pieces.addTokens(manager->getTaskStatusText(service), ":", "\"");
        if (pieces.size() >= 3)
            text = pieces[2].trim();
    }
    {
        const juce::ScopedLock held(statusLock);
        statusText = text;
    }
    // Tasks report percent, while the progress bar expects 0 to 1: 40 becomes 0.4.
    progress = task->getProgress() / 100.0;
    triggerAsyncUpdate();
}

void UploadProgress::taskCancelled(const task::Task* task)
{
    remember(task);
    if (isOwnTask(task))
        close(0);
}

void UploadProgress::taskTerminated(const task::Task* task)
{
    remember(task);
    if (isOwnTask(task))
        close(1);
}

void UploadProgress::close(int result)
{
    // Stored before the update is triggered, so the handler finds it. Cancelling gives 0 and a
    // normal end 1.
    closeResult = result;
    triggerAsyncUpdate();
}

void UploadProgress::buttonClicked(juce::Button* button)
{
    // Cancel does nothing until the service's own task has reported. The window is not closed
    // here; that follows from the task's own callback.
    if (button != &cancelButton || !taskReported)
        return;
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->cancelTask(service);
}

void UploadProgress::handleAsyncUpdate()
{
    {
        const juce::ScopedLock held(statusLock);
        statusLabel.setText(statusText, juce::sendNotification);
    }
    // Taking the result also resets it to -1, so one ending closes the window once, and updates
    // that only carry text stop here.
    const int result = closeResult.exchange(-1);
    if (result < 0)
        return;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
    {
        window->setVisible(false);
        window->exitModalState(result);
    }
}
} // namespace remote_media
