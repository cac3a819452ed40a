/*
 * Starts, checks and ends sign-in attempts by handing them to SignInAttempts, which holds the
 * state shared between these calls. An attempt runs from begin, when the page is opened, through
 * takeRedirectCode, when the browser comes back, to cancel, once the code is exchanged.
 * makeServiceAddress stands apart and turns a configured host into an address.
 */
#include "sharing/core/PendingSignIn.h"

#include "sharing/SignIn.h"

namespace remote_media
{
juce::String PendingSignIn::begin(const juce::String& serviceName, const juce::String& stateText)
{
    return SignInAttempts::begin(serviceName, stateText).state;
}

bool PendingSignIn::accept(const juce::String& serviceName, const juce::String& state)
{
    return SignInAttempts::acceptRedirect(serviceName, state);
}

bool PendingSignIn::isPending(const juce::String& serviceName) { return SignInAttempts::isPending(serviceName); }

void PendingSignIn::cancel(const juce::String& serviceName) { SignInAttempts::finish(serviceName); }

juce::String PendingSignIn::getCodeVerifier(const juce::String& serviceName)
{
    return SignInAttempts::getVerifier(serviceName);
}

juce::String PendingSignIn::makeCodeChallenge(const juce::String& verifier)
{
    return remote_media::makeCodeChallenge(verifier);
}

juce::String makeServiceAddress(const juce::String& host, const juce::String& path)
{
    // A deployment may name the scheme itself.
    if (host.startsWithIgnoreCase("https://") || host.startsWithIgnoreCase("http://"))
        return host.trimCharactersAtEnd("/") + path;
    const juce::String name = host.upToLastOccurrenceOf(":", false, false);
    // A bracketed IPv6 host has colons of its own, so it stays whole and is matched by its start
    // below. For other hosts the port is cut off for the comparison only: "localhost:8080"
    // compares as "localhost" and gets http, port kept.
    const juce::String bare = host.containsChar(']') || !host.containsChar(':') ? host : name;
    const bool local = bare == "127.0.0.1" || bare == "localhost" || bare.startsWith("[::1]");
    return juce::String(local ? "http://" : "https://") + host + path;
}

juce::String takeRedirectCode(const juce::URL& url, const juce::String& serviceName, const juce::String& subPath)
{
    // Looked for first, so that an address without a code never reaches acceptRedirect.
    const juce::String code = getRedirectCode(url, subPath);
    if (code.isEmpty())
        return {};
    if (!SignInAttempts::acceptRedirect(serviceName, getRedirectState(url)))
    {
        juce::Logger::writeToLog("A " + serviceName
                                 + " sign-in redirect without the state of a sign-in under way was refused");
        return {};
    }
    return code;
}
} // namespace remote_media
