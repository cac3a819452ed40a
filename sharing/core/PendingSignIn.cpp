#include "sharing/core/PendingSignIn.h"

#include <juce_cryptography/juce_cryptography.h>

#include <map>
#include <mutex>

namespace remote_media
{
namespace
{
struct Attempt
{
    juce::String state;
    juce::String verifier;
    juce::int64 startedMs = 0;
    // A redirect took it: no other is taken, but its exchange still reads the verifier.
    bool used = false;
};

std::mutex attemptsLock;

std::map<juce::String, Attempt>& getAttempts()
{
    static std::map<juce::String, Attempt> attempts;
    return attempts;
}

juce::int64 nowMs() { return static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes()); }

juce::String base64Url(const void* data, size_t size)
{
    return juce::Base64::toBase64(data, size)
        .replaceCharacter('+', '-')
        .replaceCharacter('/', '_')
        .trimCharactersAtEnd("=");
}

/** 32 bytes from the kernel's random source, or (when it cannot be read) from the framework's. */
juce::MemoryBlock randomBytes(size_t size)
{
    juce::MemoryBlock bytes;
    juce::FileInputStream in(juce::File("/dev/urandom"));
    if (!in.openedOk() || in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(size)) != size)
    {
        bytes.setSize(size);
        juce::Random fresh;
        fresh.setSeedRandomly();
        fresh.fillBitsRandomly(bytes.getData(), size);
    }
    return bytes;
}
} // namespace

juce::String PendingSignIn::begin(const juce::String& serviceName, const juce::String& stateText)
{
    const auto nonceBytes = randomBytes(16);
    const juce::String nonce =
        juce::String::toHexString(nonceBytes.getData(), static_cast<int>(nonceBytes.getSize()), 0);
    const auto verifierBytes = randomBytes(32);
    Attempt attempt;
    attempt.state = stateText + (stateText.isNotEmpty() ? "&" : "") + "nonce=" + nonce;
    attempt.verifier = base64Url(verifierBytes.getData(), verifierBytes.getSize());
    attempt.startedMs = nowMs();
    const std::lock_guard<std::mutex> held(attemptsLock);
    getAttempts()[serviceName] = attempt;
    return attempt.state;
}

bool PendingSignIn::accept(const juce::String& serviceName, const juce::String& state)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    auto& attempts = getAttempts();
    const auto found = attempts.find(serviceName);
    if (found == attempts.end())
        return false;
    if (nowMs() - found->second.startedMs > lifetimeMs)
    {
        attempts.erase(found);
        return false;
    }
    if (found->second.used || state.isEmpty() || state != found->second.state)
        return false;
    found->second.used = true;
    return true;
}

bool PendingSignIn::isPending(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    const auto& attempts = getAttempts();
    const auto found = attempts.find(serviceName);
    return found != attempts.end() && !found->second.used && nowMs() - found->second.startedMs <= lifetimeMs;
}

void PendingSignIn::cancel(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    getAttempts().erase(serviceName);
}

juce::String PendingSignIn::getCodeVerifier(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> held(attemptsLock);
    const auto& attempts = getAttempts();
    const auto found = attempts.find(serviceName);
    return found != attempts.end() ? found->second.verifier : juce::String();
}

juce::String PendingSignIn::makeCodeChallenge(const juce::String& verifier)
{
    const auto digest = juce::SHA256(verifier.toUTF8()).getRawData();
    return base64Url(digest.getData(), digest.getSize());
}

juce::String makeServiceAddress(const juce::String& host, const juce::String& path)
{
    // A deployment may name the scheme itself.
    if (host.startsWithIgnoreCase("https://") || host.startsWithIgnoreCase("http://"))
        return host.trimCharactersAtEnd("/") + path;
    const juce::String name = host.upToLastOccurrenceOf(":", false, false);
    const juce::String bare = host.containsChar(']') || !host.containsChar(':') ? host : name;
    const bool local = bare == "127.0.0.1" || bare == "localhost" || bare.startsWith("[::1]");
    return juce::String(local ? "http://" : "https://") + host + path;
}

juce::String getURLParameter(const juce::URL& url, const juce::String& name)
{
    const int index = url.getParameterNames().indexOf(name);
    return index >= 0 ? url.getParameterValues()[index] : juce::String();
}

juce::String takeRedirectCode(const juce::URL& url, const juce::String& serviceName, const juce::String& subPath)
{
    if (url.getDomain() != "auth" || url.getSubPath() != subPath)
        return {};
    const juce::String code = getURLParameter(url, "code");
    if (code.isEmpty())
        return {};
    if (!PendingSignIn::accept(serviceName, getURLParameter(url, "state")))
    {
        juce::Logger::writeToLog("A " + serviceName
                                 + " sign-in redirect without the state of a sign-in under way was refused");
        return {};
    }
    return code;
}
} // namespace remote_media
