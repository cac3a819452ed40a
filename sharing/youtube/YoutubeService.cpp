#include "sharing/youtube/YoutubeService.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/text/ProcessUtilities.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/WebRequests.h"

namespace remote_media
{
namespace
{
juce::String googleValue(const juce::StringPairArray& configuration, const juce::String& key)
{
    return configuration.getValue(key, {}).trim();
}

juce::String hostAddress(const juce::String& host, const juce::String& path)
{
    return host.isEmpty() ? juce::String() : makeHostURL(host, path).toString(false);
}
} // namespace

GoogleServiceInfos::GoogleServiceInfos(const juce::String& serviceName, juce::Colour accent, juce::Colour second,
                                       const juce::StringPairArray& configuration)
    : ServiceInfos(serviceName, accent, second)
{
    accountsHost = googleValue(configuration, "GOOGLE_ACCOUNTSHOST");
    apiHost = googleValue(configuration, "GOOGLE_APIHOST");
    authorizeUrl = hostAddress(accountsHost, "/o/oauth2/auth");
    tokenUrl = hostAddress(accountsHost, "/o/oauth2/token");
    revokeUrl = hostAddress(accountsHost, "/o/oauth2/revoke");
}

YoutubeServiceInfos::YoutubeServiceInfos(const juce::StringPairArray& configuration)
    : GoogleServiceInfos("Youtube", juce::Colour(0xff4d8df1), juce::Colour(0xff555555), configuration)
{
    logo = drawServiceImage("Youtube", accentColour, 180, 104);
    icon = drawServiceImage("Y", accentColour, 16, 16);
    alternateIcon = drawServiceImage("Y", secondColour, 16, 16);
    clientId = googleValue(configuration, "YOUTUBE_CLIENTID");
    clientSecret = googleValue(configuration, "YOUTUBE_CLIENTSECRET");
    clientEmail = googleValue(configuration, "YOUTUBE_CLIENTEMAIL");
    clientCertUrl = googleValue(configuration, "YOUTUBE_CLIENTCERTURL");
    webHost = googleValue(configuration, "YOUTUBE_WEBHOST");
    dataHost = googleValue(configuration, "YOUTUBE_DATAHOST");
    certsUrl = hostAddress(apiHost, "/oauth2/v1/certs");
    const juce::String redirectHost = googleValue(configuration, "OAUTH_REDIRECTHOST");
    if (redirectHost.isNotEmpty())
    {
        redirectHosts.add(makeHostURL(redirectHost, "/").toString(false));
        redirectUri = makeHostURL(redirectHost, "/youtube/").toString(false) + "?";
    }
    scope = hostAddress(dataHost, "/").trimCharactersAtEnd("/");
    state = makeApplicationState();
}

juce::StringArray YoutubeServiceInfos::getRequiredHostKeys()
{
    return { "GOOGLE_ACCOUNTSHOST", "GOOGLE_APIHOST", "YOUTUBE_WEBHOST", "YOUTUBE_DATAHOST", "OAUTH_REDIRECTHOST" };
}

std::unique_ptr<UserInfo> YoutubeServiceInfos::fetchUserInfo(AuthInfo& token)
{
    auto info = std::make_unique<UserInfo>();
    if (token.isEmpty() || apiHost.isEmpty())
        return info;
    const auto url =
        makeHostURL(apiHost, "/youtube/v3/channels").withParameter("part", "id,snippet").withParameter("mine", "true");
    const auto reply =
        postURLForJSON(url, "Authorization: Bearer " + token.getAccessToken(false), "application/json", false, false);
    if (!reply.isObject() || reply.getProperty("error", {}).isObject())
        return info;
    const auto snippet = reply.getProperty("items", {})[0].getProperty("snippet", {});
    info->userId = info->userName = snippet.getProperty("title", {}).toString();
    info->pictureURL =
        snippet.getProperty("thumbnails", {}).getProperty("default", {}).getProperty("url", {}).toString();
    return info;
}

//==================================================================================================
GoogleAuthToken::GoogleAuthToken(GoogleServiceInfos* serviceInfos, const juce::String& storedText)
    : AuthInfo(serviceInfos), googleInfos(*serviceInfos)
{
    if (storedText.isNotEmpty())
        restoreFromText(storedText);
    getAccessToken(true);
    notifyListeners();
}

GoogleAuthToken::~GoogleAuthToken() { stopFetching(); }

void GoogleAuthToken::run()
{
    for (;;)
    {
        if (refreshPending.exchange(false))
            refresh();
        AuthInfo::run();
        if (!refreshPending.load() || threadShouldExit())
            return;
    }
}

juce::String GoogleAuthToken::toText() const
{
    juce::StringPairArray fields;
    const std::lock_guard<std::mutex> held(tokenLock);
    fields.set("access_token", accessToken);
    fields.set("token_type", tokenType);
    fields.set("expires_in", expiresInText);
    fields.set("refresh_token", refreshToken);
    fields.set("generationTime", juce::String(generationTime.toMilliseconds()));
    return makeTokenText("GoogleAuth", fields);
}

void GoogleAuthToken::restoreFromText(const juce::String& text)
{
    if (core::readXml(text) == nullptr)
        return;
    const auto fields = readTokenText(text);
    setAccessToken(fields["access_token"], false);
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        tokenType = fields["token_type"];
        expiresInText = fields["expires_in"];
        refreshToken = fields["refresh_token"];
        generationTime = juce::Time(fields["generationTime"].getLargeIntValue());
        expiresIn = expiresInText.getIntValue();
    }
    refreshWhenExpired();
    refreshUserInfo();
    notifyListeners();
}

void GoogleAuthToken::setAccessToken(const juce::String& token, bool fetchInfo)
{
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        accessToken = token;
    }
    if (fetchInfo)
        refreshUserInfo();
    notifyListeners();
}

bool GoogleAuthToken::isExpired() const
{
    const std::lock_guard<std::mutex> held(tokenLock);
    return (juce::Time::getCurrentTime() - generationTime).inSeconds() > expiresIn;
}

juce::String GoogleAuthToken::getRefreshToken() const
{
    const std::lock_guard<std::mutex> held(tokenLock);
    return refreshToken;
}

juce::String GoogleAuthToken::getAccessToken(bool refreshIfExpired)
{
    if (refreshIfExpired && getRefreshToken().isNotEmpty())
        refreshWhenExpired();
    const std::lock_guard<std::mutex> held(tokenLock);
    return accessToken;
}

bool GoogleAuthToken::isEmpty() const
{
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        if (accessToken.isEmpty())
            return true;
    }
    return isExpired();
}

void GoogleAuthToken::refreshWhenExpired()
{
    if (!isExpired() || getRefreshToken().isEmpty())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The token's thread refreshes; a fetch under way there finishes first.
        refreshPending = true;
        if (!isThreadRunning())
            startThread();
        return;
    }
    refresh();
}

void GoogleAuthToken::refresh()
{
    auto url = juce::URL(googleInfos.tokenUrl).withParameter("client_id", googleInfos.clientId);
    if (googleInfos.clientSecret.isNotEmpty())
        url = url.withParameter("client_secret", googleInfos.clientSecret);
    url = url.withParameter("refresh_token", getRefreshToken()).withParameter("grant_type", "refresh_token");
    const auto reply = parseJsonReply(googleInfos.tokenUrl.isNotEmpty() ? readURL(url, true) : juce::String());
    const auto error = reply.getProperty("error", {});
    if (error.isString() && error.toString().isNotEmpty())
    {
        // The refresh token is no longer valid.
        signOut();
        notifyListeners();
        return;
    }
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken(reply.getProperty("access_token", {}).toString(), true);
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        expiresInText = reply.getProperty("expires_in", {}).toString();
        expiresIn = expiresInText.getIntValue();
    }
    notifyListeners();
}

bool GoogleAuthToken::signOut()
{
    if (googleInfos.revokeUrl.isNotEmpty())
        readURL(juce::URL(googleInfos.revokeUrl).withParameter("token", getAccessToken(false)), false);
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken({}, true);
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        expiresInText = {};
        expiresIn = 0;
    }
    notifyListeners();
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        tokenType = {};
        refreshToken = {};
        expiresIn = 0;
    }
    notifyListeners();
    return true;
}

juce::URL GoogleAuthToken::makeAuthorisationURL()
{
    const auto attempt = SignInAttempts::begin(googleInfos.name, googleInfos.state);
    return juce::URL(googleInfos.authorizeUrl)
        .withParameter("client_id", googleInfos.clientId)
        .withParameter("redirect_uri", googleInfos.redirectUri)
        .withParameter("response_type", "code")
        .withParameter("state", attempt.state)
        .withParameter("scope", googleInfos.scope)
        .withParameter("access_type", "offline")
        .withParameter("approval_prompt", "force")
        .withParameter("code_challenge", attempt.codeChallenge)
        .withParameter("code_challenge_method", "S256");
}

void GoogleAuthToken::openAuthorisationPage()
{
    const auto url = makeAuthorisationURL();
    if (googleInfos.authorizeUrl.isNotEmpty())
        plinth::launchURL(url);
}

void GoogleAuthToken::requestToken(const juce::String& code)
{
    const juce::String verifier = SignInAttempts::finish(googleInfos.name);
    juce::var reply;
    if (googleInfos.tokenUrl.isNotEmpty())
    {
        auto url = juce::URL(googleInfos.tokenUrl)
                       .withParameter("code", code)
                       .withParameter("client_id", googleInfos.clientId);
        if (googleInfos.clientSecret.isNotEmpty())
            url = url.withParameter("client_secret", googleInfos.clientSecret);
        url = url.withParameter("redirect_uri", googleInfos.redirectUri)
                  .withParameter("grant_type", "authorization_code");
        if (verifier.isNotEmpty())
            url = url.withParameter("code_verifier", verifier);
        reply = parseJsonReply(readURL(url, true));
    }
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        generationTime = juce::Time::getCurrentTime();
    }
    setAccessToken(reply.getProperty("access_token", {}).toString(), false);
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        tokenType = reply.getProperty("token_type", {}).toString();
        expiresInText = reply.getProperty("expires_in", {}).toString();
        expiresIn = expiresInText.getIntValue();
        refreshToken = reply.getProperty("refresh_token", {}).toString();
    }
    getAccessToken(true);
    refreshUserInfo();
    notifyListeners();
}

//==================================================================================================
YoutubeService::YoutubeService(const juce::StringPairArray& configuration) : infos(configuration)
{
    supportedExtensions.addArray(
        { "vob", "mov", "m4v", "mp4", "mpeg4", "avi", "wmv", "mpegps", "mpeg", "mpg", "flv", "3gpp", "3gp", "webm" });
    juce::String stored;
    if (auto* remoteSettings = RemoteSettings::getInstance())
        stored = remoteSettings->getValue(RemoteSettings::youtubeToken);
    auto created = std::make_unique<GoogleAuthToken>(&infos, stored);
    token = created.get();
    authInfo = std::move(created);
}

YoutubeService::~YoutubeService()
{
    cancelPendingUpdate();
    authInfo.reset();
}

void YoutubeService::storeToken()
{
    if (auto* remoteSettings = RemoteSettings::getInstance())
        remoteSettings->setValue(RemoteSettings::youtubeToken, token->toText());
}

bool YoutubeService::authenticate(bool saveToken, bool openBrowserAtOnce)
{
    while (token->isEmpty())
    {
        GoogleLoginForm form(infos, *token);
        if (form.show(openBrowserAtOnce) <= 0)
            return false;
        token->getAccessToken(true);
    }
    if (saveToken)
        storeToken();
    return true;
}

bool YoutubeService::handleRedirect(const juce::URL& url)
{
    const juce::String code = getRedirectCode(url, "youtube/");
    if (code.isEmpty() || !SignInAttempts::acceptRedirect(infos.name, getRedirectState(url)))
        return false;
    if (auto* form = ServiceLoginForm::findOpenForm<GoogleLoginForm>())
    {
        form->setCodeAndConfirm(code);
        return true;
    }
    // The running service signs in too, not only the stored token.
    token->requestToken(code);
    storeToken();
    return true;
}

//==================================================================================================
RemoteItemListing YoutubeService::listRemoteItems(const juce::String& remotePath, bool, bool, const juce::String&, int,
                                                  int, ListingProgressCallback, void*)
{
    RemoteItemListing listing;
    if (!remotePath.startsWith("http"))
        return listing;
    const juce::URL pasted(remotePath);
    const int index = pasted.getParameterNames().indexOf("v");
    const juce::String id = index >= 0 ? pasted.getParameterValues()[index] : juce::String();
    juce::var entry;
    if (infos.dataHost.isNotEmpty())
    {
        const juce::URL lookup(
            makeHostURL(infos.dataHost, "/feeds/api/videos/" + juce::URL::addEscapeChars(id, false)).toString(false)
            + "?fields=title,author&alt=json");
        entry = parseJsonReply(readURL(lookup, false)).getProperty("entry", {});
    }
    const auto title = entry.getProperty("title", {}).getProperty("$t", {});
    juce::var author;
    if (const auto* authors = entry.getProperty("author", {}).getArray(); authors != nullptr && !authors->isEmpty())
        author = authors->getReference(0).getProperty("name", {}).getProperty("$t", {});
    RemoteItem item;
    item.service = core::Ref<Service>(this);
    item.title = title.toString();
    item.path = item.playableName = "remote-track://" + infos.name + "/" + id;
    item.idName = "remote-track://" + infos.name + "/id/" + id;
    item.properties.set("artist", author);
    item.properties.set("title", title);
    listing.items.add(item);
    return listing;
}

juce::URL YoutubeService::getStreamURL(const juce::String& remotePath, juce::String& extraHeaders)
{
    extraHeaders = {};
    const juce::String id =
        remotePath.fromFirstOccurrenceOf("remote-track://", false, false).substring(infos.name.length() + 1);
    if (infos.webHost.isEmpty())
        return {};
    const juce::URL info(makeHostURL(infos.webHost, "/get_video_info").toString(false)
                         + "?video_id=" + juce::URL::addEscapeChars(id, true) + "&el=vevo&el=embedded&asv=2&sts=15902");
    const auto valueOf = [](const juce::URL& form, const char* name) {
        const int index = form.getParameterNames().indexOf(name);
        return index >= 0 ? form.getParameterValues()[index] : juce::String();
    };
    const juce::URL reply("http://localhost/?" + readURL(info, false));
    if (valueOf(reply, "status") == "fail")
        return {};
    juce::StringArray entries;
    entries.addTokens(valueOf(reply, "url_encoded_fmt_stream_map"), ",", "'");
    const juce::String wantedType;
    juce::String chosen;
    for (int i = 0; i < entries.size(); ++i)
    {
        const juce::URL entry("http://localhost/?" + entries[i]);
        if (i == 0 || valueOf(entry, "type") == wantedType)
            chosen = valueOf(entry, "url");
    }
    return chosen.isNotEmpty() ? juce::URL(chosen) : juce::URL();
}

std::unique_ptr<ServicePlugin> makeYoutubePlugin(const juce::StringPairArray& configuration)
{
    for (const auto& key : YoutubeServiceInfos::getRequiredHostKeys())
        if (googleValue(configuration, key).isEmpty())
            return nullptr;
    return std::make_unique<ServicePluginImplementation<YoutubeService>>(configuration);
}
} // namespace remote_media
