#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace core
{
/** The one way the program reads a JSON or XML document that comes from outside it: a file of the
    user's (a pack, a skin, a controller or mapping document, the settings), a reply of a web
    service, a message of a peer. The framework's parsers recurse once per level of nesting with
    no bound, so a document nested a few hundred thousand levels deep overflows the stack of the
    thread that reads it; its XML reader also never ends on a processing instruction followed by
    text. Their time also grows with the square of some counts: the names they keep in the
    framework's string pool (one sorted array), the keys of one object, the references in one
    attribute value (each appended by copying the value read so far). Each reader here first scans
    the text, without recursion, and refuses a document that is larger, deeper or holds more names
    than its bounds, or more of that squared work than a fixed budget (about a quarter of a second),
    or one of the forms the framework's reader would lose its way in (described at checkXml); only
    a document that passes reaches the framework's parser, whose answer it then returns unchanged.
    A refusal says why in words a user can read. Any thread; nothing is shared. */

/** How large and how deep a document may be, and how many names it may hold. */
struct DocumentBounds
{
    /** Nested arrays and objects (JSON), or nested elements (XML), counting the outermost. */
    int depth = 64;
    /** The size of the text in UTF-8 (of the file, for the readers of files). */
    juce::int64 bytes = 16 * 1024 * 1024;
    /** Different element and attribute names (XML), or object keys (JSON). */
    int names = 8192;
};

//==============================================================================
/** Whether the JSON text is within the bounds; the reason when it is not. A number of more than 18
    digits in a row is refused too (the framework's parser overflows on it). A text that is not
    JSON passes when it is small enough: the parser then refuses it itself. */
juce::Result checkJson(const juce::String& text, const DocumentBounds& bounds = {});

/** juce::JSON::parse(text, result) for a text within the bounds: an object or an array, or void
    for an empty text. On failure result is void and the Result says why. */
juce::Result readJson(const juce::String& text, juce::var& result, const DocumentBounds& bounds = {});
/** The same, void on any failure (as juce::JSON::parse(text)). */
juce::var readJson(const juce::String& text, const DocumentBounds& bounds = {});
/** readJson on the file's text; a file larger than the bounds is refused with no more of it read
    than bounds.bytes + 1 bytes. */
juce::Result readJsonFile(const juce::File& file, juce::var& result, const DocumentBounds& bounds = {});

//==============================================================================
/** Whether the XML text is within the bounds; the reason when it is not. Besides its size and
    depth, a document is refused for the forms the framework's reader handles in ways a scan
    cannot follow, none of which a well-formed document without entity declarations holds:
    - an '&' that does not start a reference ("&amp;", "&#38;", "&#x26;", "&name;");
    - a document type declaration holding '&', or '<' other than in "<!" (an entity that is
      markup);
    - a processing instruction followed by text, on which the framework's reader never ends;
    - an element or attribute name that is no XML name (the framework's elements assert on it).
    A text that is otherwise not XML passes: the parser then refuses it itself. */
juce::Result checkXml(const juce::String& text, const DocumentBounds& bounds = {});

/** The document element of the XML text (as juce::parseXML), or null with the reason in *error
    (when given): the refusal of checkXml, else the parser's own error (empty when the text holds
    no element). isRefusal tells the two apart. */
std::unique_ptr<juce::XmlElement> readXml(const juce::String& text, juce::String* error = nullptr,
                                          const DocumentBounds& bounds = {});

/** True when a reader's failure is a refusal of the bounds or of a misleading form (the document
    is damaged), false for any other failure (not JSON or XML, a file that cannot be read). */
bool isRefusal(const juce::String& error);

/** The stream's text to its end as the framework's readers take it (a UTF-16 or UTF-8 byte order
    mark read, else UTF-8); a stream longer than maxBytes is refused after reading at most
    maxBytes + 1 bytes, whatever length it claims (a reply from the network, for one). */
juce::Result readText(juce::InputStream& stream, juce::String& text, juce::int64 maxBytes = DocumentBounds().bytes);
/** readText on the file's stream. */
juce::Result readTextFile(const juce::File& file, juce::String& text, juce::int64 maxBytes = DocumentBounds().bytes);

/** checkXml on the file's text (the file read as readTextFile does), and a file that is neither
    UTF-8 (a byte order mark allowed) nor UTF-16 with its byte order mark is refused. For a reader
    that takes the file itself (such as juce::PropertiesFile): only a file that passes is handed
    to it. */
juce::Result checkXmlFile(const juce::File& file, const DocumentBounds& bounds = {});
/** readXml on the file's text. The document has no input source, so no external entity is
    ever fetched. */
std::unique_ptr<juce::XmlElement> readXmlFile(const juce::File& file, juce::String* error = nullptr,
                                              const DocumentBounds& bounds = {});
} // namespace core
