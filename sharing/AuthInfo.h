#pragma once

#include "sharing/ServiceRecords.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

namespace remote_media
{
/** A service's sign-in token: the base of every service's token. It fetches the signed-in user's
    public information on a thread of its own ("AuthInfo") and tells its listeners on the message
    thread whenever the token or that information changes.

    The user information is published as an immutable record swapped under a lock: the token's
    thread makes a new record and swaps it in, readers on any thread take a counted copy. A fetch
    that a sign-out or a token change overtook does not publish its now stale record.

    A token may go on any thread (a service made for one request on a worker goes there): a
    notification posted to the message thread finds it gone, or the token waits for the listeners
    being told to finish before it goes. */
class AuthInfo : public juce::Thread
{
public:
    class Listener
    {
    public:
        /** token is null when what the listener shows should be cleared. Message thread, except
            from addListener and notifyListenersNow (the calling thread). */
        virtual void authInfoChanged(AuthInfo* token) = 0;

    protected:
        ~Listener() = default;
    };

    /** infos is the service's description, not owned; it makes the user requests. */
    explicit AuthInfo(ServiceInfos* infos);
    /** Cancels a pending notification and waits for a fetch in progress. */
    ~AuthInfo() override;

    /** The token's thread: fetches the user information while a fetch is asked for. */
    void run() override;

    virtual juce::String getUserName() const;
    virtual juce::String getUserId() const;
    virtual juce::String getUserPictureURL() const;
    /** The property as text; empty when absent or without user information. */
    virtual juce::String getUserProperty(const juce::String& name) const;

    /** Clears the token fields, notifies; true. */
    virtual bool signOut() = 0;
    /** The token's text form for the stored tokens. */
    virtual juce::String toText() const = 0;
    virtual void restoreFromText(const juce::String& text) = 0;
    /** Opens the service's authorisation page in the system browser. */
    virtual void openAuthorisationPage() = 0;
    /** Exchanges an authorisation code for a token. */
    virtual void requestToken(const juce::String& code) = 0;
    /** With refreshFirst, an expiring token is refreshed first when it can be. */
    virtual juce::String getAccessToken(bool refreshFirst) = 0;
    virtual void setAccessToken(const juce::String& token, bool refreshUserInformation) = 0;
    virtual bool isEmpty() const = 0;
    /** Calls every listener now, on the calling thread. */
    virtual void notifyListenersNow();

    /** Appends the listener and calls it at once with this token. Message thread. */
    void addListener(Listener* listener);
    /** Removes the first occurrence; an absent one is ignored. Message thread. */
    void removeListener(Listener* listener);
    /** On the message thread: now; elsewhere: later, on the message thread (merged). */
    void notifyListeners();
    /** Drops the user information and fetches it again: on the message thread on the token's
        thread (one at a time; a fetch under way is followed by a fresh one), elsewhere at once. */
    void refreshUserInfo();

    /** The current user information; null before a fetch ended, after a sign-out or a change. */
    std::shared_ptr<const UserInfo> getUserInfo() const;
    ServiceInfos* getServiceInfos() const noexcept { return serviceInfos; }

protected:
    void setServiceInfos(ServiceInfos* infos) noexcept { serviceInfos = infos; }
    /** Waits for the token's thread to end and for listeners being told from a posted
        notification, and lets later posted ones find nothing; concrete tokens call it first in
        their destructors, so that neither runs while their fields go. */
    void stopFetching();

private:
    /** What a notification posted from another thread reaches the token through. */
    struct PostedNotification
    {
        std::mutex stateLock; // guards owner and pending; held only briefly
        AuthInfo* owner = nullptr;
        bool pending = false;
        // Held while the listeners are told from the posted call, and by the token on its way out.
        // Recursive: a listener may let the token go from within the call.
        std::recursive_mutex callLock;
    };
    static void deliver(PostedNotification& notification);

    /** Asks fetchUserInfo and publishes the record unless the generation moved on meanwhile. */
    void fetchOnce(juce::uint64 generationAtStart);

    std::vector<Listener*> listeners;
    ServiceInfos* serviceInfos = nullptr;
    mutable std::mutex userInfoLock; // guards the four fields below
    std::shared_ptr<const UserInfo> userInfo;
    juce::uint64 generation = 0;
    bool fetchPending = false;
    bool threadActive = false;
    const std::shared_ptr<PostedNotification> posted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuthInfo)
};
} // namespace remote_media
