#include "sharing/ServiceManager.h"

#include "foundation/core/Redaction.h"
#include "foundation/realtime/SharedInstance.h"
#include "media/transcode/Manager.h"
#include "sharing/dailymotion/DailymotionService.h"
#include "sharing/facebook/FacebookService.h"
#include "sharing/mixcloud/MixcloudService.h"
#include "sharing/soundcloud/SoundcloudService.h"
#include "sharing/youtube/YoutubeService.h"

#include <algorithm>
#include <cstdio>

namespace remote_media
{
namespace
{
using ServiceManagerHolder = realtime::SharedInstance<ServiceManager>;

/** A kept service to let go of, posted to the manager. */
struct ReleaseServiceMessage : public juce::Message
{
    explicit ReleaseServiceMessage(Service* toRelease) : service(toRelease) {}
    Service* service;
};

const char* const remoteTrackPrefix = "remote-track://";

// Up to six significant digits, no trailing zeros: 0, 42.5, 33.3333.
juce::String formatStatusProgress(float progress)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(progress));
    return juce::String(text);
}
} // namespace

ServiceManager* ServiceManager::getInstance()
{
    return ServiceManagerHolder::get([] { return new ServiceManager(); });
}

ServiceManager* ServiceManager::getInstanceWithoutCreating() noexcept
{
    return ServiceManagerHolder::getWithoutCreating();
}

void ServiceManager::deleteInstance() { ServiceManagerHolder::end(); }

const juce::StringArray& ServiceManager::getServiceWords()
{
    static const juce::StringArray words { "SOUNDCLOUD", "MIXCLOUD", "YOUTUBE", "DAILYMOTION", "FACEBOOK" };
    return words;
}

ServiceManager::PluginFactories ServiceManager::getBuiltInPlugins()
{
    // SoundCloud and YouTube make their plug-in only when the configuration names all the hosts they
    // talk to; the other three are switched on by their _ENABLED key.
    PluginFactories factories { { "SOUNDCLOUD", makeSoundcloudPlugin }, { "YOUTUBE", makeYoutubePlugin } };
    factories["MIXCLOUD"] = [](const juce::StringPairArray& configuration) -> std::unique_ptr<ServicePlugin> {
        return std::make_unique<ServicePluginImplementation<MixcloudService>>(configuration);
    };
    factories["FACEBOOK"] = [](const juce::StringPairArray& configuration) -> std::unique_ptr<ServicePlugin> {
        return std::make_unique<ServicePluginImplementation<FacebookService>>(configuration);
    };
    factories["DAILYMOTION"] = [](const juce::StringPairArray& configuration) -> std::unique_ptr<ServicePlugin> {
        return std::make_unique<ServicePluginImplementation<DailymotionService>>(configuration);
    };
    return factories;
}

ServiceManager::ServiceManager(const juce::StringPairArray& serviceConfiguration, const PluginFactories& factories)
    : configuration(serviceConfiguration)
{
    for (const auto& word : getServiceWords())
    {
        // Exactly "true": "True" or "yes" leave the service out.
        if (configuration.getValue(word + "_ENABLED", "false") != "true")
            continue;
        const auto factory = factories.find(word);
        if (factory == factories.end() || !factory->second)
            continue;
        if (auto plugin = factory->second(configuration))
            plugins.push_back(std::move(plugin));
    }
    serviceTaskPool = std::make_unique<task::TaskManager>(juce::jmax(1, static_cast<int>(plugins.size())));
}

ServiceManager::~ServiceManager()
{
    // Nobody finds the manager from here on: tasks ending meanwhile hand nothing back to it.
    ServiceManagerHolder::forget(this);
    // Every task is asked to stop and let go of first (a running upload then ends within a
    // request's time-out); the wait for the pool is bounded, so that a worker that waits for the
    // message thread (which waits here) cannot hang the shut-down.
    task::detail::callOnMessageThreadAndWait([this] { cancelAllTasks(); });
    notifiedTasks.clear();
    if (serviceTaskPool != nullptr)
        serviceTaskPool->removeAllJobs(true, requestTimeoutMs + 1000);
    const auto listeners = taskListeners;
    for (auto* listener : listeners)
        removeTaskListener(listener);
    endPool.reset();
    serviceTaskPool.reset();
    keptServices.clear();
    servicesToRelease.clear();
    plugins.clear();
}

core::Ref<Service> ServiceManager::getService(const juce::String& name, bool keep)
{
    const int index = findPluginIndex(name);
    if (index < 0)
        return {};
    core::Ref<Service> service(plugins[static_cast<size_t>(index)]->createService(configuration));
    if (keep && service != nullptr)
        keptServices.push_back(service);
    return service;
}

int ServiceManager::findPluginIndex(const juce::String& name) const
{
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i]->getName() == name)
            return static_cast<int>(i);
    return -1;
}

juce::StringArray ServiceManager::getPluginNames() const
{
    juce::StringArray names;
    for (const auto& plugin : plugins)
        names.add(plugin->getName());
    return names;
}

juce::String ServiceManager::getServiceNameForPath(const juce::String& path)
{
    if (path.startsWith(remoteTrackPrefix))
    {
        juce::String name =
            path.fromFirstOccurrenceOf(remoteTrackPrefix, false, false).upToFirstOccurrenceOf("/", false, false);
        if (name.containsChar('@'))
            name = name.fromLastOccurrenceOf("@", false, false);
        return name;
    }
    if (path.contains("soundcloud.com"))
        return "SoundCloud";
    if (path.contains("youtube.com"))
        return "Youtube";
    return {};
}

RemoteItemListing ServiceManager::listRemoteItems(const juce::String& path, bool folders, bool tracks,
                                                  const juce::String& query, int offset, int limit,
                                                  ListingProgressCallback progressCallback, void* context)
{
    const auto service = getService(getServiceNameForPath(path), false);
    if (service == nullptr)
        return {};
    return service->listRemoteItems(path, folders, tracks, query, offset, limit, progressCallback, context);
}

juce::URL ServiceManager::getStreamURL(const juce::String& path, juce::String& extraHeaders)
{
    const auto service = getService(getServiceNameForPath(path), false);
    return service != nullptr ? service->getStreamURL(path, extraHeaders) : juce::URL();
}

std::unique_ptr<juce::InputStream> ServiceManager::createInputStream(const juce::String& path, int streamKind,
                                                                     int* statusCode)
{
    const auto service = getService(getServiceNameForPath(path), false);
    return service != nullptr ? service->createInputStream(path, streamKind, statusCode) : nullptr;
}

void ServiceManager::releaseService(Service* service)
{
    if (service != nullptr)
        postMessage(new ReleaseServiceMessage(service));
}

void ServiceManager::handleMessage(const juce::Message& message)
{
    if (const auto* release = dynamic_cast<const ReleaseServiceMessage*>(&message))
    {
        servicesToRelease.push_back(release->service);
        releaseServicesNow();
    }
}

void ServiceManager::releaseServicesNow()
{
    const auto toRelease = std::move(servicesToRelease);
    servicesToRelease.clear();
    for (auto* service : toRelease)
    {
        const auto found = std::find_if(keptServices.begin(), keptServices.end(),
                                        [service](const core::Ref<Service>& kept) { return kept.get() == service; });
        if (found != keptServices.end())
            keptServices.erase(found);
    }
}

ServiceManager::TaskRef ServiceManager::addServiceTask(const core::Ref<Service>& service,
                                                       std::unique_ptr<ServiceTask> serviceTask, float priority)
{
    TaskRef result;
    task::detail::callOnMessageThreadAndWait([&] {
        if (endPool == nullptr)
        {
            endPool = std::make_unique<ServiceEndPool>();
            addTaskListener(endPool.get());
        }
        const int lane = juce::jmax(0, findPluginIndex(service != nullptr ? service->getName() : juce::String()));
        result = startTask(service, std::move(serviceTask), lane, priority);
    });
    return result;
}

void ServiceManager::addTaskListener(task::TaskListener* listener)
{
    for (const auto& service : keptServices)
    {
        const auto running = getTask(service);
        if (running == nullptr || running->getDecoratedTask() == nullptr)
            continue;
        listener->taskProgressChanged(running.get(), running->getProgress());
        running->addListener(listener);
    }
    taskListeners.push_back(listener);
}

void ServiceManager::removeTaskListener(task::TaskListener* listener)
{
    const auto found = std::find(taskListeners.begin(), taskListeners.end(), listener);
    if (found == taskListeners.end())
        return;
    // Every task told of its start carries the listener, a kept service's or not.
    for (auto* running : notifiedTasks)
        running->removeListener(listener);
    taskListeners.erase(found);
}

void ServiceManager::notifyTaskStarted(const TaskRef& started)
{
    if (started == nullptr || started->getDecoratedTask() == nullptr)
        return;
    notifiedTasks.push_back(started.get());
    for (auto* listener : taskListeners)
    {
        started->addListener(listener);
        listener->taskStarted(started.get());
        listener->taskProgressChanged(started.get(), 0.0f);
    }
}

void ServiceManager::taskTerminated(const task::Task* ended)
{
    AsyncTaskOwner::taskTerminated(ended);
    forgetNotifiedTask(ended);
}

void ServiceManager::taskCancelled(const task::Task* ended)
{
    AsyncTaskOwner::taskCancelled(ended);
    forgetNotifiedTask(ended);
}

void ServiceManager::forgetNotifiedTask(const task::Task* ended)
{
    task::detail::callOnMessageThreadAndWait([this, ended] {
        notifiedTasks.erase(std::remove_if(notifiedTasks.begin(), notifiedTasks.end(),
                                           [ended](const task::AsyncThreadedTask* t) {
                                               return static_cast<const task::Task*>(t) == ended;
                                           }),
                            notifiedTasks.end());
    });
}

juce::String ServiceManager::getTaskStatusText(const core::Ref<Service>& service) const
{
    if (serviceTaskPool == nullptr || serviceTaskPool->isPaused() || service == nullptr)
        return {};
    const auto running = getTask(service);
    if (running == nullptr)
        return {};
    return service->getName() + ": " + formatStatusProgress(running->getProgress()) + "%:" + running->getDescription();
}

bool ServiceManager::handleRedirect(const juce::String& url)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync([url] {
            if (auto* manager = getInstanceWithoutCreating())
                manager->handleRedirect(url);
        });
        return true;
    }

    juce::Logger::writeToLog("Sign-in redirect offered: " + core::redactCredentials(url));
    const juce::URL address(url);
    bool accepted = false;
    // Every one is asked, also after one took it. A copy: a service may release itself meanwhile.
    const auto kept = keptServices;
    for (const auto& service : kept)
        accepted = service->handleRedirect(address) || accepted;
    if (accepted)
        return true;
    for (const auto& plugin : plugins)
        accepted = plugin->handleRedirect(address) || accepted;
    return accepted;
}

juce::Array<ServiceEntry> ServiceManager::getServices() const
{
    juce::Array<ServiceEntry> entries;
    for (const auto& plugin : plugins)
        entries.add({ plugin->getName(), plugin->getIcon(), plugin->getAlternateIcon() });
    return entries;
}

juce::Array<ServiceEntry> ServiceManager::getServicesForFile(const juce::File& file, core::Flags kinds) const
{
    juce::Array<ServiceEntry> entries;
    std::vector<ServicePlugin*> convertible;
    for (const auto& plugin : plugins)
    {
        if (!kinds.isAnySet(static_cast<uint32_t>(plugin->getMediaKinds())))
            continue;
        if (plugin->isFileSupported(file))
            entries.add({ plugin->getName(), plugin->getIcon(), {} });
        else
            convertible.push_back(plugin.get());
    }

    const juce::String path = file.getFullPathName();
    const int dot = path.lastIndexOfChar('.');
    const juce::String extension = dot >= 0 ? path.substring(dot) : juce::String();
    auto* transcoder = transcode::Manager::getInstance();
    if (transcoder == nullptr || extension.isEmpty())
        return entries;
    for (auto* plugin : convertible)
    {
        for (const auto& piece : juce::StringArray::fromTokens(plugin->getFileWildcard(), ";", ""))
        {
            const juce::String target = piece.fromFirstOccurrenceOf("*", false, true).trim();
            if (target.isNotEmpty() && transcoder->canTranscode("file" + extension, "file" + target))
            {
                entries.add({ plugin->getName(), plugin->getIcon(), {} });
                break;
            }
        }
    }
    return entries;
}

juce::String ServiceManager::getAllFileWildcards() const
{
    juce::String all;
    for (const auto& plugin : plugins)
        all << plugin->getFileWildcard();
    return all;
}

juce::Image ServiceManager::getServiceLogo(const juce::String& name) const
{
    const int index = findPluginIndex(name);
    return index >= 0 ? plugins[static_cast<size_t>(index)]->getLogo() : juce::Image();
}

juce::Image ServiceManager::getServiceIcon(const juce::String& name) const
{
    const int index = findPluginIndex(name);
    return index >= 0 ? plugins[static_cast<size_t>(index)]->getIcon() : juce::Image();
}

bool ServiceManager::getRunningTaskLabels(ServiceEndPool::LabelMap& labels) const
{
    labels = endPool != nullptr ? endPool->getRunningTaskLabels() : ServiceEndPool::LabelMap();
    return endPool != nullptr;
}

int ServiceManager::getEndedTaskCount() const { return endPool != nullptr ? endPool->getEndedTaskCount() : 0; }

juce::String ServiceManager::getEndedTaskOutcome(const task::Task* endedTask) const
{
    return endPool != nullptr ? endPool->getOutcome(endedTask) : juce::String();
}

void ServiceManager::attachToEndedTask(const task::Task* endedTask, juce::Component* component)
{
    if (endPool != nullptr)
        endPool->attachToEndedTask(endedTask, component);
}

juce::Component* ServiceManager::getAttachedComponent(const task::Task* endedTask) const
{
    return endPool != nullptr ? endPool->getAttachedComponent(endedTask) : nullptr;
}

void ServiceManager::releaseEndedTask(const task::Task* endedTask)
{
    if (endPool != nullptr)
        endPool->releaseEndedTask(endedTask);
}
} // namespace remote_media
