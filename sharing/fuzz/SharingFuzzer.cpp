// libFuzzer targets of what the online services send back:
//   service-answers   a reply body, read by the parser its first byte picks: the SoundCloud or
//                     YouTube upload result, or the JSON reply every service request goes through
//   sign-in-redirect  an address handed to the program as a sign-in redirect, read for its code
//                     and state and offered to a pending sign-in attempt
// Any input must read or be refused without a crash, a sanitizer report, a leak or a stall.

#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "sharing/SignIn.h"
#include "sharing/WebRequests.h"
#include "sharing/soundcloud/SoundcloudUpload.h"
#include "sharing/youtube/YoutubeService.h"

#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
using core::fuzzing::Target;

void readAnswer(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const auto reply = core::fuzzing::textOf(data + 1, size - 1);
    switch (data[0] % 3)
    {
        case 0:
        {
            remote_media::SoundcloudUploadResult result;
            result.parse(reply);
            break;
        }
        case 1:
        {
            remote_media::YoutubeUploadResult result;
            result.parse(reply);
            break;
        }
        default:
        {
            const auto parsed = remote_media::parseJsonReply(reply);
            (void) juce::JSON::toString(parsed, true);
            break;
        }
    }
}

void readRedirect(const uint8_t* data, size_t size)
{
    const auto text = core::fuzzing::textOf(data, size);
    const juce::URL url(text);
    const auto pending = remote_media::SignInAttempts::begin("soundcloud", "connect");
    (void) remote_media::getRedirectCode(url, "soundcloud");
    (void) remote_media::getURLParameter(url, "access_token");
    const auto state = remote_media::getRedirectState(url);
    if (remote_media::SignInAttempts::acceptRedirect("soundcloud", state))
        (void) remote_media::SignInAttempts::finish("soundcloud");
    // The attempt's own state, with the input around it.
    (void) remote_media::SignInAttempts::acceptRedirect("soundcloud", pending.state + text.substring(0, 8));
    (void) remote_media::SignInAttempts::finish("soundcloud");
}

void writeAnswerSeeds(const juce::File& seeds)
{
    using core::fuzzing::writeSeed;
    const char* const replies[] = {
        R"({"id":123,"permalink_url":"https://soundcloud.test/a/b","title":"Take"})",
        R"({"error":{"message":"Quota","code":"403"}})",
        R"({"id":"vid","snippet":{"title":"Take"},"status":{"uploadStatus":"uploaded"}})",
        R"({"access_token":"t","refresh_token":"r","expires_in":3600,"scope":"a b"})",
        R"([{"username":"Ann","id":7},{"username":"Bo","id":8,"avatar_url":null}])",
    };
    int n = 0;
    for (const auto* reply : replies)
        for (char picker = 0; picker < 3; ++picker)
        {
            juce::MemoryBlock block;
            block.append(&picker, 1);
            block.append(reply, std::strlen(reply));
            writeSeed(seeds, "answer-" + juce::String(n++), block);
        }
}

void writeRedirectSeeds(const juce::File& seeds)
{
    using core::fuzzing::writeSeed;
    writeSeed(seeds, "code", "tarvelion://auth/soundcloud?code=abc&state=connect%26nonce%3D00ff");
    writeSeed(seeds, "token", "tarvelion://auth/facebook#access_token=tok&state=x&expires_in=5");
    writeSeed(seeds, "repeated", "tarvelion://auth/youtube?code=&code=b&state=a&state=b");
    writeSeed(seeds, "odd", "https://auth/soundcloud/?code=%ZZ&state=%00");
}

std::vector<Target> sharingTargets()
{
    return {
        { "service-answers", Target::Format::bytes, readAnswer, writeAnswerSeeds, {} },
        { "sign-in-redirect", Target::Format::bytes, readRedirect, writeRedirectSeeds,
          [] { juce::initialiseJuce_GUI(); } },
    };
}
} // namespace

TARVELION_FUZZ_TARGETS(sharingTargets)
