#include "sharing/RemoteMedia.h"
#include "sharing/ServiceManager.h"

#include <gtest/gtest.h>

TEST(RemoteMedia, TheModuleMakesItsManagerFromTheConfigurationAndEndsIt)
{
    juce::StringPairArray configuration;
    configuration.set("SOUNDCLOUD_ENABLED", "true");
    configuration.set("YOUTUBE_ENABLED", "yes");
    configuration.set("SOUNDCLOUD_CLIENTSECRET", "s3cret");
    remote_media::initialise(configuration);
    auto* manager = remote_media::ServiceManager::getInstanceWithoutCreating();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&remote_media::ServiceManager::getInstance(), manager);
    // Switched on only by exactly "true"; no service is built, and no address is taken.
    EXPECT_TRUE(manager->isServiceEnabled("SOUNDCLOUD"));
    EXPECT_FALSE(manager->isServiceEnabled("YOUTUBE"));
    EXPECT_FALSE(manager->isServiceEnabled("MIXCLOUD"));
    EXPECT_EQ(manager->getNumServices(), 0);
    EXPECT_FALSE(manager->handleRedirect(juce::URL("tarvelion://soundcloud/callback?code=1")));
    remote_media::registerSettings();

    // The program deletes the manager first; the module's end then finds none.
    remote_media::ServiceManager::deleteInstance();
    EXPECT_EQ(remote_media::ServiceManager::getInstanceWithoutCreating(), nullptr);
    remote_media::shutdown();

    // Used before the module starts: an empty configuration, until the module's start replaces it.
    EXPECT_FALSE(remote_media::ServiceManager::getInstance().isServiceEnabled("SOUNDCLOUD"));
    remote_media::initialise(configuration);
    EXPECT_TRUE(remote_media::ServiceManager::getInstance().isServiceEnabled("SOUNDCLOUD"));
    remote_media::shutdown();
    EXPECT_EQ(remote_media::ServiceManager::getInstanceWithoutCreating(), nullptr);
}
