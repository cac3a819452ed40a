#include "ormolay/layout/SkinSource.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
const juce::File imagesSkinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");
const juce::Colour imagesBackground(0xff222529);

/** The skin's keywords at their manifest defaults, and a column colour for the swatch styles' accent. */
juce::String imagesWithDefaults(juce::String text)
{
    return text.replace("{{activeColor}}", "ffffff")
        .replace("{{passiveColor}}", "BDBEBF")
        .replace("{{disabledColor}}", "4E5053")
        .replace("{{backgroundColor}}", "222529")
        .replace("{{accent}}", "F5A623");
}

/** Every image of the package ("images/…svg"), each with the recolouring queries its styles ask
    for it (the plain image first). */
std::map<juce::String, juce::StringArray> imagesWithQueries()
{
    std::map<juce::String, juce::StringArray> images;
    for (const auto& file :
         imagesSkinFolder.getChildFile("images").findChildFiles(juce::File::findFiles, true, "*.svg"))
        images[file.getRelativePathFrom(imagesSkinFolder).replaceCharacter('\\', '/')].add({});
    for (const auto& sheet :
         imagesSkinFolder.getChildFile("styles").findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        const auto text = sheet.loadFileAsString().replace("&amp;", "&");
        for (int at = text.indexOf(".svg?"); at >= 0; at = text.indexOf(at + 1, ".svg?"))
        {
            int start = at;
            while (start > 0
                   && (juce::CharacterFunctions::isLetterOrDigit(text[start - 1])
                       || juce::String("/_.-").containsChar(text[start - 1])))
                --start;
            int end = at + 5;
            while (end < text.length() && text[end] != '"' && !juce::CharacterFunctions::isWhitespace(text[end]))
                ++end;
            const auto path = text.substring(start, at + 4);
            auto found = images.find(path);
            if (found != images.end())
                found->second.addIfNotAlreadyThere(imagesWithDefaults(text.substring(at + 5, end)));
        }
    }
    return images;
}

/** The picture an image shows: its name less the state it is drawn for, so the on, off, hover,
    open, closed and indicator variants of one button, which may share a drawing, share it. */
juce::String pictureOf(const juce::String& path)
{
    auto name = path.fromLastOccurrenceOf("/", false, false).upToLastOccurrenceOf(".svg", false, false);
    for (bool changed = true; changed;)
    {
        changed = false;
        for (const char* state : { "_indicator", "_hover", "_on", "_off", "-on", "-off", "_open", "_closed", "Alpha" })
            if (name.endsWith(state))
            {
                name = name.dropLastCharacters(static_cast<int>(std::strlen(state)));
                changed = true;
            }
    }
    // The pane selector's library button has its hover picture under a shorter name.
    return name.replace("tabbutton_sample_collection", "tabbutton_collection");
}

/** Where an image's drawing changes tone when fitted into a square: the outlines of its shape and
    of its parts, with its size and colours set aside. */
std::vector<bool> shapeOf(juce::Drawable& drawable)
{
    constexpr int side = 64;
    juce::Image image(juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g(image);
        g.fillAll(imagesBackground);
        drawable.drawWithin(g, { 0.0f, 0.0f, float(side), float(side) }, juce::RectanglePlacement::centred, 1.0f);
    }
    const auto differ = [](juce::Colour a, juce::Colour b) {
        return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                          std::abs(a.getBlue() - b.getBlue()) })
               > 24;
    };
    std::vector<bool> shape;
    for (int y = 0; y < side - 1; ++y)
        for (int x = 0; x < side - 1; ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            shape.push_back(differ(pixel, image.getPixelAt(x + 1, y)) || differ(pixel, image.getPixelAt(x, y + 1)));
        }
    return shape;
}

// Every image of the package, in each colour its styles show it in, on one contact sheet in the
// build folder; two images of different pictures never share a drawing.
TEST(DefaultSkinImages, EveryPictureIsDrawnAndNoTwoPicturesLookAlike)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ormolay::SkinSourceFile source(imagesSkinFolder.getFullPathName(), -1);
    const auto images = imagesWithQueries();
    ASSERT_EQ(images.size(), 182u);

    constexpr int cell = 132, label = 26, columns = 12;
    int count = 0;
    for (const auto& [path, queries] : images)
        count += queries.size();
    juce::Image sheet(juce::Image::RGB, columns * cell, (count + columns - 1) / columns * (cell + label), false);
    juce::Graphics g(sheet);
    g.fillAll(imagesBackground);
    g.setFont(10.0f);

    std::map<juce::String, std::pair<juce::String, std::vector<bool>>> shapes; // by picture: an image, its shape
    std::map<std::vector<bool>, juce::String> pictureByShape;
    int index = 0;
    for (const auto& [path, queries] : images)
        for (const auto& query : queries)
        {
            const auto request = query.isEmpty() ? path : path + "?" + query;
            auto drawable = source.getDrawable(request);
            ASSERT_NE(drawable, nullptr) << request;
            const auto bounds = drawable->getDrawableBounds();
            EXPECT_FALSE(bounds.isEmpty()) << request << " draws nothing";

            const auto xml = juce::parseXML(source.getDocument(path));
            ASSERT_NE(xml, nullptr) << path;
            // Its size, or its view box's for one that gives none.
            const auto viewBox = juce::StringArray::fromTokens(xml->getStringAttribute("viewBox"), " ,", "");
            const float width = float(xml->getDoubleAttribute("width", viewBox[2].getDoubleValue()));
            const float height = float(xml->getDoubleAttribute("height", viewBox[3].getDoubleValue()));
            // At its own size, a large one shrunk into the cell; one that draws a small picture in
            // the middle of a large canvas (drawn at its size in the middle of its button) cut down to it.
            float scale = std::min(1.0f, float(cell - 8) / std::max(width, height));
            juce::Rectangle<float> canvas(width, height);
            if (scale < 1.0f && bounds.getWidth() < float(cell - 8) && bounds.getHeight() < float(cell - 8))
            {
                scale = 1.0f;
                canvas = bounds.withSizeKeepingCentre(float(cell - 8), float(cell - 8));
            }
            const juce::Rectangle<float> box(float(index % columns * cell) + (cell - canvas.getWidth() * scale) / 2,
                                             float(index / columns * (cell + label))
                                                 + (cell - canvas.getHeight() * scale) / 2,
                                             canvas.getWidth() * scale, canvas.getHeight() * scale);
            {
                juce::Graphics::ScopedSaveState state(g);
                g.setColour(juce::Colour(0xff30343a));
                g.drawRect(box.expanded(1.0f), 1.0f);
                g.reduceClipRegion(box.toNearestInt());
                drawable->draw(g, 1.0f,
                               juce::AffineTransform::translation(-canvas.getX(), -canvas.getY())
                                   .scaled(scale)
                                   .translated(box.getX(), box.getY()));
            }
            g.setColour(juce::Colours::lightgrey);
            g.drawFittedText(path.fromLastOccurrenceOf("/", false, false).upToLastOccurrenceOf(".svg", false, false)
                                 + (query.isEmpty() ? "" : " ?" + query.fromFirstOccurrenceOf("=", false, false)),
                             index % columns * cell + 2, index / columns * (cell + label) + cell, cell - 4, label,
                             juce::Justification::centredTop, 2);
            ++index;

            if (query.isNotEmpty())
                continue;
            const auto picture = pictureOf(path);
            const auto shape = shapeOf(*drawable);
            const auto same = pictureByShape.find(shape);
            if (same != pictureByShape.end() && same->second != picture)
                ADD_FAILURE() << path << " is drawn as " << shapes[same->second].first << " is";
            pictureByShape.emplace(shape, picture);
            shapes.emplace(picture, std::make_pair(path, shape));
        }

    const auto sheetFile = juce::File(TARVELION_BUILD_DIR).getChildFile("default-skin-images.png");
    sheetFile.deleteFile();
    juce::FileOutputStream out(sheetFile);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(sheet, out));
}

// The committed images and their LICENSES file are what the image tool writes from the icon set
// that scripts/install-deps installs: a drawing changed by hand, or a tool changed without its
// images written again, shows here.
TEST(DefaultSkinImages, TheImagesAreWhatTheirToolWritesFromTheInstalledIconSet)
{
    juce::ChildProcess tool;
    ASSERT_TRUE(tool.start(juce::StringArray {
        "python3", juce::String(TARVELION_SOURCE_DIR) + "/app/tools/make-skin-images.py", "--check" }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE(tool.waitForProcessToFinish(120000)) << output;
    EXPECT_EQ(tool.getExitCode(), 0u) << output;
    EXPECT_TRUE(output.contains("0 of 183 files differ")) << output;
}

} // namespace
