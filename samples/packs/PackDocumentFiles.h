#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_engine::packfiles
{
/** Not empty, without "/" or "\", and neither "." nor "..": a name that stays in its folder. */
bool isBareFileName(const juce::String& name);
/** The file of a name taken from a document inside the folder, or an empty File when the name is
    not bare or the file exists and resolves (through links) to a place outside the folder.
    Documents travel between users, so none of their names may reach outside the pack. */
juce::File fileInsideFolder(const juce::File& folder, const juce::String& name);

/** Why a path that exists, through links, as neither a regular file nor a folder is refused
    without being opened ("Not a regular file: a named pipe", a socket, a device); empty for a
    regular file, a folder or a path that leads nowhere. A regular file is the only kind an import
    opens: a named pipe holds its reader until someone writes into it, and a device may never end. */
juce::String irregularFileReason(const juce::File& file);

/** The file's text parsed as JSON when it is an object; void when missing, unreadable, not a regular
    file or not one. */
juce::var readJsonObject(const juce::File& file);
/** readJsonObject, and when it gives void the reason in words a user can read: the reader's
    (a file that cannot be read, a refusal of the bounds, the parser's error) or what the text is. */
juce::var readJsonObject(const juce::File& file, juce::String& whyNot);
/** The "if set" rule of documents: the key exists and its value is not 0, false or the empty text
    (a decimal number within 2.220446049250313e-16 of 0 counts as 0). */
bool isSetValue(const juce::var& object, const juce::Identifier& key);
/** The value as a whole number; true is 1, a number past the range the nearest end of it. */
juce::int64 asInteger(const juce::var& value);
/** The value as a single-precision number: one past its range is the nearest end of it, not a
    number is 0. */
float asFloat(const juce::var& value);
/** The track document beside a media file: the name up to and including its last ".", then
    "json" (a name without "." gets "json" appended). */
juce::String trackDocumentName(const juce::String& mediaName);

/** An object with the named values as properties, in their order. */
juce::var toJsonObject(const juce::NamedValueSet& values);
/** Writes the value as indented JSON in UTF-8 without a byte-order mark, replacing the file's text. */
bool writeJsonDocument(const juce::File& file, const juce::var& document);
} // namespace tarvelion_engine::packfiles
