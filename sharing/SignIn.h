#pragma once

#include "sharing/ServiceRecords.h"
#include "sharing/UploadDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
class AuthInfo;

/** Fills the buffer from the system's random source; false when it cannot. */
bool fillRandomBytes(void* buffer, size_t size);
/** Base64 in the URL-safe alphabet, without padding. */
juce::String toBase64Url(const void* data, size_t size);
/** The code challenge of a proof-key verifier: base64url(SHA-256(verifier)). */
juce::String makeCodeChallenge(const juce::String& verifier);
/** An address on a configured host ("api.example.com", "https://api.example.com" or
    "http://127.0.0.1:8000"): https, except plain http to this computer; empty without a host. */
juce::URL makeHostURL(const juce::String& host, const juce::String& path);
/** "applicationID=" + bundle identifier + "&applicationFriendlyName=" + program name. */
juce::String makeApplicationState();

/** The sign-in attempts of the services, by service name, process-wide (the service that opened
    the login page and the one a redirect reaches may be different objects). An attempt carries a
    state text that ends in a random nonce and a proof-key verifier; a redirect is taken only while
    the attempt is pending (at most lifetimeSeconds), only once, and only with that state. Any
    thread. */
class SignInAttempts
{
public:
    static constexpr int lifetimeSeconds = 600;

    struct Begun
    {
        juce::String state;
        juce::String codeChallenge;
    };

    /** A new attempt replacing any earlier one of the service: state = baseState, "&" when it is
        not empty, then "nonce=" and 32 hexadecimal digits. */
    static Begun begin(const juce::String& serviceName, const juce::String& baseState);
    /** True when the state is that of the service's pending attempt, whose redirect is then taken. */
    static bool acceptRedirect(const juce::String& serviceName, const juce::String& state);
    /** The verifier of the service's pending attempt (empty when none), which ends there. */
    static juce::String finish(const juce::String& serviceName);
    /** The verifier of the service's attempt, also once its redirect was taken (until finish or
        the next begin); empty when none. */
    static juce::String getVerifier(const juce::String& serviceName);
    static bool isPending(const juce::String& serviceName);
    /** Tests: the attempt started this many seconds earlier. */
    static void ageForTesting(const juce::String& serviceName, int seconds);
};

/** The code of a sign-in redirect of the program's own scheme: host "auth", sub-path exactly
    subPath, a non-empty "code" (the first of that name); empty otherwise. */
juce::String getRedirectCode(const juce::URL& url, const juce::String& subPath);
/** The "state" of the address (the first of that name). */
juce::String getRedirectState(const juce::URL& url);
/** The first parameter of that name in the address (empty when none). */
juce::String getURLParameter(const juce::URL& url, const juce::String& name);

/** The small sign-in dialog: a connect button that opens the service's page in the browser, then
    a box for the code the page shows, Ok and Cancel. */
class ServiceLoginForm : public juce::Component, public juce::Button::Listener
{
public:
    /** serviceWord names the service in the texts and the dialog's title. */
    ServiceLoginForm(ServiceInfos& infos, AuthInfo& token, const juce::String& serviceWord,
                     const juce::String& logoName);
    ~ServiceLoginForm() override;

    /** Modal: 1 after Ok, -1 after Cancel, 0 after Escape. */
    int show(bool openBrowserAtOnce);
    void setCodeAndConfirm(const juce::String& code);
    const juce::String& getLastCode() const noexcept { return lastCode; }

    /** The login form inside the topmost modal window; null when none is open. */
    template <typename Form>
    static Form* findOpenForm()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr)
            return nullptr;
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(modal))
            if (auto* form = dynamic_cast<Form*>(window->getContentComponent()))
                return form;
        for (auto* child : modal->getChildren())
            if (auto* form = dynamic_cast<Form*>(child))
                return form;
        return nullptr;
    }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    TraversableTextButton& getConnectButton() noexcept { return connectButton; }
    TraversableTextButton& getOkButton() noexcept { return okButton; }
    TraversableTextEditor& getCodeBox() noexcept { return codeBox; }

private:
    void close(int result);

    ServiceInfos& infos;
    AuthInfo& token;
    juce::String serviceWord;
    juce::ImageComponent logo;
    TraversableTextButton connectButton;
    TraversableTextButton okButton;
    TraversableTextButton cancelButton;
    TraversableTextEditor codeBox;
    juce::String lastCode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceLoginForm)
};

/** A service's logo or icon drawn in its colours: a rounded plate with the name's letters. */
juce::Image drawServiceImage(const juce::String& text, juce::Colour plate, int width, int height);
} // namespace remote_media
