/*
 * Checks the program's look and feel in three ways. Buttons and tick boxes are drawn into
 * off-screen images, whose pixels are compared with tables of expected colours. A modal alert is
 * prodded while stdout is captured and the open sound devices are listed. XML colour definitions
 * are loaded into the shared catalogue to see which of them reach the look and feel. The
 * catalogue, the colour registry and the console are shared by the whole process, so the fixture
 * deletes them after each test and the next one starts without earlier definitions.
 */
#include "app/src/ColorProviders.h"
#include "app/src/ZvxLookAndFeel.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/style/LookAndFeelCatalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
class ZvxLookAndFeelTest : public ::testing::Test
{
protected:
    // Runs before the gui member is destroyed, so the shared instances go while JUCE is still up.
    // The default look and feel is reset first, so that JUCE no longer points at one a test made.
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        ormolay::LookAndFeelCatalog::deleteInstance();
        ormolay::ColorIdRegistry::deleteInstance();
        ormolay::DeveloperConsole::deleteInstance();
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

/** Within a channel or two of the expected colour (antialiasing and premultiplied storage). */
testing::AssertionResult zvxColourNear(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // The channels are bytes but are subtracted as ints, so a difference may be negative and abs
    // gives the true distance: 250 against 253 is 3 and passes, 249 is 4 and fails. Alpha counts
    // like the other channels.
    const bool near = std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance
                      && std::abs(actual.getRed() - expected.getRed()) <= tolerance
                      && std::abs(actual.getGreen() - expected.getGreen()) <= tolerance
                      && std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
    if (near)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.toDisplayString(true) << " is not near "
                                       << expected.toDisplayString(true);
}

// What a byte written to stdout (the framework's alert beep here) and opened sound devices show.
class ZvxStdoutCapture
{
public:
    // Flushes both the C++ and the C buffers first, so text printed earlier goes to the real
    // stdout and not into the capture. The pipe does not block: reading it while empty fails at
    // once instead of hanging the test. If no pipe can be made, saved stays -1 and stdout is left
    // as it was.
    ZvxStdoutCapture()
    {
        std::cout.flush();
        std::fflush(stdout);
        if (pipe2(fds, O_NONBLOCK) == 0)
        {
            saved = dup(STDOUT_FILENO);
            dup2(fds[1], STDOUT_FILENO);
        }
    }
    ~ZvxStdoutCapture() { finish(); }

    // Puts stdout back and gives what was written meanwhile. saved doubles as the "still
    // capturing" flag: a second call, such as the destructor's after an explicit one, returns the
    // same text and closes nothing twice.
    std::string finish()
    {
        if (saved < 0)
            return captured;
        // What still sits in the buffers belongs to the capture, so it must reach the pipe before
        // stdout is switched back.
        std::cout.flush();
        std::fflush(stdout);
        // Restoring stdout drops one write end of the pipe, and closing fds[1] below drops the
        // test's other one, so the read loop meets the end of the data after the last byte.
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
        close(fds[1]);
        char buffer[256];
        for (ssize_t got; (got = read(fds[0], buffer, sizeof(buffer))) > 0;)
            captured.append(buffer, static_cast<size_t>(got));
        close(fds[0]);
        return captured;
    }

private:
    int fds[2] = { -1, -1 };
    int saved = -1;
    std::string captured;
};

juce::StringArray zvxOpenSoundFiles()
{
    // Each entry of /proc/self/fd is a link from a descriptor of this process to what it has open,
    // so a playback device shows up as a target under /dev/snd.
    juce::StringArray found;
    for (const auto& entry : juce::File("/proc/self/fd").findChildFiles(juce::File::findFiles, false))
    {
        const auto target = entry.getLinkedTarget().getFullPathName();
        if (target.startsWith("/dev/snd") || target.containsIgnoreCase("jack") || target.containsIgnoreCase("pulse"))
            found.add(target);
    }
    return found;
}
// The hover and press states are passed to the draw call as arguments, while the enabled state and
// the joined edges are set on the button itself. The table pins down how they combine: a press
// darkens the centre even on a disabled button, but the brighter outline needs an enabled one.
TEST_F(ZvxLookAndFeelTest, ButtonBackgroundsAreFlatAndOutlinedOnlyWhileAnEnabledButtonIsHoveredOrHeld)
{
    tarvelion_program::ZvxLookAndFeel lookAndFeel;
    // For the red channel, 0x40 is 64: 64 / 1.4 is 45.7, cut to 45 (0x2d), and 255 - 191 / 1.4 is
    // 118.6, cut to 118 (0x76).
    const juce::Colour base(0xff406080);
    // The darker and brighter colours by 0.4, channel by channel and truncated: c / 1.4 and 255 - (255 - c) / 1.4.
    const juce::Colour darker(0xff2d445b), brighter(0xff768da4);
    // The edge alphas 0.8 and 0.9 are about 204 and 230 of 255, far enough apart for a tolerance
    // of 3 to tell a free edge of a disabled button from a joined one.
    const struct
    {
        const char* name;
        bool enabled, over, down;
        int connected;
        juce::Colour centre, topEdge, leftEdge, bottomEdge; // pixels (20, 10), (20, 0), (0, 10), (20, 19) of 40 x 20
    } cases[] = {
        { "idle", true, false, false, 0, base, base, base, base },
        { "hovered", true, true, false, 0, base, brighter, brighter, brighter },
        { "held", true, false, true, 0, darker, brighter, brighter, brighter },
        { "disabled", false, false, false, 0, base, base.withAlpha(0.8f), base.withAlpha(0.8f), base.withAlpha(0.8f) },
        { "disabled hovered", false, true, false, 0, base, base.withAlpha(0.8f), base.withAlpha(0.8f),
          base.withAlpha(0.8f) },
        { "disabled held", false, true, true, 0, darker, darker.withAlpha(0.8f), darker.withAlpha(0.8f),
          darker.withAlpha(0.8f) },
        { "idle joined left and right", true, false, false,
          juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, base, base, base.withAlpha(0.9f), base },
        { "disabled joined on top", false, false, false, juce::Button::ConnectedOnTop, base, base.withAlpha(0.9f),
          base.withAlpha(0.8f), base.withAlpha(0.8f) },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button("b");
        button.setSize(40, 20);
        button.setEnabled(c.enabled);
        button.setConnectedEdges(c.connected);
        // Starts fully transparent, so the alpha read back at an edge or a corner comes from the
        // drawing alone.
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        {
            // The graphics context ends with this block, so the drawing is complete before the
            // pixels are read.
            juce::Graphics g(image);
            lookAndFeel.drawButtonBackground(g, button, base, c.over, c.down);
        }
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(20, 10), c.centre)) << c.name;
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(20, 0), c.topEdge)) << c.name;
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(0, 10), c.leftEdge)) << c.name;
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(20, 19), c.bottomEdge)) << c.name; // no shadow
        EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 64) << c.name;                   // rounded
    }
}

// Ticked, enabled and hovered reach drawTickBox as arguments only; the toggle itself is never
// ticked or disabled. The colours are chosen so that each source of the tick's colour can be told
// apart: red from the button, green from the look and feel, blue from the parent, grey for a
// disabled tick.
TEST_F(ZvxLookAndFeelTest, TickBoxesAreWhiteWithABlackOutlineAndATickInTheButtonsOwnColour)
{
    tarvelion_program::ZvxLookAndFeel lookAndFeel;
    lookAndFeel.setColour(juce::ToggleButton::textColourId, juce::Colour(0xff00ff00));
    const juce::Colour white(0xffffffff), black(0xff000000), red(0xffff0000), grey(0xff808080), green(0xff00ff00),
        clear(0x00000000);
    // The hover halo is black at alpha 0x33, which is 51 of 255 or a fifth. Over the white box it
    // leaves 255 * 0.8 = 204, the 0xcc of the hovered rim.
    const struct
    {
        const char* name;
        bool ticked, enabled, over, ownColour;
        juce::Colour centre, halo, rim; // (30, 50) inside the box, (30, 12) above it, (10, 72) inside by its corner
    } cases[] = {
        { "unticked", false, true, false, true, white, clear, white },
        { "unticked hovered", false, true, true, true, white, juce::Colour(0x33000000), juce::Colour(0xffcccccc) },
        { "ticked", true, true, false, true, red, clear, white },
        { "ticked, colour from the look and feel", true, true, false, false, green, clear, white },
        { "ticked disabled", true, false, false, true, grey, clear, white },
        { "unticked disabled", false, false, false, true, white, clear, white },
    };
    for (const auto& c : cases)
    {
        juce::Component parent; // its colour is never the tick's
        parent.setColour(juce::ToggleButton::textColourId, juce::Colour(0xff0000ff));
        juce::ToggleButton toggle("t");
        parent.addAndMakeVisible(toggle);
        toggle.setLookAndFeel(&lookAndFeel);
        // Without a colour of its own the toggle looks its colour up in the look and feel set
        // above, which gives green.
        if (c.ownColour)
            toggle.setColour(juce::ToggleButton::textColourId, red);
        juce::Image image(juce::Image::ARGB, 80, 80, true);
        {
            juce::Graphics g(image);
            lookAndFeel.drawTickBox(g, toggle, 0.0f, 0.0f, 80.0f, 80.0f, c.ticked, c.enabled, c.over, false);
        }
        toggle.setLookAndFeel(nullptr);
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(30, 50), c.centre)) << c.name;
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(30, 12), c.halo)) << c.name;
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(30, 22), black)) << c.name; // top of the outline
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(2, 50), black)) << c.name;  // its left side
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(10, 72), c.rim)) << c.name; // away from the tick
        EXPECT_TRUE(zvxColourNear(image.getPixelAt(78, 50), clear)) << c.name; // right of the box and its halo
    }
}

// Compares two runs of the same call: the program's look and feel must write nothing, then JUCE's
// own must write the bell character. Without the second run, a capture that saw nothing at all
// would pass the first.
TEST_F(ZvxLookAndFeelTest, AlertsMakeNoSoundAndOpenNoSoundDevice)
{
    auto lookAndFeel = tarvelion_program::installApplicationLookAndFeel();
    juce::AlertWindow alert("Title", "Message", juce::MessageBoxIconType::WarningIcon);
    alert.addButton("OK", 1);
    alert.setVisible(true);
    alert.enterModalState(false);
    // Taken with the alert already showing, so the later comparison covers the input attempt
    // alone; the check for an empty list covers the installation and the showing.
    const auto devicesBefore = zvxOpenSoundFiles();

    ZvxStdoutCapture silent;
    alert.inputAttemptWhenModal(); // what a click beside a modal alert does
    // finish() has put stdout back by the time the comparison is made, so a failure message is
    // printed normally and not swallowed.
    EXPECT_EQ(silent.finish(), "");
    EXPECT_EQ(zvxOpenSoundFiles(), devicesBefore);
    EXPECT_TRUE(devicesBefore.isEmpty()) << devicesBefore.joinIntoString(", ");

    // The framework's own look and feel beeps through the same path: the capture sees it.
    juce::LookAndFeel_V3 beeping;
    alert.setLookAndFeel(&beeping);
    ZvxStdoutCapture beep;
    alert.inputAttemptWhenModal();
    EXPECT_EQ(beep.finish(), "\a");
    // beeping is declared after the alert and so is destroyed before it; the alert must let go of
    // it first.
    alert.setLookAndFeel(nullptr);
    alert.exitModalState(0);
    alert.setVisible(false);
    tarvelion_program::removeApplicationLookAndFeel(lookAndFeel);
}

// Follows one button colour through the life of the installed look and feel: base colour,
// untouched by a foreign definition, replaced by the matching one, and gone again after removal.
TEST_F(ZvxLookAndFeelTest, TheSkinsLookAndFeelDefinitionReachesTheDefaultLookAndFeel)
{
    auto lookAndFeel = tarvelion_program::installApplicationLookAndFeel();
    ASSERT_NE(lookAndFeel, nullptr);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel.get());
    // Read from a fresh LookAndFeel_V3, so the expected value cannot be affected by anything the
    // catalogue has loaded.
    const auto baseColour = juce::LookAndFeel_V3().findColour(juce::TextButton::buttonColourId);
    auto& catalog = ormolay::LookAndFeelCatalog::getInstance();

    // A document without the "lookAndFeel" definition leaves the base colours alone.
    catalog.load(R"xml(<lookAndFeelCalatog><lookAndFeel id="other" name="other">
        <colors><TextButton::buttonColourId color="ff010203"/></colors></lookAndFeel></lookAndFeelCalatog>)xml");
    EXPECT_EQ(lookAndFeel->findColour(juce::TextButton::buttonColourId), baseColour);

    // Of the four entries two arrive. The panel reference resolves to ff112233 and the toggle's
    // colour is taken directly; the unknown name and the one in lower case are dropped, since
    // names match by case. Hence the count of 2 below and the unchanged textColourOffId.
    catalog.load(R"xml(<lookAndFeelCalatog><lookAndFeel id="lookAndFeel" name="lookAndFeel">
        <colorDefinitions><color name="panel" value="ff112233"/></colorDefinitions>
        <colors>
          <TextButton::buttonColourId color="colorDefinitions:panel"/>
          <Nothing::knownColourId color="ff445566"/>
          <textbutton::textcolouroffid color="ff778899"/>
          <ToggleButton::textColourId color="ffaabbcc"/>
        </colors></lookAndFeel></lookAndFeelCalatog>)xml");
    EXPECT_EQ(lookAndFeel->findColour(juce::TextButton::buttonColourId), juce::Colour(0xff112233));
    EXPECT_EQ(lookAndFeel->findColour(juce::ToggleButton::textColourId), juce::Colour(0xffaabbcc));
    EXPECT_EQ(lookAndFeel->findColour(juce::TextButton::textColourOffId),
              juce::LookAndFeel_V3().findColour(juce::TextButton::textColourOffId));
    ASSERT_NE(catalog.getColours("lookAndFeel"), nullptr);
    EXPECT_EQ(catalog.getColours("lookAndFeel")->size(), 2u);
    // This button has no colour or look and feel of its own, so the value can only come through
    // the default one.
    juce::TextButton button("b");
    EXPECT_EQ(button.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff112233));

    tarvelion_program::removeApplicationLookAndFeel(lookAndFeel);
    // Removal also empties the caller's pointer, so the object must not be used after it.
    EXPECT_EQ(lookAndFeel, nullptr);
    EXPECT_NE(juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::TextButton::buttonColourId),
              juce::Colour(0xff112233));
    int id = 0;
    // Colour names are looked up by the hash of their text. After the removal the name is no
    // longer found.
    EXPECT_FALSE(ormolay::ColorIdRegistry::getInstance().findColourId(
        juce::String("TextButton::buttonColourId").hashCode(), id));
}

// The look and feel is attached to the catalogue by hand and dies at the end of the inner block,
// before a definition with its id is loaded.
TEST_F(ZvxLookAndFeelTest, ALookAndFeelDeletedAfterTheDefaultChangedLeavesTheCatalogue)
{
    tarvelion_program::registerColorProviders();
    auto& catalog = ormolay::LookAndFeelCatalog::getInstance();
    {
        tarvelion_program::ZvxLookAndFeel lookAndFeel;
        tarvelion_program::ZvxLookAndFeel::attachToCatalog(lookAndFeel);
    }
    // A reapplied definition would write into the deleted object (the sanitizer build sees it).
    catalog.load(R"xml(<lookAndFeelCalatog><lookAndFeel id="lookAndFeel" name="lookAndFeel">
        <colors><TextButton::buttonColourId color="ff112233"/></colors></lookAndFeel></lookAndFeelCalatog>)xml");
    // The definition is loaded, yet false comes back: no look and feel is left under that id to
    // take the colours.
    EXPECT_FALSE(catalog.reapplyColours("lookAndFeel", false));
}
} // namespace
