#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/UploadDialogs.h"
#include "sharing/facebook/FacebookService.h"
#include "sharing/mixcloud/MixcloudService.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace remote_media;

namespace artwork_test
{
/** A details form on the screen, with its picture and the picture's buttons. */
struct ShownForm
{
    std::unique_ptr<juce::Component> form;
    ArtworkButtons* buttons = nullptr;
    juce::ImageComponent* picture = nullptr;
};

/** 1200 × 800: red in columns 0-199, blue in 200-999, green in 1000-1199. */
juce::File writeWidePicture(const juce::File& folder)
{
    juce::Image image(juce::Image::RGB, 1200, 800, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::blue);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, 200, 800);
        g.setColour(juce::Colours::lime);
        g.fillRect(1000, 0, 200, 800);
    }
    const auto file = folder.getChildFile("wide.png");
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += 7)
        for (int x = 0; x < a.getWidth(); x += 7)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace artwork_test

/** The Facebook and Mixcloud details forms' picture and its add and remove buttons, on a display
    of the test's own (the pointer moves there). */
class DetailsFormPicture : public ::testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        RemoteSettings::useMemoryStoreForTesting(true);
        // No host answers: the forms have nothing to fetch with an empty token.
        for (const char* key : { "FACEBOOK_WEBHOST", "FACEBOOK_GRAPHHOST", "MIXCLOUD_WEBHOST", "MIXCLOUD_APIHOST" })
            configuration.set(key, "http://127.0.0.1:9");
        folder.createDirectory();
    }
    void TearDown() override
    {
        shown.form = nullptr;
        facebook = nullptr;
        mixcloud = nullptr;
        remote_media::shutdown();
        RemoteSettings::deleteInstance();
        RemoteSettings::useMemoryStoreForTesting(false);
        folder.deleteRecursively();
    }

    /** The form of the parameter's service for the details, on the screen at 0, 0. */
    artwork_test::ShownForm& show(UploadDetails& edited)
    {
        if (juce::String(GetParam()) == "Facebook")
        {
            facebook = new FacebookService(configuration);
            facebookDetails = std::make_unique<FacebookUploadDetails>(edited);
            auto form = std::make_unique<FacebookUploadDetailsForm>(*facebook->getServiceInfos(), *facebookDetails,
                                                                    facebook->getToken());
            shown.buttons = &form->artworkButtons;
            shown.form = std::move(form);
            details = facebookDetails.get();
        }
        else
        {
            mixcloud = new MixcloudService(configuration);
            mixcloudDetails = std::make_unique<MixcloudUploadDetails>(edited);
            auto form = std::make_unique<MixcloudUploadDetailsForm>(*mixcloud->getServiceInfos(), *mixcloudDetails,
                                                                    mixcloud->getToken());
            shown.buttons = &form->artworkButtons;
            shown.form = std::move(form);
            details = mixcloudDetails.get();
        }
        for (auto* child : shown.form->getChildren())
            if (child->getName() == "trackImage")
                shown.picture = dynamic_cast<juce::ImageComponent*>(child);
        shown.form->setTopLeftPosition(0, 0);
        shown.form->addToDesktop(0);
        shown.form->setVisible(true);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return shown.form->isShowing(); }, 30000));
        return shown;
    }

    /** Moves the real pointer, from another X client as a user's move comes: a warp through the
        toolkit's own connection is not flushed, and the pointer query that would flush it can read
        the motion events into the connection's queue, where the message loop does not see them. */
    static void movePointerTo(juce::Point<int> screenPoint)
    {
        juce::ChildProcess xdotool;
        ASSERT_TRUE(xdotool.start(juce::StringArray { "xdotool", "mousemove", "--sync", juce::String(screenPoint.x),
                                                      juce::String(screenPoint.y) }));
        ASSERT_TRUE(xdotool.waitForProcessToFinish(30000));
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    juce::StringPairArray configuration { true };
    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("artwork-buttons-" + juce::String(::getpid()), "") };
    core::Ref<FacebookService> facebook;
    core::Ref<MixcloudService> mixcloud;
    std::unique_ptr<FacebookUploadDetails> facebookDetails;
    std::unique_ptr<MixcloudUploadDetails> mixcloudDetails;
    UploadDetails* details = nullptr;
    artwork_test::ShownForm shown;
};

TEST_P(DetailsFormPicture, TheRemoveButtonShowsWhileThePointerRestsOnThePictureAndHides200MsAfterItLeaves)
{
    UploadDetails edited;
    edited.artwork = juce::Image(juce::Image::RGB, 300, 300, true);
    auto& form = show(edited);
    ASSERT_NE(form.picture, nullptr);
    auto& add = form.buttons->addButton;
    auto& remove = form.buttons->removeButton;
    EXPECT_FALSE(add.isVisible()) << "the details have a picture";
    EXPECT_FALSE(remove.isVisible());
    const auto picture = form.picture->getScreenBounds();
    EXPECT_EQ(remove.getScreenBounds(),
              picture.withTrimmedLeft(picture.getWidth() - 18).withTrimmedTop(picture.getHeight() - 18))
        << "on the picture's bottom-right corner";

    movePointerTo(picture.getCentre());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return remove.isVisible(); }, 30000));

    // From the picture onto the button: the button stays (its entry stops the picture's exit timer).
    movePointerTo(remove.getScreenBounds().getCentre());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return remove.isMouseOver(); }, 30000));
    tarvelion::test::pump(400);
    EXPECT_TRUE(remove.isVisible());

    // Off the picture and the button: hidden, but not before 200 ms.
    const auto left = juce::Time::getMillisecondCounterHiRes();
    movePointerTo(shown.form->getScreenBounds().getCentre().withY(shown.form->getScreenY() + 5));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !remove.isVisible(); }, 30000));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - left, 190.0);

    // Back on the picture: shown again.
    movePointerTo(picture.getCentre());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return remove.isVisible(); }, 30000));

    // Without a picture the add button covers the picture, and hovering shows no remove button.
    remove.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return add.isVisible(); }, 30000));
    EXPECT_FALSE(remove.isVisible());
    EXPECT_FALSE(details->artwork.isValid());
    movePointerTo({ 400, 590 });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !form.form->isMouseOver(true); }, 30000));
    movePointerTo(picture.getCentre());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return add.isMouseOver(); }, 30000));
    tarvelion::test::pump(300);
    EXPECT_FALSE(remove.isVisible());
}

TEST_P(DetailsFormPicture, AddKeepsTheCentredSquareOfAPictureFileAndRemoveClearsTheBuiltInArtwork)
{
    UploadDetails edited;
    edited.useDefaultArtwork = true;
    auto& form = show(edited);
    ASSERT_NE(form.picture, nullptr);
    auto& add = form.buttons->addButton;
    auto& remove = form.buttons->removeButton;
    EXPECT_FALSE(add.isVisible()) << "the built-in artwork counts as a picture";
    EXPECT_TRUE(artwork_test::sameImage(form.picture->getImage(), getDefaultArtwork(true)));

    remove.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return add.isVisible(); }, 30000));
    EXPECT_FALSE(details->useDefaultArtwork);
    EXPECT_FALSE(details->artwork.isValid());
    EXPECT_FALSE(form.picture->getImage().isValid()) << "an empty picture, not the built-in one";

    // What the file chooser answers, in turn: nothing (cancelled), a text file, the wide picture.
    const juce::File notAPicture = folder.getChildFile("notes.png");
    ASSERT_TRUE(notAPicture.replaceWithText("not a picture"));
    const juce::Array<juce::File> answers { juce::File(), notAPicture, artwork_test::writeWidePicture(folder) };
    int asked = 0;
    form.buttons->chooseFile = [&] { return answers[asked++]; };

    add.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return asked == 1; }, 30000));
    EXPECT_TRUE(add.isVisible());
    EXPECT_FALSE(details->artwork.isValid());

    add.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return asked == 2; }, 30000));
    EXPECT_TRUE(add.isVisible()) << "a file that does not read as a picture leaves none";
    EXPECT_FALSE(details->artwork.isValid());

    add.triggerClick();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return details->artwork.isValid(); }, 30000));
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(details->artwork.getBounds(), juce::Rectangle<int>(0, 0, 800, 800));
    for (const int x : { 0, 400, 799 })
        EXPECT_EQ(details->artwork.getPixelAt(x, 400).getARGB(), juce::Colours::blue.getARGB())
            << "column " << x << " comes from columns 200-999";
    EXPECT_FALSE(add.isVisible());
    EXPECT_FALSE(details->useDefaultArtwork);
    EXPECT_TRUE(artwork_test::sameImage(form.picture->getImage(), details->artwork));
}

INSTANTIATE_TEST_SUITE_P(FacebookAndMixcloud, DetailsFormPicture, ::testing::Values("Facebook", "Mixcloud"));
