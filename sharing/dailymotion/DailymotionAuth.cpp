/*
 * Holds the service's OAuth parameters and the token made with them. A sign-in goes from
 * createAuthorisationURL to requestToken, which exchanges the code and passes the answer to
 * setTokens; later, getAccessToken(true) goes through checkExpiry to refreshAccessToken when the
 * token is too old. The token's fields share fieldLock, which is not recursive, so methods that
 * take it are called only after the caller has released it. toText and restoreFromText carry the
 * same fields to and from the stored settings.
 */
#include "sharing/dailymotion/DailymotionAuth.h"

#include "foundation/core/DocumentReader.h"
#include "settings/ProgramServices.h"
#include "sharing/RemoteSettings.h"
#include "sharing/WebRequests.h"
#include "sharing/core/PendingSignIn.h"

namespace remote_media
{
namespace
{
// Only plain digits count: "3600" gives 3600, while "-1", "3600.5" and empty text give 0. A
// lifetime of 0 makes checkExpiry refresh as soon as any time has passed.
int readSeconds(const juce::String& text)
{
    const juce::String trimmed = text.trim();
    return trimmed.containsOnly("0123456789") && trimmed.isNotEmpty() ? trimmed.getIntValue() : 0;
}
} // namespace

//==================================================================================================
DailymotionServiceInfos::DailymotionServiceInfos(const juce::StringPairArray& configuration)
    : ServiceInfos("Dailymotion", juce::Colour(0xff003b99), juce::Colour(0xff555555))
{
    logo = makeServiceImage(name, accentColour, 180, 104);
    icon = makeServiceImage(name, accentColour, 20, 16);
    alternateIcon = makeServiceImage(name, secondColour, 20, 16);
    const juce::String apiHost = configuration.getValue("DAILYMOTION_APIHOST", "api.dailymotion.com");
    // The empty path leaves just scheme and host, to which the paths below and getApiAddress
    // append theirs.
    apiBase = makeServiceAddress(apiHost, {});
    authorizeUrl = apiBase + "/oauth/authorize";
    tokenUrl = apiBase + "/oauth/token";
    revokeUrl = apiBase + "/logout";
    clientId = configuration.getValue("DAILYMOTION_CLIENTID", {});
    clientSecret = configuration.getValue("DAILYMOTION_CLIENTSECRET", {});
    redirectUri = makeServiceAddress(configuration.getValue("OAUTH_REDIRECTHOST", {}), "/dailymotion/");
    responseType = "code";
    scope = "userinfo manage_videos";
    state = makeApplicationState();
    // Only the exact text "true" turns the proof key on; "True" or "1" leaves it off.
    usePkce = configuration.getValue("DAILYMOTION_PKCE", "false") == "true";
}

std::unique_ptr<UserInfo> DailymotionServiceInfos::fetchUserInfo(AuthInfo& token)
{
    auto info = std::make_unique<UserInfo>();
    const juce::URL address = juce::URL(getApiAddress("/user/me")).withParameter("fields", "fullname");
    // Passing false takes the token as it is. With true, an expired token would be refreshed here,
    // and refreshAccessToken itself asks for the user information again.
    const auto reply = postURLForJSON(address, "Authorization: OAuth " + token.getAccessToken(false), {}, false, false);
    info->userId = reply["id"].toString();
    info->userName = reply["fullname"].toString();
    return info;
}

//==================================================================================================
DailymotionAuthToken::DailymotionAuthToken(DailymotionServiceInfos* infos, const juce::String& storedText)
    : AuthInfo(infos)
{
    if (storedText.isNotEmpty())
        restoreFromText(storedText);
    // Without a refresh token this makes no request, so a signed-out start stays offline.
    getAccessToken(true);
}

// Fetching has to stop here: the base destructor runs only after this class's lock and strings are
// gone, and a fetch still running would read them.
DailymotionAuthToken::~DailymotionAuthToken() { stopFetching(); }

juce::String DailymotionAuthToken::toText() const
{
    juce::StringPairArray fields;
    const std::lock_guard<std::mutex> held(fieldLock);
    fields.set("access_token", accessToken);
    // The lifetime is stored as the service sent it; restoreFromText derives the number from it
    // again.
    fields.set("expires_in", expiresInText);
    fields.set("refresh_token", refreshToken);
    fields.set("generationTime", juce::String(generationTime.toMilliseconds()));
    return makeTokenText("DailymotionAuth", fields);
}

void DailymotionAuthToken::restoreFromText(const juce::String& text)
{
    const auto document = core::readXml(text);
    // Text that is not XML leaves the token as it was and tells no listener.
    if (document == nullptr)
        return;
    const auto fields = readTokenText(text);
    setAccessToken(fields["access_token"], false);
    bool anything = false;
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expiresInText = fields["expires_in"];
        expiresIn = readSeconds(expiresInText);
        refreshToken = fields["refresh_token"];
        // The time is stored in milliseconds. A double holds such a count exactly, and empty text
        // reads as 0, which makes the token look long expired.
        generationTime = juce::Time(static_cast<juce::int64>(fields["generationTime"].getDoubleValue()));
        anything = accessToken.isNotEmpty() || refreshToken.isNotEmpty();
    }
    // A signed-out token has nothing to refresh: it asks nothing of the service.
    if (anything)
        checkExpiry();
    refreshUserInfo();
    notifyListeners();
}

juce::URL DailymotionAuthToken::createAuthorisationURL()
{
    auto& infos = getInfos();
    // The attempt must begin before the verifier is read below, since the verifier belongs to it.
    // Each call drops the attempt before it, so a redirect from a page opened earlier no longer
    // matches.
    const juce::String sentState = PendingSignIn::begin(infos.name, infos.state);
    juce::URL url = juce::URL(infos.authorizeUrl)
                        .withParameter("client_id", infos.clientId)
                        .withParameter("redirect_uri", infos.redirectUri)
                        .withParameter("response_type", "code")
                        .withParameter("scope", infos.scope)
                        .withParameter("state", sentState);
    // Only the challenge goes through the browser; requestToken sends the verifier itself, which
    // lets the service tie the code to this attempt.
    if (infos.usePkce)
        url = url.withParameter("code_challenge",
                                PendingSignIn::makeCodeChallenge(PendingSignIn::getCodeVerifier(infos.name)))
                  .withParameter("code_challenge_method", "S256");
    return url;
}

void DailymotionAuthToken::openAuthorisationPage() { createAuthorisationURL().launchInDefaultBrowser(); }

// Exchanges the code for tokens, waiting for the reply. The verifier has to be read before cancel,
// which forgets it. When the request fails, the reply has no fields and setTokens gets empty
// texts, so isEmpty stays true and the service's authenticate shows its form again.
void DailymotionAuthToken::requestToken(const juce::String& code)
{
    auto& infos = getInfos();
    juce::URL url = juce::URL(infos.tokenUrl).withParameter("code", code).withParameter("client_id", infos.clientId);
    if (infos.clientSecret.isNotEmpty())
        url = url.withParameter("client_secret", infos.clientSecret);
    url = url.withParameter("redirect_uri", infos.redirectUri).withParameter("grant_type", "authorization_code");
    if (infos.usePkce)
        url = url.withParameter("code_verifier", PendingSignIn::getCodeVerifier(infos.name));
    // The attempt is over, whatever the answer.
    PendingSignIn::cancel(infos.name);
    juce::var reply;
    core::readJson(readURL(url, true), reply);
    setTokens(reply["access_token"].toString(), reply["expires_in"].toString(), reply["refresh_token"].toString());
}

juce::String DailymotionAuthToken::getAccessToken(bool refreshFirst)
{
    bool hasRefreshToken = false;
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        hasRefreshToken = refreshToken.isNotEmpty();
    }
    // The lock is released before this call, because checkExpiry takes it again and may wait on a
    // request.
    if (refreshFirst && hasRefreshToken)
        checkExpiry();
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken;
}

void DailymotionAuthToken::setAccessToken(const juce::String& token, bool refreshUserInformation)
{
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        accessToken = token;
    }
    if (refreshUserInformation)
        refreshUserInfo();
    notifyListeners();
}

bool DailymotionAuthToken::isEmpty() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken.isEmpty();
}

void DailymotionAuthToken::setTokens(const juce::String& access, const juce::String& expires,
                                     const juce::String& refresh)
{
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        // The time is set before the token is published: setAccessToken tells the listeners, and
        // one that asks for the token with a refresh should find its age counted from now.
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken(access, false);
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expiresInText = expires;
        expiresIn = readSeconds(expires);
        refreshToken = refresh;
    }
    // Called for its expiry check alone; a token just received with a lifetime of 3600 passes
    // without a request.
    getAccessToken(true);
    refreshUserInfo();
    notifyListeners();
}

void DailymotionAuthToken::checkExpiry()
{
    double elapsed = 0.0;
    int lifetime = 0;
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        elapsed = (juce::Time::getCurrentTime() - generationTime).inSeconds();
        lifetime = expiresIn;
    }
    // There is no margin: with a lifetime of 3600, a token aged 3590 seconds is used as it is and
    // one aged 3601 is refreshed first.
    if (elapsed > lifetime)
        refreshAccessToken();
}

void DailymotionAuthToken::refreshAccessToken()
{
    auto& infos = getInfos();
    juce::URL url = juce::URL(infos.tokenUrl).withParameter("client_id", infos.clientId);
    if (infos.clientSecret.isNotEmpty())
        url = url.withParameter("client_secret", infos.clientSecret);
    url = url.withParameter("refresh_token", getRefreshToken()).withParameter("grant_type", "refresh_token");
    juce::var reply;
    const bool parsed = core::readJson(readURL(url, true), reply).wasOk() && reply.isObject();
    // An error from the service means the refresh token is no longer accepted, so the user has to
    // sign in anew. A failed request is kept apart from this, so being offline does not sign
    // anyone out.
    if (parsed && reply["error"].toString().isNotEmpty())
    {
        signOut();
        return;
    }
    // No answer (a failed request), or one that is not the service's: the tokens stay as they are.
    const juce::String access = parsed ? reply["access_token"].toString() : juce::String();
    if (access.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken(access, true);
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        expiresInText = reply["expires_in"].toString();
        expiresIn = readSeconds(expiresInText);
        // A service that keeps the refresh token need not send it again.
        if (reply["refresh_token"].toString().isNotEmpty())
            refreshToken = reply["refresh_token"].toString();
    }
    // The listeners called by setAccessToken still saw the old lifetime and refresh token; this
    // call comes once all the fields belong together.
    notifyListeners();
}

void DailymotionAuthToken::revokeAccessToken()
{
    // The request goes first, while the token is still known, and its answer is ignored, so the
    // token is forgotten even offline. Passing false matters: signOut can be called from
    // refreshAccessToken, and a refresh here would lead back into it.
    readURL(juce::URL(getInfos().revokeUrl).withParameter("access_token", getAccessToken(false)), false);
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        generationTime = juce::Time::getCurrentTime();
        expiresInText = {};
        expiresIn = 0;
    }
    setAccessToken({}, true);
}

bool DailymotionAuthToken::signOut()
{
    revokeAccessToken();
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        // If the refresh token stayed, the next getAccessToken(true) would fetch a new access
        // token and undo the sign-out.
        refreshToken = {};
        expiresIn = 0;
    }
    notifyListeners();
    return true;
}

juce::String DailymotionAuthToken::getRefreshToken() const
{
    // The copy is made under the lock, so the caller can build a request from it without holding
    // the lock.
    const std::lock_guard<std::mutex> held(fieldLock);
    return refreshToken;
}

int DailymotionAuthToken::getExpiresIn() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return expiresIn;
}

juce::Time DailymotionAuthToken::getGenerationTime() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return generationTime;
}
} // namespace remote_media
