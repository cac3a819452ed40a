/*
 * Signs the user in to SoundCloud through OAuth and keeps the resulting access token for the rest
 * of the service. A sign-in starts with an authorisation page opened for a fresh attempt; the
 * browser's answer comes back through handleRedirect, and requestToken trades its code for a
 * token. The configuration supplies the addresses, and a blank one switches off the step that
 * depends on it. The token text goes to RemoteSettings and is read back when the service is
 * constructed. The token value is guarded by a mutex that is released before listeners are told of
 * a change.
 */
#include "sharing/soundcloud/SoundcloudService.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/text/ProcessUtilities.h"
#include "settings/ProgramServices.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"

namespace remote_media
{
namespace
{
juce::String configuredValue(const juce::StringPairArray& configuration, const juce::String& key)
{
    // Trimming makes a value of blanks count as absent: " host " gives "host" and "  " gives an
    // empty string, which the isNotEmpty and isEmpty tests on hosts rely on.
    return configuration.getValue(key, {}).trim();
}

juce::String soundcloudText(const juce::var& json, const char* name) { return json.getProperty(name, {}).toString(); }

} // namespace

//==================================================================================================
SoundcloudServiceInfos::SoundcloudServiceInfos(const juce::StringPairArray& configuration)
    : ServiceInfos("SoundCloud", juce::Colour(0xffff5500), juce::Colour(0xff555555))
{
    logo = drawServiceImage("SoundCloud", accentColour, 180, 104);
    icon = drawServiceImage("SC", accentColour, 20, 16);
    alternateIcon = drawServiceImage("SC", secondColour, 20, 16);
    clientId = configuredValue(configuration, "SOUNDCLOUD_CLIENTID");
    clientSecret = configuredValue(configuration, "SOUNDCLOUD_CLIENTSECRET");
    webHost = configuredValue(configuration, "SOUNDCLOUD_WEBHOST");
    apiHost = configuredValue(configuration, "SOUNDCLOUD_APIHOST");
    apiV2Host = configuredValue(configuration, "SOUNDCLOUD_APIV2HOST");
    const juce::String redirectHost = configuredValue(configuration, "OAUTH_REDIRECTHOST");
    if (redirectHost.isNotEmpty())
        redirectUri = makeHostURL(redirectHost, "/soundcloud/").toString(false) + "?";
    scope = "non-expiring";
    state = makeApplicationState();
    // Without a host the address stays empty, which openAuthorisationPage and requestToken test
    // before they use theirs.
    if (webHost.isNotEmpty())
        authorizeUrl = makeHostURL(webHost, "/connect").toString(false);
    if (apiHost.isNotEmpty())
        tokenUrl = makeHostURL(apiHost, "/oauth2/token").toString(false);
}

juce::StringArray SoundcloudServiceInfos::getRequiredHostKeys()
{
    return { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST", "OAUTH_REDIRECTHOST" };
}

// The result is never null: without a token, an API host or a JSON object in the reply, the caller
// gets a UserInfo with nothing filled in.
std::unique_ptr<UserInfo> SoundcloudServiceInfos::fetchUserInfo(AuthInfo& token)
{
    auto info = std::make_unique<UserInfo>();
    const juce::String accessToken = token.getAccessToken(true);
    if (accessToken.isEmpty() || apiHost.isEmpty())
        return info;
    const auto reply =
        postURLForJSON(makeHostURL(apiHost, "/me.json"), "Authorization: OAuth " + accessToken, {}, false, false);
    if (!reply.isObject())
        return info;
    info->userId = soundcloudText(reply, "id");
    info->userName = soundcloudText(reply, "username");
    info->pictureURL = soundcloudText(reply, "avatar_url");
    for (const char* name : { "followers_count", "track_count", "public_favorites_count", "permalink_url" })
        info->properties.set(name, reply.getProperty(name, {}));
    return info;
}

//==================================================================================================
SoundcloudAuthToken::SoundcloudAuthToken(SoundcloudServiceInfos* serviceInfos, const juce::String& storedText)
    : AuthInfo(serviceInfos), soundcloudInfos(*serviceInfos)
{
    if (storedText.isNotEmpty())
        restoreFromText(storedText);
}

// Fetching stops here, while tokenLock and accessToken still exist, because fetchUserInfo reads
// the token through getAccessToken.
SoundcloudAuthToken::~SoundcloudAuthToken() { stopFetching(); }

juce::String SoundcloudAuthToken::toText() const
{
    juce::StringPairArray fields;
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        fields.set("access_token", accessToken);
    }
    return makeTokenText("SoundcloudAuth", fields);
}

void SoundcloudAuthToken::restoreFromText(const juce::String& text)
{
    // Text that is not XML leaves the current token as it was.
    if (core::readXml(text) == nullptr)
        return;
    setAccessToken(readTokenText(text)["access_token"], false);
    refreshUserInfo();
}

void SoundcloudAuthToken::setAccessToken(const juce::String& token, bool fetchInfo)
{
    {
        // The lock ends with this block. std::mutex is not recursive, and listeners such as the
        // upload form call isEmpty, which takes the same lock, so notifying under it would
        // deadlock.
        const std::lock_guard<std::mutex> held(tokenLock);
        accessToken = token;
    }
    if (fetchInfo)
        refreshUserInfo();
    notifyListeners();
}

// The argument is ignored, as this token has no expiry to act on. The caller gets its own copy,
// which a later setAccessToken does not change.
juce::String SoundcloudAuthToken::getAccessToken(bool)
{
    const std::lock_guard<std::mutex> held(tokenLock);
    return accessToken;
}

bool SoundcloudAuthToken::isEmpty() const
{
    const std::lock_guard<std::mutex> held(tokenLock);
    return accessToken.isEmpty();
}

bool SoundcloudAuthToken::signOut()
{
    // Storing an empty token with fetchInfo set also refreshes the user details, and fetchUserInfo
    // then returns a blank user.
    setAccessToken({}, true);
    return true;
}

juce::String SoundcloudAuthToken::getAuthorizationHeader()
{
    const juce::String token = getAccessToken(true);
    return token.isEmpty() ? juce::String() : "Authorization: OAuth " + token;
}

juce::URL SoundcloudAuthToken::makeAuthorisationURL()
{
    // Each call begins a new attempt, so the state and the challenge in the address belong
    // together. The verifier matching this challenge is sent later by requestToken.
    const auto attempt = SignInAttempts::begin(soundcloudInfos.name, soundcloudInfos.state);
    return juce::URL(soundcloudInfos.authorizeUrl)
        .withParameter("client_id", soundcloudInfos.clientId)
        .withParameter("redirect_uri", soundcloudInfos.redirectUri)
        .withParameter("response_type", "code")
        .withParameter("scope", soundcloudInfos.scope)
        .withParameter("state", attempt.state)
        .withParameter("code_challenge", attempt.codeChallenge)
        .withParameter("code_challenge_method", "S256");
}

void SoundcloudAuthToken::openAuthorisationPage()
{
    const auto url = makeAuthorisationURL();
    if (soundcloudInfos.authorizeUrl.isNotEmpty())
        plinth::launchURL(url);
}

void SoundcloudAuthToken::requestToken(const juce::String& code)
{
    // The attempt is finished before the exchange, whatever the exchange then yields.
    const juce::String verifier = SignInAttempts::finish(soundcloudInfos.name);
    juce::String received;
    if (soundcloudInfos.tokenUrl.isNotEmpty())
    {
        auto url = juce::URL(soundcloudInfos.tokenUrl)
                       .withParameter("code", code)
                       .withParameter("client_id", soundcloudInfos.clientId);
        if (soundcloudInfos.clientSecret.isNotEmpty())
            url = url.withParameter("client_secret", soundcloudInfos.clientSecret);
        // This has to be the same redirect address that makeAuthorisationURL sent, as OAuth
        // compares the two.
        url = url.withParameter("redirect_uri", soundcloudInfos.redirectUri)
                  .withParameter("grant_type", "authorization_code");
        if (verifier.isNotEmpty())
            url = url.withParameter("code_verifier", verifier);
        received = soundcloudText(parseJsonReply(readURL(url, true)), "access_token");
    }
    // A failed exchange leaves received empty, so the old token is replaced by an empty one and
    // isEmpty reports that no one is signed in. Listeners hear of the token here and again after
    // the user details are refreshed.
    setAccessToken(received, false);
    refreshUserInfo();
    notifyListeners();
}

//==================================================================================================
SoundcloudService::SoundcloudService(const juce::StringPairArray& configuration) : infos(configuration)
{
    supportedExtensions.addArray({ "ogg", "mp2", "mp3", "aac", "amr", "wma", "mp4", "m4a" });
    juce::String stored;
    if (auto* remoteSettings = RemoteSettings::getInstance())
        stored = remoteSettings->getValue(RemoteSettings::soundcloudToken);
    // The token keeps a reference to infos, which is already built at this point. authInfo owns
    // the object, while token is a plain pointer to the same one, kept for its concrete type.
    auto created = std::make_unique<SoundcloudAuthToken>(&infos, stored);
    token = created.get();
    authInfo = std::move(created);
}

SoundcloudService::~SoundcloudService()
{
    cancelPendingUpdate();
    // authInfo is inherited and would otherwise outlive infos, which the token refers to.
    // Resetting it here ends the token first.
    authInfo.reset();
}

void SoundcloudService::storeToken()
{
    if (auto* remoteSettings = RemoteSettings::getInstance())
        remoteSettings->setValue(RemoteSettings::soundcloudToken, token->toText());
}

bool SoundcloudService::authenticate(bool saveToken, bool openBrowserAtOnce)
{
    // A form can close with a positive result while the token is still empty, for example after a
    // failed exchange, so a new form is shown until there is a token or the user gives up. With a
    // token already present no form appears.
    while (token->isEmpty())
    {
        SoundcloudLoginForm form(infos, *token);
        if (form.show(openBrowserAtOnce) <= 0)
            return false;
    }
    if (saveToken)
        storeToken();
    return true;
}

void SoundcloudService::signOut()
{
    token->signOut();
    // Writing the emptied token replaces the stored one, so the next start does not restore the
    // old sign-in.
    storeToken();
}

bool SoundcloudService::handleRedirect(const juce::URL& url)
{
    // Looking for the code first lets an address meant for something else pass without touching
    // the pending attempt.
    const juce::String code = getRedirectCode(url, "soundcloud/");
    if (code.isEmpty())
        return false;
    // Only the answer to the sign-in this program started, once: a page cannot sign the user
    // into another account by sending an address of its own.
    if (!SignInAttempts::acceptRedirect(infos.name, getRedirectState(url)))
        return false;
    // An open form takes the code itself, and authenticate, which is waiting on that form, stores
    // the token afterwards. Without a form the exchange runs here on the calling thread. True
    // means that the address was consumed, not that the sign-in succeeded.
    if (auto* form = ServiceLoginForm::findOpenForm<SoundcloudLoginForm>())
    {
        form->setCodeAndConfirm(code);
        return true;
    }
    token->requestToken(code);
    storeToken();
    return true;
}

//==================================================================================================
std::unique_ptr<ServicePlugin> makeSoundcloudPlugin(const juce::StringPairArray& configuration)
{
    // All four host keys must have a value. The client id and secret are not checked here, so
    // their absence does not prevent the plug-in from being made.
    for (const auto& key : SoundcloudServiceInfos::getRequiredHostKeys())
        if (configuredValue(configuration, key).isEmpty())
            return nullptr;
    return std::make_unique<ServicePluginImplementation<SoundcloudService>>(configuration);
}
} // namespace remote_media
