#pragma once

// The services the sharing tests register with the manager: "Test" (and kinds of other names),
// whose details form confirms at once unless the details' title is "cancel", whose upload task
// runs the work the test gives it, and whose user request goes to a loopback server.

#include "sharing/AuthInfo.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/Service.h"
#include "sharing/ServiceManager.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sharing_test
{
/** What the test services' tasks do and what their redirect handlers saw. */
struct TestServiceScript
{
    static TestServiceScript& get()
    {
        static TestServiceScript script;
        return script;
    }

    struct Redirect
    {
        const void* service;
        juce::String url;
        bool onMessageThread;
        bool prototype;
    };

    std::mutex lock;
    std::function<void(remote_media::ServiceTask&)> work;
    std::vector<Redirect> redirects;
    std::atomic<int> liveServices { 0 };
    /** The address of the user request; empty: no request. */
    juce::String userInfoAddress;
    /** The stream address of every remote track of the test services, with its headers. */
    juce::String streamAddress;
    juce::String streamHeaders;

    void reset()
    {
        const std::lock_guard<std::mutex> held(lock);
        work = nullptr;
        redirects.clear();
        userInfoAddress = {};
        streamAddress = {};
        streamHeaders = {};
    }
    std::vector<Redirect> getRedirects()
    {
        const std::lock_guard<std::mutex> held(lock);
        return redirects;
    }
};

class TestInfos : public remote_media::ServiceInfos
{
public:
    explicit TestInfos(const juce::String& serviceName)
        : ServiceInfos(serviceName, juce::Colour(0xffff5500), juce::Colour(0xff3366ff))
    {
    }

    /** Reads "<id>\n<name>\n<picture>\n<tracks>" from the user request's address, the token in
        the query. */
    std::unique_ptr<remote_media::UserInfo> fetchUserInfo(remote_media::AuthInfo& token) override
    {
        auto info = std::make_unique<remote_media::UserInfo>();
        juce::String address;
        {
            auto& script = TestServiceScript::get();
            const std::lock_guard<std::mutex> held(script.lock);
            address = script.userInfoAddress;
        }
        const juce::String accessToken = token.getAccessToken(true);
        if (address.isEmpty() || accessToken.isEmpty())
            return info;
        const juce::URL url = juce::URL(address).withParameter("oauth_token", accessToken);
        auto stream = url.createInputStream(
            juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs(5000));
        if (stream == nullptr)
            return info;
        const auto lines = juce::StringArray::fromLines(stream->readEntireStreamAsString());
        info->userId = lines[0];
        info->userName = lines[1];
        info->pictureURL = lines[2];
        info->properties.set("track_count", lines[3]);
        return info;
    }
};

class TestToken : public remote_media::AuthInfo
{
public:
    explicit TestToken(remote_media::ServiceInfos* infos) : AuthInfo(infos) {}
    ~TestToken() override { stopFetching(); }

    bool signOut() override
    {
        setAccessToken({}, true);
        return true;
    }
    juce::String toText() const override
    {
        juce::StringPairArray fields;
        fields.set("access_token", getToken());
        return remote_media::makeTokenText("TestAuth", fields);
    }
    void restoreFromText(const juce::String& text) override
    {
        {
            const std::lock_guard<std::mutex> held(tokenLock);
            accessToken = remote_media::readTokenText(text)["access_token"];
        }
        refreshUserInfo();
    }
    void openAuthorisationPage() override {}
    void requestToken(const juce::String& code) override { setAccessToken("token-for-" + code, true); }
    juce::String getAccessToken(bool) override { return getToken(); }
    void setAccessToken(const juce::String& token, bool refreshUserInformation) override
    {
        {
            const std::lock_guard<std::mutex> held(tokenLock);
            accessToken = token;
        }
        if (refreshUserInformation)
            refreshUserInfo();
        notifyListeners();
    }
    bool isEmpty() const override { return getToken().isEmpty(); }

private:
    juce::String getToken() const
    {
        const std::lock_guard<std::mutex> held(tokenLock);
        return accessToken;
    }

    mutable std::mutex tokenLock;
    juce::String accessToken;
};

/** Service "Test" (or another name), kinds 4, taking mp3 and m4a ("Second": wav). */
class TestService : public remote_media::Service
{
public:
    explicit TestService(const juce::StringPairArray&, const juce::String& serviceName = "Test",
                         bool isPrototype = false)
        : infos(serviceName), prototype(isPrototype)
    {
        // "Second" takes wav recordings as they are; the others want mp3 or m4a.
        if (serviceName == "Second")
            supportedExtensions.add("wav");
        else
            supportedExtensions.addArray({ "mp3", "m4a" });
        authInfo = std::make_unique<TestToken>(&infos);
        ++TestServiceScript::get().liveServices;
    }
    ~TestService() override
    {
        authInfo.reset();
        --TestServiceScript::get().liveServices;
    }

    void setSupportedExtensions(const juce::StringArray& extensions) { supportedExtensions = extensions; }
    juce::String getName() const override { return infos.name; }
    int getMediaKinds() const override { return 4; }
    bool canPlayRemoteTracks() const override { return false; }
    bool canUpload() const override { return true; }
    bool hasSignIn() const override { return true; }
    bool authenticate(bool, bool) override { return true; }
    remote_media::ServiceInfos* getServiceInfos() const override { return &infos; }

    bool handleRedirect(const juce::URL& url) override
    {
        auto& script = TestServiceScript::get();
        const std::lock_guard<std::mutex> held(script.lock);
        script.redirects.push_back(
            { this, url.toString(true), juce::MessageManager::existsAndIsCurrentThread(), prototype });
        return url.toString(true).contains("/" + infos.name.toLowerCase() + "/");
    }

    remote_media::UploadResult upload(const remote_media::UploadDetails& details) override
    {
        if (details.title == "cancel")
            return remote_media::UploadResult::failedResult;
        startTask();
        return remote_media::UploadResult(true);
    }

    juce::URL getStreamURL(const juce::String&, juce::String& extraHeaders) override
    {
        auto& script = TestServiceScript::get();
        const std::lock_guard<std::mutex> held(script.lock);
        extraHeaders = script.streamHeaders;
        return script.streamAddress.isNotEmpty() ? juce::URL(script.streamAddress) : juce::URL();
    }

    void performTask(remote_media::ServiceTask& task) override
    {
        std::function<void(remote_media::ServiceTask&)> work;
        {
            auto& script = TestServiceScript::get();
            const std::lock_guard<std::mutex> held(script.lock);
            work = script.work;
        }
        if (work)
            work(task);
    }

private:
    mutable TestInfos infos;
    const bool prototype;
};

/** The plug-in of TestService under a name; its prototype is marked as such. */
class TestPlugin : public remote_media::ServicePlugin
{
public:
    TestPlugin(const juce::StringPairArray& configuration, const juce::String& serviceName)
        : name(serviceName), prototype(configuration, serviceName, true)
    {
    }
    remote_media::Service* createService(const juce::StringPairArray& configuration) override
    {
        return new TestService(configuration, name);
    }
    juce::String getName() const override { return prototype.getName(); }
    juce::Image getLogo() const override { return {}; }
    juce::Image getSmallLogo() const override { return {}; }
    juce::Image getIcon() const override { return {}; }
    juce::Image getAlternateIcon() const override { return {}; }
    juce::String getFileWildcard() const override { return prototype.getFileWildcard(); }
    bool isFileSupported(const juce::File& file) const override { return prototype.isFileSupported(file); }
    int getMediaKinds() const override { return prototype.getMediaKinds(); }
    bool handleRedirect(const juce::URL& url) override { return prototype.handleRedirect(url); }

private:
    const juce::String name;
    TestService prototype;
};

/** Factories: "Test" under SOUNDCLOUD, "Second" under YOUTUBE, "Third" under MIXCLOUD. */
inline remote_media::ServiceManager::PluginFactories makeTestFactories()
{
    auto make = [](const juce::String& name) {
        return [name](const juce::StringPairArray& configuration) -> std::unique_ptr<remote_media::ServicePlugin> {
            return std::make_unique<TestPlugin>(configuration, name);
        };
    };
    return { { "SOUNDCLOUD", make("Test") }, { "YOUTUBE", make("Second") }, { "MIXCLOUD", make("Third") } };
}

inline juce::StringPairArray makeConfiguration(std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray configuration(true);
    for (const auto& [key, value] : values)
        configuration.set(key, value);
    return configuration;
}
} // namespace sharing_test
