#include "sharing/SignIn.h"

#include "plinth/net/Download.h"
#include "plinth/text/ProcessUtilities.h"
#include "settings/ProgramServices.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/AuthInfo.h"

#include <juce_cryptography/juce_cryptography.h>

#include <map>
#include <mutex>
#include <sys/random.h>

namespace remote_media
{
bool fillRandomBytes(void* buffer, size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    size_t filled = 0;
    while (filled < size)
    {
        const auto got = ::getrandom(bytes + filled, size - filled, 0);
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

juce::String toBase64Url(const void* data, size_t size)
{
    return juce::Base64::toBase64(data, size)
        .replaceCharacter('+', '-')
        .replaceCharacter('/', '_')
        .trimCharactersAtEnd("=");
}

juce::String makeCodeChallenge(const juce::String& verifier)
{
    const juce::SHA256 hash(verifier.toUTF8());
    const auto digest = hash.getRawData();
    return toBase64Url(digest.getData(), digest.getSize());
}

juce::URL makeHostURL(const juce::String& host, const juce::String& path)
{
    if (host.trim().isEmpty())
        return {};
    auto url = plinth::Download::makeServerURL(host, path);
    const juce::String text = url.toString(true);
    // Plain http only to this computer: anywhere else the same address over TLS.
    if (text.startsWithIgnoreCase("http://") && !plinth::Download::isAllowedURL(url))
        url = juce::URL("https://" + text.substring(7));
    return url;
}

juce::String makeApplicationState()
{
    const auto& program = tarvelion_program::getProgramServices();
    return "applicationID=" + program.getBundleIdentifier() + "&applicationFriendlyName=" + program.getProgramName();
}

namespace
{
struct Attempt
{
    juce::String state;
    juce::String verifier;
    juce::Time started;
    bool redirectTaken = false;
};

std::mutex attemptsLock;
std::map<juce::String, Attempt>& getAttempts()
{
    static std::map<juce::String, Attempt> attempts;
    return attempts;
}

juce::String randomText(size_t bytes, bool hex)
{
    juce::HeapBlock<juce::uint8> buffer(bytes);
    if (!fillRandomBytes(buffer.get(), bytes))
        return {};
    return hex ? juce::String::toHexString(buffer.get(), static_cast<int>(bytes), 0).toLowerCase()
               : toBase64Url(buffer.get(), bytes);
}

bool isCurrent(const Attempt& attempt)
{
    const auto age = juce::Time::getCurrentTime() - attempt.started;
    return age.inSeconds() >= 0 && age.inSeconds() <= SignInAttempts::lifetimeSeconds;
}
} // namespace

SignInAttempts::Begun SignInAttempts::begin(const juce::String& serviceName, const juce::String& baseState)
{
    Attempt attempt;
    const juce::String nonce = randomText(16, true);
    attempt.state = baseState + (baseState.isNotEmpty() ? "&" : "") + "nonce=" + nonce;
    attempt.verifier = randomText(32, false);
    attempt.started = juce::Time::getCurrentTime();
    Begun begun { attempt.state, makeCodeChallenge(attempt.verifier) };
    const std::lock_guard<std::mutex> held(attemptsLock);
    // Without randomness no attempt is made: no redirect is taken then.
    if (nonce.isEmpty() || attempt.verifier.isEmpty())
        getAttempts().erase(serviceName);
    else
        getAttempts()[serviceName] = attempt;
    return begun;
}

bool SignInAttempts::acceptRedirect(const juce::String& serviceName, const juce::String& state)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    auto& attempts = getAttempts();
    const auto found = attempts.find(serviceName);
    if (found == attempts.end())
        return false;
    if (!isCurrent(found->second))
    {
        attempts.erase(found);
        return false;
    }
    if (found->second.redirectTaken || state.isEmpty() || state != found->second.state)
        return false;
    found->second.redirectTaken = true;
    return true;
}

juce::String SignInAttempts::finish(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    auto& attempts = getAttempts();
    const auto found = attempts.find(serviceName);
    if (found == attempts.end())
        return {};
    const juce::String verifier = isCurrent(found->second) ? found->second.verifier : juce::String();
    attempts.erase(found);
    return verifier;
}

juce::String SignInAttempts::getVerifier(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    const auto found = getAttempts().find(serviceName);
    return found != getAttempts().end() ? found->second.verifier : juce::String();
}

bool SignInAttempts::isPending(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    const auto found = getAttempts().find(serviceName);
    return found != getAttempts().end() && isCurrent(found->second) && !found->second.redirectTaken;
}

void SignInAttempts::ageForTesting(const juce::String& serviceName, int seconds)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    const auto found = getAttempts().find(serviceName);
    if (found != getAttempts().end())
        found->second.started = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(seconds);
}

juce::String getURLParameter(const juce::URL& url, const juce::String& name)
{
    const int index = url.getParameterNames().indexOf(name);
    return index >= 0 ? url.getParameterValues()[index] : juce::String();
}

juce::String getRedirectCode(const juce::URL& url, const juce::String& subPath)
{
    if (url.getDomain() != "auth" || url.getSubPath() != subPath)
        return {};
    return getURLParameter(url, "code");
}

juce::String getRedirectState(const juce::URL& url) { return getURLParameter(url, "state"); }

//==================================================================================================
ServiceLoginForm::ServiceLoginForm(ServiceInfos& serviceInfos, AuthInfo& signInToken, const juce::String& word,
                                   const juce::String& logoName)
    : infos(serviceInfos), token(signInToken), serviceWord(word), logo(logoName),
      connectButton(TRANS("Connect to %s").replace("%s", word), "Login"), okButton(TRANS("Ok"), {}),
      cancelButton(TRANS("Cancel"), {}), codeBox("Auth Code")
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    addAndMakeVisible(logo);
    for (auto* button : { &connectButton, &okButton, &cancelButton })
    {
        button->setButtonText(button->getName());
        button->addListener(this);
        addAndMakeVisible(button);
    }
    connectButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    okButton.setVisible(false);
    codeBox.setMultiLine(true, true);
    codeBox.setTextToShowWhenEmpty(TRANS("Paste %s code here or confirm access in web browser.").replace("%s", word),
                                   juce::Colour(0xff808080));
    addChildComponent(codeBox);
    // Tall enough for Cancel (274 to 304) and a margin under it: 296 cut its lower part off.
    setSize(298, 324);
}

ServiceLoginForm::~ServiceLoginForm()
{
    connectButton.setLookAndFeel(nullptr);
    okButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

int ServiceLoginForm::show(bool openBrowserAtOnce)
{
    if (openBrowserAtOnce)
        buttonClicked(&connectButton);
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return juce::DialogWindow::showModalDialog(serviceWord, this, nullptr, background, true, false, false);
}

void ServiceLoginForm::setCodeAndConfirm(const juce::String& code)
{
    codeBox.setText(code, true);
    buttonClicked(&okButton);
}

void ServiceLoginForm::resized()
{
    const int w = getWidth();
    logo.setBounds(60, 40, 180, 104);
    if (connectButton.isVisible())
    {
        connectButton.setBounds(20, 199, w - 40, 50);
    }
    else
    {
        codeBox.setBounds(20, 199, w - 90, 50);
        okButton.setBounds(w - 60, 199, 40, 50);
    }
    cancelButton.setBounds(20, 274, w - 40, 30);
}

void ServiceLoginForm::close(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
    setVisible(false);
}

void ServiceLoginForm::buttonClicked(juce::Button* button)
{
    if (button == &connectButton)
    {
        connectButton.setVisible(false);
        codeBox.setVisible(true);
        okButton.setVisible(true);
        resized();
        token.openAuthorisationPage();
    }
    else if (button == &okButton)
    {
        lastCode = codeBox.getText();
        token.requestToken(lastCode);
        close(1);
    }
    else if (button == &cancelButton)
    {
        close(-1);
    }
}

juce::Image drawServiceImage(const juce::String& text, juce::Colour plate, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat();
    g.setColour(plate);
    g.fillRoundedRectangle(area, juce::jmin(area.getWidth(), area.getHeight()) * 0.15f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(static_cast<float>(height) * (text.length() > 2 ? 0.3f : 0.7f), juce::Font::bold));
    g.drawFittedText(text, image.getBounds().reduced(juce::jmax(1, width / 20)), juce::Justification::centred, 1);
    return image;
}
} // namespace remote_media
