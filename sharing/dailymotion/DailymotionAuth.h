#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/ServiceRecords.h"
#include "sharing/core/CodeLoginForm.h"

#include <mutex>

namespace remote_media
{
/** Dailymotion's description: its names, pictures and colours and its OAuth parameters, from the
    service configuration ("DAILYMOTION_CLIENTID", "DAILYMOTION_CLIENTSECRET", the API host
    "DAILYMOTION_APIHOST", the redirect host "OAUTH_REDIRECTHOST", "DAILYMOTION_PKCE"). */
class DailymotionServiceInfos : public ServiceInfos
{
public:
    explicit DailymotionServiceInfos(const juce::StringPairArray& configuration);

    /** The user's id and full name ("/user/me"), the token in the header. */
    std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) override;

    /** The address of a path on the API host. */
    juce::String getApiAddress(const juce::String& path) const { return apiBase + path; }

    juce::String apiBase;
    bool usePkce = false;
};

/** Dailymotion's sign-in token: an access token that expires, its refresh token and when it was
    received. The fields are read and written under a lock of their own (the upload's worker may
    refresh while the token's thread reads); no request is made under it. */
class DailymotionAuthToken : public AuthInfo
{
public:
    static constexpr int settingId = static_cast<int>(0xff050000) + 5; // "DailymotionAuthToken"

    DailymotionAuthToken(DailymotionServiceInfos* infos, const juce::String& storedText);
    ~DailymotionAuthToken() override;

    bool signOut() override;
    juce::String toText() const override;
    void restoreFromText(const juce::String& text) override;
    void openAuthorisationPage() override;
    void requestToken(const juce::String& code) override;
    juce::String getAccessToken(bool refreshFirst) override;
    void setAccessToken(const juce::String& token, bool refreshUserInformation) override;
    bool isEmpty() const override;

    /** The authorisation page's address, starting a new sign-in attempt (its state and nonce). */
    juce::URL createAuthorisationURL();
    void setTokens(const juce::String& access, const juce::String& expiresIn, const juce::String& refresh);
    /** Refreshes when the access token is older than its lifetime. */
    void checkExpiry();
    /** Asks for a new access token with the refresh token. An error answer signs out; an answer
        that is empty, not JSON or without a token changes nothing. */
    void refreshAccessToken();
    /** Asks the service to end the access token, then forgets it. */
    void revokeAccessToken();

    juce::String getRefreshToken() const;
    int getExpiresIn() const;
    juce::Time getGenerationTime() const;

private:
    DailymotionServiceInfos& getInfos() const { return *static_cast<DailymotionServiceInfos*>(getServiceInfos()); }

    mutable std::mutex fieldLock;
    juce::String accessToken;
    juce::String expiresInText;
    int expiresIn = 0;
    juce::String refreshToken;
    juce::Time generationTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DailymotionAuthToken)
};

class DailymotionLoginForm : public CodeLoginForm
{
public:
    DailymotionLoginForm(ServiceInfos& infos, AuthInfo& token) : CodeLoginForm(infos, token, "dailymotionLogo") {}
};
} // namespace remote_media
