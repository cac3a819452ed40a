/*
 * Signs a user in to Facebook through an embedded browser and publishes a playlist as an Open
 * Graph story. The login redirect carries the token in its address: the browser shows new
 * addresses to the token object, which picks out the values, closes the browser and hands them to
 * the service. The service stores them as text in the settings and resumes an upload that was
 * waiting for the sign-in. An upload runs the details form in a modal loop, then a task sends the
 * artwork and the story, and an async update shows the result on the message thread. A closed
 * browser is not deleted at once but kept in a list until an empty page has loaded and its page
 * has fallen silent.
 */
#include "sharing/facebook/FacebookService.h"

#include "foundation/core/DocumentReader.h"
#include "platform/windows/WebViewLibraries.h"
#include "settings/ProgramServices.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"
#include "sharing/core/CodeLoginForm.h"
#include "sharing/core/PendingSignIn.h"

namespace remote_media
{
namespace
{
// Accepts digits only, after trimming: " 5184000 " gives 5184000, while "-5", "3.5" and empty text
// give 0. With a lifetime of 0, checkExpiry takes a token as expired as soon as any time has
// passed since it was generated.
int readFacebookSeconds(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly("0123456789") ? trimmed.getIntValue() : 0;
}

/** The browser's window: closing it tells the token. */
class FacebookBrowserWindow : public juce::DialogWindow
{
public:
    // The two flags mean that Escape does not act as the close button and that the window goes on
    // the desktop at once.
    FacebookBrowserWindow(FacebookAuthToken& signInToken, juce::Colour background)
        : juce::DialogWindow("Facebook", background, false, true), token(signInToken)
    {
    }
    // The window neither hides nor deletes itself here: browserClosed hands it over together with
    // the browser, cancels the pending sign-in and lets the service drop an upload that waits for
    // it.
    void closeButtonPressed() override { token.browserClosed(); }

private:
    FacebookAuthToken& token;
};

// Draws a white tick on a blue disc in a transparent 60 x 60 image. It stands in for a thumbnail,
// as parse takes nothing but an id from a successful reply.
juce::Image makeConfirmationPicture()
{
    juce::Image image(juce::Image::ARGB, 60, 60, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xff3b5998));
    g.fillEllipse(2.0f, 2.0f, 56.0f, 56.0f);
    g.setColour(juce::Colours::white);
    juce::Path tick;
    tick.startNewSubPath(16.0f, 31.0f);
    tick.lineTo(26.0f, 41.0f);
    tick.lineTo(45.0f, 20.0f);
    g.strokePath(tick, juce::PathStrokeType(5.0f));
    return image;
}
} // namespace

//==================================================================================================
FacebookServiceInfos::FacebookServiceInfos(const juce::StringPairArray& configuration)
    : ServiceInfos("Facebook", juce::Colour(0xff3b5998), juce::Colour(0xff555555))
{
    logo = makeServiceImage(name, accentColour, 180, 104);
    icon = makeServiceImage(name, accentColour, 20, 16);
    alternateIcon = makeServiceImage(name, secondColour, 20, 16);
    accentLookAndFeel->setColour(juce::TextButton::buttonColourId, juce::Colour(0x7fd3d3d3));
    accentLookAndFeel->setColour(juce::TextButton::textColourOnId, juce::Colour(0xff555555));
    accentLookAndFeel->setColour(juce::TextButton::textColourOffId, juce::Colour(0xff555555));
    // These two come before the addresses built from them. A configured host thus moves the login
    // page, the redirect address and the graph requests together.
    webBase = makeServiceAddress(configuration.getValue("FACEBOOK_WEBHOST", "www.facebook.com"), {});
    graphBase = makeServiceAddress(configuration.getValue("FACEBOOK_GRAPHHOST", "graph.facebook.com"), {});
    authorizeUrl = webBase + "/dialog/oauth";
    tokenUrl = graphBase + "/oauth/access_token";
    clientId = configuration.getValue("FACEBOOK_CLIENTID", {});
    clientSecret = configuration.getValue("FACEBOOK_CLIENTSECRET", {});
    // Sent to Facebook as redirect_uri and also compared by catchRedirect as a prefix of each new
    // page address, so both uses must share this one string.
    redirectUri = webBase + "/connect/login_success.html";
    scope = "publish_actions,email";
    // Prefixes the story's object type and its action: the default gives "tarvelion:playlist" and
    // "tarvelion:mix".
    openGraphNamespace = configuration.getValue("FACEBOOK_NAMESPACE", "tarvelion");
    siteUrl = configuration.getValue("FACEBOOK_SITEURL", {});
}

// Makes a blocking request for the signed-in user's profile. Properties missing from the reply
// read as void and become empty strings, so the caller gets a UserInfo with empty fields rather
// than a null pointer.
std::unique_ptr<UserInfo> FacebookServiceInfos::fetchUserInfo(AuthInfo& token)
{
    auto info = std::make_unique<UserInfo>();
    const juce::URL address = juce::URL(graphBase + "/me")
                                  .withParameter("access_token", token.getAccessToken(true))
                                  .withParameter("fields", "id,name,picture,email");
    juce::var reply;
    core::readJson(readURL(address, false), reply);
    info->userId = reply["id"].toString();
    info->userName = reply["name"].toString();
    info->properties.set("email", reply["email"].toString());
    // The address is nested three levels deep, as in {"picture":{"data":{"url":"..."}}}. If a
    // level is missing, the next lookup gives void again and the address ends up empty.
    info->pictureURL = reply["picture"]["data"]["url"].toString();
    // Posted so that the settings are saved on the message thread, whichever thread made the
    // request.
    juce::MessageManager::callAsync([] { tarvelion_program::getProgramServices().saveSettings(); });
    return info;
}

//==================================================================================================
FacebookWebBrowser::FacebookWebBrowser(FacebookAuthToken& signInToken)
    : juce::WebBrowserComponent(juce::WebBrowserComponent::Options().withKeepPageLoadedWhenBrowserIsHidden()),
      token(&signInToken)
{
    platform::keepWebViewLibrariesLoaded();
    // openLoginPage fits its window to this size, so it also decides how large the sign-in window
    // opens.
    setBounds(0, 0, 1000, 500);
    setInterceptsMouseClicks(true, true);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
}

// Returning false would stop the load. A retired browser has no token and lets everything through,
// which its closing page depends on. catchRedirect may retire this very browser while the call is
// still on the stack, so the deletion has to happen later and the token is not read again here.
bool FacebookWebBrowser::pageAboutToLoad(const juce::String& newURL)
{
    heardFromPage();
    return token == nullptr || token->catchRedirect(newURL);
}

namespace
{
// The page a closed browser is sent to: it loads nothing and runs nothing.
const juce::String closedPage = "data:text/plain,";

/** Closed browsers until their last page has loaded (message thread only). */
class RetiringBrowsers : public juce::DeletedAtShutdown
{
public:
    struct Entry
    {
        // Declared before the window, so it is destroyed after it: the window may still point to
        // the browser as its content.
        std::unique_ptr<FacebookWebBrowser> browser;
        std::unique_ptr<juce::DialogWindow> window;

        /** Deletes the window, which shows the browser without owning it. */
        void dropWindow()
        {
            // A second call does nothing. That happens in the normal course, as remove calls this
            // again after retire's posted callback has already dropped the window.
            if (window != nullptr)
                window->clearContentComponent();
            window.reset();
        }
    };

    ~RetiringBrowsers() override
    {
        // The message loop has ended: a browser whose page still talks can no longer be deleted
        // without hanging the quit. Its page process ends when this process does.
        for (auto& entry : entries)
        {
            entry.dropWindow();
            juce::ignoreUnused(entry.browser.release());
        }
        // JUCE's singleton pointer is cleared here, so that getInstanceWithoutCreating gives null
        // from now on and callbacks that come late find no list.
        clearSingletonInstance();
    }

    // A null argument finds nothing, because retire refuses null browsers. A SafePointer whose
    // browser has gone therefore ends as "not found".
    Entry* find(const FacebookWebBrowser* browser)
    {
        for (auto& entry : entries)
            if (entry.browser.get() == browser)
                return &entry;
        return nullptr;
    }

    // Called from the timer of the browser itself, so the calling object no longer exists when
    // this returns.
    void remove(const FacebookWebBrowser* browser)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->browser.get() == browser)
            {
                // Out of the list first: the browser's end may deliver messages of its own.
                auto entry = std::move(*it);
                entries.erase(it);
                entry.dropWindow();
                entry.browser.reset();
                return;
            }
    }

    // A pointer returned by find holds only until an entry is added or erased, as either may move
    // the elements.
    std::vector<Entry> entries;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(RetiringBrowsers)
};

JUCE_IMPLEMENT_SINGLETON(RetiringBrowsers)
} // namespace

// Takes over both objects and starts the slow end of the browser: the token link is cut, the pair
// is listed, and a posted callback drops the window and loads the empty page. pageFinishedLoading
// then notes that page, and the timer removes the entry after the silence. A null browser is
// normal here, since closeBrowser may run with nothing open.
void FacebookWebBrowser::retire(std::unique_ptr<FacebookWebBrowser> browser, std::unique_ptr<juce::DialogWindow> window)
{
    if (browser == nullptr)
        return;
    // The token may be destroyed long before the browser is, so the link goes before anything else
    // happens.
    browser->token = nullptr;
    // Must be taken before the next line, which moves the browser out of the pointer.
    const juce::Component::SafePointer<FacebookWebBrowser> held(browser.get());
    RetiringBrowsers::getInstance()->entries.push_back({ std::move(browser), std::move(window) });
    // After the callback this may run in (the window's close button, the page's redirect) has returned.
    juce::MessageManager::callAsync([held] {
        // By the time this runs the list may have been deleted at shutdown or the entry removed;
        // both cases end at the null check.
        auto* retiring = RetiringBrowsers::getInstanceWithoutCreating();
        auto* entry = retiring != nullptr ? retiring->find(held.getComponent()) : nullptr;
        if (entry == nullptr)
            return;
        entry->dropWindow();
        // pageFinishedLoading compares the loaded address with this same constant to recognise the
        // last page.
        entry->browser->goToURL(closedPage);
    });
}

int FacebookWebBrowser::countRetiring()
{
    // Asking for the count must not create the list, so no list counts as 0.
    auto* retiring = RetiringBrowsers::getInstanceWithoutCreating();
    return retiring != nullptr ? static_cast<int>(retiring->entries.size()) : 0;
}

namespace
{
// How long a closed browser's page process must have been silent, after the empty page has loaded,
// before the browser is deleted.
constexpr int closedPageSilenceMs = 1500;
} // namespace

// Restarts the countdown at each sign of life, since starting a running timer resets it. If the
// empty page finishes at 0 ms and another message comes at 1000 ms, the browser is deleted at
// about 2500 ms. Before the empty page has loaded nothing is timed, however long the old page
// takes.
void FacebookWebBrowser::heardFromPage()
{
    if (closedPageLoaded)
        startTimer(closedPageSilenceMs);
}

void FacebookWebBrowser::pageFinishedLoading(const juce::String& url)
{
    // The address check keeps a login page that finishes late from counting as the last one. The
    // flag has to be set before heardFromPage is called: otherwise this load would not start the
    // timer, and a browser that stays silent afterwards would stay in the list.
    if (isRetiring() && url == closedPage)
        closedPageLoaded = true;
    heardFromPage();
}

bool FacebookWebBrowser::pageLoadHadNetworkError(const juce::String& errorInfo)
{
    heardFromPage();
    // A closed browser shows no error page: its last page must be the empty one.
    return !isRetiring() && juce::WebBrowserComponent::pageLoadHadNetworkError(errorInfo);
}

void FacebookWebBrowser::windowCloseRequest()
{
    heardFromPage();
    juce::WebBrowserComponent::windowCloseRequest();
}

void FacebookWebBrowser::newWindowAttemptingToLoad(const juce::String& url)
{
    heardFromPage();
    juce::WebBrowserComponent::newWindowAttemptingToLoad(url);
}

void FacebookWebBrowser::timerCallback()
{
    // JUCE timers repeat until stopped. The stop comes first because remove deletes this object,
    // after which none of its members may be touched.
    stopTimer();
    // A timer's callback runs outside the web view's own messages, whose reader would wait for it.
    if (auto* retiring = RetiringBrowsers::getInstanceWithoutCreating())
        retiring->remove(this);
}

//==================================================================================================
FacebookAuthToken::FacebookAuthToken(FacebookServiceInfos* infos, const juce::String& storedText) : AuthInfo(infos)
{
    // Empty text, as before the first sign-in, skips the restore and with it the expiry check, so
    // no login page opens by itself.
    if (storedText.isNotEmpty())
        restoreFromText(storedText);
    getAccessToken(true);
    notifyListeners();
}

FacebookAuthToken::~FacebookAuthToken()
{
    // The order counts. Without the lifeline a login page posted by checkExpiry no longer opens,
    // then fetching is stopped while the token's fields still exist, and last the browser goes to
    // the retiring list with its link to this token cut.
    lifeline.reset();
    stopFetching();
    closeBrowser();
}

// Empties the token text only. The lifetime and generation time keep their values, which does no
// harm because checkExpiry ignores them while the text is empty. Nothing is stored here: upload
// calls storeToken afterwards.
bool FacebookAuthToken::signOut()
{
    setAccessToken({}, true);
    return true;
}

juce::String FacebookAuthToken::toText() const
{
    juce::StringPairArray fields;
    const std::lock_guard<std::mutex> held(fieldLock);
    fields.set("access_token", accessToken);
    fields.set("expires", juce::String(expiresIn));
    // Written as milliseconds since 1970, from which restoreFromText rebuilds the same moment.
    fields.set("generationTime", juce::String(generationTime.toMilliseconds()));
    return makeTokenText("FacebookAuth", fields);
}

void FacebookAuthToken::restoreFromText(const juce::String& text)
{
    // Text that is not XML leaves the token unchanged and tells no listener.
    if (core::readXml(text) == nullptr)
        return;
    const auto fields = readTokenText(text);
    // Outside the locked block below, because setAccessToken takes fieldLock itself and a
    // std::mutex cannot be locked twice by one thread. The false saves a request, as the user
    // information is fetched further down.
    setAccessToken(fields["access_token"], false);
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expiresIn = readFacebookSeconds(fields["expires"]);
        // The milliseconds are far beyond the range of an int. A double holds whole numbers up to
        // 2^53 exactly, which is ample for them.
        generationTime = juce::Time(static_cast<juce::int64>(fields["generationTime"].getDoubleValue()));
    }
    // Needs the token, the lifetime and the generation time in place, as it compares all three
    // with the present.
    checkExpiry();
    refreshUserInfo();
    notifyListeners();
}

// The "token" response type makes Facebook put the token into the redirect address itself, where
// catchRedirect reads it. Each call also begins a new pending sign-in, whose state has to come
// back with the redirect, so call this only when the page is really going to be opened.
juce::URL FacebookAuthToken::createLoginURL()
{
    auto& infos = getInfos();
    return juce::URL(infos.authorizeUrl)
        .withParameter("client_id", infos.clientId)
        .withParameter("redirect_uri", infos.redirectUri)
        .withParameter("scope", infos.scope)
        .withParameter("response_type", "token")
        .withParameter("state", PendingSignIn::begin(infos.name, {}));
}

// Returns before the user has signed in; the token arrives later through catchRedirect. With a
// token to log out, the logout page is opened first and leads on to the login page, so that
// another account can be chosen.
void FacebookAuthToken::openLoginPage(const juce::String& tokenToLogOut)
{
    juce::URL page = createLoginURL();
    // toString(true) keeps the login address's own parameters, its state among them. withParameter
    // then escapes the whole address into a single "next" value, so they do not mix with those of
    // the logout page.
    if (tokenToLogOut.isNotEmpty())
        page = juce::URL(getInfos().webBase + "/logout.php")
                   .withParameter("access_token", tokenToLogOut)
                   .withParameter("next", page.toString(true));
    // When set, it gets the page instead, and neither a browser nor a window is made.
    if (pageOpener)
    {
        pageOpener(page);
        return;
    }
    // After closeBrowser both pointers are null and a new pair is made. If the pair is still open,
    // it is reused and only sent to the new page.
    if (browser == nullptr)
        browser = std::make_unique<FacebookWebBrowser>(*this);
    if (window == nullptr)
    {
        const auto background = getInfos().accentLookAndFeel->findColour(juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<FacebookBrowserWindow>(*this, background);
        window->setUsingNativeTitleBar(true);
        // The true resizes the window to fit the browser, which is why the window's own size can
        // be used for centring below.
        window->setContentNonOwned(browser.get(), true);
        window->setResizable(true, false);
        window->centreWithSize(window->getWidth(), window->getHeight());
    }
    browser->setVisible(true);
    browser->goToURL(page.toString(true));
    window->setVisible(true);
    // Does not block: it only keeps input from the other windows until closeBrowser ends the modal
    // state.
    window->enterModalState(true);
}

// Returns true on each path, so no load is stopped; what matters is the side effect. Addresses
// that do not begin with redirectUri are left alone. For redirectUri +
// "#access_token=abc&expires_in=3600&state=xyz" the browser is closed, the state checked and "abc"
// with "3600" passed on.
bool FacebookAuthToken::catchRedirect(const juce::String& address)
{
    auto& infos = getInfos();
    if (!address.startsWith(infos.redirectUri))
        return true;
    // The values come after "#", which juce::URL does not split into parameters. With "?" in its
    // place they can be read like a query.
    const juce::URL parsed(address.replace("#", "?"));
    const juce::String access = getURLParameter(parsed, "access_token");
    const juce::String expires = getURLParameter(parsed, "expires_in");
    const juce::String state = getURLParameter(parsed, "state");
    // Closed whatever the values are, so that a refused or incomplete login also ends the window's
    // modal state.
    closeBrowser();
    // Only the page this browser was sent to, for the attempt it made, gives a token.
    if (access.isEmpty() || expires.isEmpty() || !PendingSignIn::accept(infos.name, state))
        return true;
    // The service's callback stores the token and resumes a waiting upload; without one the values
    // are only kept here.
    if (onTokens)
        onTokens(access, expires);
    else
        setTokens(access, expires);
    return true;
}

// May be called with nothing open, as the destructor does: each step checks its pointer.
// Afterwards both pointers are null, so isBrowserShowing gives false although the old browser may
// live on for a while.
void FacebookAuthToken::closeBrowser()
{
    // The false also counts the window as modal when another modal component lies on top of it.
    if (window != nullptr && window->isCurrentlyModal(false))
        window->exitModalState(1);
    if (window != nullptr)
        window->setVisible(false);
    if (browser != nullptr)
        browser->setVisible(false);
    // The next sign-in makes a new one: a hidden web view keeps its reader thread polling.
    FacebookWebBrowser::retire(std::move(browser), std::move(window));
}

// The user gave up, unlike a redirect, which closes the browser too. So the pending attempt is
// cancelled and the service is told, which lets go of the upload it was holding.
void FacebookAuthToken::browserClosed()
{
    closeBrowser();
    PendingSignIn::cancel(getInfos().name);
    if (onBrowserClosed)
        onBrowserClosed();
}

bool FacebookAuthToken::isBrowserShowing() const { return window != nullptr && window->isVisible(); }

void FacebookAuthToken::requestToken(const juce::String& code)
{
    auto& infos = getInfos();
    const juce::URL url = juce::URL(infos.tokenUrl)
                              .withParameter("code", code)
                              .withParameter("client_id", infos.clientId)
                              .withParameter("client_secret", infos.clientSecret)
                              .withParameter("redirect_uri", infos.redirectUri)
                              .withParameter("grant_type", "authorization_code");
    // The reply is read as form text such as "access_token=abc&expires=3600". The made-up address
    // in front turns it into a URL, so that the usual parameter parsing can split it.
    const juce::URL reply("dummy://reply/?" + readURL(url, true));
    setTokens(getURLParameter(reply, "access_token"), getURLParameter(reply, "expires"));
}

// The flag is ignored, as this token is not renewed on demand. The text is copied under the lock,
// so a reader on another thread does not meet a half-written string.
juce::String FacebookAuthToken::getAccessToken(bool)
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken;
}

// The lock covers the assignment alone. Held any longer, it would deadlock as soon as the refresh
// or a listener asked for the token on this thread, since getAccessToken takes the same mutex.
void FacebookAuthToken::setAccessToken(const juce::String& token, bool refreshUserInformation)
{
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        accessToken = token;
    }
    if (refreshUserInformation)
        refreshUserInfo();
    notifyListeners();
}

bool FacebookAuthToken::isEmpty() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken.isEmpty();
}

int FacebookAuthToken::getExpiresIn() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return expiresIn;
}

void FacebookAuthToken::setTokens(const juce::String& access, const juce::String& expires)
{
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        // The redirect gives only a length of time, so the moment of receipt is noted as its
        // start: 3600 seconds received at 12:00 run until 13:00.
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken(access, false);
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expiresIn = readFacebookSeconds(expires);
    }
    refreshUserInfo();
    notifyListeners();
}

// A token generated at 10:00 with 3600 seconds still counts at 11:00:00 and is expired just after.
// An empty token is not expired, so a signed-out user is not sent to the login page by this check.
void FacebookAuthToken::checkExpiry()
{
    bool expired = false;
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expired = accessToken.isNotEmpty()
                  && (juce::Time::getCurrentTime() - generationTime).inSeconds() > static_cast<double>(expiresIn);
    }
    if (!expired)
        return;
    // Never inside the check: the page opens later, on the message thread.
    std::weak_ptr<bool> alive = lifeline;
    // The weak pointer tells the callback whether this token still exists, since the destructor
    // resets lifeline. The captured "this" alone could not show that.
    juce::MessageManager::callAsync([this, alive] {
        if (alive.lock() != nullptr)
            openAuthorisationPage();
    });
}

//==================================================================================================
void FacebookUploadResult::parse(const juce::String& reply)
{
    const auto parsed = parseJsonReply(reply);
    // Looked at before the id: an error object such as {"message":"...","type":"..."} decides the
    // outcome, and its type is kept as the code.
    const auto error = parsed["error"];
    if (error.isObject())
    {
        failed = true;
        message = error["message"].toString();
        code = error["type"].toString();
        return;
    }
    const juce::String id = parsed["id"].toString();
    if (id.isEmpty())
    {
        // No story was made.
        failed = true;
        message = TRANS("Upload failled");
        return;
    }
    failed = false;
    identifier = id;
    image = makeConfirmationPicture();
    links.set("View", webSite + "/" + id);
}

//==================================================================================================
FacebookUploadDetailsForm::FacebookUploadDetailsForm(ServiceInfos& serviceInfos, FacebookUploadDetails& uploadDetails,
                                                     AuthInfo& signInToken)
    : infos(serviceInfos), details(uploadDetails), token(signInToken),
      artworkButtons(trackImage, details, infos.accentColour, juce::DrawableButton::ImageFitted,
                     infos.accentLookAndFeel.get()),
      userImage(new ImageURLComponent("userImage"))
{
    // The look-and-feel objects belong to infos, so infos must outlive the form and the destructor
    // has to unset them.
    setLookAndFeel(infos.accentLookAndFeel.get());
    logoutButton.setButtonText("Logout");
    okButton.setButtonText("Ok");
    cancelButton.setButtonText("Cancel");
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    titleEditor.setFont(juce::Font(25.0f));
    // The details fill the editors before the form listens to them, and the false suppresses the
    // change message as well.
    titleEditor.setText(details.title, false);
    titleEditor.setTextToShowWhenEmpty(TRANS("Title"), juce::Colour(0xff878787));
    trackCount.setFont(juce::Font(15.0f));
    trackCount.setText("(" + juce::String(details.trackList.size()) + " tracks)", juce::dontSendNotification);
    descriptionEditor.setFont(juce::Font(15.0f));
    descriptionEditor.setMultiLine(true, true);
    descriptionEditor.setText(details.description, false);
    descriptionEditor.setTextToShowWhenEmpty(TRANS("Description"), juce::Colour(0xff878787));
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &trackImage, userImage.get(), &logoutButton, &okButton, &cancelButton, &userLine, &titleEditor,
             &trackCount, &descriptionEditor })
        addAndMakeVisible(child);
    artworkButtons.addToParent();
    for (auto* button : { &logoutButton, &okButton, &cancelButton })
        button->addListener(this);
    titleEditor.addListener(this);
    descriptionEditor.addListener(this);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    // Calls resized, which places the children, so it has to come after they have been added.
    setSize(498, 572);
    // Registered late, because authInfoChanged writes to the picture and the user line.
    token.addListener(this);
    artworkButtons.update();
}

FacebookUploadDetailsForm::~FacebookUploadDetailsForm()
{
    // The token outlives the form and would otherwise report a change to widgets that are being
    // destroyed.
    token.removeListener(this);
    okButton.setLookAndFeel(nullptr);
    removeChildComponent(userImage.get());
    userImage = nullptr;
    setLookAndFeel(nullptr);
}

// Blocks in a modal loop until close is called or the window is closed, then returns the number
// given to close, or 0. The window only shows the form, which still belongs to the caller.
int FacebookUploadDetailsForm::show()
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

void FacebookUploadDetailsForm::close(int result)
{
    // The enclosing window is the one that showModalDialog made. Outside such a window there is no
    // modal state to end, and the call does nothing.
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return;
    window->exitModalState(result);
    setVisible(false);
}

void FacebookUploadDetailsForm::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The height on which the header is based. paint repeats the same number, so the two must
    // change together or the widgets leave their background.
    const int c = 30;
    // Placed before the artwork buttons, which are laid out on the picture.
    trackImage.setBounds(40, h - 170, 80, 80);
    artworkButtons.placeOnPicture();
    userImage->setBounds(40, c + 46, 40, 40);
    logoutButton.setBounds(w - 80, (c - 14) / 2, 60, 20);
    okButton.setBounds(w - 260, h - 70, 100, 30);
    cancelButton.setBounds(w - 140, h - 70, 100, 30);
    userLine.setBounds(80, c + 46, w - 140, c + 6);
    titleEditor.setBounds(140, h - 160, w - 180, 35);
    trackCount.setBounds(140, h - 120, w - 180, 20);
    // At the form's 498 x 572 this runs from y = 136 to 382 (height 246), which leaves 20 pixels
    // above the artwork at y = 402.
    descriptionEditor.setBounds(40, c + 106, w - 80, h - c - 296);
}

void FacebookUploadDetailsForm::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = 30;
    g.fillAll(juce::Colour(0xffe9eaed));
    g.setColour(juce::Colour(0xff3b5998));
    g.fillRect(0, 0, w, c + 6);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(20.0f, juce::Font::bold));
    g.drawText("f", 20, 3, 30, 30, juce::Justification::centred);
    // The white card: at 498 x 572 it starts at y = 56 and is 496 high, so it ends at 552 with a
    // margin of 20, like the sides.
    g.fillRect(20, c + 26, w - 40, h - c - 46);
    g.setColour(juce::Colour(0xffdfe0e4));
    g.drawRect(20, c + 26, w - 40, h - c - 46, 1);
    g.setColour(findColour(juce::TextEditor::outlineColourId));
    // Drawn one pixel outside the picture, as the child paints over whatever lies within its
    // bounds.
    g.drawRect(trackImage.getBounds().expanded(1), 1);
}

void FacebookUploadDetailsForm::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        // With an empty title Ok does nothing and the form stays open, so a confirmed form has a
        // title.
        if (details.title.isNotEmpty())
            close(1);
    }
    else if (button == &cancelButton)
        close(-1);
    else if (button == &logoutButton)
        close(-2);
}

// Each edit goes straight into the details given to the constructor, which is where upload finds
// them after the form has gone. The editors are told apart by component name, so renaming one
// breaks its branch.
void FacebookUploadDetailsForm::textEditorTextChanged(juce::TextEditor& editor)
{
    if (editor.getName() == "title")
    {
        details.title = editor.getText();
        // Both outlines are set, as a focused editor draws the other one. Removing the colour
        // brings back that of the look-and-feel.
        for (const int id : { juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        {
            if (details.title.isEmpty())
                titleEditor.setColour(id, juce::Colour(0xffff0000));
            else
                titleEditor.removeColour(id);
        }
        titleEditor.repaint();
    }
    else if (editor.getName() == "description")
        details.description = editor.getText();
}

void FacebookUploadDetailsForm::authInfoChanged(AuthInfo* changed)
{
    // Null means there is no user to show, so the picture and the line are cleared.
    if (changed == nullptr)
    {
        userImage->setURL({}, {});
        userLine.setText({}, juce::sendNotification);
        return;
    }
    if (changed->getUserPictureURL().isNotEmpty())
        userImage->setURL(juce::URL(changed->getUserPictureURL()), {});
    userLine.setText(changed->getUserName() + TRANS(" mixed a playlist on ")
                         + tarvelion_program::getProgramServices().getProgramName(),
                     juce::sendNotification);
}

//==================================================================================================
FacebookUploadTask::FacebookUploadTask(FacebookServiceInfos& serviceInfos, FacebookAuthToken& signInToken)
    : infos(serviceInfos), token(signInToken), result(serviceInfos.webBase)
{
}

// Gives the path of a temporary PNG, or empty text if there is no artwork or the file cannot be
// opened. The file belongs to the caller, and run deletes it.
juce::String FacebookUploadTask::prepareArtwork(const UploadDetails& details)
{
    if (!details.artwork.isValid() && !details.useDefaultArtwork)
        return {};
    juce::Image picture = details.artwork;
    if (!details.useDefaultArtwork && picture.getWidth() > 500 && picture.getHeight() > 500)
    {
        int width = picture.getWidth();
        int height = picture.getHeight();
        // Halves both sides until at least one is 500 or less, which keeps the proportions: 1600 x
        // 1200 becomes 800 x 600, then 400 x 300. A 2000 x 600 picture stops at 1000 x 300, so one
        // side may stay longer than 500.
        while (width > 500 && height > 500)
        {
            width /= 2;
            height /= 2;
        }
        picture = picture.rescaled(width, height, juce::Graphics::mediumResamplingQuality);
    }
    const juce::File file = juce::File::createTempFile("artwork.png");
    if (!file.create())
        return {};
    {
        // The block ends the stream, which writes out its 32768-byte buffer before the path is
        // given away for sending.
        juce::FileOutputStream out(file, 32768);
        if (!out.openedOk())
            return {};
        juce::PNGImageFormat().writeImageToStream(details.useDefaultArtwork ? getDefaultArtwork(false) : picture, out);
    }
    return file.getFullPathName();
}

// Builds the playlist object as one line of JSON, in the form
// {"fb":{"explicitly_shared":"true"},"og":{"description":"(12 tracks)",...}}. The raw objects are
// not leaked: a juce::var counts references to them and deletes them with the last.
juce::String FacebookUploadTask::makeStory(const UploadDetails& details, const juce::String& stagedAddress) const
{
    auto* shared = new juce::DynamicObject();
    shared->setProperty("explicitly_shared", "true");
    auto* object = new juce::DynamicObject();
    object->setProperty("description", "(" + juce::String(details.trackList.size()) + " tracks)");
    object->setProperty("type", infos.openGraphNamespace + ":playlist");
    object->setProperty("url", infos.siteUrl);
    object->setProperty("title", details.title);
    // Without a staged picture the property is left out altogether rather than sent empty.
    if (stagedAddress.isNotEmpty())
    {
        auto* image = new juce::DynamicObject();
        image->setProperty("url", stagedAddress);
        object->setProperty("image", juce::var(image));
    }
    auto* story = new juce::DynamicObject();
    story->setProperty("fb", juce::var(shared));
    story->setProperty("og", juce::var(object));
    return juce::JSON::toString(juce::var(story), true);
}

// Static, because sendRequest takes a plain function with a context, which must be this task. 50
// of 200 bytes give 0.25, and an unknown total gives 0. The false returned after a stop asks for
// the transfer to end.
bool FacebookUploadTask::reportProgress(void* context, int sent, int total)
{
    auto& self = *static_cast<FacebookUploadTask*>(context);
    self.setProgress(total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0);
    self.setStatus({});
    return !self.isCancelled();
}

// Sends up to two requests: the artwork, whose reply names a staged address, then the story that
// refers to it. A failed artwork step is not fatal, as the address stays empty and the story goes
// out without a picture.
FacebookUploadResult& FacebookUploadTask::run(const FacebookUploadDetails& details, task::Task& serviceTask)
{
    setTask(&serviceTask);
    // Starts from a fresh result, so that no message or link of an earlier run remains.
    result = FacebookUploadResult(infos.webBase);
    const juce::File artwork(prepareArtwork(details));
    juce::String stagedAddress;
    if (artwork.existsAsFile())
    {
        FileToUpload picture;
        picture.parameterName = "artwork_data";
        picture.file = artwork;
        picture.mimeType = "image/png";
        const juce::URL staging = juce::URL(infos.graphBase + "/v2.1/me/staging_resources")
                                      .withParameter("access_token", token.getAccessToken(true));
        stagedAddress = parseJsonReply(sendRequest(staging, reportProgress, this, {}, {}, "POST", true, true, nullptr,
                                                   { picture }))["uri"]
                            .toString();
    }
    juce::String reply;
    // After a stop during the artwork request the story is not sent, and the empty reply leads to
    // the cancelled result below.
    if (!isCancelled())
    {
        const juce::URL story = juce::URL(infos.graphBase + "/v2.1/me/" + infos.openGraphNamespace + ":mix")
                                    .withParameter("access_token", token.getAccessToken(true))
                                    .withParameter("format", "json")
                                    .withParameter("method", "post")
                                    .withParameter("playlist", makeStory(details, stagedAddress))
                                    .withParameter("message", details.description)
                                    .withParameter("fb:explicitly_shared", "true");
        reply = sendRequest(story, reportProgress, this, {}, "application/x-www-form-urlencoded", "POST", true, false,
                            nullptr);
    }
    if (reply.isEmpty() || isCancelled())
    {
        result.failed = true;
        result.message = TRANS("Upload has been cancelled.");
    }
    else
        result.parse(reply);
    // There is no early return above, so the temporary file is removed after a failure or a stop
    // as well.
    if (artwork.existsAsFile())
        artwork.deleteFile();
    return result;
}

//==================================================================================================
FacebookService::FacebookService(const juce::StringPairArray& configuration)
    : infos(configuration), result(infos.webBase)
{
    juce::String stored;
    // Without settings the text stays empty and the service starts signed out.
    if (auto* settings = RemoteSettings::getInstance())
        stored = settings->getValue(FacebookAuthToken::settingId);
    // A stored token may already be found expired here. Its login page is only posted, so when
    // this runs on the message thread the two callbacks below are set before the page opens.
    auto token = std::make_unique<FacebookAuthToken>(&infos, stored);
    token->onTokens = [this](const juce::String& access, const juce::String& expires) {
        acceptTokens(access, expires);
    };
    token->onBrowserClosed = [this] { cancelWaitingUpload(); };
    authInfo = std::move(token);
    supportedExtensions = { "", "*" };
}

FacebookService::~FacebookService()
{
    // First, so that no update reaches a service that is being destroyed. The upload task then
    // goes before the token it refers to, and the token before infos, which it uses.
    cancelPendingUpdate();
    uploadTask.reset();
    authInfo.reset();
}

void FacebookService::storeToken()
{
    if (auto* settings = RemoteSettings::getInstance())
        settings->setValue(FacebookAuthToken::settingId, getToken().toText());
}

// The second flag is ignored, as an empty token opens the login page in either case.
bool FacebookService::authenticate(bool storeTokenText, bool) { return authenticateWithLogout(storeTokenText, {}); }

// True exactly when there is a token at the end. False usually means that the sign-in has only
// begun, as the login page does not block; the tokens then come through acceptTokens.
bool FacebookService::authenticateWithLogout(bool storeTokenText, const juce::String& tokenToLogOut)
{
    auto& token = getToken();
    if (token.isEmpty())
        token.openLoginPage(tokenToLogOut);
    if (token.isEmpty() || !storeTokenText)
        return !token.isEmpty();
    storeToken();
    return true;
}

// Tokens are taken from the sign-in window alone, so an address from outside is logged at most and
// false is returned in each case.
bool FacebookService::handleRedirect(const juce::URL& url)
{
    if (url.getDomain() == "auth" && url.getSubPath() == "facebook/")
        juce::Logger::writeToLog("A Facebook sign-in address from outside the sign-in window was refused");
    return false;
}

void FacebookService::acceptTokens(const juce::String& access, const juce::String& expires)
{
    getToken().setTokens(access, expires);
    storeToken();
    if (!uploadWaiting)
        return;
    // Cleared before the upload is posted, so that a second set of tokens cannot start the same
    // upload again.
    uploadWaiting = false;
    // After the browser's callback has returned: the details form runs a modal loop.
    juce::MessageManager::callAsync([held = waitingSelf, details = waitingDetails] {
        if (auto* service = dynamic_cast<FacebookService*>(held.get()))
            service->upload(details);
    });
    // The posted callback holds its own reference by now. A service that kept one to itself would
    // not be freed.
    waitingSelf = nullptr;
}

void FacebookService::cancelWaitingUpload()
{
    if (!uploadWaiting)
        return;
    uploadWaiting = false;
    waitingDetails = UploadDetails();
    // Let go later: this runs inside the browser window's own callback.
    juce::MessageManager::callAsync([held = waitingSelf] { juce::ignoreUnused(held); });
    waitingSelf = nullptr;
}

// Repeats sign-in and form until the user confirms, cancels or has to sign in first. In that last
// case the failed result only ends this call: acceptTokens later runs the whole upload again with
// the details as they were passed in.
UploadResult FacebookService::upload(const UploadDetails& details)
{
    FacebookUploadDetails edited(details);
    juce::String tokenToLogOut;
    for (;;)
    {
        if (!authenticateWithLogout(true, tokenToLogOut))
        {
            waitingDetails = details;
            uploadWaiting = true;
            // Keeps the service alive while the browser is open; acceptTokens or
            // cancelWaitingUpload gives the reference up.
            waitingSelf = this;
            return UploadResult::failedResult;
        }
        storeToken();
        int answer = 0;
        {
            // Its block ends the form before the answer is handled, so it no longer listens when a
            // logout changes the token.
            FacebookUploadDetailsForm form(infos, edited, getToken());
            answer = form.show();
        }
        if (answer == -2)
        {
            // Read before signOut empties it, because the logout page needs it on the next turn of
            // the loop. The emptied token is stored too, so a restart does not bring the old
            // account back.
            tokenToLogOut = getToken().getAccessToken(true);
            getToken().signOut();
            storeToken();
            continue;
        }
        // Covers both Cancel (-1) and a window closed without an answer (0).
        if (answer <= 0)
            return UploadResult::failedResult;
        break;
    }
    // The details and the task must be in place before startTask, because performTask reads both.
    uploadDetails = edited;
    uploadTask = std::make_unique<FacebookUploadTask>(infos, getToken());
    startTask();
    // Says only that the task was started. The real outcome is shown later by handleAsyncUpdate.
    return UploadResult(true);
}

void FacebookService::performTask(ServiceTask& task)
{
    if (uploadTask == nullptr)
        return;
    // Both fields are written before the update is triggered, since handleAsyncUpdate reads them
    // on the message thread. The result is copied, so it outlives the upload task.
    result = uploadTask->run(uploadDetails, task);
    endedTask = &task;
    triggerAsyncUpdate();
}

void FacebookService::handleAsyncUpdate()
{
    // The reference given to the dialog keeps the service alive, and with it infos, for as long as
    // the dialog holds it.
    auto* dialog = new UploadResultDialog(core::Ref<Service>(this), infos, result);
    dialog->setLookAndFeel(infos.accentLookAndFeel.get());
    uploadTask.reset();
    // Attached like every service's result, so that the end pool deletes it.
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    // Without a manager nothing would take the dialog over, so it is deleted here unshown.
    if (manager == nullptr)
    {
        delete dialog;
        return;
    }
    manager->attachToEndedTask(endedTask, dialog);
    dialog->show();
}
} // namespace remote_media
