/*
 * Works out where samples, recordings and their artworks live, writes and deletes artwork PNGs,
 * and limits deletions to a given folder. An artwork is a name standing for two files, "name.png"
 * and "name_thumb.png"; the name comes from a hash of the image's path or from the caller, then
 * gets a number if it is taken. The folder checks compare resolved paths, so they need files that
 * still exist. No state is kept here: each call asks the settings again.
 */
#include "samples/TrackFiles.h"

#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace samples::trackfiles
{
namespace
{
constexpr int artworkStreamBufferBytes = 32768;
constexpr int artworkThumbnailWidth = 200;

juce::File documentsFolder()
{
    using tarvelion_engine::TarvelionSettingsProvider;
    return TarvelionSettingsProvider::getDocumentsFolder(TarvelionSettingsProvider::getProductFeatures());
}

/** The path with ".." steps and symbolic links resolved; empty when it does not exist. */
bool writeArtworkPng(const juce::File& target, const juce::Image& image)
{
    juce::FileOutputStream stream(target, artworkStreamBufferBytes);
    if (!stream.openedOk())
        return false;
    // FileOutputStream opens an existing file at its end, so without rewinding and truncating the
    // new PNG would follow the old bytes.
    stream.setPosition(0);
    stream.truncate();
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

} // namespace

bool writeArtworkThumbnail(const juce::File& thumbnail, const juce::Image& image)
{
    if (!image.isValid() || image.getWidth() <= 0)
        return false;
    // The cast avoids integer division. 1000 x 500 gives 200 x 100; a 5000 x 10 strip rounds to
    // height 0, which jmax below raises to 1.
    const int height =
        juce::roundToInt(static_cast<double>(image.getHeight()) / image.getWidth() * artworkThumbnailWidth);
    return writeArtworkPng(thumbnail, image.rescaled(artworkThumbnailWidth, juce::jmax(1, height),
                                                     juce::Graphics::mediumResamplingQuality));
}

juce::File getSamplesFolder() { return documentsFolder().getChildFile("Samples"); }
juce::File getTrackArtworksFolder() { return getSamplesFolder().getChildFile("_artworks"); }
juce::File getRecordingsFolder() { return documentsFolder().getChildFile("Recordings"); }
juce::File getRecordingArtworksFolder() { return getRecordingsFolder().getChildFile("_artworks"); }

juce::File getRecorderFolder()
{
    if (auto* settings = tarvelion_program::getProgramServices().getSettings())
    {
        const auto path = settings->getValue(tarvelion_engine::settingIds::recBasePath).getStringValue();
        // An empty or relative setting falls through to "Recordings", as does a program without
        // settings.
        if (juce::File::isAbsolutePath(path))
            return juce::File(path);
    }
    return getRecordingsFolder();
}

juce::String getArtworkBaseName(const juce::String& imagePath)
{
    // Unsigned arithmetic wraps by definition, so long paths are fine. "ab" gives 97 * 101 + 98 =
    // 9895, written "26a7". The path alone counts, not the image's content.
    std::uint64_t hash = 0;
    for (auto c = imagePath.getCharPointer(); !c.isEmpty(); ++c)
        hash = hash * 101u + static_cast<std::uint64_t>(*c);
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(hash));
    return text;
}

juce::String getFreeArtworkName(const juce::File& folder, const juce::String& base)
{
    juce::String name = base;
    // With "26a7.png" and "26a7(2).png" present the result is "26a7(3)". Only the full-size name
    // is tested; a leftover thumbnail does not block a name and is overwritten.
    for (int n = 2; folder.getChildFile(name + ".png").exists(); ++n)
        name = base + "(" + juce::String(n) + ")";
    return name;
}

juce::File getArtworkFile(const juce::File& folder, const juce::String& name, bool thumbnail)
{
    // Without this, an empty name with thumbnail set would yield "_thumb.png", the placeholder
    // shared by recordings that have no artwork.
    if (name.isEmpty())
        return {};
    return folder.getChildFile(name + (thumbnail ? "_thumb.png" : ".png"));
}

juce::String createArtwork(const juce::File& folder, const juce::File& imageFile)
{
    folder.createDirectory();
    const auto name = getFreeArtworkName(folder, getArtworkBaseName(imageFile.getFullPathName()));
    const auto artwork = getArtworkFile(folder, name, false);
    const auto image = juce::ImageFileFormat::loadFrom(imageFile);
    if (image.isValid())
        writeArtworkPng(artwork, image);
    // Made from the PNG just written, so when that file cannot be read back the image is invalid
    // and no thumbnail appears.
    writeArtworkThumbnail(getArtworkFile(folder, name, true), juce::ImageFileFormat::loadFrom(artwork));
    return name;
}

juce::String saveArtworkImage(const juce::File& folder, const juce::Image& image, const juce::String& name)
{
    if (!image.isValid())
        return {};
    folder.createDirectory();
    const auto artworkName = getFreeArtworkName(folder, name);
    // The full-size file decides success; a thumbnail that fails to write does not change the
    // returned name.
    if (!writeArtworkPng(getArtworkFile(folder, artworkName, false), image))
        return {};
    writeArtworkThumbnail(getArtworkFile(folder, artworkName, true), image);
    return artworkName;
}

void deleteArtworkFiles(const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty())
        return;
    getArtworkFile(folder, name, false).deleteFile();
    getArtworkFile(folder, name, true).deleteFile();
}

juce::String canonicalPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, hence the empty result that liesInside turns
    // into false.
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

bool liesInside(const juce::File& file, const juce::File& folder)
{
    const auto filePath = canonicalPath(file);
    const auto folderPath = canonicalPath(folder);
    // isAChildOf compares path text only, so both sides are resolved first: a link in the folder
    // pointing to a file elsewhere counts as elsewhere. The folder does not lie inside itself.
    return filePath.isNotEmpty() && folderPath.isNotEmpty() && juce::File(filePath).isAChildOf(juce::File(folderPath));
}

juce::File deleteInsideWithEmptiedFolder(const juce::File& file, const juce::File& folder)
{
    if (!liesInside(file, folder))
        return {};
    // The resolved file: a link inside the folder to a file outside never got here.
    const juce::File target(canonicalPath(file));
    // Both paths are resolved before the deletion, since a deleted file can no longer be resolved.
    const juce::File root(canonicalPath(folder));
    target.deleteFile();

    const auto parent = target.getParentDirectory();
    // Deleting "Samples/kick.wav" stops here, as its parent is the root; for
    // "Samples/Pack/kick.wav" the emptiness of "Pack" is examined next.
    if (parent == root || !parent.isAChildOf(root))
        return {};
    // Subfolders count as content, so a parent that still holds one stays.
    const auto left = parent.findChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false,
                                            "*", juce::File::FollowSymlinks::no);
    if (!left.isEmpty())
        return {};
    parent.deleteRecursively(false);
    return parent;
}
} // namespace samples::trackfiles
