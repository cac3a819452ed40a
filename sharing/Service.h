#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/task/Task.h"
#include "foundation/task/TaskListener.h"
#include "plinth/net/StoppableObject.h"
#include "sharing/AuthInfo.h"
#include "sharing/ServiceRecords.h"

#include <boost/unordered_map.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace remote_media
{
class ServiceTask;

/** What a remote-track listing reports while it runs: (context, fraction 0 to 1); false stops it. */
using ListingProgressCallback = bool (*)(void* context, double fraction);

/** An online media service: its name and images, the files it takes, sign-in, upload, browsing
    of its remote tracks and the redirect that ends a sign-in. Counted: the manager's prototype,
    the manager's running tasks and each of its tasks hold it. Message thread, except
    performTask (a pool thread). */
class Service : public core::RefCounted
{
public:
    Service();
    /** Deletes the sign-in token first. */
    ~Service() override = 0;

    virtual juce::String getName() const { return {}; }
    virtual juce::Image getLogo() const { return {}; }
    virtual juce::Image getSmallLogo() const { return getLogo(); }
    virtual juce::Image getIcon() const { return {}; }
    virtual juce::Image getAlternateIcon() const { return {}; }
    /** Bit mask of the media the service takes (2 here). */
    virtual int getMediaKinds() const { return 2; }
    virtual bool canPlayRemoteTracks() const = 0;
    virtual bool canUpload() const = 0;
    /** The path's text after its last "." (the whole path without one) is a supported extension,
        case ignored. */
    virtual bool isFileSupported(const juce::File& file) const;
    /** "*.<extension>;" for each supported extension, in order. */
    virtual juce::String getFileWildcard() const;
    /** The upload's work, on a pool thread, called by the service's task. */
    virtual void performTask(ServiceTask& task) { juce::ignoreUnused(task); }
    virtual bool hasSignIn() const { return false; }
    /** Signs in (the login page first when asked), storing the token when asked; true when signed in. */
    virtual bool authenticate(bool storeToken, bool openLoginPageFirst) = 0;
    virtual void signOut() {}
    virtual bool checkAccess(const juce::String& remotePath)
    {
        juce::ignoreUnused(remotePath);
        return true;
    }
    virtual RemoteItemListing listRemoteItems(const juce::String& remotePath, bool folders, bool tracks,
                                              const juce::String& query, int offset, int limit,
                                              ListingProgressCallback progressCallback, void* context);
    virtual juce::URL getStreamURL(const juce::String& remotePath, juce::String& extraHeaders);
    /** A stream of the remote track (kind 1: seekable, 0: plain); null when it cannot be opened. */
    virtual std::unique_ptr<juce::InputStream> createInputStream(const juce::String& remotePath, int streamKind,
                                                                 int* statusCode);
    /** True when the address was this service's sign-in redirect and was handled. Message thread. */
    virtual bool handleRedirect(const juce::URL& url)
    {
        juce::ignoreUnused(url);
        return false;
    }
    /** Signs in when needed, asks the details and starts the upload task; a failed result when
        the user gave up. */
    virtual UploadResult upload(const UploadDetails& details)
    {
        juce::ignoreUnused(details);
        return UploadResult::failedResult;
    }
    /** The service's description, which colours its windows; null in the base. */
    virtual ServiceInfos* getServiceInfos() const { return nullptr; }

    AuthInfo* getAuthInfo() const noexcept { return authInfo.get(); }
    const UploadDetails& getLastUploadDetails() const noexcept { return lastUploadDetails; }
    const juce::StringArray& getSupportedExtensions() const noexcept { return supportedExtensions; }

    /** The recording dialog's entry: stores the details, uploads, and opens the progress window
        when the details ask for it and the upload went on. Every way an upload ends without a
        task hands a service the manager keeps back to it. */
    UploadResult uploadWithProgress(const UploadDetails& details);
    /** Starts the service's background work as a task on the manager's pool (nothing when the
        service has a running task). */
    void startTask();

    /** The colour of the service's progress window. */
    juce::Colour getWindowColour() const;

protected:
    juce::StringArray supportedExtensions;
    UploadDetails lastUploadDetails;
    std::unique_ptr<AuthInfo> authInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Service)
};

/** The background work of one service: runs the service's performTask on its lane of the
    manager's pool. Reports of the upload code become its description and progress. */
class ServiceTask : public task::Task, public plinth::StoppableObject
{
public:
    explicit ServiceTask(const core::Ref<Service>& service);
    /** Hands a service the manager keeps back to it, unless the stop did already. */
    ~ServiceTask() override;

    /** Pool thread: the service's performTask; true unless a stop was asked. */
    bool run() override;
    /** Hands the service back to the manager. */
    void onStop() override;
    /** A pause of the pool leaves an upload running. */
    bool isPausable() const override { return false; }

    bool isStopRequested() const override { return !shouldContinue(); }
    /** Asks the manager to cancel the service's task. From a pool thread the request is posted
        to the message thread (a worker never waits for it: shut-down may wait for the worker). */
    bool stop() override;

    core::Ref<Service> getService() const { return service; }

    /** The upload code's status and progress (a fraction 0 to 1), told to the listeners. */
    void setStatus(const juce::String& status) { setDescription(status, true); }
    void setProgressFraction(double fraction) { setProgress(static_cast<float>(fraction * 100.0), true); }

private:
    void releaseServiceOnce();

    core::Ref<Service> service;
    std::atomic<bool> released { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceTask)
};

/** Listens to every service task and records how each ended ("Finished <label>" or "Cancelled
    <label>", the label being the service's name), with the result window attached to it. All its
    operations take its lock for their whole run. */
class ServiceEndPool : public task::TaskListener
{
public:
    struct Entry
    {
        juce::String outcome;
        juce::Component* component = nullptr; // owned from attachToEndedTask until releaseEndedTask
    };
    using LabelMap = boost::unordered_map<const task::Task*, juce::String>;

    /** Registers with the manager's task listeners. */
    ServiceEndPool();
    /** Leaves the manager's task listeners (when it still exists); deletes attached components. */
    ~ServiceEndPool() override;

    void taskStarted(const task::Task* task) override;
    void taskProgressChanged(const task::Task* task, float progress) override;
    void taskTerminated(const task::Task* task) override;
    void taskCancelled(const task::Task* task) override;

    LabelMap getRunningTaskLabels() const;
    int getEndedTaskCount() const;
    /** The outcome text of an ended task (the service task the manager's task wraps); empty when none. */
    juce::String getOutcome(const task::Task* endedTask) const;
    void attachToEndedTask(const task::Task* endedTask, juce::Component* component);
    juce::Component* getAttachedComponent(const task::Task* endedTask) const;
    /** Removes the entry, hiding and deleting its component. */
    void releaseEndedTask(const task::Task* endedTask);

private:
    void storeLabel(const task::Task* task);
    void storeOutcome(const task::Task* task, const juce::String& prefix);

    LabelMap runningTasks;
    boost::unordered_map<const task::Task*, Entry> endedTasks;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceEndPool)
};
} // namespace remote_media
