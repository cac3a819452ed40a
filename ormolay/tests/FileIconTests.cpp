/*
 * Checks how a file icon component turns a path, a size and template arguments into an image.
 * Icons are built straight from element text, without a layout manager or a window, and compared
 * pixel by pixel with each other, with the background painter's image or with what the platform
 * layer renders for the same path. One test goes further and writes a snapshot as a PNG, which
 * ImageMagick reads back as an independent check of the placement.
 */
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/components/StylableFileIconComponent.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "platform/fileicon/FileIcons.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormolay
{
namespace
{
/** The pixels where two images differ (all of them, and one more, when the sizes differ). */
int fileIconPixelsApart(const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes cannot be compared pixel by pixel, so the result is one more than
    // the first image holds: 1025 for a 32 x 32 image against a 24 x 24 one. Even a null image
    // against a real one gives 1, so 0 always means equal.
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return differing;
}

class FileIconTest : public test::ConsoleFixture
{
protected:
    /** A file icon made from an element, as the factory would. */
    static std::unique_ptr<StylableFileIconComponent> makeIcon(const juce::String& elementText)
    {
        // The parsed element is destroyed when this function returns while the icon lives on, so
        // the icon can read its parameters only during initialise. The text has to be well-formed,
        // since parseXML gives null otherwise.
        auto element = juce::parseXML(elementText);
        auto icon = std::make_unique<StylableFileIconComponent>();
        icon->initialise(LayoutComponentStyle(), {}, nullptr, element.get());
        return icon;
    }

    // Only joins the name to the folder and creates nothing. The tests never write "take.wav" or
    // "cover.png", so these icons are asked for by path alone.
    juce::String path(const juce::String& name) const { return folder.getChildFile(name).getFullPathName(); }

    test::TemporaryFolder folder;
};
} // namespace

// By class the splitter is an image button, so the cast alone would not tell which element it was
// made for; its type name is checked as well.
TEST_F(FileIconTest, TheFactoryMakesTheFileIconAndTheSplitter)
{
    LayoutComponentFactory factory;
    auto icon = factory.createStylableComponent("fileIcon");
    EXPECT_NE(dynamic_cast<StylableFileIconComponent*>(icon.get()), nullptr);
    auto splitter = factory.createStylableComponent("splitter");
    ASSERT_NE(dynamic_cast<StylableImageButtonComponent*>(splitter.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ComponentAdditionalBehaviour*>(splitter.get())->getTypeName(), "splitter");
}

TEST_F(FileIconTest, AFolderASoundAndAPictureShowThreeDifferentIconsAt32PixelsWithoutASize)
{
    std::vector<juce::Image> icons;
    // The empty name stands for the temporary folder itself, which gives the folder icon to
    // compare with the sound and the picture.
    for (const auto& name : { juce::String(), juce::String("take.wav"), juce::String("cover.png") })
    {
        const auto file = name.isEmpty() ? folder.get().getFullPathName() : path(name);
        auto icon = makeIcon("<fileIcon><param name=\"filePath\" value=\"" + file + "\"/></fileIcon>");
        // With no bounds there is no side to derive the icon size from, so the default of 32
        // pixels is used, as the next check shows.
        EXPECT_EQ(icon->getBounds(), juce::Rectangle<int>()); // 0 x 0, not on screen
        ASSERT_EQ(icon->getIcon().getBounds(), juce::Rectangle<int>(0, 0, 32, 32)) << file;
        EXPECT_EQ(icon->getControlValue({}).getString(), file);
        // The icon is drawn as the component's background, so the painter must hold the same
        // picture as the component itself.
        EXPECT_EQ(fileIconPixelsApart(icon->getIcon(), icon->getBackgroundPainter().getCurrentImage()), 0);
        icons.push_back(icon->getIcon());
    }
    // All three images are known to be 32 x 32 here, so this counts real differences. More than 32
    // of the 1024 pixels have to differ, so a few stray pixels are not enough to pass.
    EXPECT_GT(fileIconPixelsApart(icons[0], icons[1]), 32);
    EXPECT_GT(fileIconPixelsApart(icons[0], icons[2]), 32);
    EXPECT_GT(fileIconPixelsApart(icons[1], icons[2]), 32);
}

TEST_F(FileIconTest, AnUnresolvedPlaceholderShowsNoIconUntilItsArgumentArrives)
{
    // The path cannot be used while {{folder}} is open, so neither the component nor its painter
    // has an image, and the placeholder's name is reported so that a caller knows what to supply.
    auto icon = makeIcon("<fileIcon><param name=\"filePath\" value=\"{{folder}}/take.wav\"/>"
                         "<param name=\"unit\" value=\"\"/></fileIcon>");
    EXPECT_TRUE(icon->getIcon().isNull());
    EXPECT_TRUE(icon->getBackgroundPainter().getCurrentImage().isNull());
    EXPECT_TRUE(icon->usesTemplateArguments());
    juce::StringArray names;
    icon->getTemplateArgumentNames(names);
    EXPECT_TRUE(names.contains("folder")) << names.joinIntoString(",");

    juce::StringPairArray arguments;
    arguments.set("other", "x");
    icon->setTemplateArguments(arguments); // the path's placeholder is still open
    EXPECT_TRUE(icon->getIcon().isNull());

    // The set now holds both "other" and "folder". The placeholder is filled, the control value
    // becomes the finished path and the icon is rendered at once, at 32 pixels because the
    // component still has no size.
    arguments.set("folder", folder.get().getFullPathName());
    EXPECT_TRUE(icon->setTemplateArguments(arguments));
    EXPECT_EQ(icon->getControlValue({}).getString(), path("take.wav"));
    ASSERT_FALSE(icon->getIcon().isNull());
    EXPECT_EQ(fileIconPixelsApart(icon->getIcon(), platform::createFileIcon(path("take.wav"), 32)), 0);

    // The path keeps its placeholder: other arguments give another file's icon.
    arguments.set("folder", path("pictures.png"));
    icon->setTemplateArguments(arguments);
    // Filling starts again from the original text. Had the first finished path replaced it, there
    // would be no placeholder left and the value would still be the take.wav directly inside the
    // folder.
    EXPECT_EQ(icon->getControlValue({}).getString(), path("pictures.png") + "/take.wav");
    EXPECT_TRUE(icon->getFilePath().hasTemplateArguments());
}

TEST_F(FileIconTest, ResizingRendersAgainAtTheSmallerSideAndValuesSetThePathOrTheText)
{
    auto icon = makeIcon("<fileIcon/>");
    EXPECT_TRUE(icon->getIcon().isNull());
    // A string value is taken as the path, so an element without any parameter gets its icon this
    // way.
    icon->setControlValue({}, control::ControlValue::string(folder.get().getFullPathName()));
    EXPECT_EQ(icon->getIcon().getBounds(), juce::Rectangle<int>(0, 0, 32, 32));
    // The icon is square and must fit both ways: 40 x 24 gives 24, and 50 x 60 below gives 50. A
    // new image is rendered for each size.
    icon->setSize(40, 24);
    EXPECT_EQ(icon->getIcon().getBounds(), juce::Rectangle<int>(0, 0, 24, 24));
    icon->setSize(50, 60);
    EXPECT_EQ(icon->getIcon().getBounds(), juce::Rectangle<int>(0, 0, 50, 50));

    // Other kinds are the block's: shown as text over the icon, which stays.
    const auto before = icon->getIcon();
    // An integer changes only the text. The control value read back below is still the path and
    // not 7.
    icon->setControlValue({}, control::ControlValue::integer(7));
    EXPECT_EQ(icon->getText(), "7");
    EXPECT_EQ(fileIconPixelsApart(icon->getIcon(), before), 0);
    EXPECT_EQ(icon->getControlValue({}).getString(), folder.get().getFullPathName());

    // An empty string clears the path and with it the icon, so a caller can take an icon away
    // again.
    icon->setControlValue({}, control::ControlValue::string({}));
    EXPECT_TRUE(icon->getIcon().isNull());
    EXPECT_EQ(icon->getControlValue({}).getString(), "");
}

TEST_F(FileIconTest, TheIconSideIsTheSmallerSideTimesTheDisplayScale)
{
    // The side is the smaller one times the scale, cut down to a whole number: 25 x 30 at 1.5
    // gives 37.5 and so 37. If the smaller side is zero, 32 is used before scaling, so 0 x 0 at
    // 2.0 gives 64. A negative side does not count as zero: -3 x 16 expects 16.
    const struct
    {
        int width, height;
        float scale;
        int side;
    } cases[] = { { 0, 0, 1.0f, 32 },  { 0, 0, 2.0f, 64 },   { 40, 24, 2.0f, 48 }, { 40, 24, 1.0f, 24 },
                  { 40, 0, 1.0f, 32 }, { 25, 30, 1.5f, 37 }, { -3, 16, 1.0f, 16 } };
    for (const auto& each : cases)
        EXPECT_EQ(StylableFileIconComponent::getIconSize(each.width, each.height, each.scale), each.side)
            << each.width << " x " << each.height << " at " << each.scale;
}

TEST_F(FileIconTest, TheSnapshotShowsTheIconCentredAsTheBackground)
{
    auto icon = makeIcon("<fileIcon><param name=\"filePath\" value=\"" + path("cover.png") + "\"/></fileIcon>");
    // The icon takes the height of 40 and the width leaves 20 pixels over, 10 on each side. It
    // therefore covers the columns 10 to 49 of the snapshot.
    icon->setSize(60, 40);
    ASSERT_EQ(icon->getIcon().getBounds(), juce::Rectangle<int>(0, 0, 40, 40));
    const auto file = folder.getChildFile("snapshot.png");
    {
        // The inner block closes the stream, so the PNG is completely on disk before it is copied
        // or read by another program.
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(
            juce::PNGImageFormat().writeImageToStream(icon->createComponentSnapshot(icon->getLocalBounds()), stream));
    }
    if (const char* target = std::getenv("TARVELION_SCREENSHOTS"))
        file.copyFileTo(juce::File(juce::String(target)).getChildFile("file-icon.png"));
    // "#RRGGBBAA" of a pixel of the PNG as ImageMagick reads it.
    const auto pixelOf = [&file](int x, int y) {
        // Cuts out a single pixel and prints it as text. The depth of 8 gives two hex digits per
        // channel, so the colour is "#" and eight digits; the calls below skip the header line, go
        // to the "#" and keep these nine characters.
        const auto text =
            tarvelion::test::runAndRead("convert '" + file.getFullPathName().toStdString() + "' -crop 1x1+"
                                        + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
        return juce::String(text)
            .fromFirstOccurrenceOf("0,0:", false, false)
            .fromFirstOccurrenceOf("#", true, false)
            .substring(0, 9);
    };
    // Every opaque pixel of the icon's middle row shows 10 px to the right; the sides stay clear.
    int compared = 0;
    for (int x = 0; x < 40; x += 3)
    {
        const auto colour = icon->getIcon().getPixelAt(x, 20);
        // Partly transparent pixels are left out, because the expected text is built with a fixed
        // alpha of FF.
        if (colour.getAlpha() != 255)
            continue;
        EXPECT_EQ(pixelOf(10 + x, 20), "#" + colour.toDisplayString(false) + "FF") << x;
        ++compared;
    }
    // Makes sure the loop has compared at least four pixels, since it would also pass if every
    // pixel were skipped.
    EXPECT_GT(compared, 3);
    // Columns 4 and 55 lie to the left and right of the icon, so their alpha has to be 00.
    EXPECT_TRUE(pixelOf(4, 20).endsWith("00")) << pixelOf(4, 20);
    EXPECT_TRUE(pixelOf(55, 20).endsWith("00")) << pixelOf(55, 20);
}
} // namespace ormolay
