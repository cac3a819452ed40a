// A process of its own (OWN_PROCESS). The suite clicks through a private display of 800 x 600,
// which the program runs of the same binary, made for the shared display, must not inherit.
#include "app/ProductResources.h"
#include "app/src/AboutWindow.h"
#include "app/src/CreditTexts.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using tarvelion_program::AboutWindow;
using Content = tarvelion_program::AboutWindow::AboutComponent;

// Null when the resource is not found, which AboutWindow takes as having no picture; the size
// checks below then fail instead of the test crashing here.
std::unique_ptr<juce::Drawable> aboutSplash()
{
    int size = 0;
    const char* data = tarvelion_program::getProductResource("Splash.svg", size);
    return data != nullptr ? juce::Drawable::createFromImageData(data, static_cast<size_t>(size)) : nullptr;
}

// The display is chosen in SetUpTestSuite, before the first fixture object exists, because the
// framework's start-up in gui may already connect to it. TearDown runs while gui is still alive
// and drops a test's translations even when an assertion ended that test early, so the next test
// starts with the untranslated texts.
class AboutWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings(nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(AboutWindowTest, TheTextAreaGivesTheCreditsAndTheStrip)
{
    struct Case
    {
        juce::Rectangle<int> area, editor, label;
    };
    // The strip is the area's bottom 20 pixels and the editor gets the rest; the label leaves 20
    // pixels at the left for the box. For the first row: 180 - 20 = 160 for the editor, the label
    // at y 80 + 160 = 240 with a width of 400 - 20 = 380. The last two rows hold the limits: a
    // strip no higher than its area, and no negative height or width.
    const std::vector<Case> cases {
        { { 0, 80, 400, 180 }, { 0, 80, 400, 160 }, { 20, 240, 380, 20 } }, // the splash's
        { { 0, 0, 420, 420 }, { 0, 0, 420, 400 }, { 20, 400, 400, 20 } },   // no image
        { { 5, 6, 100, 12 }, { 5, 6, 100, 0 }, { 25, 6, 80, 12 } },         // lower than the strip
        { { 0, 0, 15, 50 }, { 0, 0, 15, 30 }, { 20, 30, 0, 20 } },          // narrower than the box
    };
    for (const auto& c : cases)
    {
        Content content(c.area);
        for (int pass = 0; pass < 2; ++pass) // laid out again: the same bounds
        {
            // The height changes between the passes, so setSize lays out each time, and the direct
            // call repeats it. Editor and label depend on the area given to the constructor, not
            // on this size; the version label follows the size.
            content.setSize(430, 430 + pass);
            content.resized();
            EXPECT_EQ(content.getCreditsEditor().getBounds(), c.editor) << c.area.toString();
            EXPECT_EQ(content.getAnonymousDataLabel().getBounds(), c.label) << c.area.toString();
            EXPECT_EQ(content.getVersionLabel().getBounds(), content.getLocalBounds());
        }
        EXPECT_EQ(content.getAnonymousDataLabel().getName(), "sendAnonymousDataLabel");
        EXPECT_FALSE(content.getCreditsEditor().isEnabled());
        EXPECT_TRUE(content.getCreditsEditor().isMultiLine());
    }
}

TEST_F(AboutWindowTest, TheSplashSizesTheWindowAndWithoutOneItIsDarkAndFramed)
{
    AboutWindow splash(aboutSplash());
    EXPECT_EQ(splash.getName(), "About");
    EXPECT_EQ(splash.getBounds().getWidth(), 400);
    EXPECT_EQ(splash.getHeight(), 304);
    EXPECT_FALSE(splash.isOnDesktop());
    EXPECT_EQ(splash.getContent().getBounds(), juce::Rectangle<int>(0, 0, 400, 304));
    // The same bounds as the first row of the layout test: the splash leaves the credits the area
    // (0, 80, 400, 180).
    EXPECT_EQ(splash.getContent().getCreditsEditor().getBounds(), juce::Rectangle<int>(0, 80, 400, 160));

    AboutWindow plain(nullptr);
    EXPECT_EQ(plain.getWidth(), 420);
    EXPECT_EQ(plain.getHeight(), 420);
    EXPECT_EQ(plain.getContent().getCreditsEditor().getBounds(), juce::Rectangle<int>(0, 0, 420, 400));
    plain.getContent().setVisible(false); // the background alone
    const auto image = plain.createComponentSnapshot(plain.getLocalBounds(), false);
    // The light grey frame, sampled in the top left corner and in the last column.
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(0xffd3d3d3));
    EXPECT_EQ(image.getPixelAt(419, 200), juce::Colour(0xffd3d3d3));
    // One pixel inside the frame, at the top and the bottom: the background darkens downwards.
    // black.brighter(0.2f) is about 42 of 255, a brightness of about 0.16, so a tolerance of 0.02
    // still tells it from black.
    const auto top = image.getPixelAt(210, 1), bottom = image.getPixelAt(210, 418);
    EXPECT_NEAR(top.getBrightness(), juce::Colours::black.brighter(0.2f).getBrightness(), 0.02f);
    EXPECT_LT(bottom.getBrightness(), 0.02f);
    EXPECT_EQ(top.getRed(), top.getBlue()); // grey
}

TEST_F(AboutWindowTest, TextsOfTheVersionTheCreditsAndTheOptOut)
{
    // The stage's text follows the bracket without a space, and "Release" adds nothing.
    EXPECT_EQ(Content::makeVersionText(program::Version(2, 1, 0, "Beta2")), "2.1.0 (64bits)Beta2");
    EXPECT_EQ(Content::makeVersionText(program::Version(2, 1, 0, "Preview")), "2.1.0 (64bits)Preview");
    EXPECT_EQ(Content::makeVersionText(program::Version(2, 0, 4, "Release")), "2.0.4 (64bits)");

    // The flag picks the opening credits, audio for false and video for true. The website text
    // closes the audio credits, and the program's name replaces the placeholder in both parts.
    const auto audio = Content::makeCreditsText(false, "Tarvelion Beta");
    EXPECT_FALSE(audio.contains("%AppName%"));
    EXPECT_TRUE(audio.contains("for Tarvelion Beta by"));
    EXPECT_TRUE(audio.startsWith(
        tarvelion_program::getCreditText("CreditsAudio.txt").replace("%AppName%", "Tarvelion Beta") + "\n\n"));
    EXPECT_TRUE(
        audio.endsWith(tarvelion_program::getCreditText("CreditsWebsite.txt").replace("%AppName%", "Tarvelion Beta")));
    EXPECT_TRUE(
        Content::makeCreditsText(true, "Sorrelcast")
            .startsWith(tarvelion_program::getCreditText("CreditsVideo.txt").replace("%AppName%", "Sorrelcast")));

    EXPECT_EQ(Content::makeAnonymousDataText("Tarvelion", "Brennock"),
              "Help improve Tarvelion by sending anonymous usage stats.");
    // setCurrentMappings takes ownership, hence the bare new; TearDown's null deletes it. The
    // translation uses a placeholder that the English text lacks, so this passes only if the names
    // are filled in after translating.
    juce::LocalisedStrings::setCurrentMappings(
        new juce::LocalisedStrings("language: Test\n\"Help improve %APPNAME% by sending anonymous usage stats.\" = "
                                   "\"%APPPUBLISHER% thanks you: %APPNAME% stats help.\"\n",
                                   false));
    EXPECT_EQ(Content::makeAnonymousDataText("Tarvelion", "Brennock"), "Brennock thanks you: Tarvelion stats help.");
}

TEST_F(AboutWindowTest, EscapeOrReturnOrAClickOutsideTheCreditsEndsTheModalRunWithZero)
{
    AboutWindow window(aboutSplash());
    std::optional<int> result;
    // The callback can be attached only once the window is modal: the manager looks the window up
    // among its modal components and drops a callback for which it finds none. Clearing the result
    // first keeps an earlier run's 0 from passing for this one's.
    const auto show = [&] {
        result.reset();
        window.showModally(nullptr);
        juce::ModalComponentManager::getInstance()->attachCallback(
            &window, juce::ModalCallbackFunction::create([&](int r) { result = r; }));
        ASSERT_TRUE(window.isCurrentlyModal(false));
    };

    for (const int key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        show();
        EXPECT_FALSE(window.keyPressed(juce::KeyPress('a')));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.keyPressed(juce::KeyPress(key)));
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.isCurrentlyModal(false));
        // The modal manager delivers the result from the message loop, after the window has
        // already gone, so it has to be waited for. The -1 below stands for no result and cannot
        // be mistaken for the expected 0.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result.value_or(-1), 0);
    }

    // Clicks through the X server: on the credits the window stays, on the picture it goes.
    show();
    // The server maps the window in its own time, and a click sent before that would miss it.
    const std::string id = tarvelion::test::windowIdOf(window);
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return tarvelion::test::runAndRead("xwininfo -id " + id).find("IsViewable") != std::string::npos; }));
    const auto at = window.getScreenPosition();
    const auto click = [&](int x, int y) {
        tarvelion::test::xdotool("mousemove " + std::to_string(at.x + x) + " " + std::to_string(at.y + y) + " click 1");
    };
    // Inside the credits, which cover y 80 to 240; the later click at y 30 falls on the picture
    // above them.
    click(200, 150);
    // That nothing happens cannot be waited for, so the click gets a fixed time to arrive.
    tarvelion::test::pump(200);
    EXPECT_TRUE(window.isVisible()) << "a click on the credits leaves the window open";
    click(200, 30);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !window.isVisible() && result.has_value(); }));
    EXPECT_EQ(result.value_or(-1), 0);
    // Shown again, any number of times.
    show();
    EXPECT_TRUE(window.isVisible());
    window.dismiss();
    EXPECT_FALSE(window.isVisible());
}
