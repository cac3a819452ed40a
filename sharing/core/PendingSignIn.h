#pragma once

#include "sharing/SignIn.h"

#include <juce_core/juce_core.h>

namespace remote_media
{
/** The sign-in attempts (SignInAttempts, sharing/SignIn.h) as the services with a code sign-in
    and an optional proof key use them: opening a service's authorisation page starts an attempt
    whose state is the service's state text with a random 128-bit nonce appended; a redirect is
    taken only while that service's attempt is pending (at most ten minutes) and only with the very
    state sent, once. Any thread. */
class PendingSignIn
{
public:
    /** Starts a new attempt for the service (an earlier one is dropped) and returns the state to
        send: stateText, "&" when it is not empty, then "nonce=" and 32 hexadecimal digits. */
    static juce::String begin(const juce::String& serviceName, const juce::String& stateText);
    /** True, ending the attempt, when the service has one pending that is not too old and the
        state is exactly the one it sent; false (and the attempt stays) otherwise. */
    static bool accept(const juce::String& serviceName, const juce::String& state);
    static bool isPending(const juce::String& serviceName);
    /** Drops the service's attempt. */
    static void cancel(const juce::String& serviceName);
    /** The PKCE verifier (43 URL-safe characters) of the service's attempt, also once a redirect
        took it (until cancel or the next begin); empty when none. */
    static juce::String getCodeVerifier(const juce::String& serviceName);
    /** The S256 challenge of a verifier: its SHA-256 in base64url without padding. */
    static juce::String makeCodeChallenge(const juce::String& verifier);
};

/** The address of a path on a deployment host: https, or http when the host is this computer
    (the request functions open no other plain-http address); a host written with its scheme
    keeps it. */
juce::String makeServiceAddress(const juce::String& host, const juce::String& path);

/** The code of a sign-in redirect for the service: the address's host is "auth", its path is
    subPath ("dailymotion/" ...), it carries a code and the state of the service's pending attempt
    (which it ends). Empty for anything else, which leaves the attempt as it was. */
juce::String takeRedirectCode(const juce::URL& url, const juce::String& serviceName, const juce::String& subPath);
} // namespace remote_media
