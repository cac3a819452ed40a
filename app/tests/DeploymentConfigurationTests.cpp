/*
 * Follows a deployment's settings from text to use: key=value lines are parsed into a
 * configuration, which then replaces parts of a program's identity, yields server addresses and
 * host names, and fills the table of service switches and credentials. Tests about files write a
 * real deployment.conf with chosen permission bits into a scratch folder, because loading depends
 * on those bits; the others parse text directly. The test program reads its deployment while it is
 * constructed, so the file has to be written before the object is made.
 */
#include "app/TarvelionProgram.h"
#include "app/program/DeploymentConfiguration.h"
#include "app/program/Program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A scratch folder that exists as long as this object. Declare it before anything that reads from
// it, so that it is deleted last.
struct DeploymentFolder
{
    DeploymentFolder() { folder.createDirectory(); }
    ~DeploymentFolder() { folder.deleteRecursively(); }

    // Replaces the file's whole text, then sets its permission bits. The mode comes second because
    // a newly written file starts with the process's default bits, and chmod, unlike file
    // creation, is not narrowed by the umask.
    juce::File write(const juce::String& name, const juce::String& text, mode_t mode)
    {
        auto file = folder.getChildFile(name);
        // The line ending is given explicitly because JUCE would otherwise write CRLF.
        file.replaceWithText(text, false, false, "\n");
        ::chmod(file.getFullPathName().toRawUTF8(), mode);
        return file;
    }

    // createTempFile only picks an unused name; nothing is on disk until the constructor makes the
    // directory.
    juce::File folder = juce::File::createTempFile("deployment");
};
} // namespace

namespace
{
// The smallest concrete program. Its built-in identifier and addresses are the values the tests
// expect back when a deployment gives none.
class DeploymentTestProgram final : public program::Program
{
public:
    explicit DeploymentTestProgram(const juce::File& folder)
        : Program("Tarvelion", "Brennock", "com.brennock.tarvelion", {}, program::Version(2, 0, 4, "Release"),
                  juce::URL("https://www.brennock.example"), juce::URL("https://www.brennock.example/devices")),
          dataFolder(folder)
    {
        // This has to wait for the derived constructor's body: while the base is being
        // constructed, dataFolder is not set yet and a virtual call would not reach the
        // getDataFolder() below.
        readDeployment();
    }
    juce::File getDataFolder() override { return dataFolder; }
    int runProgram(const slyde::Properties&, const slyde::Values&) override { return 0; }

private:
    juce::File dataFolder;
};
} // namespace

TEST(DeploymentConfiguration, ReplacesTheProgramsIdentityAndWebSiteWhenItGivesThem)
{
    DeploymentFolder folder;
    folder.write("deployment.conf",
                 "BUNDLE_IDENTIFIER=org.example.tarvelion\nANALYTICS_TRACKINGID=UA-7\nWEBSITE_URL=www.example.org\n"
                 "UPDATE_HOST=updates.example.org\n",
                 0600);
    {
        // The block ends this program before the next one is made. A rewritten file is picked up
        // here by constructing a new program, not by the old one.
        DeploymentTestProgram program(folder.folder);
        EXPECT_EQ(program.getBundleIdentifier(), "org.example.tarvelion");
        EXPECT_EQ(program.getAnalyticsTrackingId(), "UA-7");
        EXPECT_EQ(program.getWebsiteUrl(false).toString(false), "https://www.example.org/");
        // Keys that are no part of the identity stay readable through the configuration the
        // program keeps.
        EXPECT_EQ(program.getDeployment().get("update_host"), "updates.example.org");
    }
    // An empty value counts as not given, so the built-in web site returns, in its own form
    // without a final slash. The keys that are now absent fall back too.
    folder.write("deployment.conf", "WEBSITE_URL=\n", 0600);
    DeploymentTestProgram program(folder.folder);
    EXPECT_EQ(program.getBundleIdentifier(), "com.brennock.tarvelion");
    EXPECT_EQ(program.getAnalyticsTrackingId(), "");
    EXPECT_EQ(program.getWebsiteUrl(false).toString(false), "https://www.brennock.example");
}

TEST(DeploymentConfiguration, ReadsKeyValueLinesWithKeysInAnyCase)
{
    // One rule to a line: comments, blanks around key and value, lines without "=" or without a
    // key, a value containing "=", a CRLF ending that must not leak into the value, an empty
    // value, and a key repeated in another case.
    const auto configuration = program::DeploymentConfiguration::parse("# a comment=not a value\n"
                                                                       "  Update_Host = updates.example.com  \n"
                                                                       "no equals sign\n"
                                                                       "=no key\n"
                                                                       "TUTORIALS_URL=https://x.example/a?b=c\r\n"
                                                                       "EMPTY=\n"
                                                                       "analytics_trackingid=UA-1\n"
                                                                       "ANALYTICS_TRACKINGID=UA-2\n");
    EXPECT_EQ(configuration.get("UPDATE_HOST"), "updates.example.com");
    EXPECT_EQ(configuration.get("update_host"), "updates.example.com");
    // Only the first "=" separates: the rest belongs to the value.
    EXPECT_EQ(configuration.get("TUTORIALS_URL"), "https://x.example/a?b=c");
    // The later line wins even when the case differs, so UA-2 replaces UA-1.
    EXPECT_EQ(configuration.get("ANALYTICS_TRACKINGID"), "UA-2");
    // get() answers "" both for an empty value and for an absent key; telling them apart takes
    // getValues().
    EXPECT_EQ(configuration.get("EMPTY"), "");
    EXPECT_EQ(configuration.get("# a comment"), "");
    EXPECT_EQ(configuration.get("MISSING"), "");
    // Eight lines leave four entries: the update host, the tutorials address, EMPTY, which is kept
    // without a value, and a single tracking id.
    EXPECT_EQ(configuration.getValues().size(), 4);
}

TEST(DeploymentConfiguration, HostsBecomeServerURLs)
{
    const auto configuration = program::DeploymentConfiguration::parse(
        "UPDATE_HOST=Updates.Example.com\nANALYTICS_HOST=http://127.0.0.1:8123/\nODD=https://a.example@b.example/\n");
    // A bare host gets https and keeps its case here.
    EXPECT_EQ(configuration.getServerURL("UPDATE_HOST", "/request.php").toString(false),
              "https://Updates.Example.com/request.php");
    // A value with a scheme keeps it and its port. One slash joins the parts, whether it comes
    // from the value, as here, or from the path, as above.
    EXPECT_EQ(configuration.getServerURL("ANALYTICS_HOST", "collect").toString(false), "http://127.0.0.1:8123/collect");
    // Without a host the result is an empty URL, not the path alone.
    EXPECT_TRUE(configuration.getServerURL("MISSING", "/request.php").isEmpty());
    // The host name drops scheme, port and path and is in lower case, unlike the server URL made
    // from the same value.
    EXPECT_EQ(configuration.getHostName("UPDATE_HOST"), "updates.example.com");
    EXPECT_EQ(configuration.getHostName("ANALYTICS_HOST"), "127.0.0.1");
    // User information could hide the host the address leads to: no host at all then.
    EXPECT_EQ(configuration.getHostName("ODD"), "");
    EXPECT_EQ(configuration.getHostName("MISSING"), "");
}

TEST(DeploymentConfiguration, UsesOnlyFilesOfItsOwner)
{
    DeploymentFolder folder;
    const juce::String text = "UPDATE_HOST=updates.example.com\n";
    // Loading this text with mode 0600 first shows that the empty results in the loop come from
    // the mode alone.
    folder.write("deployment.conf", text, 0600);
    EXPECT_EQ(program::DeploymentConfiguration::load(folder.folder, {}).get("UPDATE_HOST"), "updates.example.com");

    // Each mode gives group or others at least one permission: 0640 and 0604 reading, 0620 and
    // 0602 writing, 0644 reading for both. One such bit is enough for the whole file to be
    // ignored.
    for (const mode_t mode : { 0640, 0604, 0620, 0602, 0644 })
    {
        folder.write("deployment.conf", text, mode);
        EXPECT_TRUE(program::DeploymentConfiguration::load(folder.folder, {}).isEmpty()) << std::oct << mode;
    }

    // The named file replaces the data folder's.
    folder.write("deployment.conf", text, 0600);
    // Mode 0400 is accepted as well: the owner needs no write permission.
    const auto other = folder.write("other.conf", "UPDATE_HOST=other.example.com\n", 0400);
    EXPECT_EQ(program::DeploymentConfiguration::load(folder.folder, other.getFullPathName()).get("UPDATE_HOST"),
              "other.example.com");
    // A named file that is missing does not fall back to the data folder's deployment.conf, which
    // is present and readable at this point.
    EXPECT_TRUE(program::DeploymentConfiguration::load(folder.folder,
                                                       folder.folder.getChildFile("missing.conf").getFullPathName())
                    .isEmpty());
    EXPECT_TRUE(program::DeploymentConfiguration::load(folder.folder.getChildFile("nothing here"), {}).isEmpty());
}

TEST(DeploymentConfiguration, ExampleFileNamesEveryKeyWithoutValues)
{
    const juce::File example(juce::String(TARVELION_SOURCE_DIR) + "/app/deployment.conf.example");
    const auto configuration = program::DeploymentConfiguration::parse(example.loadFileAsString());
    // loadFileAsString gives empty text for a file it cannot read, so a wrong path stops here
    // instead of leaving the loop below nothing to check.
    ASSERT_FALSE(configuration.isEmpty());
    for (const auto& key : configuration.getValues().getAllKeys())
        EXPECT_EQ(configuration.get(key), "") << key;
    // Presence is asked of getValues(), since get() would answer "" for a missing key too.
    for (const auto* key : { "UPDATE_HOST", "ANALYTICS_HOST", "ANALYTICS_TRACKINGID", "BUNDLE_IDENTIFIER",
                             "WEBSITE_URL", "FAQ_URL", "FAQ_URL_VIDEO", "TUTORIALS_URL" })
        EXPECT_TRUE(configuration.getValues().containsKey(key)) << key;
    // Every credential the services' table takes from the deployment is in the example.
    const auto table = tarvelion_program::makeServiceConfiguration(configuration);
    for (const auto& key : table.getAllKeys())
    {
        // Switches are exempt. Any other key of the table, hosts included, must be named in the
        // example, so adding one to the table means adding a line there.
        if (!key.endsWith("_ENABLED"))
        {
            EXPECT_TRUE(configuration.getValues().containsKey(key)) << key;
        }
    }
}

TEST(ServiceConfiguration, EnablesSoundCloudAndYouTubeWithTheDeploymentsCredentials)
{
    const auto table = tarvelion_program::makeServiceConfiguration(program::DeploymentConfiguration::parse(
        "soundcloud_clientid=abc\nYOUTUBE_CLIENTSECRET=s3cret\nYOUTUBE_CLIENTEMAIL=a@b.example\n"
        "SOUNDCLOUD_ENABLED=false\nMIXCLOUD_ENABLED=true\n"));
    // StringArray compares element by element, so the order counts as well as the names: a new
    // table key belongs at the same position here.
    const juce::StringArray expectedKeys {
        "BEATSMUSIC_ENABLED",      "BEATSMUSIC_CLIENTID",       "BEATSMUSIC_CLIENTSECRET",
        "DAILYMOTION_ENABLED",     "DAILYMOTION_CLIENTID",      "DAILYMOTION_CLIENTSECRET",
        "DEEZER_ENABLED",          "DEEZER_CLIENTID",           "DEEZER_CLIENTSECRET",
        "DROPBOX_ENABLED",         "DROPBOX_CLIENTID",          "DROPBOX_CLIENTSECRET",
        "GOOGLEDRIVE_ENABLED",     "GOOGLEDRIVE_CLIENTID",      "GOOGLEDRIVE_CLIENTSECRET",
        "GOOGLEDRIVE_CLIENTEMAIL", "GOOGLEDRIVE_CLIENTCERTURL", "FACEBOOK_ENABLED",
        "FACEBOOK_CLIENTID",       "FACEBOOK_CLIENTSECRET",     "MIXCLOUD_ENABLED",
        "MIXCLOUD_CLIENTID",       "MIXCLOUD_CLIENTSECRET",     "RDIO_ENABLED",
        "RDIO_CLIENTID",           "RDIO_CLIENTSECRET",         "RDIO_LEGACYCLIENTID",
        "RDIO_LEGACYCLIENTSECRET", "SOUNDCLOUD_ENABLED",        "SOUNDCLOUD_CLIENTID",
        "SOUNDCLOUD_CLIENTSECRET", "SOUNDCLOUD_WEBHOST",        "SOUNDCLOUD_APIHOST",
        "SOUNDCLOUD_APIV2HOST",    "YOUTUBE_ENABLED",           "YOUTUBE_CLIENTID",
        "YOUTUBE_CLIENTSECRET",    "YOUTUBE_CLIENTEMAIL",       "YOUTUBE_CLIENTCERTURL",
        "YOUTUBE_WEBHOST",         "YOUTUBE_DATAHOST",          "SPOTIFY_ENABLED",
        "OAUTH_REDIRECTHOST",      "GOOGLE_ACCOUNTSHOST",       "GOOGLE_APIHOST"
    };
    EXPECT_EQ(table.getAllKeys(), expectedKeys);
    // Collected in table order. SOUNDCLOUD_ENABLED=false in the text above has no effect, while
    // MIXCLOUD_ENABLED=true does.
    juce::StringArray enabled;
    for (const auto& key : table.getAllKeys())
        if (key.endsWith("_ENABLED") && table[key] == "true")
            enabled.add(key);
    // The flags are the product's, except the three services shipped off, which a deployment may
    // switch on: the others take credentials only.
    EXPECT_EQ(enabled, juce::StringArray({ "MIXCLOUD_ENABLED", "SOUNDCLOUD_ENABLED", "YOUTUBE_ENABLED" }));
    // The text gave this key in lower case and the lookup uses a third spelling; all of them mean
    // the same entry.
    EXPECT_EQ(table["SoundCloud_ClientId"], "abc");
    EXPECT_EQ(table["YOUTUBE_CLIENTSECRET"], "s3cret");
    EXPECT_EQ(table["YOUTUBE_CLIENTEMAIL"], "a@b.example");
    // A credential the deployment leaves out is still a key of the table, with an empty value.
    EXPECT_EQ(table["SOUNDCLOUD_CLIENTSECRET"], "");
}

TEST(ServiceConfiguration, TheServicesShippedOffTakeTheirSwitchHostsAndOptionsFromTheDeployment)
{
    const auto table = tarvelion_program::makeServiceConfiguration(program::DeploymentConfiguration::parse(
        "DAILYMOTION_ENABLED=true\nDAILYMOTION_APIHOST=127.0.0.1:9\nDAILYMOTION_PKCE=true\n"
        "FACEBOOK_ENABLED=true\nFACEBOOK_GRAPHHOST=graph.example\nMIXCLOUD_WEBHOST=mix.example\n"
        "OAUTH_REDIRECTHOST=127.0.0.1:8\nBEATSMUSIC_ENABLED=true\nSPOTIFY_ENABLED=true\n"));
    for (const auto* key : { "DAILYMOTION_ENABLED", "FACEBOOK_ENABLED" })
        EXPECT_EQ(table[key], "true") << key;
    // Off for two reasons: MIXCLOUD was given a host but no switch, while BEATSMUSIC and SPOTIFY
    // stay off although the text asks for them.
    for (const auto* key : { "MIXCLOUD_ENABLED", "BEATSMUSIC_ENABLED", "SPOTIFY_ENABLED" })
        EXPECT_EQ(table[key], "false") << key;
    // Hosts enter the table as written, port included and with no scheme added.
    EXPECT_EQ(table["DAILYMOTION_APIHOST"], "127.0.0.1:9");
    EXPECT_EQ(table["DAILYMOTION_PKCE"], "true");
    EXPECT_EQ(table["FACEBOOK_GRAPHHOST"], "graph.example");
    EXPECT_EQ(table["MIXCLOUD_WEBHOST"], "mix.example");
    EXPECT_EQ(table["OAUTH_REDIRECTHOST"], "127.0.0.1:8");
    // This needs containsKey, as reading an absent key gives "". SOUNDCLOUD_APIHOST differs: the
    // test above finds it in the table without being given.
    EXPECT_FALSE(table.containsKey("MIXCLOUD_APIHOST"))
        << "a host the deployment does not name stays the service's own";
}
