/*
 * Produces a square icon for a file path, from the desktop's icon theme when possible and
 * otherwise from shapes drawn here. The path is first turned into a MIME type, which selects the
 * theme icon or, through a coarse kind, one of the drawings. Each failure on the theme side ends
 * in a null image rather than an error, and that null image is what sends createFileIcon to the
 * drawings.
 */
#include "platform/fileicon/FileIcons.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace platform
{
namespace
{
/** Frees a GLib object or string when it goes out of scope. */
template <typename Object, void (*release)(Object*)>
struct FileIconOwned
{
    // Takes over the caller's reference or string; null is allowed and releases nothing. Copying
    // is deleted because two owners would release the same object twice.
    explicit FileIconOwned(Object* owned) : object(owned) {}
    ~FileIconOwned()
    {
        if (object != nullptr)
            release(object);
    }
    FileIconOwned(const FileIconOwned&) = delete;
    FileIconOwned& operator=(const FileIconOwned&) = delete;
    Object* object;
};

void fileIconUnref(void* object) { g_object_unref(object); }
// g_free takes a void pointer, so this wrapper gives it the char* signature the template parameter
// demands.
void fileIconFreeText(char* text) { g_free(text); }

// Copies the pixels into a JUCE image, so the result does not depend on the pixbuf's lifetime.
// Null or any layout other than 8-bit RGB, with or without alpha, gives a null image.
juce::Image fileIconFromPixbuf(GdkPixbuf* pixbuf)
{
    if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB
        || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return {};
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != 0;
    if (width <= 0 || height <= 0 || channels < (alpha ? 4 : 3))
        return {};
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    juce::Image image(juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        // Rows are stepped by the stride, not by width * channels, since a row may end in padding:
        // 5 RGB pixels fill 15 bytes, but the next row may start at byte 16.
        const guchar* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x)
        {
            const guchar* pixel = row + x * channels;
            // GdkPixbuf keeps colour unmultiplied by alpha; setPixelColour does the premultiplying
            // that an ARGB image needs.
            data.setPixelColour(x, y, juce::Colour(pixel[0], pixel[1], pixel[2], alpha ? pixel[3] : guchar(255)));
        }
    }
    return image;
}

// Fits the image into a size x size square with its proportions kept and the rest transparent: 48
// x 24 at size 32 becomes 32 x 16 with 8 empty rows above and below. A null image passes through
// unchanged.
juce::Image fileIconScaled(const juce::Image& image, int size)
{
    if (image.isNull() || (image.getWidth() == size && image.getHeight() == size))
        return image;
    juce::Image square(juce::Image::ARGB, size, size, true);
    juce::Graphics g(square);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImageWithin(image, 0, 0, size, size, juce::RectanglePlacement::centred);
    return square;
}

// Our own icons, drawn on a 32 x 32 grid.
void drawFileIconPage(juce::Graphics& g, juce::Colour paper, juce::Colour edge)
{
    // The outline cuts the top right corner from (20, 3) to (26, 9); the second path adds the two
    // inner edges of the folded corner.
    juce::Path page;
    page.startNewSubPath(7.0f, 3.0f);
    page.lineTo(20.0f, 3.0f);
    page.lineTo(26.0f, 9.0f);
    page.lineTo(26.0f, 29.0f);
    page.lineTo(7.0f, 29.0f);
    page.closeSubPath();
    g.setColour(paper);
    g.fillPath(page);
    g.setColour(edge);
    g.strokePath(page, juce::PathStrokeType(1.0f));
    juce::Path fold;
    fold.startNewSubPath(20.0f, 3.0f);
    fold.lineTo(20.0f, 9.0f);
    fold.lineTo(26.0f, 9.0f);
    g.strokePath(fold, juce::PathStrokeType(1.0f));
}

void drawFileIconFolder(juce::Graphics& g)
{
    // The darker tab and back go first; the front starts 3 units lower, so a strip of the back
    // stays visible above it.
    g.setColour(juce::Colour(0xffc98a1b));
    g.fillRoundedRectangle(3.0f, 6.0f, 11.0f, 6.0f, 1.5f);
    g.fillRoundedRectangle(3.0f, 9.0f, 26.0f, 18.0f, 2.0f);
    g.setColour(juce::Colour(0xfff2b84b));
    g.fillRoundedRectangle(3.0f, 12.0f, 26.0f, 15.0f, 2.0f);
}

void drawFileIconAudio(juce::Graphics& g)
{
    drawFileIconPage(g, juce::Colour(0xffe8f0fb), juce::Colour(0xff3b5f8f));
    g.setColour(juce::Colour(0xff2a5bd7));
    // Each stem's right edge meets its note head's right edge, at x = 16 and x = 23, and the beam
    // spans both stems, rising 2 units.
    g.fillEllipse(10.0f, 20.0f, 6.0f, 5.0f);
    g.fillEllipse(17.0f, 18.0f, 6.0f, 5.0f);
    g.fillRect(14.5f, 10.0f, 1.5f, 12.5f);
    g.fillRect(21.5f, 8.0f, 1.5f, 12.5f);
    juce::Path beam;
    beam.addQuadrilateral(14.5f, 10.0f, 23.0f, 8.0f, 23.0f, 11.0f, 14.5f, 13.0f);
    g.fillPath(beam);
}

void drawFileIconVideo(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff303038));
    g.fillRoundedRectangle(3.0f, 7.0f, 26.0f, 18.0f, 2.0f);
    g.setColour(juce::Colour(0xffe0e0e8));
    for (int hole = 0; hole < 6; ++hole)
    {
        // Holes start at x = 5, 9, ... 25, so the last ends at 27 and leaves the same 2-unit
        // margin as on the left of the body.
        const float x = 5.0f + static_cast<float>(hole) * 4.0f;
        g.fillRect(x, 8.5f, 2.0f, 2.0f);
        g.fillRect(x, 21.5f, 2.0f, 2.0f);
    }
    g.setColour(juce::Colour(0xffd03a3a));
    juce::Path play;
    play.addTriangle(13.0f, 12.0f, 13.0f, 20.0f, 20.0f, 16.0f);
    g.fillPath(play);
}

void drawFileIconImage(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff9fd3f5));
    g.fillRect(4.0f, 6.0f, 24.0f, 20.0f);
    g.setColour(juce::Colour(0xfff5c518));
    g.fillEllipse(19.0f, 9.0f, 5.0f, 5.0f);
    g.setColour(juce::Colour(0xff3c9a4a));
    juce::Path hills;
    hills.startNewSubPath(4.0f, 26.0f);
    hills.lineTo(12.0f, 14.0f);
    hills.lineTo(18.0f, 21.0f);
    hills.lineTo(22.0f, 17.0f);
    hills.lineTo(28.0f, 26.0f);
    hills.closeSubPath();
    g.fillPath(hills);
    g.setColour(juce::Colour(0xff505050));
    // The frame is drawn last so that the sky and the hills, which reach the edges, do not cover
    // it.
    g.drawRect(4.0f, 6.0f, 24.0f, 20.0f, 1.0f);
}

void drawFileIconDocument(juce::Graphics& g)
{
    drawFileIconPage(g, juce::Colours::white, juce::Colour(0xff606060));
    g.setColour(juce::Colour(0xff9a9a9a));
    // Text lines sit at y = 12, 15.5, 19, 22.5 and 26; the last is shorter, like the end of a
    // paragraph.
    for (int line = 0; line < 5; ++line)
        g.fillRect(10.0f, 12.0f + static_cast<float>(line) * 3.5f, line == 4 ? 8.0f : 13.0f, 1.2f);
}
} // namespace

juce::String guessFileContentType(const juce::String& path)
{
    // The disk is consulted only to recognise a directory, and only for an absolute path, since
    // juce::File expects one.
    if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
        return "inode/directory";
    gboolean uncertain = FALSE;
    // With no data passed, the guess rests on the name alone, so the file need not exist or be
    // readable.
    const FileIconOwned<char, fileIconFreeText> type(g_content_type_guess(path.toRawUTF8(), nullptr, 0, &uncertain));
    const FileIconOwned<char, fileIconFreeText> mime(type.object != nullptr ? g_content_type_get_mime_type(type.object)
                                                                            : nullptr);
    if (mime.object != nullptr)
        return juce::String::fromUTF8(mime.object);
    return type.object != nullptr ? juce::String::fromUTF8(type.object) : juce::String("application/octet-stream");
}

// Matches on the prefix: "image/png" gives image, while "text/plain" and "application/pdf" fall
// through to document.
FileIconKind getFileIconKind(const juce::String& contentType)
{
    if (contentType == "inode/directory")
        return FileIconKind::folder;
    if (contentType.startsWith("audio/"))
        return FileIconKind::audio;
    if (contentType.startsWith("video/"))
        return FileIconKind::video;
    if (contentType.startsWith("image/"))
        return FileIconKind::image;
    return FileIconKind::document;
}

bool canUseIconThemes()
{
    // GTK starts once; it must not set the process's locale, which the rest of the program's
    // number formatting relies on.
    static const bool started = [] {
        // This has to precede gtk_init_check, which would otherwise set the locale. The outcome is
        // kept for the life of the process, so a failed start is not retried.
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return started;
}

juce::Image createThemedFileIcon(const juce::String& path, int size)
{
    size = juce::jmax(1, size);
    if (!canUseIconThemes())
        return {};
    // The default theme belongs to GTK, so it is not wrapped for release like the objects below.
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (theme == nullptr)
        return {};
    const auto contentType = guessFileContentType(path);
    // The MIME type is turned back into GIO's own content type for the icon lookup; if that yields
    // nothing, the MIME text itself is used.
    const FileIconOwned<char, fileIconFreeText> type(g_content_type_from_mime_type(contentType.toRawUTF8()));
    const FileIconOwned<void, fileIconUnref> icon(
        g_content_type_get_icon(type.object != nullptr ? type.object : contentType.toRawUTF8()));
    if (icon.object == nullptr)
        return {};
    const FileIconOwned<void, fileIconUnref> info(
        gtk_icon_theme_lookup_by_gicon(theme, static_cast<GIcon*>(icon.object), size, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (info.object == nullptr)
        return {};
    // A failed load leaves the pixbuf null, and the two conversions below pass that on as a null
    // image; the error only has to be freed.
    GError* error = nullptr;
    const FileIconOwned<void, fileIconUnref> pixbuf(
        gtk_icon_info_load_icon(static_cast<GtkIconInfo*>(info.object), &error));
    if (error != nullptr)
        g_error_free(error);
    return fileIconScaled(fileIconFromPixbuf(static_cast<GdkPixbuf*>(pixbuf.object)), size);
}

juce::Image drawFileIcon(FileIconKind kind, int size)
{
    size = juce::jmax(1, size);
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    // Maps the 32-unit grid to the requested size: at 48 the factor is 1.5, so the folder's
    // 26-unit width covers 39 pixels.
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(size) / 32.0f));
    switch (kind)
    {
        case FileIconKind::folder: drawFileIconFolder(g); break;
        case FileIconKind::audio: drawFileIconAudio(g); break;
        case FileIconKind::video: drawFileIconVideo(g); break;
        case FileIconKind::image: drawFileIconImage(g); break;
        case FileIconKind::document: drawFileIconDocument(g); break;
    }
    return image;
}

juce::Image createFileIcon(const juce::String& path, int size)
{
    auto themed = createThemedFileIcon(path, size);
    if (themed.isValid())
        return themed;
    return drawFileIcon(getFileIconKind(guessFileContentType(path)), size);
}
} // namespace platform
