#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform
{
/** The five kinds of file the program draws icons of its own for, used when no icon theme is
    available. */
enum class FileIconKind
{
    folder,
    audio,
    video,
    image,
    document
};

/** The content type GIO guesses from the path's name ("audio/x-wav", "image/png"); an existing
    folder is "inode/directory". The file is not read. */
juce::String guessFileContentType(const juce::String& path);

/** The kind of our own icon a content type shows as: folders, audio, video and images by their
    type, anything else a document. */
FileIconKind getFileIconKind(const juce::String& contentType);

/** The icon of the path, size by size pixels (size at least 1): the icon theme's icon for the
    path's content type, or, when GTK cannot start, no theme has an icon for it or the icon does
    not load, our own icon of its kind. Message thread. */
juce::Image createFileIcon(const juce::String& path, int size);

/** The icon theme's icon only; a null image when there is none (see createFileIcon). Message
    thread. */
juce::Image createThemedFileIcon(const juce::String& path, int size);

/** Our own drawing of a kind, size by size pixels, on a transparent ground. Any thread. */
juce::Image drawFileIcon(FileIconKind kind, int size);

/** Whether GTK has started (on first use, without touching the locale) so that icon themes can
    be searched. Message thread. */
bool canUseIconThemes();
} // namespace platform
