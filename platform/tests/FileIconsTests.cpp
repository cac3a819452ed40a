/*
 * Checks the file icons from the guessed content type through to the drawn pixels. The drawing
 * tests compare images by counting: fileIconCoverage tells that something was drawn,
 * fileIconDifference that two icons are not the same picture. The themed test depends on the
 * machine, so it skips itself where GTK cannot start or no theme has a folder icon. The thresholds
 * are loose on purpose, as they must hold for whatever theme is installed.
 */
#include "platform/fileicon/FileIcons.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
using platform::FileIconKind;

/** The pixels where two images of one size differ (every pixel when the sizes differ). */
int fileIconDifference(const juce::Image& a, const juce::Image& b)
{
    // One more than the number of pixels in a, so the result is above zero even when a is empty.
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return differing;
}

// Counts the pixels that are not fully clear; a faint edge pixel counts as much as a solid one.
int fileIconCoverage(const juce::Image& image)
{
    int covered = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            covered += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return covered;
}

// The folder exists on disk for the life of the test, so its path can be recognised as a
// directory; the file names the tests put under it are never created.
struct FileIconScratch
{
    FileIconScratch() { folder.createDirectory(); }
    ~FileIconScratch() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("file-icons-" + juce::String(::getpid()), "", false);
};
} // namespace

TEST(FileIcons, ContentTypesComeFromTheNameAndAFolderIsADirectory)
{
    const FileIconScratch scratch;
    EXPECT_EQ(platform::guessFileContentType(scratch.folder.getFullPathName()), "inode/directory");
    // Guessed from the name alone: none of these files exists.
    const struct
    {
        const char* name;
        FileIconKind kind;
    } cases[] = {
        { "take.wav", FileIconKind::audio },       { "loop.flac", FileIconKind::audio },
        { "clip.mp4", FileIconKind::video },       { "cover.png", FileIconKind::image },
        { "photo.jpg", FileIconKind::image },      { "notes.txt", FileIconKind::document },
        { "unknown.zzq", FileIconKind::document }, { "no-extension", FileIconKind::document },
    };
    // Two steps are checked together: the name gives a content type, and the type gives the kind.
    // The failure message prints the type, which tells which of the two went wrong.
    for (const auto& each : cases)
    {
        const auto type = platform::guessFileContentType(scratch.folder.getChildFile(each.name).getFullPathName());
        EXPECT_EQ(platform::getFileIconKind(type), each.kind) << each.name << " " << type;
    }
    EXPECT_EQ(platform::guessFileContentType(scratch.folder.getChildFile("cover.png").getFullPathName()), "image/png");
}

TEST(FileIcons, OurOwnIconsAreFiveDifferentDrawingsOfTheSizeAsked)
{
    const FileIconKind kinds[] = { FileIconKind::folder, FileIconKind::audio, FileIconKind::video, FileIconKind::image,
                                   FileIconKind::document };
    std::vector<juce::Image> icons;
    for (const auto kind : kinds)
    {
        auto icon = platform::drawFileIcon(kind, 48);
        ASSERT_EQ(icon.getBounds(), juce::Rectangle<int>(0, 0, 48, 48));
        // Of the 48 * 48 = 2304 pixels more than 576 must be covered, and at least one must stay
        // fully clear.
        EXPECT_GT(fileIconCoverage(icon), 48 * 48 / 4) << static_cast<int>(kind); // drawn, not blank
        EXPECT_LT(fileIconCoverage(icon), 48 * 48) << static_cast<int>(kind);     // on a clear ground
        icons.push_back(icon);
    }
    if (const char* target = std::getenv("TARVELION_SCREENSHOTS"))
    {
        // Five cells of 48 make a strip 240 wide; the icons start at x = 0, 48, 96, 144 and 192,
        // in the order of kinds.
        juce::Image strip(juce::Image::ARGB, 48 * 5, 48, true);
        juce::Graphics g(strip);
        for (size_t index = 0; index < icons.size(); ++index)
            g.drawImageAt(icons[index], 48 * static_cast<int>(index), 0);
        juce::FileOutputStream stream(juce::File(juce::String(target)).getChildFile("file-icons-own.png"));
        // The stream opens an existing file at its end, so without going back to 0 and truncating,
        // a second run would append its picture to the first.
        if (stream.openedOk() && stream.setPosition(0) && stream.truncate().wasOk())
            juce::PNGImageFormat().writeImageToStream(strip, stream);
    }
    // b starts after a, so each of the ten pairs is compared once and no icon with itself. More
    // than 48 differing pixels is more than one full row.
    for (size_t a = 0; a < icons.size(); ++a)
        for (size_t b = a + 1; b < icons.size(); ++b)
            EXPECT_GT(fileIconDifference(icons[a], icons[b]), 48) << a << " " << b;
    // A size of 0 still gives an image of one pixel, not a null one.
    EXPECT_EQ(platform::drawFileIcon(FileIconKind::folder, 0).getBounds(), juce::Rectangle<int>(0, 0, 1, 1));
}

TEST(FileIcons, AFolderASoundAndAPictureGiveThreeDifferentIcons)
{
    const FileIconScratch scratch;
    const juce::String paths[] = { scratch.folder.getFullPathName(),
                                   scratch.folder.getChildFile("take.wav").getFullPathName(),
                                   scratch.folder.getChildFile("cover.png").getFullPathName() };
    std::vector<juce::Image> icons;
    for (const auto& path : paths)
    {
        icons.push_back(platform::createFileIcon(path, 32));
        ASSERT_EQ(icons.back().getBounds(), juce::Rectangle<int>(0, 0, 32, 32)) << path;
        // Just over one row's worth of pixels is asked for, because the icon may come from a theme
        // whose shapes the test cannot know.
        EXPECT_GT(fileIconCoverage(icons.back()), 32) << path;
    }
    EXPECT_GT(fileIconDifference(icons[0], icons[1]), 32);
    EXPECT_GT(fileIconDifference(icons[0], icons[2]), 32);
    EXPECT_GT(fileIconDifference(icons[1], icons[2]), 32);
}

TEST(FileIcons, StartingGtkLeavesTheLocaleAloneAndTheThemeGivesTheIconAtTheSizeAsked)
{
    // setlocale with a null locale only asks. The answers are copied into strings because a later
    // setlocale call may overwrite the buffer they point to.
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
    const std::string allBefore = std::setlocale(LC_ALL, nullptr);
    // GTK's usual start-up sets the process's locale from the environment, which could turn the
    // decimal point into a comma for number parsing and printing. The comparison comes before the
    // skip, so it is also made where GTK fails to start.
    const bool themes = platform::canUseIconThemes();
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numericBefore);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), allBefore);
    if (!themes)
        GTEST_SKIP() << "GTK does not start here (no display)";

    const FileIconScratch scratch;
    const auto themed = platform::createThemedFileIcon(scratch.folder.getFullPathName(), 40);
    if (themed.isNull())
        GTEST_SKIP() << "no installed icon theme has a folder icon";
    EXPECT_EQ(themed.getBounds(), juce::Rectangle<int>(0, 0, 40, 40));
    EXPECT_GT(fileIconCoverage(themed), 40);
    // What the component shows is the theme's icon, not our own drawing.
    EXPECT_EQ(fileIconDifference(platform::createFileIcon(scratch.folder.getFullPathName(), 40), themed), 0);
    // Without this, a themed icon that was really our own drawing would pass the comparison above.
    EXPECT_GT(fileIconDifference(themed, platform::drawFileIcon(FileIconKind::folder, 40)), 0);
}
