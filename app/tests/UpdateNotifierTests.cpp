/*
 * Checks the update notifier from text decoding to the decision to start its thread, with fixed
 * strings in place of a server. Replies are parsed into a plain result whose texts are decoded,
 * while the link is kept as a usable URL. Download links and start conditions are tested on a
 * notifier object, and the starts tried here must all be refused, so no request goes out.
 */
#include "app/program/UpdateNotifier.h"

#include <gtest/gtest.h>

struct UpdateTextCase
{
    // Both fields hold UTF-8 bytes. The escapes name bytes too, so %C3%A9 must join into one
    // character.
    const char* written;
    const char* decoded;
};

class UpdateText : public ::testing::TestWithParam<UpdateTextCase>
{
};

TEST_P(UpdateText, DecodesPlusAndEscapesAndKeepsAPercentWithoutTwoHexDigits)
{
    EXPECT_EQ(program::decodeUpdateText(juce::String::fromUTF8(GetParam().written)),
              juce::String::fromUTF8(GetParam().decoded))
        << GetParam().written;
}

// In "1%2B1" the plus that comes from an escape must not turn into a space. In "%%41" the first
// percent is followed by "%4", which is not hex, so it stays, and %41 then gives "A".
INSTANTIATE_TEST_SUITE_P(Forms, UpdateText,
                         ::testing::Values(UpdateTextCase { "New+sounds", "New sounds" },
                                           UpdateTextCase { "1%2B1", "1+1" },
                                           UpdateTextCase { "caf%C3%a9", "caf\xc3\xa9" },
                                           UpdateTextCase { "50%", "50%" }, UpdateTextCase { "50%4", "50%4" },
                                           UpdateTextCase { "%zz%4g%", "%zz%4g%" },
                                           UpdateTextCase { "100%+sure", "100% sure" }, UpdateTextCase { "%%41", "%A" },
                                           UpdateTextCase { "d\xc3\xa9j\xc3\xa0%21", "d\xc3\xa9j\xc3\xa0!" }));

TEST(UpdateReply, ReadsTheElementsBelowTheRootDecoded)
{
    // The second update element must be ignored, and the text inside the nested b element joins
    // that of its parent.
    const auto reply = program::UpdateNotifier::readReply(
        "<r><error>Bad+id</error><message>hi<b>+there</b></message>"
        "<update><version>2.1.0.1.2</version><description>Faster+pads%2C+50%</description>"
        "<link>https://updates.example.com/get?file=a+b&amp;os=linux</link></update>"
        "<update><version>9.9.9</version></update></r>");
    EXPECT_FALSE(reply.failed);
    EXPECT_EQ(reply.error, "Bad id");
    EXPECT_EQ(reply.message, "hi there");
    EXPECT_TRUE(reply.updateAvailable);
    EXPECT_EQ(reply.version, "2.1.0.1.2");
    EXPECT_EQ(reply.description, "Faster pads, 50%");
    // The XML parser turns &amp; into &, and the plus becomes %20 rather than a bare space, so the
    // link remains a valid URL.
    EXPECT_EQ(reply.link, "https://updates.example.com/get?file=a%20b&os=linux");

    // Absent elements leave empty texts and do not count as a failure.
    const auto onlyMessage = program::UpdateNotifier::readReply("<r><message>hi</message></r>");
    EXPECT_FALSE(onlyMessage.failed);
    EXPECT_FALSE(onlyMessage.updateAvailable);
    EXPECT_EQ(onlyMessage.message, "hi");
    EXPECT_EQ(onlyMessage.error, "");

    // The element's presence alone sets the flag, so callers can meet an available update with an
    // empty link.
    const auto emptyUpdate = program::UpdateNotifier::readReply("<r><update/></r>");
    EXPECT_TRUE(emptyUpdate.updateAvailable);
    EXPECT_EQ(emptyUpdate.link, "");

    // Failure means the text does not parse as XML; "<html>" is never closed.
    for (const char* notXml : { "", "<html>", "Service unavailable" })
        EXPECT_TRUE(program::UpdateNotifier::readReply(notXml).failed) << notXml;
}

TEST(UpdateAlert, HeadingShowsTheVersionForDisplay)
{
    // The fourth number selects the stage and the fifth is its suffix: 1 and 2 give "Beta2", while
    // 3 is a release and adds no word.
    EXPECT_EQ(program::UpdateAlertWindow::makeHeading("2.1.0.1.2"), "2.1.0 Beta2 (64bits) update available");
    EXPECT_EQ(program::UpdateAlertWindow::makeHeading("2.1.0.3"), "2.1.0 (64bits) update available");
}

TEST(UpdateDownload, OpensOnlyHttpsLinksOfTheUpdateOrWebSiteHost)
{
    program::UpdateNotifier notifier(nullptr);
    // The empty entry must match nothing, or a link without a host could pass.
    notifier.setDownloadHosts({ "updates.example.com", "", "www.example.com" });
    // Scheme and host compare without regard to case; port, path and query play no part.
    for (const char* allowed : { "https://updates.example.com/tarvelion.deb", "HTTPS://Updates.Example.com:8443/a?b=c",
                                 "https://www.example.com" })
        EXPECT_TRUE(notifier.isDownloadAllowed(juce::URL(allowed))) << allowed;
    // The whole host has to match. In the link with "@" the host is other.example, and the name
    // before it is user information.
    for (const char* refused :
         { "http://updates.example.com/tarvelion.deb", "https://other.example/tarvelion.deb",
           "https://updates.example.com@other.example/", "https://updates.example.com.other.example/",
           "file:///etc/passwd", "javascript:alert(1)", "https:updates.example.com", "", "ftp://www.example.com/" })
        EXPECT_FALSE(notifier.isDownloadAllowed(juce::URL(refused))) << refused;
}

TEST(UpdateNotifier, StartsOnlyWithIdVersionAndAnAllowedEndpoint)
{
    program::UpdateNotifier notifier(nullptr);
    notifier.start("TARVELION", "2.0.4.3 (64bits)");
    EXPECT_FALSE(notifier.isThreadRunning()) << "no endpoint";
    // Plain http leaves this computer only over https.
    notifier.setEndpoint(juce::URL("http://updates.example.com/request.php"));
    notifier.start("TARVELION", "2.0.4.3 (64bits)");
    EXPECT_FALSE(notifier.isThreadRunning());
    // This address is on the same computer, so the https rule no longer explains a refusal: first
    // the empty id, then the empty version must stop the start.
    notifier.setEndpoint(juce::URL("http://127.0.0.1:9/request.php"));
    notifier.start({}, "2.0.4.3 (64bits)");
    EXPECT_FALSE(notifier.isThreadRunning());
    notifier.start("TARVELION", {});
    EXPECT_FALSE(notifier.isThreadRunning());
}
