#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/ImageURLComponent.h"
#include "sharing/Service.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadTask.h"
#include "sharing/WebRequests.h"
#include "sharing/core/CodeLoginForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace remote_media
{
/** Mixcloud's description, from the service configuration ("MIXCLOUD_CLIENTID",
    "MIXCLOUD_CLIENTSECRET", the web host "MIXCLOUD_WEBHOST", the API host "MIXCLOUD_APIHOST", the
    redirect host "OAUTH_REDIRECTHOST", "MIXCLOUD_PKCE"). */
class MixcloudServiceInfos : public ServiceInfos
{
public:
    explicit MixcloudServiceInfos(const juce::StringPairArray& configuration);

    /** The user's name and picture ("/me/"). */
    std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) override;

    juce::String apiBase;
    /** The web site's plain address, without a trailing "/". */
    juce::String webSite;
    bool usePkce = false;
};

/** Mixcloud's sign-in token: an access token that does not expire. */
class MixcloudAuthToken : public AuthInfo
{
public:
    static constexpr int settingId = static_cast<int>(0xff050000) + 3; // "MixcloudAuthToken"

    MixcloudAuthToken(MixcloudServiceInfos* infos, const juce::String& storedText);
    ~MixcloudAuthToken() override;

    bool signOut() override;
    juce::String toText() const override;
    void restoreFromText(const juce::String& text) override;
    void openAuthorisationPage() override;
    void requestToken(const juce::String& code) override;
    juce::String getAccessToken(bool refreshFirst) override;
    void setAccessToken(const juce::String& token, bool refreshUserInformation) override;
    bool isEmpty() const override;

    /** The authorisation page's address, starting a new sign-in attempt. */
    juce::URL createAuthorisationURL();

private:
    MixcloudServiceInfos& getInfos() const { return *static_cast<MixcloudServiceInfos*>(getServiceInfos()); }

    mutable std::mutex fieldLock;
    juce::String accessToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixcloudAuthToken)
};

class MixcloudLoginForm : public CodeLoginForm
{
public:
    MixcloudLoginForm(ServiceInfos& infos, AuthInfo& token) : CodeLoginForm(infos, token, "mixcloudLogo") {}
};

/** The details of a Mixcloud upload: at most five tags in all. */
class MixcloudUploadDetails : public UploadDetails
{
public:
    MixcloudUploadDetails() = default;
    explicit MixcloudUploadDetails(const UploadDetails& details) : UploadDetails(details) { maxTags = 5; }
};

/** The answer of the upload: "View" and "Edit" of the new show, or the service's error. */
class MixcloudUploadResult : public UploadResult
{
public:
    explicit MixcloudUploadResult(const juce::String& site = {}) : webSite(site) {}
    void parse(const juce::String& reply) override;

    juce::String webSite;
};

/** The details form of an upload: the user, the show's picture, title, tags and description. */
class MixcloudUploadDetailsForm : public juce::Component,
                                  private juce::TextEditor::Listener,
                                  private juce::Button::Listener
{
public:
    MixcloudUploadDetailsForm(ServiceInfos& infos, MixcloudUploadDetails& details, AuthInfo& token);
    ~MixcloudUploadDetailsForm() override;

    /** 1 confirmed, -1 cancelled, -2 logout, 0 closed. */
    int show();
    void close(int result);

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void showTitleState();

    ServiceInfos& infos;
    MixcloudUploadDetails& details;
    juce::ImageComponent logo { "mixcloudLogo" };
    juce::ImageComponent trackImage { "trackImage" };

public:
    ArtworkButtons artworkButtons;

private:
    core::Ref<ImageURLComponent> userImage;
    juce::TextButton logoutButton { "Logout", TRANS("Logout") };
    juce::TextButton okButton { "Ok", TRANS("Ok") };
    juce::TextButton cancelButton { "Cancel", TRANS("Cancel") };
    juce::Label userName { "username" };
    TraversableTextEditor titleEditor { "title" };
    TraversableTextEditor tagsEditor { "tags" };
    TraversableTextEditor descriptionEditor { "description" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixcloudUploadDetailsForm)
};

/** The entry of a track list at index; an empty entry past its end. */
TrackListEntry getTrackListEntry(const juce::Array<TrackListEntry>& trackList, int index);

/** One upload in a single multipart request: the recording (converted when asked), its texts,
    tags, track list and picture. */
class MixcloudUploadTask : public UploadTask
{
public:
    MixcloudUploadTask(MixcloudServiceInfos& infos, MixcloudAuthToken& token);
    ~MixcloudUploadTask() override;

    MixcloudUploadResult& run(const MixcloudUploadDetails& details, task::Task& serviceTask);

    /** The picture sent for one of that size: halved while both sides exceed the limits. */
    static juce::Rectangle<int> fitPicture(int width, int height, int widthLimit = 1000, int heightLimit = 1000);

private:
    static bool reportProgress(void* context, int sent, int total);

    MixcloudServiceInfos& infos;
    MixcloudAuthToken& token;
    MixcloudUploadResult result;
    juce::File pictureFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixcloudUploadTask)
};

/** Mixcloud: shows with their track lists, after a sign-in. */
class MixcloudService : public Service, public juce::AsyncUpdater
{
public:
    explicit MixcloudService(const juce::StringPairArray& configuration);
    ~MixcloudService() override;

    juce::String getName() const override { return infos.name; }
    juce::Image getLogo() const override { return infos.logo; }
    juce::Image getIcon() const override { return infos.icon; }
    juce::Image getAlternateIcon() const override { return infos.alternateIcon; }
    int getMediaKinds() const override { return 4; }
    bool canPlayRemoteTracks() const override { return false; }
    bool canUpload() const override { return true; }
    void performTask(ServiceTask& task) override;
    bool hasSignIn() const override { return true; }
    bool authenticate(bool storeToken, bool openLoginPageFirst) override;
    bool handleRedirect(const juce::URL& url) override;
    UploadResult upload(const UploadDetails& details) override;
    ServiceInfos* getServiceInfos() const override { return const_cast<MixcloudServiceInfos*>(&infos); }

    /** Attaches the result window to the end pool (it is never shown at once). */
    void handleAsyncUpdate() override;

    MixcloudAuthToken& getToken() const { return *static_cast<MixcloudAuthToken*>(authInfo.get()); }
    const MixcloudUploadResult& getResult() const noexcept { return result; }
    const task::Task* getEndedTask() const noexcept { return endedTask; }
    void storeToken();

private:
    MixcloudServiceInfos infos;
    MixcloudUploadDetails uploadDetails;
    std::unique_ptr<MixcloudUploadTask> uploadTask;
    MixcloudUploadResult result;
    std::atomic<const task::Task*> endedTask { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixcloudService)
};
} // namespace remote_media
