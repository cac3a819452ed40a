#include "sharing/Service.h"

#include "sharing/AccentLookAndFeel.h"
#include "sharing/ServiceManager.h"
#include "sharing/UploadProgress.h"
#include "sharing/WebRequests.h"

namespace remote_media
{
//==================================================================================================
Service::Service() = default;

Service::~Service() { authInfo.reset(); }

bool Service::isFileSupported(const juce::File& file) const
{
    const juce::String path = file.getFullPathName();
    const juce::String extension = path.containsChar('.') ? path.fromLastOccurrenceOf(".", false, false) : path;
    return supportedExtensions.contains(extension, true);
}

juce::String Service::getFileWildcard() const
{
    juce::String wildcard;
    for (const auto& extension : supportedExtensions)
        wildcard << "*." << extension << ";";
    return wildcard;
}

RemoteItemListing Service::listRemoteItems(const juce::String&, bool, bool, const juce::String&, int, int,
                                           ListingProgressCallback, void*)
{
    return {};
}

juce::URL Service::getStreamURL(const juce::String&, juce::String&) { return {}; }

std::unique_ptr<juce::InputStream> Service::createInputStream(const juce::String& remotePath, int streamKind,
                                                              int* statusCode)
{
    juce::String extraHeaders;
    const juce::URL url = getStreamURL(remotePath, extraHeaders);
    if (url.isEmpty())
        return nullptr;
    return openURLStream(url, streamKind, 1, extraHeaders, statusCode, nullptr);
}

juce::Colour Service::getWindowColour() const
{
    juce::Colour colour(0xff1f1f1f);
    if (authInfo != nullptr)
        if (auto* infos = authInfo->getServiceInfos(); infos != nullptr && infos->accentLookAndFeel != nullptr)
            colour = infos->accentLookAndFeel->findColour(juce::ResizableWindow::backgroundColourId);
    return colour;
}

UploadResult Service::uploadWithProgress(const UploadDetails& details)
{
    lastUploadDetails = details;
    // Held across the call: a service only the manager keeps would otherwise go with the release below.
    const core::Ref<Service> self(this);
    UploadResult result = upload(details);
    if (result.failed)
    {
        // No task was started (the form was cancelled or the upload failed): nothing else would
        // hand a kept service back.
        if (auto* manager = ServiceManager::getInstanceWithoutCreating())
            manager->releaseService(this);
        return result;
    }
    if (!details.showProgress)
        return result;

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(new UploadProgress(this, getServiceInfos()));
    options.dialogTitle = "Uploading to " + getName();
    options.dialogBackgroundColour = getWindowColour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
    return result;
}

void Service::startTask()
{
    auto* manager = ServiceManager::getInstance();
    if (manager == nullptr)
        return;
    // One task per service at a time: a second one is not even built (a task hands its service
    // back when it goes).
    if (manager->getTask(core::Ref<Service>(this)) != nullptr)
        return;
    auto serviceTask = std::make_unique<ServiceTask>(core::Ref<Service>(this));
    const auto wrapped = manager->addServiceTask(core::Ref<Service>(this), std::move(serviceTask), 0.1f);
    if (wrapped == nullptr)
        return;
    manager->notifyTaskStarted(wrapped);
    if (auto* pool = manager->getServiceTaskPool())
        wrapped->start(pool);
}

//==================================================================================================
ServiceTask::ServiceTask(const core::Ref<Service>& owner)
    : task::Task(owner != nullptr ? owner->getName() + " Upload" : juce::String(" Upload")), service(owner)
{
    setDescription("waiting", true);
}

ServiceTask::~ServiceTask() { releaseServiceOnce(); }

bool ServiceTask::run()
{
    if (service != nullptr)
        service->performTask(*this);
    return shouldContinue();
}

void ServiceTask::onStop()
{
    requestStop();
    releaseServiceOnce();
}

void ServiceTask::releaseServiceOnce()
{
    if (service == nullptr || released.exchange(true))
        return;
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->releaseService(service.get());
}

bool ServiceTask::stop()
{
    requestStop();
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->cancelTask(service);
}

//==================================================================================================
ServiceEndPool::ServiceEndPool() = default;

ServiceEndPool::~ServiceEndPool()
{
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->removeTaskListener(this);
    const juce::ScopedLock held(lock);
    for (auto& ended : endedTasks)
        delete ended.second.component;
}

void ServiceEndPool::storeLabel(const task::Task* task)
{
    const juce::ScopedLock held(lock);
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    const auto* wrapper = dynamic_cast<const task::DecoratedTask*>(task);
    const auto* serviceTask =
        wrapper != nullptr ? dynamic_cast<const ServiceTask*>(wrapper->getDecoratedTask()) : nullptr;
    if (manager == nullptr || serviceTask == nullptr)
        return;
    const juce::String status = manager->getTaskStatusText(serviceTask->getService());
    if (status.isNotEmpty())
        runningTasks[task] = status.upToFirstOccurrenceOf(":", false, false);
}

void ServiceEndPool::storeOutcome(const task::Task* task, const juce::String& prefix)
{
    const juce::ScopedLock held(lock);
    juce::String label;
    if (const auto found = runningTasks.find(task); found != runningTasks.end())
    {
        label = found->second;
        runningTasks.erase(found);
    }
    const auto* wrapper = dynamic_cast<const task::DecoratedTask*>(task);
    const task::Task* ended = wrapper != nullptr ? wrapper->getDecoratedTask() : task;
    endedTasks[ended].outcome = prefix + label;
}

void ServiceEndPool::taskStarted(const task::Task* task) { storeLabel(task); }

void ServiceEndPool::taskProgressChanged(const task::Task* task, float) { storeLabel(task); }

void ServiceEndPool::taskTerminated(const task::Task* task) { storeOutcome(task, "Finished "); }

void ServiceEndPool::taskCancelled(const task::Task* task) { storeOutcome(task, "Cancelled "); }

ServiceEndPool::LabelMap ServiceEndPool::getRunningTaskLabels() const
{
    const juce::ScopedLock held(lock);
    return runningTasks;
}

int ServiceEndPool::getEndedTaskCount() const
{
    const juce::ScopedLock held(lock);
    return static_cast<int>(endedTasks.size());
}

juce::String ServiceEndPool::getOutcome(const task::Task* endedTask) const
{
    const juce::ScopedLock held(lock);
    const auto found = endedTasks.find(endedTask);
    return found != endedTasks.end() ? found->second.outcome : juce::String();
}

void ServiceEndPool::attachToEndedTask(const task::Task* endedTask, juce::Component* component)
{
    const juce::ScopedLock held(lock);
    endedTasks[endedTask].component = component;
}

juce::Component* ServiceEndPool::getAttachedComponent(const task::Task* endedTask) const
{
    const juce::ScopedLock held(lock);
    const auto found = endedTasks.find(endedTask);
    return found != endedTasks.end() ? found->second.component : nullptr;
}

void ServiceEndPool::releaseEndedTask(const task::Task* endedTask)
{
    const juce::ScopedLock held(lock);
    const auto found = endedTasks.find(endedTask);
    if (found == endedTasks.end())
        return;
    std::unique_ptr<juce::Component> component(found->second.component);
    endedTasks.erase(found);
    if (component != nullptr)
        component->setVisible(false);
}
} // namespace remote_media
