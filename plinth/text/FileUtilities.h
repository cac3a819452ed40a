#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace plinth
{
//==============================================================================
// Files and folders. Failures come back as false, 0 or an empty file reference.

/** True when the path can be examined (stat); with filesOnly, only when it is not a folder. */
bool fileExists(const juce::String& path, bool filesOnly = false);

/** The size in bytes from stat; 0 when the path cannot be examined. */
juce::int64 getFileSize(const juce::String& path);

/** The sum of the sizes of every file found under the folder, recursively. */
juce::int64 getDirectorySize(const juce::File& folder);

/** True when at least one of the files is an existing folder. */
bool containsDirectory(const std::vector<juce::File>& files);

/** files[i] becomes the file for paths[i]. */
void toFiles(const juce::StringArray& paths, std::vector<juce::File>& files);

/** Empties the output, then adds, in order, each file the filter's file test accepts. */
void filterFiles(const std::vector<juce::File>& files, const juce::FileFilter& filter,
                 std::vector<juce::File>& accepted);

/** True when the filter accepts every file (true for none). */
bool allFilesSuitable(const std::vector<juce::File>& files, const juce::FileFilter& filter);
/** True when the filter accepts at least one file (false for none). */
bool anyFileSuitable(const std::vector<juce::File>& files, const juce::FileFilter& filter);

/** The reason a file of the given size cannot be written to a volume with freeBytes left:
    "No space left on the disk writing <file> (<needed> bytes needed, <free> bytes free)". */
juce::Result noSpaceFor(const juce::File& file, juce::int64 neededBytes, juce::int64 freeBytes);

/** The reason a write to file failed, from the stream's status: "No space left on the disk writing
    <file>" when the system said so or less than minimumFreeBytes is left on its volume, else
    "Cannot write <file>: <the stream's reason>". */
juce::Result writeFailureOf(const juce::File& file, const juce::Result& streamStatus, juce::int64 minimumFreeBytes);

/** Deletes an existing file at the path and returns it; a folder at the path gives an empty
    reference (and is left alone); otherwise the file comes back unchanged. */
juce::File prepareFileForWriting(const juce::File& file);

/** The file itself when it does not exist, else the first free sibling name_0.ext, name_1.ext ... */
juce::File getNonexistentSibling(const juce::File& file);

/** The folder's child with the legal form of the name, or the first free name-1.ext, name-2.ext ... */
juce::File getNonexistentChildFile(const juce::File& folder, const juce::String& name);

/** Copies (or moves) the children matching the wildcard of every existing folder in the list into
    the target folder, which is created when missing; whatToLookFor takes juce::File::TypesOfFileToFind.
    Existing targets are replaced only with overwrite. Failures of single files are ignored. */
void copyDirectoryContents(const juce::Array<juce::File>& folders, const juce::File& targetFolder, int whatToLookFor,
                           const juce::String& wildcard, bool overwrite, bool move);

/** The user's application data folder: on Linux $XDG_DATA_HOME, by default ~/.local/share. */
juce::File getUserApplicationDataDirectory();

//==============================================================================
// Path texts ("/"-separated).

/** The part after the last "/" (the whole text when there is none). */
juce::String getFileNameFromPath(const juce::String& path);
/** The file name's extension from its last "." on, dot included; empty without a ".". */
juce::String getFileExtensionFromPath(const juce::String& path);
/** The file name up to, not including, its last ".". */
juce::String getFileNameWithoutExtensionFromPath(const juce::String& path);
/** Separators turned into the platform's; unchanged on POSIX systems. */
juce::String toNativeSeparators(const juce::String& path);
/** Separators turned into "/"; unchanged on POSIX systems. */
juce::String toPortableSeparators(const juce::String& path);

//==============================================================================
// Byte counts.

/** "", "1 Byte", "n Bytes", or the count in KB, MB or GB to the nearest tenth ("1.5 KB"). */
juce::String getDescriptionOfSizeInBytes(juce::int64 bytes);

/** Splits a byte count for display: a whole number and a unit (0 bytes, 1 KB, 2 MB, 3 GB);
    0 and 1 give 1 byte. */
void getSizeInUnits(juce::int64 bytes, int& number, int& unit);

//==============================================================================
// File names.

/** The text with characters that file systems or shells dislike replaced, trailing dots and
    spaces removed, and cut to 128 characters keeping a short extension. */
juce::String makeLegalFileName(const juce::String& text, juce::juce_wchar replacement);
juce::String makeLegalFileName(const juce::String& text);

//==============================================================================
// Streams.

/** Reads one UTF-8 encoded character. A stray continuation byte gives its low bits; a byte that is
    not a continuation where one was expected ends the character early and is lost; the end of the
    stream inside a sequence gives the bits so far; at the end of the stream it gives 0. */
juce::juce_wchar readUTF8Character(juce::InputStream& stream);

/** The stream's next line as a standard string of its UTF-8 bytes. */
std::string readNextLineAsStdString(juce::InputStream& stream);
} // namespace plinth
