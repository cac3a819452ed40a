#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/Service.h"
#include "sharing/ServicePlugin.h"
#include "sharing/SignIn.h"
#include "sharing/soundcloud/SoundcloudUpload.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace remote_media
{
/** SoundCloud's description: its images and colours, its hosts and its OAuth values. */
class SoundcloudServiceInfos : public ServiceInfos
{
public:
    explicit SoundcloudServiceInfos(const juce::StringPairArray& configuration);

    /** The signed-in user from "/me.json" (the token in the Authorization header). */
    std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) override;

    /** The configuration keys a deployment needs beside the switch and the client credentials. */
    static juce::StringArray getRequiredHostKeys();

    juce::String webHost;
    juce::String apiHost;
    juce::String apiV2Host;
};

/** SoundCloud's token: one access token, no refresh and no expiry. */
class SoundcloudAuthToken : public AuthInfo
{
public:
    SoundcloudAuthToken(SoundcloudServiceInfos* infos, const juce::String& storedText);
    ~SoundcloudAuthToken() override;

    juce::String toText() const override;
    void restoreFromText(const juce::String& text) override;
    void setAccessToken(const juce::String& token, bool fetchInfo) override;
    juce::String getAccessToken(bool refreshIfExpired) override;
    bool isEmpty() const override;
    bool signOut() override;
    /** Starts a sign-in attempt and opens the authorisation page in the browser. */
    void openAuthorisationPage() override;
    /** Exchanges the code (with the pending attempt's proof key) on the calling thread. */
    void requestToken(const juce::String& code) override;

    /** The authorisation page of a new attempt, without opening it. */
    juce::URL makeAuthorisationURL();
    /** "Authorization: OAuth <token>" (empty without a token). */
    juce::String getAuthorizationHeader();

private:
    SoundcloudServiceInfos& soundcloudInfos;
    mutable std::mutex tokenLock;
    juce::String accessToken;
};

class SoundcloudLoginForm : public ServiceLoginForm
{
public:
    SoundcloudLoginForm(ServiceInfos& infos, AuthInfo& token)
        : ServiceLoginForm(infos, token, "SoundCloud", "soundcloudLogo")
    {
    }
};

/** SoundCloud: sign-in, upload of audio recordings with timed comments, and remote tracks (search,
    charts, the user's folders, pasted links). */
class SoundcloudService : public Service, public juce::AsyncUpdater
{
public:
    explicit SoundcloudService(const juce::StringPairArray& configuration);
    ~SoundcloudService() override;

    juce::String getName() const override { return infos.name; }
    juce::Image getLogo() const override { return infos.logo; }
    juce::Image getIcon() const override { return infos.icon; }
    juce::Image getAlternateIcon() const override { return infos.alternateIcon; }
    int getMediaKinds() const override { return 4; }
    bool canPlayRemoteTracks() const override { return true; }
    bool canUpload() const override { return true; }
    bool hasSignIn() const override { return true; }
    ServiceInfos* getServiceInfos() const override { return &infos; }

    void performTask(ServiceTask& task) override;
    bool authenticate(bool saveToken, bool openBrowserAtOnce) override;
    void signOut() override;
    bool checkAccess(const juce::String& remotePath) override;
    RemoteItemListing listRemoteItems(const juce::String& remotePath, bool folders, bool tracks,
                                      const juce::String& query, int offset, int limit,
                                      ListingProgressCallback progressCallback, void* context) override;
    juce::URL getStreamURL(const juce::String& remotePath, juce::String& extraHeaders) override;
    bool handleRedirect(const juce::URL& url) override;
    UploadResult upload(const UploadDetails& details) override;
    void handleAsyncUpdate() override;

    SoundcloudAuthToken& getToken() const noexcept { return *token; }
    SoundcloudServiceInfos& getInfos() const noexcept { return infos; }
    const SoundcloudUploadResult& getLastResult() const noexcept { return lastResult; }
    /** The details the running upload sends. */
    SoundcloudUploadDetails& getUploadDetails() noexcept { return uploadDetails; }
    /** Makes the upload task for the service's details and starts it (nothing while one runs). */
    bool startUpload();

    /** The 43 genres: "key;display name". */
    static const juce::StringArray& getGenres();
    /** A track record from the track JSON under the parent path, with the credential (none: empty). */
    RemoteItem makeTrack(const juce::var& json, const juce::String& parentPath, const juce::String& credential);
    /** "created_at" ("2014/03/01 10:00:00 +0000") as milliseconds since 1970, read in UTC. */
    static juce::int64 parseCreatedAt(const juce::String& text);

private:
    void storeToken();

    mutable SoundcloudServiceInfos infos;
    SoundcloudAuthToken* token = nullptr;
    SoundcloudUploadDetails uploadDetails;
    std::unique_ptr<SoundcloudUploadTask> uploadTask;
    SoundcloudUploadResult lastResult;
    juce::CriticalSection taskLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundcloudService)
};

/** The plug-in when the configuration names SoundCloud's hosts and the redirect host; else null. */
std::unique_ptr<ServicePlugin> makeSoundcloudPlugin(const juce::StringPairArray& configuration);
} // namespace remote_media
