#pragma once

#include "foundation/core/Flags.h"
#include "foundation/task/AsyncTaskOwner.h"
#include "foundation/task/TaskManager.h"
#include "sharing/ServicePlugin.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace remote_media
{
/** One line of a service list. */
struct ServiceEntry
{
    juce::String name;
    juce::Image icon;
    juce::Image alternateIcon;
};

/** The program's online-service manager: the services the configuration switches on (one plug-in
    each), the task pool their uploads run on (one lane per plug-in), the task that runs for each
    service, the services handed out and kept, and the sign-in redirects the system hands the
    program. Process-wide; its collections live on the message thread. The client credentials of
    the configuration never leave it and the services. */
class ServiceManager : public task::AsyncTaskOwner<Service>, public juce::MessageListener
{
public:
    using TaskRef = core::Ref<task::AsyncThreadedTask>;
    /** Makes the plug-in of one switched-on service from the configuration. */
    using PluginFactory = std::function<std::unique_ptr<ServicePlugin>(const juce::StringPairArray&)>;
    /** By the service's switch word ("SOUNDCLOUD", "MIXCLOUD", "YOUTUBE", "DAILYMOTION", "FACEBOOK"). */
    using PluginFactories = std::map<juce::String, PluginFactory>;

    /** How long a request of the services may wait for an answer: the most a shut-down waits for
        a running upload after asking it to stop. */
    static constexpr int requestTimeoutMs = 5000;

    /** The manager, made on first use (empty configuration, no plug-ins); null while being made. */
    static ServiceManager* getInstance();
    static ServiceManager* getInstanceWithoutCreating() noexcept;
    /** Deletes the manager (none: nothing). */
    static void deleteInstance();
    /** The switch words in plug-in order. */
    static const juce::StringArray& getServiceWords();
    /** The services built into the program, by switch word. */
    static PluginFactories getBuiltInPlugins();

    /** A plug-in for every switch word whose "_ENABLED" value is exactly "true" and that has a
        factory, in switch-word order; a pool of one thread per plug-in (at least one). */
    explicit ServiceManager(const juce::StringPairArray& configuration = {},
                            const PluginFactories& factories = getBuiltInPlugins());
    /** Stops the running tasks, waits for the pool at most requestTimeoutMs (the requests then
        time out), then ends the pool and the plug-ins. */
    ~ServiceManager() override;

    /** A new service of the plug-in named exactly so (null when none); keep: the manager holds it
        until releaseService. */
    core::Ref<Service> getService(const juce::String& name, bool keep);
    /** The service a remote-track name or a web address belongs to ("" for none). */
    static juce::String getServiceNameForPath(const juce::String& path);
    RemoteItemListing listRemoteItems(const juce::String& path, bool folders, bool tracks, const juce::String& query,
                                      int offset, int limit, ListingProgressCallback progressCallback, void* context);
    juce::URL getStreamURL(const juce::String& path, juce::String& extraHeaders);
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& path, int streamKind, int* statusCode);

    /** Lets go of one kept reference to the service, later on the message thread. Any thread. */
    void releaseService(Service* service);
    int getNumKeptServices() const noexcept { return static_cast<int>(keptServices.size()); }

    /** Registers a service task on its service's lane (lane 0 when the service has no plug-in). */
    TaskRef addServiceTask(const core::Ref<Service>& service, std::unique_ptr<ServiceTask> task, float priority);
    void addTaskListener(task::TaskListener* listener);
    void removeTaskListener(task::TaskListener* listener);
    void notifyTaskStarted(const TaskRef& task);
    /** "<name>: <progress>%:<description>" of the service's running task; "" when none or paused. */
    juce::String getTaskStatusText(const core::Ref<Service>& service) const;

    /** Offers a sign-in redirect to the kept services, then (when none took it) to the plug-ins'
        prototypes, each asked in turn; true when one took it. The address is logged with its
        credentials masked. From another thread it is handed to the message thread (true). */
    bool handleRedirect(const juce::String& url);
    bool handleRedirect(const juce::URL& url) { return handleRedirect(url.toString(true)); }

    juce::Array<ServiceEntry> getServices() const;
    /** The plug-ins of those kinds taking the file as it is, then those whose formats the
        transcoder can write from it. */
    juce::Array<ServiceEntry> getServicesForFile(const juce::File& file, core::Flags kinds) const;
    juce::String getAllFileWildcards() const;
    juce::Image getServiceLogo(const juce::String& name) const;
    juce::Image getServiceIcon(const juce::String& name) const;
    int getNumPlugins() const noexcept { return static_cast<int>(plugins.size()); }
    juce::StringArray getPluginNames() const;
    task::TaskManager* getServiceTaskPool() const noexcept { return serviceTaskPool.get(); }

    /** The end pool's records (nothing, empty, 0 or null without an end pool). */
    bool getRunningTaskLabels(ServiceEndPool::LabelMap& labels) const;
    int getEndedTaskCount() const;
    juce::String getEndedTaskOutcome(const task::Task* endedTask) const;
    void attachToEndedTask(const task::Task* endedTask, juce::Component* component);
    juce::Component* getAttachedComponent(const task::Task* endedTask) const;
    void releaseEndedTask(const task::Task* endedTask);

    void handleMessage(const juce::Message& message) override;
    void taskTerminated(const task::Task* task) override;
    void taskCancelled(const task::Task* task) override;

private:
    void forgetNotifiedTask(const task::Task* task);
    int findPluginIndex(const juce::String& name) const;
    void releaseServicesNow();

    const juce::StringPairArray configuration;
    std::vector<std::unique_ptr<ServicePlugin>> plugins;
    std::vector<core::Ref<Service>> keptServices;
    std::vector<Service*> servicesToRelease;
    std::vector<task::TaskListener*> taskListeners;
    // The tasks notifyTaskStarted gave the listeners, until they end (the owner holds them).
    std::vector<task::AsyncThreadedTask*> notifiedTasks;
    std::unique_ptr<ServiceEndPool> endPool;
    std::unique_ptr<task::TaskManager> serviceTaskPool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceManager)
};
} // namespace remote_media
