#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/ImageURLComponent.h"
#include "sharing/Service.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadTask.h"
#include "sharing/WebRequests.h"
#include "sharing/core/ArtworkButtons.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace remote_media
{
/** Facebook's description, from the service configuration ("FACEBOOK_CLIENTID",
    "FACEBOOK_CLIENTSECRET", the web host "FACEBOOK_WEBHOST", the graph host "FACEBOOK_GRAPHHOST",
    the Open Graph namespace "FACEBOOK_NAMESPACE" and the product's site "FACEBOOK_SITEURL"). */
class FacebookServiceInfos : public ServiceInfos
{
public:
    explicit FacebookServiceInfos(const juce::StringPairArray& configuration);

    /** The user's id, name, picture and e-mail ("/me"). */
    std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) override;

    juce::String webBase;
    juce::String graphBase;
    juce::String openGraphNamespace;
    juce::String siteUrl;
};

class FacebookAuthToken;

/** The browser of the sign-in: it loads the service's pages and catches the redirect that carries
    the token in its fragment. */
class FacebookWebBrowser : public juce::WebBrowserComponent, private juce::Timer
{
public:
    FacebookWebBrowser(FacebookAuthToken& token);
    bool pageAboutToLoad(const juce::String& newURL) override;
    void pageFinishedLoading(const juce::String& url) override;
    bool pageLoadHadNetworkError(const juce::String& errorInfo) override;

    /** Ends a browser whose window has closed. The framework's web view must not be deleted while
        its page process still talks to it: its reader thread waits for the message thread to take
        each message, so a deletion on the message thread meanwhile never returns. The browser is
        sent to an empty page, which cuts short whatever was loading, and deleted once that page has
        loaded and nothing more has come for a while (the loads cut short are told in a burst
        around it); the window goes with it. */
    static void retire(std::unique_ptr<FacebookWebBrowser> browser, std::unique_ptr<juce::DialogWindow> window);
    /** Browsers closed and not yet deleted. */
    static int countRetiring();

private:
    void windowCloseRequest() override;
    void newWindowAttemptingToLoad(const juce::String& url) override;
    void timerCallback() override;
    void heardFromPage();
    /** Closed and on its way out: retire let go of its token. */
    bool isRetiring() const noexcept { return token == nullptr; }

    FacebookAuthToken* token;
    bool closedPageLoaded = false;
};

/** Facebook's sign-in token: an access token that comes back in the redirect's fragment, in the
    token's own browser window, with its lifetime. */
class FacebookAuthToken : public AuthInfo
{
public:
    static constexpr int settingId = static_cast<int>(0xff050000) + 8; // "FacebookAuthToken"
    /** What the service does with the tokens its browser caught, and when the browser was closed. */
    using TokensCallback = std::function<void(const juce::String& accessToken, const juce::String& expiresIn)>;

    FacebookAuthToken(FacebookServiceInfos* infos, const juce::String& storedText);
    ~FacebookAuthToken() override;

    bool signOut() override;
    juce::String toText() const override;
    void restoreFromText(const juce::String& text) override;
    void openAuthorisationPage() override { openLoginPage({}); }
    /** Opens the sign-in page (after the logout page of tokenToLogOut, when given) in the browser's
        window, which does not block. */
    void openLoginPage(const juce::String& tokenToLogOut);
    /** Exchanges a code (a form-encoded answer). */
    void requestToken(const juce::String& code) override;
    juce::String getAccessToken(bool refreshFirst) override;
    void setAccessToken(const juce::String& token, bool refreshUserInformation) override;
    bool isEmpty() const override;
    void setTokens(const juce::String& access, const juce::String& expiresIn);
    /** An expired token opens the sign-in page again, later on the message thread. */
    void checkExpiry();

    /** The sign-in page's address for a new attempt (its state). */
    juce::URL createLoginURL();
    /** The browser's hand-off: an address under the redirect URI closes the window, and its
        fragment's token is given to onTokens when its state is the attempt's. True for every
        address (every page loads). */
    bool catchRedirect(const juce::String& address);
    /** The browser's window was closed by the user. */
    void browserClosed();
    bool isBrowserShowing() const;
    int getExpiresIn() const;

    TokensCallback onTokens;
    std::function<void()> onBrowserClosed;
    /** Shows a page in place of the browser's window when set (a process that cannot host the web
        view hands the page on). */
    std::function<void(const juce::URL&)> pageOpener;

private:
    FacebookServiceInfos& getInfos() const { return *static_cast<FacebookServiceInfos*>(getServiceInfos()); }
    void closeBrowser();

    mutable std::mutex fieldLock;
    juce::String accessToken;
    juce::Time generationTime;
    int expiresIn = 0;
    // Made when the sign-in page first opens.
    std::unique_ptr<FacebookWebBrowser> browser;
    std::unique_ptr<juce::DialogWindow> window;
    std::shared_ptr<bool> lifeline = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FacebookAuthToken)
};

/** The details of a Facebook story: at most five tags. */
class FacebookUploadDetails : public UploadDetails
{
public:
    FacebookUploadDetails() = default;
    explicit FacebookUploadDetails(const UploadDetails& details) : UploadDetails(details) { maxTags = 5; }
};

/** The answer of the story: "View" of the new post, or the service's error. */
class FacebookUploadResult : public UploadResult
{
public:
    explicit FacebookUploadResult(const juce::String& site = {}) : webSite(site) {}
    void parse(const juce::String& reply) override;

    juce::String webSite;
};

/** The details form: who is signed in, the story's picture, title, track count and message. */
class FacebookUploadDetailsForm : public juce::Component,
                                  private juce::TextEditor::Listener,
                                  private juce::Button::Listener,
                                  private AuthInfo::Listener
{
public:
    FacebookUploadDetailsForm(ServiceInfos& infos, FacebookUploadDetails& details, AuthInfo& token);
    ~FacebookUploadDetailsForm() override;

    int show();
    void close(int result);

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void authInfoChanged(AuthInfo* token) override;

    ServiceInfos& infos;
    FacebookUploadDetails& details;
    AuthInfo& token;
    juce::ImageComponent trackImage { "trackImage" };

public:
    ArtworkButtons artworkButtons;

private:
    core::Ref<ImageURLComponent> userImage;
    juce::TextButton logoutButton { "Logout", TRANS("Logout") };
    juce::TextButton okButton { "Ok", TRANS("Ok") };
    juce::TextButton cancelButton { "Cancel", TRANS("Cancel") };
    juce::Label userLine { "username" };
    TraversableTextEditor titleEditor { "title" };
    juce::Label trackCount;
    TraversableTextEditor descriptionEditor { "description" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FacebookUploadDetailsForm)
};

/** Publishes one story: the picture staged first when there is one, then the "mix" action. */
class FacebookUploadTask : public UploadTask
{
public:
    FacebookUploadTask(FacebookServiceInfos& infos, FacebookAuthToken& token);

    FacebookUploadResult& run(const FacebookUploadDetails& details, task::Task& serviceTask);
    /** A temporary PNG of the details' picture (halved while both sides exceed 500); "" without one. */
    static juce::String prepareArtwork(const UploadDetails& details);
    /** The story object: "fb" then "og" (description, type, url, title, and image when staged). */
    juce::String makeStory(const UploadDetails& details, const juce::String& stagedAddress) const;

private:
    static bool reportProgress(void* context, int sent, int total);

    FacebookServiceInfos& infos;
    FacebookAuthToken& token;
    FacebookUploadResult result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FacebookUploadTask)
};

/** Facebook: stories of a mixed playlist, after a sign-in in the service's own browser. */
class FacebookService : public Service, public juce::AsyncUpdater
{
public:
    explicit FacebookService(const juce::StringPairArray& configuration);
    ~FacebookService() override;

    juce::String getName() const override { return infos.name; }
    juce::Image getLogo() const override { return infos.logo; }
    juce::Image getIcon() const override { return infos.icon; }
    juce::Image getAlternateIcon() const override { return infos.alternateIcon; }
    int getMediaKinds() const override { return 32; }
    bool canPlayRemoteTracks() const override { return false; }
    bool canUpload() const override { return true; }
    void performTask(ServiceTask& task) override;
    bool hasSignIn() const override { return true; }
    bool authenticate(bool storeToken, bool openLoginPageFirst) override;
    bool authenticateWithLogout(bool storeToken, const juce::String& tokenToLogOut);
    /** Tokens come only from the service's own browser: every address handed over is refused. */
    bool handleRedirect(const juce::URL& url) override;
    UploadResult upload(const UploadDetails& details) override;
    ServiceInfos* getServiceInfos() const override { return const_cast<FacebookServiceInfos*>(&infos); }

    /** Shows the result window and hangs it in the end pool. */
    void handleAsyncUpdate() override;

    FacebookAuthToken& getToken() const { return *static_cast<FacebookAuthToken*>(authInfo.get()); }
    const FacebookUploadResult& getResult() const noexcept { return result; }
    const task::Task* getEndedTask() const noexcept { return endedTask; }
    bool isUploadWaiting() const noexcept { return uploadWaiting; }
    void storeToken();

private:
    /** The browser's tokens: stored, and a waiting upload goes on. */
    void acceptTokens(const juce::String& access, const juce::String& expiresIn);
    /** The browser closed without a sign-in: a waiting upload ends. */
    void cancelWaitingUpload();

    FacebookUploadDetails uploadDetails;
    std::unique_ptr<FacebookUploadTask> uploadTask;
    FacebookServiceInfos infos;
    FacebookUploadResult result;
    bool uploadWaiting = false;
    UploadDetails waitingDetails;
    // Held while an upload waits for the sign-in: the browser's window is the service's.
    core::Ref<Service> waitingSelf;
    std::atomic<const task::Task*> endedTask { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FacebookService)
};
} // namespace remote_media
