/*
 * Keeps the record of the signed-in user current and passes changes to the listeners.
 * refreshUserInfo clears the record and raises generation; the fetch then runs in run() or, off
 * the message thread, in the caller. fetchOnce publishes under userInfoLock and calls
 * notifyListeners, which goes through the shared posted part and deliver when it is not on the
 * message thread.
 */
#include "sharing/AuthInfo.h"

#include <algorithm>

namespace remote_media
{
AuthInfo::AuthInfo(ServiceInfos* infos)
    : juce::Thread("AuthInfo"), serviceInfos(infos), posted(std::make_shared<PostedNotification>())
{
    posted->owner = this;
}

// When a concrete token has already called stopFetching, this second call finds no thread running
// and sets the same null owner again.
AuthInfo::~AuthInfo() { stopFetching(); }

void AuthInfo::stopFetching()
{
    {
        // Dropping the request first keeps run() from taking another round after the fetch in
        // progress, which the wait below sits out without a time limit.
        const std::lock_guard<std::mutex> held(userInfoLock);
        fetchPending = false;
    }
    signalThreadShouldExit();
    waitForThreadToExit(-1);
    // The thread is gone, so nothing of ours posts again; wait for a call telling the listeners.
    const std::lock_guard<std::recursive_mutex> calling(posted->callLock);
    const std::lock_guard<std::mutex> held(posted->stateLock);
    posted->owner = nullptr;
}

void AuthInfo::run()
{
    for (;;)
    {
        juce::uint64 generationAtStart = 0;
        {
            const std::lock_guard<std::mutex> held(userInfoLock);
            // The check and the clearing of threadActive share one hold of the lock. A refresh
            // therefore either sees the thread active and its request is picked up here, or sees
            // it inactive and starts it; no request falls between.
            if (!fetchPending || threadShouldExit())
            {
                threadActive = false;
                return;
            }
            fetchPending = false;
            generationAtStart = generation;
        }
        fetchOnce(generationAtStart);
    }
}

void AuthInfo::fetchOnce(juce::uint64 generationAtStart)
{
    std::shared_ptr<const UserInfo> fetched;
    if (serviceInfos != nullptr)
        fetched = serviceInfos->fetchUserInfo(*this);
    // A fetch that brought nothing publishes an empty record, so that null keeps meaning that no
    // fetch has ended since the last refresh.
    if (fetched == nullptr)
        fetched = std::make_shared<UserInfo>();
    {
        const std::lock_guard<std::mutex> held(userInfoLock);
        if (generation != generationAtStart)
            return; // a sign-out or a new token came meanwhile; a later fetch tells the listeners
        userInfo = std::move(fetched);
    }
    notifyListeners();
}

void AuthInfo::refreshUserInfo()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        bool start = false;
        {
            const std::lock_guard<std::mutex> held(userInfoLock);
            userInfo.reset();
            ++generation;
            fetchPending = true;
            if (!threadActive)
            {
                // Set before the thread starts, so a second refresh in the meantime only leaves
                // its request and does not start the thread again.
                threadActive = true;
                start = true;
            }
        }
        if (start)
        {
            // The thread may still be leaving its last round (it has let go of the lock): wait for it.
            waitForThreadToExit(-1);
            startThread();
        }
        return;
    }

    juce::uint64 generationAtStart = 0;
    {
        const std::lock_guard<std::mutex> held(userInfoLock);
        userInfo.reset();
        // Raising generation also makes a fetch under way on the token's thread drop its record:
        // one begun at 4 finds 5 and returns.
        generationAtStart = ++generation;
    }
    fetchOnce(generationAtStart);
}

std::shared_ptr<const UserInfo> AuthInfo::getUserInfo() const
{
    const std::lock_guard<std::mutex> held(userInfoLock);
    return userInfo;
}

juce::String AuthInfo::getUserName() const
{
    const auto info = getUserInfo();
    return info != nullptr ? info->userName : juce::String();
}

juce::String AuthInfo::getUserId() const
{
    const auto info = getUserInfo();
    return info != nullptr ? info->userId : juce::String();
}

juce::String AuthInfo::getUserPictureURL() const
{
    const auto info = getUserInfo();
    return info != nullptr ? info->pictureURL : juce::String();
}

juce::String AuthInfo::getUserProperty(const juce::String& name) const
{
    const auto info = getUserInfo();
    // juce::Identifier must not be made from an empty name. The local info keeps the record alive
    // while value points into it, even if another thread swaps the record.
    if (info == nullptr || name.isEmpty())
        return {};
    const auto* value = info->properties.getVarPointer(juce::Identifier(name));
    return value != nullptr ? value->toString() : juce::String();
}

void AuthInfo::addListener(Listener* listener)
{
    listeners.push_back(listener);
    listener->authInfoChanged(this);
}

void AuthInfo::removeListener(Listener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

void AuthInfo::notifyListeners()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        notifyListenersNow();
        return;
    }
    {
        const std::lock_guard<std::mutex> held(posted->stateLock);
        if (posted->owner == nullptr || posted->pending)
            return;
        posted->pending = true;
    }
    // The call holds the shared part, not the token: it may outlive the token.
    if (!juce::MessageManager::callAsync([notification = posted] { deliver(*notification); }))
    {
        const std::lock_guard<std::mutex> held(posted->stateLock);
        // Without this reset a failed post would leave pending set, and each later change from
        // another thread would be taken as already posted.
        posted->pending = false;
    }
}

void AuthInfo::deliver(PostedNotification& notification)
{
    // Held until the listeners have been told, so stopFetching on another thread waits. Both take
    // callLock before stateLock; the opposite order in one of them could deadlock.
    const std::lock_guard<std::recursive_mutex> calling(notification.callLock);
    AuthInfo* owner = nullptr;
    {
        const std::lock_guard<std::mutex> held(notification.stateLock);
        notification.pending = false; // a change from now on posts again
        owner = notification.owner;
    }
    if (owner != nullptr)
        owner->notifyListenersNow();
}

void AuthInfo::notifyListenersNow()
{
    // By index, re-reading the size: a listener may remove itself while it is told.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->authInfoChanged(this);
}
} // namespace remote_media
