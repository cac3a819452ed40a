/*
 * Carries a fuzzer binary from its command line to its mutated inputs. The entry points defined by
 * the macro at the end share one static Targets: initialisation picks a target there, and running
 * and mutating then read that choice, so initialisation has to come first. A mutation starts in
 * mutate, which seeds a TreeMutator, takes a bundle apart if need be, and hands one document to
 * mutateDocument to be parsed, changed and written out. Where that gives nothing usable, the bytes
 * go to libFuzzer's mutator instead.
 */
#pragma once

// What the libFuzzer targets of outside documents share: the choice of a binary's target
// ("--target=name", which libFuzzer passes over as it does every flag that starts with "--"), the
// writing of seeds ("--write-seeds=folder"), an input's text, bundles of several named documents
// in one input, and a structure-aware mutator: an input that reads as JSON or XML is mutated as
// the parsed tree (values, keys, attributes, elements and their children replaced, removed,
// duplicated, renamed or wrapped, with names from the dictionary and from the document itself)
// and written back, so most mutants stay documents the readers go deep into; anything else, and
// one mutation in four, goes through libFuzzer's own byte mutations.

#include "foundation/core/DocumentReader.h"
#include "foundation/core/Utf8.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Supplied by libFuzzer's runtime, which has no header for it to come from, so a binary that uses
// this code must be linked with that runtime. It changes the data in place and returns the new
// size, at most maxSize.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace core::fuzzing
{
//==============================================================================
/** The value of "--name=value" among the arguments, or empty. */
inline juce::String argumentValue(int argc, char** argv, const char* name)
{
    // The equals sign is part of the prefix, so "target" does not match "--targets=x". For
    // "--target=svg" the prefix is 9 characters long and "svg" is left. The first match wins, and
    // "--target=" with nothing after it looks the same as no argument.
    const juce::String prefix = juce::String("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (juce::String(argv[i]).startsWith(prefix))
            return juce::String(argv[i]).substring(prefix.length());
    return {};
}

/** The folder of shipped documents the seeds are made from ("--seed-source=folder"), when given. */
inline juce::File& seedSourceFolder()
{
    // A static inside an inline function is one object for the whole binary. Targets::initialise
    // fills it through the returned reference before it calls writeSeeds; without the argument it
    // stays a default File.
    static juce::File folder;
    return folder;
}

/** One target of a fuzzer binary: its name, how its inputs are mutated, its step and its seeds. */
struct Target
{
    enum class Format
    {
        bytes, // libFuzzer's mutations only
        json,
        xml,
        bundle // "@@ name" parts, each mutated by its name's extension
    };
    // Only the pointer is kept, so the text has to outlive the target, as a string literal does.
    const char* name;
    Format format;
    // Must be set: the entry point calls it without a check, and calling an empty std::function
    // throws. The two functions below are tested before they are called.
    std::function<void(const uint8_t*, size_t)> run;
    /** Writes the seeds into the folder (each a file); may be empty. */
    std::function<void(const juce::File&)> writeSeeds;
    /** Called once before the first input (a message thread, a library). */
    std::function<void()> initialise;
};

/** The binary's targets and the chosen one. */
class Targets
{
public:
    // Takes the list over by move. Nothing adds to it or removes from it afterwards, which the
    // pointer to the chosen target relies on.
    explicit Targets(std::vector<Target> list) : targets(std::move(list)) {}

    /** From LLVMFuzzerInitialize: picks the target of "--target=" (the only one when there is
        one) and initialises it; with "--write-seeds=folder" writes its seeds there (from the
        documents under "--seed-source=folder" where it takes them) and exits. */
    void initialise(int* argc, char*** argv)
    {
        const auto name = argumentValue(*argc, *argv, "target");
        // Names are compared as text and the loop runs to the end, so of two targets with the same
        // name the last is chosen. Without a name, a list of one needs no argument, while a longer
        // list leaves chosen null and ends in the usage message.
        for (auto& target : targets)
            if (name == target.name || (name.isEmpty() && targets.size() == 1))
                chosen = &target;
        if (chosen == nullptr)
        {
            std::fprintf(stderr, "fuzz: choose a target with --target=NAME:");
            for (const auto& target : targets)
                std::fprintf(stderr, " %s", target.name);
            std::fprintf(stderr, "\n");
            std::exit(2);
        }
        // Runs before the seeds are written, so writeSeeds can already use whatever the target
        // sets up here.
        if (chosen->initialise)
            chosen->initialise();
        const auto seeds = argumentValue(*argc, *argv, "write-seeds");
        const auto source = argumentValue(*argc, *argv, "seed-source");
        // A relative path is resolved against the working directory, and an absolute one is taken
        // as it is. This has to precede the seed writing below, which is where the folder is
        // wanted.
        if (source.isNotEmpty())
            seedSourceFolder() = juce::File::getCurrentWorkingDirectory().getChildFile(source);
        if (seeds.isNotEmpty())
        {
            juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(seeds));
            folder.createDirectory();
            if (chosen->writeSeeds)
                chosen->writeSeeds(folder);
            // Seed writing is a run of its own: the process ends here, before libFuzzer tries an
            // input. All open output streams are flushed first.
            std::fflush(nullptr);
            std::exit(0);
        }
    }

    // Valid only after initialise has returned, since chosen is null until then. LibFuzzer calls
    // LLVMFuzzerInitialize before it runs or mutates anything, which keeps that order.
    const Target& get() const { return *chosen; }

private:
    std::vector<Target> targets;
    // Points into targets, so a change to the list that moves its elements would leave it
    // dangling.
    Target* chosen = nullptr;
};

//==============================================================================
/** Valid UTF-8 as such; anything else byte by byte, as code points 1 to 255. Stops at a zero
    byte, which a juce::String cannot hold. */
inline juce::String textOf(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0) // an empty block has no data at all
        return {};
    const auto* bytes = reinterpret_cast<const char*>(data);
    // The text is cut before it is checked, so bytes after a zero have no say in whether it counts
    // as UTF-8: 41 00 FF gives "A".
    const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
    const int length = static_cast<int>(zero != nullptr ? zero - bytes : static_cast<std::ptrdiff_t>(size));
    if (length == 0)
        return {};
    if (core::isWellFormedUtf8(bytes, static_cast<size_t>(length)))
        return juce::String::fromUTF8(bytes, length);
    juce::String text;
    // Codes 80 to FF take two bytes each in UTF-8, so twice the length is enough for the longest
    // result. The bytes 61 FF, for example, become the two characters U+0061 and U+00FF, stored in
    // three bytes.
    text.preallocateBytes(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i)
        text << juce::String::charToString(static_cast<juce::juce_wchar>(data[i]));
    return text;
}

/** The raw bytes of an input (a zero byte kept). */
inline juce::MemoryBlock bytesOf(const uint8_t* data, size_t size) { return juce::MemoryBlock(data, size); }

//==============================================================================
/** A bundle: named parts, each starting at a line "@@ name" (the text before the first such line
    is a part named firstName). */
struct Part
{
    // Trimmed when it comes from a header line, so a carriage return or stray spaces do not hide
    // the extension that formatOfName looks for. The leading part takes firstName instead.
    juce::String name;
    juce::MemoryBlock bytes;
    juce::String text() const { return textOf(static_cast<const uint8_t*>(bytes.getData()), bytes.getSize()); }
};

// Finds all headers first, then cuts the bodies between them. "a\n@@ b\nc" gives the part
// firstName with "a" and the part "b" with "c". Input without a header comes back as one part
// holding everything. The parts own copies of their bytes, so they stay valid when the caller
// overwrites data.
inline std::vector<Part> splitBundle(const uint8_t* data, size_t size, const juce::String& firstName = {})
{
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    std::vector<const char*> headers;
    // The loop bound leaves three readable bytes for the comparison, and the test for the first
    // position comes before at[-1], which would otherwise read in front of the input.
    for (const char* at = begin; at + 3 <= end; ++at)
        if ((at == begin || at[-1] == '\n') && at[0] == '@' && at[1] == '@' && at[2] == ' ')
            headers.push_back(at);

    std::vector<Part> parts;
    auto add = [&](const juce::String& name, const char* from, const char* to) {
        parts.push_back({ name, juce::MemoryBlock(from, static_cast<size_t>(to - from)) });
    };
    // The newline before a header belongs to it.
    auto bodyEnd = [&](size_t next) { return next < headers.size() ? headers[next] - 1 : end; };
    // An input that starts with a header has no leading part. Otherwise the first header follows a
    // newline, so stepping back one byte from it stays inside the input.
    if (headers.empty() || headers.front() != begin)
        add(firstName, begin, headers.empty() ? end : bodyEnd(0));
    for (size_t i = 0; i < headers.size(); ++i)
    {
        const char* nameStart = headers[i] + 3;
        const auto* newline =
            static_cast<const char*>(std::memchr(nameStart, '\n', static_cast<size_t>(end - nameStart)));
        const char* nameEnd = newline != nullptr ? newline : end;
        const char* body = newline != nullptr ? newline + 1 : end;
        // With no body between two headers the end would fall before the start. In "@@ a\n@@ b"
        // the first body starts at 5 but the next header's newline is at 4; the larger of the two
        // makes the part empty instead of giving it a negative length.
        const char* to = std::max(body, bodyEnd(i + 1));
        add(textOf(reinterpret_cast<const uint8_t*>(nameStart), static_cast<size_t>(nameEnd - nameStart)).trim(), body,
            to);
    }
    return parts;
}

// The inverse of splitBundle: the newline put between parts is the one splitBundle counts as the
// next header's, so bodies gain no bytes on a round trip. A leading part without a name is written
// under an "@@ " header with an empty name. A body that itself holds a line starting with "@@ " is
// read back as more than one part.
inline juce::MemoryBlock joinBundle(const std::vector<Part>& parts)
{
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            out << "\n";
        out << "@@ " << parts[i].name << "\n";
        out.write(parts[i].bytes.getData(), parts[i].bytes.getSize());
    }
    return out.getMemoryBlock();
}

// Builds a bundle seed from name and text pairs. The byte count leaves out the terminating zero,
// so none ends up between the parts.
inline juce::MemoryBlock bundleOf(const std::vector<std::pair<juce::String, juce::String>>& documents)
{
    std::vector<Part> parts;
    for (const auto& [name, text] : documents)
        parts.push_back({ name, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()) });
    return joinBundle(parts);
}

// The text and block overloads end here. A file that already has this name in the folder is
// replaced, so each seed needs a name of its own.
inline void writeSeed(const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.getChildFile(name).replaceWithData(data, size);
}
inline void writeSeed(const juce::File& folder, const juce::String& name, const juce::String& text)
{
    writeSeed(folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
inline void writeSeed(const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    writeSeed(folder, name, block.getData(), block.getSize());
}

//==============================================================================
/** The names a mutation may bring in: the entries of the dictionary named by TARVELION_FUZZ_DICT
    (libFuzzer's format: "name" or key="name", one a line), read once. */
inline const juce::StringArray& dictionaryNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        // Without the variable the list stays empty, and anyName then makes do with the document's
        // names or "x".
        if (const char* path = std::getenv("TARVELION_FUZZ_DICT"))
            for (const auto& line : juce::StringArray::fromLines(juce::File(juce::String(path)).loadFileAsString()))
            {
                // The name lies between the first and the last quote, so key="name" and "name"
                // both give name, and an escaped quote inside does not end it. Comment lines and
                // lines without two quotes are skipped.
                const int open = line.indexOfChar('"');
                const int close = line.lastIndexOfChar('"');
                if (line.trimStart().startsWithChar('#') || open < 0 || close <= open)
                    continue;
                list.add(line.substring(open + 1, close).replace("\\\"", "\"").replace("\\\\", "\\"));
            }
        list.removeEmptyStrings();
        list.removeDuplicates(false);
        return list;
    }();
    return names;
}

// Accepts plain ASCII names only, a narrower set than XML allows: "a-1" passes, while "-a", "1a"
// and names with accented letters do not. Names from a dictionary can be any text, and one with a
// space or a bracket in it would make the written document unreadable as XML.
inline bool isXmlName(const juce::String& name)
{
    if (name.isEmpty())
        return false;
    auto isStart = [](juce::juce_wchar c) {
        return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    auto p = name.getCharPointer();
    if (!isStart(*p))
        return false;
    for (++p; !p.isEmpty(); ++p)
        if (!(isStart(*p) || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

/** The tree mutations of one document. */
class TreeMutator
{
public:
    // The choices made here follow from the seed alone, so the same document, seed and dictionary
    // give the same tree mutation again.
    explicit TreeMutator(unsigned seed) : random(seed) {}

    // A number from 0 to n - 1. For n of 1 or less it is 0 without drawing from the generator, so
    // a caller that uses it as an index must first know that the list is not empty.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool chance(int oneIn) { return below(oneIn) == 0; }

    // One time in four an odd value, one time in four a run of 1 to 2048 letters (a power of two,
    // up to 1 << 11), and otherwise a name.
    juce::String anyString(const juce::StringArray& documentNames)
    {
        static const char* const odd[] = { "",     "0",  "-1",  "1e309", "nan",          "true", "..",
                                           "../x", "/",  "a/b", "{{x}}", "%eval(1)%",    "100%", "50H",
                                           "auto", "#F", "é",   " ",     "x.xml?{{a}}=b" };
        switch (below(4))
        {
            case 0: return odd[below(static_cast<int>(std::size(odd)))];
            case 1: return juce::String::repeatedString("A", 1 << below(12));
            default: return anyName(documentNames);
        }
    }

    // Picks evenly between the document's names and the dictionary's when both have some, takes
    // whichever is there when only one does, and falls back to "x".
    juce::String anyName(const juce::StringArray& documentNames)
    {
        const auto& dictionary = dictionaryNames();
        if (!documentNames.isEmpty() && (dictionary.isEmpty() || chance(2)))
            return documentNames[below(documentNames.size())];
        if (!dictionary.isEmpty())
            return dictionary[below(dictionary.size())];
        return "x";
    }

    // Draws again while the name would not do for an element or attribute. Eight tries bound the
    // search when few or no names fit.
    juce::String anyXmlName(const juce::StringArray& documentNames)
    {
        for (int tries = 0; tries < 8; ++tries)
        {
            const auto name = anyName(documentNames);
            if (isXmlName(name))
                return name;
        }
        return "x";
    }

    // Of five equal chances, one gives a bool, one a null, one a number from the table and two a
    // string.
    juce::var anyScalar(const juce::StringArray& names)
    {
        static const double numbers[] = {
            0,      1,     -1,     2,   255,    256,    65535, 65536, 2147483647.0, -2147483648.0, 4294967296.0,
            9.2e18, 1e308, -1e308, 0.5, 1e-300, 1000000
        };
        switch (below(5))
        {
            case 0: return below(2) == 0;
            case 1: return juce::var();
            case 2:
            {
                const double n = numbers[below(static_cast<int>(std::size(numbers)))];
                // Whole numbers go in as integers. The limit keeps the cast within the 64-bit
                // range: 4294967296 is converted, while 9.2e18 and 1e308 stay doubles, as do
                // fractions such as 0.5.
                if (n == std::floor(n) && std::abs(n) < 9.0e18)
                    return juce::var(static_cast<juce::int64>(n));
                return n;
            }
            default: return anyString(names);
        }
    }

    //==============================================================================
    /** One mutation of the JSON value; false when it found nothing to change. */
    bool mutateJson(juce::var& root)
    {
        // Pointers into the live document, gathered afresh on each call because a change can free
        // or move other nodes. After the one change made below, none of them is used again.
        std::vector<juce::var*> nodes;
        juce::StringArray names;
        collect(root, nodes, names, 0);
        if (nodes.empty())
            return false;
        auto& node = *nodes[static_cast<size_t>(below(static_cast<int>(nodes.size())))];
        auto& other = *nodes[static_cast<size_t>(below(static_cast<int>(nodes.size())))];
        switch (below(9))
        {
            case 0: node = anyScalar(names); return true;
            // The clone is finished before the assignment releases the old value, so other may lie
            // inside node, or be node itself.
            case 1: node = other.clone(); return true; // a value of another place
            case 2:
                if (auto* array = node.getArray(); array != nullptr && !array->isEmpty())
                {
                    array->remove(below(array->size()));
                    return true;
                }
                if (auto* object = node.getDynamicObject(); object != nullptr && object->getProperties().size() > 0)
                {
                    object->removeProperty(object->getProperties().getName(below(object->getProperties().size())));
                    return true;
                }
                return false;
            case 3:
                if (auto* array = node.getArray(); array != nullptr && !array->isEmpty())
                {
                    // Mostly one copy, and one time in four 1 to 16. The array only grows, so from
                    // stays a valid index, though an insertion before it shifts which item it
                    // means. An array of 3 takes the copy at position 0 to 3, the last being its
                    // end.
                    const int from = below(array->size());
                    const int copies = chance(4) ? 1 + below(16) : 1;
                    for (int i = 0; i < copies; ++i)
                        array->insert(below(array->size() + 1), (*array)[from].clone());
                    return true;
                }
                return false;
            case 4:
                if (auto* object = node.getDynamicObject())
                {
                    // Other may be node itself or contain it. Objects in a var are shared by
                    // reference, so storing it without cloning could make the document contain
                    // itself, and writing it would never end.
                    object->setProperty(anyName(names), chance(2) ? other.clone() : anyScalar(names));
                    return true;
                }
                if (auto* array = node.getArray())
                {
                    array->insert(below(array->size() + 1), chance(2) ? other.clone() : anyScalar(names));
                    return true;
                }
                return false;
            case 5:
            {
                // Wrapped in an array or an object.
                auto inner = node.clone();
                if (chance(2))
                    node = juce::Array<juce::var> { inner };
                else
                {
                    auto* object = new juce::DynamicObject();
                    object->setProperty(anyName(names), inner);
                    // The var takes the first reference to the new object and so owns it from here
                    // on.
                    node = juce::var(object);
                }
                return true;
            }
            case 6:
                if (auto* object = node.getDynamicObject(); object != nullptr && object->getProperties().size() > 0)
                {
                    const auto key = object->getProperties().getName(below(object->getProperties().size()));
                    // Read before the removal, since the var keeps the value alive. Should the new
                    // name already exist, its value is overwritten: renaming a to b in
                    // {"a":1,"b":2} leaves {"b":1}.
                    const auto value = object->getProperty(key);
                    object->removeProperty(key);
                    object->setProperty(anyName(names), value);
                    return true;
                }
                return false;
            case 7:
                if (node.isInt() || node.isInt64() || node.isDouble())
                {
                    // From 6 the choices are -6, 7, 5, 6000, 2 and 0. The sums are done in double,
                    // so an integer node becomes a floating-point one. Bools are not numbers here
                    // and give false.
                    const double value = static_cast<double>(node);
                    const double changed[] = { -value, value + 1, value - 1, value * 1000, value / 3, 0 };
                    node = changed[below(static_cast<int>(std::size(changed)))];
                    return true;
                }
                if (node.isString())
                {
                    auto text = node.toString();
                    // Either appends a string or keeps a beginning of the text, from nothing up to
                    // all of it.
                    node = chance(2) ? text + anyString(names) : text.substring(0, below(text.length() + 1));
                    return true;
                }
                return false;
            default:
                // Swaps the kind of value: an array or object gives way to a string, and a scalar
                // to a copy of a node from anywhere in the document.
                node = node.isObject() || node.isArray() ? juce::var(anyString(names)) : other.clone();
                return true;
        }
    }

    //==============================================================================
    /** One mutation of the element tree; false when it found nothing to change. */
    bool mutateXml(juce::XmlElement& root)
    {
        // The parent is recorded along with the element because replacing an element is done
        // through its parent. The root is collected first with a null parent, so the list has at
        // least one entry to choose from.
        std::vector<std::pair<juce::XmlElement*, juce::XmlElement*>> elements; // element, parent
        juce::StringArray names;
        collect(root, nullptr, elements, names, 0);
        auto [element, parent] = elements[static_cast<size_t>(below(static_cast<int>(elements.size())))];
        auto* other = elements[static_cast<size_t>(below(static_cast<int>(elements.size())))].first;
        switch (below(9))
        {
            case 0:
            {
                const int count = element->getNumAttributes();
                const auto name = count > 0 && chance(2) ? element->getAttributeName(below(count)) : anyXmlName(names);
                element->setAttribute(name, anyString(names));
                return true;
            }
            case 1:
                if (element->getNumAttributes() > 0)
                {
                    element->removeAttribute(element->getAttributeName(below(element->getNumAttributes())));
                    return true;
                }
                return false;
            case 2:
                if (element->getNumChildElements() > 0)
                {
                    element->removeChildElement(element->getChildElement(below(element->getNumChildElements())), true);
                    return true;
                }
                return false;
            case 3:
                if (element->getNumChildElements() > 0)
                {
                    const auto* child = element->getChildElement(below(element->getNumChildElements()));
                    const int copies = chance(4) ? 1 + below(16) : 1;
                    for (int i = 0; i < copies; ++i)
                        element->insertChildElement(new juce::XmlElement(*child),
                                                    below(element->getNumChildElements() + 1));
                    return true;
                }
                return false;
            case 4:
                // The copy is complete before it is inserted, so an element can receive a copy of
                // itself or of one of its ancestors without forming a cycle.
                element->insertChildElement(new juce::XmlElement(*other), below(element->getNumChildElements() + 1));
                return true;
            case 5: element->setTagName(chance(2) ? other->getTagName() : anyXmlName(names)); return true;
            case 6:
                if (element->isTextElement())
                    element->setText(anyString(names));
                else
                    element->insertChildElement(juce::XmlElement::createTextElement(anyString(names)),
                                                below(element->getNumChildElements() + 1));
                return true;
            case 7:
                // The root has no parent to hold a wrapper, so it is left alone. Elsewhere the
                // wrapper gets a copy, because replaceChildElement deletes the element it
                // replaces.
                if (parent != nullptr)
                {
                    auto* wrapper = new juce::XmlElement(anyXmlName(names));
                    wrapper->addChildElement(new juce::XmlElement(*element));
                    parent->replaceChildElement(element, wrapper);
                    return true;
                }
                return false;
            default:
                if (other->getNumAttributes() > 0 && !element->isTextElement())
                {
                    const int at = below(other->getNumAttributes());
                    element->setAttribute(other->getAttributeName(at), other->getAttributeValue(at));
                    return true;
                }
                return false;
        }
    }

private:
    // Bounds the work on a large document. Nodes past the limit are not picked, but they stay in
    // the document and are written back.
    static constexpr size_t maxNodes = 4096;

    // Walks depth first with the root at depth 0 and goes no deeper than 64, which also bounds the
    // recursion. Names stop being added at 256, while nodes go on being collected.
    void collect(juce::var& value, std::vector<juce::var*>& nodes, juce::StringArray& names, int depth)
    {
        if (nodes.size() >= maxNodes || depth > 64)
            return;
        nodes.push_back(&value);
        if (auto* array = value.getArray())
            for (auto& item : *array)
                collect(item, nodes, names, depth + 1);
        else if (auto* object = value.getDynamicObject())
        {
            auto& properties = object->getProperties();
            for (int i = 0; i < properties.size(); ++i)
            {
                if (names.size() < 256)
                    names.addIfNotAlreadyThere(properties.getName(i).toString());
                // A pointer to the stored property, not a copy, so that assigning through it in
                // mutateJson changes the document itself.
                if (auto* property = properties.getVarPointerAt(i))
                    collect(*property, nodes, names, depth + 1);
            }
        }
    }

    void collect(juce::XmlElement& element, juce::XmlElement* parent,
                 std::vector<std::pair<juce::XmlElement*, juce::XmlElement*>>& elements, juce::StringArray& names,
                 int depth)
    {
        if (elements.size() >= maxNodes || depth > 64)
            return;
        elements.emplace_back(&element, parent);
        if (names.size() < 256)
        {
            if (!element.isTextElement())
                names.addIfNotAlreadyThere(element.getTagName());
            for (int i = 0; i < element.getNumAttributes(); ++i)
                names.addIfNotAlreadyThere(element.getAttributeName(i));
        }
        for (auto* child : element.getChildIterator())
            collect(*child, &element, elements, names, depth + 1);
    }

    std::minstd_rand random;
};

//==============================================================================
/** The document's bytes after a few tree mutations, or nothing when it does not read as one. */
inline std::optional<juce::MemoryBlock> mutateDocument(const juce::MemoryBlock& input, Target::Format format,
                                                       TreeMutator& mutator)
{
    // Expects json or xml: any other format would be treated as XML, so mutate deals with bytes
    // and bundles before it calls this.
    const auto text = textOf(static_cast<const uint8_t*>(input.getData()), input.getSize());
    const int rounds = 1 + mutator.below(3);
    juce::String written;
    if (format == Target::Format::json)
    {
        juce::var document;
        // A document that is only a number or a string is refused, as there is no tree to work on.
        // A mutation may still turn the root into one.
        if (text.isEmpty() || core::readJson(text, document).failed() || !(document.isObject() || document.isArray()))
            return std::nullopt;
        bool changed = false;
        for (int i = 0; i < rounds; ++i)
            changed = mutator.mutateJson(document) || changed;
        if (!changed)
            return std::nullopt;
        written = juce::JSON::toString(document, mutator.chance(2));
    }
    else
    {
        auto document = core::readXml(text);
        if (document == nullptr)
            return std::nullopt;
        bool changed = false;
        for (int i = 0; i < rounds; ++i)
            changed = mutator.mutateXml(*document) || changed;
        if (!changed)
            return std::nullopt;
        // Not singleLine(): the framework's writer then passes a null text to strlen for nested elements.
        auto format = juce::XmlElement::TextFormat().withoutHeader();
        format.newLineChars = "\n";
        written = document->toString(format);
    }
    return juce::MemoryBlock(written.toRawUTF8(), written.getNumBytesAsUTF8());
}

// Letter case does not matter, so "A.SVG" counts as XML. Names ending in .css are tried as XML
// too; a part that does not parse as such gets byte mutations from mutate.
inline Target::Format formatOfName(const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (lower.endsWith(".json"))
        return Target::Format::json;
    if (lower.endsWith(".xml") || lower.endsWith(".svg") || lower.endsWith(".css"))
        return Target::Format::xml;
    return Target::Format::bytes;
}

/** Byte mutations of the block through libFuzzer, within maxSize. */
inline juce::MemoryBlock mutateBytes(const juce::MemoryBlock& input, size_t maxSize)
{
    // At least one byte, so that libFuzzer is given a real buffer and a size limit above zero.
    // Input longer than the buffer is cut to fit.
    std::vector<uint8_t> buffer(std::max<size_t>(maxSize, 1));
    const size_t size = std::min(input.getSize(), buffer.size());
    if (size > 0)
        std::memcpy(buffer.data(), input.getData(), size);
    const size_t written = LLVMFuzzerMutate(buffer.data(), size, buffer.size());
    return juce::MemoryBlock(buffer.data(), written);
}

/** LLVMFuzzerCustomMutator for the format. */
inline size_t mutate(Target::Format format, uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    TreeMutator mutator(seed);
    // Bytes are settled before the draw; for the other formats this is the one mutation in four
    // that skips the tree.
    if (format == Target::Format::bytes || mutator.chance(4))
        return LLVMFuzzerMutate(data, size, maxSize);

    std::optional<juce::MemoryBlock> result;
    if (format == Target::Format::bundle)
    {
        auto parts = splitBundle(data, size);
        if (!parts.empty())
        {
            auto& part = parts[static_cast<size_t>(mutator.below(static_cast<int>(parts.size())))];
            const auto partFormat = formatOfName(part.name);
            auto changed =
                partFormat == Target::Format::bytes ? std::nullopt : mutateDocument(part.bytes, partFormat, mutator);
            // Leaves the part room to grow by at least 64 bytes. With a maxSize of 4096, a part of
            // 100 bytes may reach 2048 and one of 3000 may reach 3064. The joined bundle can still
            // come out too long, which the check on the total size below catches.
            if (!changed)
                changed = mutateBytes(part.bytes, std::max<size_t>(maxSize / 2, part.bytes.getSize() + 64));
            // Now and then a whole part is dropped instead, any one of them, and the bytes just
            // made are then discarded. The last remaining part is kept. After the erase, part may
            // no longer refer to the same element, so it is not touched again.
            if (mutator.chance(16) && parts.size() > 1)
                parts.erase(parts.begin() + mutator.below(static_cast<int>(parts.size())));
            else
                part.bytes = *changed;
            result = joinBundle(parts);
        }
    }
    else
        result = mutateDocument(juce::MemoryBlock(data, size), format, mutator);

    // The result was built in memory of its own, so data still holds the input unchanged and
    // libFuzzer can mutate that instead. The size check must come before the copy, because data
    // has room for maxSize bytes only.
    if (!result || result->getSize() > maxSize || result->isEmpty())
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, result->getData(), result->getSize());
    return result->getSize();
}
} // namespace core::fuzzing

/** Defines the libFuzzer entry points of a binary over its targets (a function giving them). */
#define TARVELION_FUZZ_TARGETS(makeTargets)                                                                            \
    static core::fuzzing::Targets& tarvelionFuzzTargets()                                                              \
    {                                                                                                                  \
        static core::fuzzing::Targets targets(makeTargets());                                                          \
        return targets;                                                                                                \
    }                                                                                                                  \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                       \
    {                                                                                                                  \
        tarvelionFuzzTargets().initialise(argc, argv);                                                                 \
        return 0;                                                                                                      \
    }                                                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        tarvelionFuzzTargets().get().run(data, size);                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)           \
    {                                                                                                                  \
        return core::fuzzing::mutate(tarvelionFuzzTargets().get().format, data, size, maxSize, seed);                  \
    }
