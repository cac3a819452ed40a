// A process of its own (OWN_PROCESS). The default skin's pages as the window paints them at
// 1920 x 1080: the grid with a pad of each of ten columns playing, the mixer and the library
// browser, each drawn from the pictures the widgets keep and held against the window painted
// afresh. With TARVELION_SCREENSHOTS set each picture is kept there as <page>.png; with
// TARVELION_LOOK_REFERENCE set each is compared with the picture of the same name there (one
// level per channel allowed), so that two builds' pictures can be held side by side.
#include "app/tests/skin/DefaultSkinFixture.h"
#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/style/PaintCache.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_look_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");
constexpr int lookWidth = 1920;
constexpr int lookHeight = 1080;

/** The engine's types of the pads' switches and progress; everything else as the package's other
    tests give it. */
static tarvelion::test::PackageControlsOptions lookControls()
{
    tarvelion::test::PackageControlsOptions options;
    options.typeOf = [](const juce::String& alias) {
        const auto name = alias.fromLastOccurrenceOf("].", false, false);
        if (name == "State" || name == "Play" || name == "QuantizePending")
            return static_cast<int>(control::ControlValue::logicType);
        if (name == "BeatProgress")
            return static_cast<int>(control::ControlValue::normalType);
        return tarvelion::test::skinControlType(alias);
    };
    return options;
}

/** How far two pictures lie apart: the largest difference of one channel of one pixel, and the
    pixels that differ at all. Pictures of different sizes differ by 256. */
struct LookDifference
{
    int largest = 0;
    int pixels = 0;
    int beyondOne = 0;
};

static LookDifference differenceOf(const juce::Image& a, const juce::Image& b)
{
    LookDifference difference;
    if (a.getBounds() != b.getBounds())
        return { 256, a.getWidth() * a.getHeight(), a.getWidth() * a.getHeight() };
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour(x, y), cb = pb.getPixelColour(x, y);
            const int channel = juce::jmax(std::abs(ca.getRed() - cb.getRed()), std::abs(ca.getGreen() - cb.getGreen()),
                                           std::abs(ca.getBlue() - cb.getBlue()));
            difference.largest = juce::jmax(difference.largest, channel);
            difference.pixels += channel > 0 ? 1 : 0;
            difference.beyondOne += channel > 1 ? 1 : 0;
        }
    return difference;
}

class DefaultSkinLook : public tarvelion::test::DefaultSkinFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(lookWidth, lookHeight); }

    DefaultSkinLook() : DefaultSkinFixture(skinFolder, lookControls()) { attachCentre(); }
    void SetUp() override { startLayout(); }
    void TearDown() override { takeDown(); }

    /** The package in a window of the look's size, with a grid of ten columns and four rows whose
        first pads play, each at its own beat progress. */
    bool loadPlayingGrid()
    {
        if (!loadAndSettle())
            return false;
        showWindow();
        window.setBounds(0, 0, lookWidth, lookHeight);
        host.setBounds(window.getLocalBounds());
        // The body follows its own size, as the main window's content does.
        if (auto* body = manager->getBodyComponent())
            body->setBounds(host.getLocalBounds());
        if (!waitUntilMapped())
            return false;
        publish("fam(Session)[0x1].GridSize", control::ControlValue::integer(10 * 65536 + 4));
        if (!waitFor("columnCount === 10 && rowCount === 4"))
            return false;
        for (int column = 1; column <= 10; ++column)
        {
            const auto pad = "fam(PadColumn" + juce::String(column) + ")[0x1].";
            publish(pad + "ColorId", control::ControlValue::integer(column));
            publish(pad + "MediaName", control::ControlValue::string("Loop " + juce::String(column)));
            publish(pad + "State", control::ControlValue::logic(true));
            publish(pad + "Play", control::ControlValue::logic(true));
            publish(pad + "BeatProgress", control::ControlValue::normal(column / 11.0));
            if (!waitFor("hasClass('padloopC" + juce::String(column) + "L1', 'samplerPadPlaying" + juce::String(column)
                         + "')"))
                return false;
        }
        return settle();
    }

    /** Lets the layout, the scripts' timers and the repaints run their course, with the tempo's
        turning clock held at one moment. */
    bool settle()
    {
        if (auto* clock = component("masterClock"))
            if (auto* progress = dynamic_cast<ormolay::StylableProgressComponent*>(clock->getStylableComponent()))
                progress->setClock([] { return 0.0; });
        tarvelion::test::pump(1500);
        return true;
    }

    /** Every pixel within one level of each channel: a kept picture is painted where it lies in
        the window, so even the corners of outlines that clip a face (which the renderer covers a
        little differently at each position) come out as painting them there gives. */
    static void expectAlike(const juce::String& what, const LookDifference& difference)
    {
        EXPECT_EQ(difference.beyondOne, 0) << what;
        EXPECT_LE(difference.largest, 1) << what;
        std::printf("%s: %d pixels differ, %d by more than one level, by %d at most\n", what.toRawUTF8(),
                    difference.pixels, difference.beyondOne, difference.largest);
    }

    /** The whole window as it paints itself now. */
    juce::Image picture() { return window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f); }

    /** The window painted thrice, so that the widgets and painters have kept their pictures, and
        held against the window painted with nothing kept. */
    juce::Image keptPicture(const juce::String& name)
    {
        picture();
        picture();
        const auto kept = picture();
        ormolay::PaintCache::setEnabled(false);
        const auto painted = picture();
        ormolay::PaintCache::setEnabled(true);
        const auto difference = differenceOf(painted, kept);
        expectAlike(name + " against the painting", difference);
        keep(name + "-painted", painted);
        return kept;
    }

    /** Keeps the picture as <name>.png where the environment asks. */
    static void keep(const juce::String& name, const juce::Image& image)
    {
        if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
        {
            auto file = juce::File(shots).getChildFile(name + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
    }

    /** Keeps the picture and holds it against the reference of its name, where the environment asks. */
    void keepAndCompare(const juce::String& name, const juce::Image& image)
    {
        ASSERT_TRUE(image.isValid());
        keep(name, image);
        if (const char* references = std::getenv("TARVELION_LOOK_REFERENCE"))
        {
            const auto file = juce::File(references).getChildFile(name + ".png");
            const auto reference = juce::ImageFileFormat::loadFrom(file);
            ASSERT_TRUE(reference.isValid()) << file.getFullPathName();
            const auto difference = differenceOf(reference, image);
            expectAlike(name + " against " + file.getFullPathName(), difference);
        }
    }

    // The audio edition.
    const tarvelion::test::ScopedEdition edition { false };
};

TEST_F(DefaultSkinLook, TheGridTheMixerAndTheLibraryBrowserDrawFromTheirKeptPicturesWhatTheyPaint)
{
    ASSERT_TRUE(loadPlayingGrid());
    keepAndCompare("grid-playing", keptPicture("grid-playing"));

    run("showMixer()");
    ASSERT_TRUE(waitFor("getComponent('mixer').visible === true"));
    settle();
    keepAndCompare("mixer", keptPicture("mixer"));

    run("showSampler()");
    run("showList('packs')");
    ASSERT_TRUE(waitFor("getComponent('listsPage').visible === true"));
    settle();
    keepAndCompare("library-browser", keptPicture("library-browser"));
}
} // namespace default_skin_look_tests
