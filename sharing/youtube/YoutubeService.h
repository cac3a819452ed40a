#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/ImageURLComponent.h"
#include "sharing/Service.h"
#include "sharing/ServicePlugin.h"
#include "sharing/SignIn.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadTask.h"
#include "sharing/WebRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace remote_media
{
/** Google's OAuth endpoints on its accounts host, and the service account's values. */
class GoogleServiceInfos : public ServiceInfos
{
public:
    GoogleServiceInfos(const juce::String& name, juce::Colour accentColour, juce::Colour secondColour,
                       const juce::StringPairArray& configuration);

    juce::String clientEmail;
    juce::String clientCertUrl;
    juce::String certsUrl;
    juce::StringArray redirectHosts;
    juce::String accountsHost;
    juce::String apiHost;
};

class YoutubeServiceInfos : public GoogleServiceInfos
{
public:
    explicit YoutubeServiceInfos(const juce::StringPairArray& configuration);

    /** The signed-in user's channel (the token in a Bearer header). */
    std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) override;

    static juce::StringArray getRequiredHostKeys();

    juce::String webHost;
    juce::String dataHost;
};

/** Google's token: it expires, comes with a refresh token, is refreshed in the background when it
    has expired, and is revoked at sign-out. */
class GoogleAuthToken : public AuthInfo
{
public:
    GoogleAuthToken(GoogleServiceInfos* infos, const juce::String& storedText);
    ~GoogleAuthToken() override;

    void run() override;
    juce::String toText() const override;
    void restoreFromText(const juce::String& text) override;
    void setAccessToken(const juce::String& token, bool fetchInfo) override;
    juce::String getAccessToken(bool refreshIfExpired) override;
    bool isEmpty() const override;
    bool signOut() override;
    void openAuthorisationPage() override;
    void requestToken(const juce::String& code) override;

    /** The authorisation page of a new attempt, without opening it. */
    juce::URL makeAuthorisationURL();
    juce::String getRefreshToken() const;
    bool isExpired() const;

private:
    void refreshWhenExpired();
    void refresh();

    GoogleServiceInfos& googleInfos;
    mutable std::mutex tokenLock; // the fields below
    juce::String accessToken;
    juce::String tokenType;
    juce::String expiresInText;
    juce::String refreshToken;
    int expiresIn = 0;
    juce::Time generationTime;
    std::atomic<bool> refreshPending { false };
};

class GoogleLoginForm : public ServiceLoginForm
{
public:
    GoogleLoginForm(ServiceInfos& infos, AuthInfo& token) : ServiceLoginForm(infos, token, "Google", "logo") {}
};

class YoutubeUploadDetails : public UploadDetails
{
public:
    YoutubeUploadDetails() = default;
    /** The base part; privacyStatus empty. */
    explicit YoutubeUploadDetails(const UploadDetails& other) : UploadDetails(other) {}

    int categoryId = 0;
    juce::String privacyStatus;
};

class YoutubeUploadResult : public UploadResult
{
public:
    void parse(const juce::String& reply) override;

    /** Where the watch page lies. */
    juce::String webHost;
};

/** Announces the video with its details, then sends the file to the address the answer names. */
class YoutubeUploadTask : public UploadTask
{
public:
    YoutubeUploadTask(GoogleAuthToken& token, const juce::String& apiHost, const juce::String& webHost);

    const YoutubeUploadResult& upload(task::Task& serviceTask, const YoutubeUploadDetails& details);
    const YoutubeUploadResult& getResult() const noexcept { return result; }

    /** The announcement's JSON body, written compactly. */
    static juce::String makeMetadata(const YoutubeUploadDetails& details);

private:
    juce::String request(const juce::URL& url, const juce::String& method, const juce::String& contentType,
                         const juce::Array<FileToUpload>& files, juce::StringPairArray* responseHeaders);

    YoutubeUploadResult result;
    GoogleAuthToken& token;
    juce::String apiHost;
};

/** The video's details: title, tags, description and privacy, with the signed-in user. */
class YoutubeUploadDetailsForm : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::ComboBox::Listener,
                                 public AuthInfo::Listener
{
public:
    YoutubeUploadDetailsForm(YoutubeUploadDetails& details, ServiceInfos& infos, AuthInfo& token,
                             const juce::URL& sharingPage);
    ~YoutubeUploadDetailsForm() override;

    /** Modal: 1 (Ok), -1 (Cancel), -2 (Logout), 0 (Escape). */
    int show();

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void authInfoChanged(AuthInfo* token) override;

    juce::TextButton okButton { "Ok", TRANS("Ok") };
    juce::TextButton cancelButton { "Cancel", TRANS("Cancel") };
    juce::TextButton logoutButton { "Logout", TRANS("Logout") };
    TraversableTextEditor titleBox { "title" };
    TraversableTextEditor tagsBox { "tags" };
    TraversableTextEditor descriptionBox { "description" };
    juce::ComboBox privacy { "privacy" };

private:
    void close(int result);

    YoutubeUploadDetails& details;
    ServiceInfos& infos;
    AuthInfo& token;
    juce::ImageComponent logo { "youtubeLogo" };
    core::Ref<ImageURLComponent> userImage;
    juce::Label userName { "username" };
    juce::HyperlinkButton link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(YoutubeUploadDetailsForm)
};

/** YouTube: sign-in through Google, upload of video recordings, and pasted videos as remote tracks. */
class YoutubeService : public Service, public juce::AsyncUpdater
{
public:
    explicit YoutubeService(const juce::StringPairArray& configuration);
    ~YoutubeService() override;

    juce::String getName() const override { return infos.name; }
    juce::Image getLogo() const override { return infos.logo; }
    juce::Image getIcon() const override { return infos.icon; }
    juce::Image getAlternateIcon() const override { return infos.alternateIcon; }
    int getMediaKinds() const override { return 8; }
    bool canPlayRemoteTracks() const override { return true; }
    bool canUpload() const override { return true; }
    bool hasSignIn() const override { return true; }
    ServiceInfos* getServiceInfos() const override { return &infos; }

    void performTask(ServiceTask& task) override;
    bool authenticate(bool saveToken, bool openBrowserAtOnce) override;
    bool handleRedirect(const juce::URL& url) override;
    UploadResult upload(const UploadDetails& details) override;
    void handleAsyncUpdate() override;
    RemoteItemListing listRemoteItems(const juce::String& remotePath, bool folders, bool tracks,
                                      const juce::String& query, int offset, int limit,
                                      ListingProgressCallback progressCallback, void* context) override;
    juce::URL getStreamURL(const juce::String& remotePath, juce::String& extraHeaders) override;

    GoogleAuthToken& getToken() const noexcept { return *token; }
    YoutubeServiceInfos& getInfos() const noexcept { return infos; }
    YoutubeUploadDetails& getUploadDetails() noexcept { return uploadDetails; }
    const YoutubeUploadResult& getLastResult() const noexcept { return lastResult; }
    bool startUpload();

private:
    void storeToken();

    mutable YoutubeServiceInfos infos;
    GoogleAuthToken* token = nullptr;
    YoutubeUploadDetails uploadDetails;
    std::unique_ptr<YoutubeUploadTask> uploadTask;
    YoutubeUploadResult lastResult;
    juce::CriticalSection taskLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(YoutubeService)
};

/** The plug-in when the configuration names Google's and the video site's hosts and the redirect
    host; else null. */
std::unique_ptr<ServicePlugin> makeYoutubePlugin(const juce::StringPairArray& configuration);
} // namespace remote_media
