/*
 * Serves a skin's documents, images and drawables from a package, which may be resources built
 * into the program, a folder on disk or an archive unpacked into a temporary folder. The base
 * class picks the current skin, puts its root path before each relative path and fills parameter
 * values into the text; the derived classes supply the raw reading through readText, readImage and
 * readDrawable. Each derived class ends its construction with loadManifest, which sets the root
 * file, reads the manifest, rebuilds the list of skins and loads the current skin's default
 * parameters. The current index, basePath and the keywords are shared state: they decide what the
 * next reading returns. A document passes through the keywords, then a request's own values, then
 * the keywords again.
 */
#include "ormolay/layout/SkinSource.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/layout/BuiltInResources.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "plinth/zip/ZipArchiveReader.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace ormolay
{
namespace
{
/** Every occurrence of `from` in `text` replaced by `to`, left to right, the search going on after
    the inserted text (as juce::String::replace does), on the UTF-8 bytes: a skin's documents are
    read and replaced once for each of their uses, hundreds of pads' documents at a skin's load.
    False when there was none. */
bool replaceAllBytes(std::string& text, std::string_view from, std::string_view to)
{
    // An empty name would be found at every position without moving the search on, so the loop
    // below would not end.
    if (from.empty())
        return false;
    auto at = text.find(from);
    if (at == std::string::npos)
        return false;
    std::string result;
    // A guess at the growth, with room for 64 longer replacements: "+" to "%2B" adds 2 bytes each,
    // so 128 bytes are set aside. More occurrences only cost a reallocation.
    result.reserve(text.size() + (to.size() > from.size() ? 64 * (to.size() - from.size()) : 0));
    size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done))
    {
        result.append(text, done, at - done);
        result.append(to);
        // The search resumes behind the whole match, so matches don't overlap: "aa" to "b" turns
        // "aaa" into "ba".
        done = at + from.size();
    }
    result.append(text, done, std::string::npos);
    text = std::move(result);
    return true;
}

juce::String fromBytes(const std::string& text) { return juce::String::fromUTF8(text.data(), (int) text.size()); }

/** A request's names (sorted, each once) and their values, in UTF-8 bytes too: a later pair of
    a name wins; a value "%eval(...)%" is evaluated when evaluate is true. */
struct SkinQueryValues
{
    // All four lists run in parallel: index i stands for the same pair in each, and skinSubstitute
    // relies on it.
    std::vector<juce::String> names, values;
    std::vector<std::string> nameBytes, valueBytes;
};

juce::String skinEvalExpression(const juce::String& value);
juce::String skinEvaluate(const juce::String& expression);

SkinQueryValues skinQueryValues(const SkinPath& request, bool evaluate)
{
    // The set sorts the names and drops repeats, so "b=1&a=2&b=3" gives the names a, b. The second
    // loop then writes the values in request order, leaving "2" and "3".
    std::set<juce::String> sorted;
    for (const auto& [name, value] : request.parameters)
        if (name.isNotEmpty())
            sorted.insert(name);
    SkinQueryValues query;
    query.names.assign(sorted.begin(), sorted.end());
    query.values.resize(query.names.size());
    for (const auto& [name, rawValue] : request.parameters)
    {
        const auto position = std::find(query.names.begin(), query.names.end(), name);
        // Only an empty name is missing from the list; it was left out above because it would
        // match everywhere in a text.
        if (position == query.names.end())
            continue;
        juce::String value = rawValue;
        if (evaluate && value.startsWith("%eval("))
        {
            const auto expression = skinEvalExpression(value);
            // With nothing between the brackets the value stays as it was written, "%eval("
            // included.
            if (expression.isNotEmpty())
                value = skinEvaluate(expression);
        }
        query.values[static_cast<size_t>(position - query.names.begin())] = value;
    }
    // The bytes are taken last, once repeats and evaluation have settled the values.
    for (size_t i = 0; i < query.names.size(); ++i)
    {
        query.nameBytes.push_back(query.names[i].toStdString());
        query.valueBytes.push_back(query.values[i].toStdString());
    }
    return query;
}

/** The text (UTF-8 bytes) with the occurrences of the query's names replaced by their values: all
    names' occurrences in the order of their positions (found again for each text: the keywords'
    values can change a document between two requests), one that overlaps the one before it left
    as part of that one. found counts the occurrences; with none the text comes back as it is. */
std::string skinSubstitute(const std::string& text, const SkinQueryValues& query, size_t& found)
{
    std::vector<std::pair<size_t, size_t>> occurrences; // the name's index, position
    // Searching on from at + 1 also finds a name that overlaps itself: "aa" in "aaa" counts as
    // two, though only one is replaced. getEvaluatedElement counts in the same steps, since it
    // compares the two totals.
    for (size_t i = 0; i < query.nameBytes.size(); ++i)
        for (auto at = text.find(query.nameBytes[i]); at != std::string::npos;
             at = text.find(query.nameBytes[i], at + 1))
            occurrences.emplace_back(i, at);
    found = occurrences.size();
    if (occurrences.empty())
        return text;
    // The sort must be stable: two names at one position keep their sorted order, so the shorter
    // wins. With the names "ab" and "abc", the text "abc" has "ab" replaced and keeps its "c".
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::string result;
    result.reserve(text.size() + 256);
    size_t done = 0;
    for (const auto& [index, at] : occurrences)
    {
        // The match starts inside text already replaced, so it is passed over. Inserted values are
        // not searched either, as the positions belong to the original text.
        if (at < done)
            continue;
        result.append(text, done, at - done);
        result.append(query.valueBytes[index]);
        done = at + query.nameBytes[index].size();
    }
    result.append(text, done, std::string::npos);
    return result;
}

/** No character that could start or end markup, a reference or a quoted value, and no control
    character (which the reader may turn into another). */
bool holdsNoMarkup(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
            return false;
    }
    return true;
}

/** The largest document the quick way makes: the reader's check refuses an attribute value whose
    references cost more copying than its budget, which one this short cannot reach. */
constexpr juce::int64 quickDocumentBytes = 11000;

/** Whether a document's values can be written into its tree after the reading: no character
    reference or document type (either could make an occurrence the text does not show), and
    small enough. */
bool takesValuesInPlace(const juce::String& text)
{
    // The limit is on UTF-8 bytes, not characters. "&#" covers decimal and hexadecimal references
    // alike.
    return text.getNumBytesAsUTF8() <= static_cast<size_t>(quickDocumentBytes) && !text.contains("&#")
           && !text.containsIgnoreCase("<!DOCTYPE");
}

/** No element of the tree holds two attributes of one name (a value is written back by its name). */
bool hasUniqueAttributeNames(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    while (!pending.empty())
    {
        const auto* node = pending.back();
        pending.pop_back();
        // A fresh set for each element: the same name on a parent and its child is no clash.
        std::set<juce::String> names;
        for (int i = 0; i < node->getNumAttributes(); ++i)
            if (!names.insert(node->getAttributeName(i)).second)
                return false;
        for (const auto* child : node->getChildIterator())
            pending.push_back(child);
    }
    return true;
}

// The first direct child with the tag, in any case, or null. The pointer belongs to the element
// and lives no longer than it.
const juce::XmlElement* skinChildIgnoringCase(const juce::XmlElement& element, const char* name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(name))
            return child;
    return nullptr;
}

// The fallback stands in for a missing child only; a child that is there but empty gives an empty
// string.
juce::String skinChildText(const juce::XmlElement& element, const char* name, const juce::String& fallback = {})
{
    const auto* child = skinChildIgnoringCase(element, name);
    return child == nullptr ? fallback : child->getAllSubText();
}

/** The text between "%eval(" and the last ")%"; without the closing ")%" the rest, less a closing
    bracket. Empty when there is nothing to evaluate. */
juce::String skinEvalExpression(const juce::String& value)
{
    // "%eval(1+2)%" gives "1+2". Without the final percent sign, "%eval(f(1))" leaves "f(1))" and
    // loses one bracket to become "f(1)".
    auto expression = value.fromFirstOccurrenceOf("%eval(", false, false);
    if (expression.contains(")%"))
        return expression.upToLastOccurrenceOf(")%", false, false);
    return expression.endsWithChar(')') ? expression.dropLastCharacters(1) : expression;
}

juce::String skinEvaluate(const juce::String& expression)
{
    // A new engine for each expression, so no variable carries over from one value to the next. A
    // script is stopped after about 100 ms, and a failed one yields its error message as the
    // value.
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::milliseconds(100);
    juce::Result result = juce::Result::ok();
    const auto value = engine.evaluate(expression, &result);
    return result.failed() ? result.getErrorMessage() : value.toString();
}

/** realpath(3): the path with every link and "." or ".." resolved; empty when it does not exist. */
juce::String skinCanonicalPath(const juce::File& file)
{
    // Given a null buffer, realpath allocates the result itself, so it has to be released with
    // free once the string has copied it.
    char* resolved = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    juce::String canonical { juce::CharPointer_UTF8(resolved) };
    std::free(resolved);
    return canonical;
}
} // namespace

// Splits at the first "?" and decodes the pairs but not the path: "a.xml?x=1&y=b%20c" gives the
// path "a.xml", x as "1" and y as "b c". A pair without "=" becomes a name with an empty value.
SkinPath SkinPath::parse(const juce::String& text)
{
    SkinPath parsed;
    parsed.path = text.upToFirstOccurrenceOf("?", false, false);
    if (!text.containsChar('?'))
        return parsed;
    juce::StringArray pairs;
    pairs.addTokens(text.fromFirstOccurrenceOf("?", false, false), "&", "");
    for (const auto& pair : pairs)
    {
        if (pair.isEmpty())
            continue;
        // The pair is split before it is decoded, so an escaped "=" or "&" stays part of its name
        // or value. The decoding also turns "+" into a space, which is why applyKeywords can write
        // a plus as "%2B".
        parsed.parameters.emplace_back(juce::URL::removeEscapeChars(pair.upToFirstOccurrenceOf("=", false, false)),
                                       juce::URL::removeEscapeChars(pair.fromFirstOccurrenceOf("=", false, false)));
    }
    return parsed;
}

// Nothing is read here: a virtual call made now would not reach the derived class's reading
// methods, so the derived constructors call loadManifest themselves.
SkinSource::SkinSource(const juce::String& packagePath, int initialSkinIndex)
    : path(packagePath), currentSkinIndex(initialSkinIndex)
{
}

juce::String SkinSource::getIdentifier() const
{
    // For the path "/a/b", an empty basePath and index 0 this makes "/a/b_0", then "-a-b_0", and
    // at last "a-b_0".
    auto identifier = path + basePath + "_" + juce::String(currentSkinIndex);
    for (auto c : { "@", ":", "\\", "/" })
        identifier = identifier.replace(c, "-");
    return identifier.trimCharactersAtStart("-");
}

juce::String SkinSource::getApplicationDocument()
{
    // The index can stay -1 when no skin is marked as the default; the document is then still
    // looked for under basePath.
    if (currentSkinIndex == -1)
        currentSkinIndex = getDefaultSkinIndex();
    return getDocument("application.xml");
}

juce::String SkinSource::getDocument(const juce::String& relativePath)
{
    // The ending "xml" decides whether plus signs are escaped; the comparison minds upper and
    // lower case. A document that can't be read comes back empty.
    return applyKeywords(readText(basePath + relativePath), relativePath.endsWith("xml"));
}

// The request's values go into a text whose keywords are already replaced, and the keywords then
// run once more so that those the values bring in are replaced too.
juce::String SkinSource::getEvaluatedDocument(const juce::String& pathWithQuery)
{
    const auto request = SkinPath::parse(pathWithQuery);
    const auto text = getDocument(request.path);
    const auto query = skinQueryValues(request, true);
    size_t found = 0;
    const auto result = skinSubstitute(text.toStdString(), query, found);
    if (found == 0)
        return applyKeywords(text, request.path.endsWith("xml"));
    return applyKeywords(fromBytes(result), request.path.endsWith("xml"));
}

// A quicker way to the tree that getEvaluatedDocument's text would give: the parsed document is
// kept and the values are written into a copy of it. False means that this request doesn't qualify
// and must be read as text; element and bytes are set only on true.
bool SkinSource::getEvaluatedElement(const juce::String& pathWithQuery, std::unique_ptr<juce::XmlElement>& element,
                                     juce::int64& bytes)
{
    if (!pathWithQuery.containsChar('?'))
        return false;
    const auto request = SkinPath::parse(pathWithQuery);
    for (const auto& [name, value] : request.parameters)
        if (value.startsWith("%eval("))
            return false; // evaluated once, by the text's reading
    const auto query = skinQueryValues(request, false);
    if (query.names.empty())
        return false;
    // A value with "<" or a quote could change the structure of the document, not just the content
    // of an attribute or a text, and a tree already parsed can't show that.
    for (size_t i = 0; i < query.names.size(); ++i)
        if (!holdsNoMarkup(query.names[i]) || !holdsNoMarkup(query.values[i]))
            return false;
    // The keywords are replaced inside the written values as well, so the same condition holds for
    // them.
    const auto& keys = parameters.keywords.getAllKeys();
    const auto& keyValues = parameters.keywords.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        if (!holdsNoMarkup(keys[i]) || !holdsNoMarkup(keyValues[i]))
            return false;

    const bool xml = request.path.endsWith("xml");
    const auto text = getDocument(request.path);
    if (text.isEmpty())
        return false;
    // Kept by the path without its query, so requests that differ only in their values share one
    // tree. Comparing the whole text notices a changed file or keyword.
    auto& kept = keptDocuments[request.path];
    if (kept.text.isEmpty() || kept.text != text)
    {
        // The text is stored even if no tree can be kept. The next request with the same text then
        // finds a null element and returns at once, without parsing again.
        kept.text = text;
        // The keywords' second pass over the whole text, which the quick way makes over the
        // written values alone, must find nothing in the rest.
        kept.element = takesValuesInPlace(text) && applyKeywords(text, xml) == text ? core::readXml(text) : nullptr;
        if (kept.element != nullptr && !hasUniqueAttributeNames(*kept.element))
            kept.element = nullptr;
    }
    if (kept.element == nullptr)
        return false;

    // Every occurrence in the text must be one of the copy's: none in a comment, a tag or a name.
    size_t inText = 0;
    // The count is taken on the text before any value goes in, with overlapping matches included
    // as in skinSubstitute.
    const std::string textBytes = text.toStdString();
    for (const auto& name : query.nameBytes)
        for (auto at = textBytes.find(name); at != std::string::npos; at = textBytes.find(name, at + 1))
            ++inText;
    // A deep copy, as the kept tree must still hold the names for the next request to find.
    auto copy = std::make_unique<juce::XmlElement>(*kept.element);
    size_t inCopy = 0;
    // Starts at the size of the unchanged text and moves with each value written: 900 bytes in
    // which a 3-byte value grows to 10 make 907.
    juce::int64 size = static_cast<juce::int64>(textBytes.size());
    bool textsKept = true; // no text became blank, which the reader would have left out
    // Gives false and leaves result alone when no name occurs in the value, so the caller writes
    // nothing back. The count it adds to inCopy includes overlaps, to match inText.
    const auto substituted = [&](const juce::String& value, juce::String& result) {
        size_t found = 0;
        const auto bytesOfValue = value.toStdString();
        const auto replaced = skinSubstitute(bytesOfValue, query, found);
        if (found == 0)
            return false;
        inCopy += found;
        result = applyKeywords(fromBytes(replaced), xml);
        size += static_cast<juce::int64>(result.getNumBytesAsUTF8()) - static_cast<juce::int64>(bytesOfValue.size());
        return true;
    };
    std::vector<juce::XmlElement*> pending { copy.get() };
    while (!pending.empty())
    {
        auto* node = pending.back();
        pending.pop_back();
        juce::String result;
        // A text element has neither attributes nor children, so its text is all there is to
        // handle.
        if (node->isTextElement())
        {
            if (substituted(node->getText(), result))
            {
                textsKept = textsKept && result.containsNonWhitespaceChars();
                node->setText(result);
            }
            continue;
        }
        // Setting an attribute that exists replaces its value in place, so the index stays right
        // during the loop. Unique names make sure that the value goes back to the attribute it
        // came from.
        for (int i = 0; i < node->getNumAttributes(); ++i)
            if (substituted(node->getAttributeValue(i), result))
                node->setAttribute(juce::Identifier(node->getAttributeName(i)), result);
        for (auto* child : node->getChildIterator())
            pending.push_back(child);
    }
    // If a name stands in two attributes and one comment, inText is 3 and inCopy 2, and the
    // request goes back to the text's way. The copy is dropped and the kept tree is untouched.
    if (!textsKept || inCopy != inText || size > quickDocumentBytes)
        return false;
    element = std::move(copy);
    bytes = size;
    return true;
}

juce::Image SkinSource::getImage(const juce::String& imagePath, int skinIndex)
{
    // A path with both "{{" and "}}" in it is not looked up at all; the caller gets an invalid
    // image.
    if (imagePath.isEmpty() || (imagePath.contains("{{") && imagePath.contains("}}")))
        return {};
    // An index outside the list, such as -1, means the current skin's basePath.
    const auto prefix =
        skinIndex >= 0 && skinIndex < getNumSkins() ? skins[static_cast<size_t>(skinIndex)].relativeRootPath : basePath;
    auto image = readImage(prefix + imagePath);
    if (!image.isValid() && juce::File::isAbsolutePath(imagePath))
        image = juce::ImageCache::getFromFile(juce::File(imagePath));
    return image;
}

std::unique_ptr<juce::Drawable> SkinSource::getDrawable(const juce::String& relativePathWithQuery)
{
    return readDrawable(basePath + relativePathWithQuery);
}

std::shared_ptr<const juce::Drawable> SkinSource::getSharedDrawable(const juce::String& relativePathWithQuery)
{
    return readSharedDrawable(basePath + relativePathWithQuery);
}

// The pointer leads into the skins vector, so it must not be held across loadManifest, which
// clears and refills that list.
const SkinInfo* SkinSource::getSkinInfo(int index) const
{
    return index >= 0 && index < getNumSkins() ? &skins[static_cast<size_t>(index)] : nullptr;
}

// The first skin marked as default wins if several are; -1 if none is.
int SkinSource::getDefaultSkinIndex() const
{
    for (size_t i = 0; i < skins.size(); ++i)
        if (skins[i].isDefault)
            return static_cast<int>(i);
    return -1;
}

// Accepts a position in the list, or -1 for the default skin. Any other index keeps the current
// one: with three skins, 7 changes nothing. basePath is worked out again in each case, and the
// parameters are reset only if the index really changed.
bool SkinSource::setCurrentSkin(int index)
{
    const int old = currentSkinIndex;
    if (index >= 0 && index < getNumSkins())
        currentSkinIndex = index;
    else if (index == -1)
        currentSkinIndex = getDefaultSkinIndex();
    const auto* info = getSkinInfo(currentSkinIndex);
    basePath = info != nullptr ? info->relativeRootPath : juce::String();
    if (currentSkinIndex != old)
    {
        // Going from skin 0 to no skin keeps the parameters as they are.
        if (old == 0 && currentSkinIndex == -1)
            return true;
        // The clearing can't be left to loadParameterDefaults, which returns before it clears when
        // no skin is selected.
        clearParameters();
        loadParameterDefaults();
    }
    return currentSkinIndex < getNumSkins();
}

// Returns a copy, empty when the skin or the preset is unknown, so applyPreset then has no entries
// to set.
SkinPreset SkinSource::getPreset(int skinIndex, const juce::String& presetName) const
{
    if (const auto* info = getSkinInfo(skinIndex))
        for (const auto& preset : info->presets)
            if (preset.presetName == presetName)
                return preset;
    return {};
}

void SkinSource::applyPreset(const juce::String& presetName)
{
    // The loop keeps the returned preset alive because it names the member entries directly.
    // Reaching the entries through a function called on the temporary would not extend its life.
    for (const auto& entry : getPreset(currentSkinIndex, presetName).entries)
        setKeywordParameter(entry.paramName, entry.paramValue);
}

// Looks up the manifest's default, not the value now set; an unknown name gives an empty string.
juce::String SkinSource::getDefaultParameterValue(const juce::String& name) const
{
    if (const auto* info = getSkinInfo(currentSkinIndex))
        for (const auto& parameter : info->parameters)
            if (parameter.paramName == name)
                return parameter.defaultParamValue;
    return {};
}

bool SkinSource::hasParameter(const juce::String& name) const
{
    return parameters.keywords.getAllKeys().contains(name) || parameters.scripts.getAllKeys().contains(name);
}

juce::String SkinSource::getParameterValue(const juce::String& name) const
{
    // A keyword hides a script parameter of the same name. An unknown name gives an empty string,
    // so hasParameter is needed to tell it from an empty value.
    if (parameters.keywords.getAllKeys().contains(name))
        return parameters.keywords[name];
    return parameters.scripts[name];
}

void SkinSource::setScriptParameter(const juce::String& name, const juce::String& value)
{
    parameters.scripts.set(name, value);
}

juce::String SkinSource::getKeywordValue(const juce::String& name) const { return parameters.keywords[name]; }

void SkinSource::setKeywordParameter(const juce::String& name, const juce::String& value)
{
    // Takes effect at the next reading; texts and trees already handed out keep the old value.
    parameters.keywords.set(name, value);
}

// Replaces the whole set, dropping keywords that the new one lacks; the script parameters stay.
void SkinSource::setKeywordParameters(const juce::StringPairArray& keywords) { parameters.keywords = keywords; }

// Replaces the keywords one after another in the order of their keys, so a later key also matches
// inside a value just inserted: with A as "B1" and B as "x", "A" becomes "B1" and then "x1".
juce::String SkinSource::applyKeywords(const juce::String& source, bool escapePlus) const
{
    std::string text = source.toStdString();
    bool changed = false;
    const auto replace = [&](const juce::String& from, const juce::String& to) {
        // The call stands to the left of the "||" so that it runs even when an earlier replacement
        // has already set changed.
        changed = replaceAllBytes(text, from.toRawUTF8(), to.toRawUTF8()) || changed;
    };
    // Done before the keywords, so a plus inside a keyword's value gets through this pass
    // unescaped; a second pass over the result would escape it.
    if (escapePlus)
        replace("+", "%2B");
    const auto& keys = parameters.keywords.getAllKeys();
    const auto& values = parameters.keywords.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].isNotEmpty())
            replace(keys[i], values[i]);
    return changed ? fromBytes(text) : source;
}

void SkinSource::clearParameters()
{
    parameters.keywords.clear();
    parameters.scripts.clear();
}

// Copies the files under the skin's root path into the folder. It stops at the first file that
// fails, and those copied before it remain there.
bool SkinSource::exportSkin(int index, const juce::File& folder)
{
    const auto* info = getSkinInfo(index);
    if (info == nullptr)
        return false;
    // Both sides are compared with forward slashes, as a package may use either kind. An empty
    // root matches every file, and each then keeps its whole path.
    const auto root = info->relativeRootPath.replace("\\", "/");
    for (const auto& file : getAllFiles())
    {
        const auto filePath = file.upToFirstOccurrenceOf("?", false, false);
        const auto slashed = filePath.replace("\\", "/");
        if (!slashed.startsWith(root))
            continue;
        auto input = createInputStream(filePath);
        if (input == nullptr)
            return false;
        const auto relative = root.isEmpty() ? slashed : slashed.fromFirstOccurrenceOf(root, false, false);
        const auto target = folder.getChildFile(relative);
        // This also makes the parent folders that are missing.
        if (target.create().failed())
            return false;
        juce::FileOutputStream output(target);
        // An existing file is opened with the position at its end, so it is rewound and cut to
        // nothing first; otherwise the copy would be appended to the old content.
        if (!output.openedOk() || !output.setPosition(0) || output.truncate().failed())
            return false;
        // One block on the heap, used again for each round, so a large file is never held in
        // memory whole.
        juce::HeapBlock<char> block(240000);
        for (;;)
        {
            const int read = input->read(block.get(), 240000);
            if (read <= 0)
                break;
            if (!output.write(block.get(), static_cast<size_t>(read)))
                return false;
        }
    }
    return true;
}

// Drops the kept trees as well as what the derived class caches, so the next request parses its
// document again.
void SkinSource::clearDocumentCache()
{
    keptDocuments.clear();
    releaseCachedResources();
}

juce::String SkinSource::getManifestPath() const
{
    // A last part with a dot is taken as the manifest file itself: "/a/skin.xml" is used as it is,
    // while "/a/skin" becomes "/a/skin/manifest.xml".
    const auto last = path.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false);
    if (last.containsChar('.'))
        return path;
    return path.isEmpty() ? juce::String("manifest.xml") : path + "/manifest.xml";
}

void SkinSource::loadManifest()
{
    const auto manifestPath = getManifestPath();
    // Has to come before readText, which for a package on disk finds files only in relation to the
    // root file.
    setRootFile(manifestPath);
    const auto text = applyKeywords(readText(manifestPath), manifestPath.endsWith("xml"));
    // An unreadable manifest leaves the earlier list of skins and the parameters in place.
    if (text.isEmpty())
        return;
    skins.clear();
    readManifestText(text);
    loadParameterDefaults();
}

void SkinSource::readManifestText(const juce::String& text)
{
    const auto root = core::readXml(text);
    if (root == nullptr)
        return;
    // The root file is an application document, not a manifest: the package counts as one default
    // skin with an empty root path and no parameters.
    if (root->getTagName() == "application")
    {
        SkinInfo info;
        info.isDefault = true;
        info.name = "Default";
        skins.push_back(info);
        return;
    }
    if (root->getTagName() != "manifest")
        return;
    // A single skin is described by this manifest itself and takes its root path from it.
    if (!root->getBoolAttribute("hasMultipleSkins", false))
    {
        SkinInfo info;
        if (readSkinDescription(*root, info, {}))
            skins.push_back(info);
        return;
    }
    // Each skin has a manifest of its own, by default in its root path: "dark" gives
    // "dark/manifest.xml". One that can't be read or parsed is left out, so the indexes count only
    // the skins that loaded: if the second of three fails, the third gets index 1.
    for (auto* skin : root->getChildWithTagNameIterator("skin"))
    {
        const auto rootPath = skinChildText(*skin, "relativeRootPath");
        const auto manifestPath = skinChildText(*skin, "manifestPath", rootPath + "/manifest.xml");
        const auto subText = applyKeywords(readText(manifestPath), manifestPath.endsWith("xml"));
        if (subText.isEmpty())
            continue;
        const auto subRoot = core::readXml(subText);
        if (subRoot == nullptr)
            continue;
        SkinInfo info;
        if (readSkinDescription(*subRoot, info, rootPath))
            skins.push_back(info);
    }
}

bool SkinSource::readSkinDescription(const juce::XmlElement& element, SkinInfo& info,
                                     const juce::String& rootPathOverride)
{
    info.fromManifest = true;
    info.isDefault = element.getBoolAttribute("default", false);
    info.name = skinChildText(element, "name");
    info.description = skinChildText(element, "description");
    info.version = skinChildText(element, "version");
    // The path given by the package's main manifest takes precedence over the one the skin states
    // for itself.
    info.relativeRootPath =
        rootPathOverride.isNotEmpty() ? rootPathOverride : skinChildText(element, "relativeRootPath");
    info.preview = skinChildText(element, "preview");
    if (const auto* list = skinChildIgnoringCase(element, "parameters"))
    {
        for (auto* child : list->getChildIterator())
        {
            // The list's own tag is found in any case, but the tags inside it must match exactly;
            // others are passed over.
            const auto tag = child->getTagName();
            if (tag == "keyword" || tag == "script")
            {
                SkinParameter parameter;
                parameter.kind = tag;
                parameter.displayName = child->getStringAttribute("displayName");
                parameter.paramName = child->getStringAttribute("paramName");
                parameter.defaultParamValue = child->getStringAttribute("defaultParamValue");
                parameter.paramEditorType = child->getStringAttribute("paramEditorType");
                parameter.savable = child->getBoolAttribute("savable", false);
                parameter.visible = child->getBoolAttribute("visible", true);
                info.parameters.push_back(parameter);
            }
            else if (tag == "preset")
            {
                SkinPreset preset;
                preset.presetName = child->getStringAttribute("presetName");
                preset.displayName = child->getStringAttribute("displayName");
                preset.paramEditorType = child->getStringAttribute("paramEditorType");
                // A preset holds only names and values; they reach the keywords when applyPreset
                // is called.
                for (auto* entry : child->getChildIterator())
                    if (entry->getTagName() == "keyword" || entry->getTagName() == "script")
                        preset.entries.push_back({ entry->getTagName(), entry->getStringAttribute("paramName"),
                                                   entry->getStringAttribute("paramValue") });
                info.presets.push_back(preset);
            }
        }
    }
    return true;
}

// Puts the current skin's parameters back to the manifest's defaults, losing values set since.
// Without a valid skin it returns before clearing, so the present values stay.
void SkinSource::loadParameterDefaults()
{
    const auto* info = getSkinInfo(currentSkinIndex);
    if (currentSkinIndex == -1 || info == nullptr)
        return;
    clearParameters();
    for (const auto& parameter : info->parameters)
    {
        if (parameter.kind == "keyword")
            parameters.keywords.set(parameter.paramName, parameter.defaultParamValue);
        else if (parameter.kind == "script")
            parameters.scripts.set(parameter.paramName, parameter.defaultParamValue);
    }
}

// The values go in one after another in request order, not in a single pass as in skinSubstitute:
// with x as "y" and y as "2", an "x" in the text ends as "2". Null for anything that isn't an SVG
// document, which lets the callers try the data as an image.
std::unique_ptr<juce::Drawable> SkinSource::drawableFromText(const juce::String& source, const SkinPath& request,
                                                             bool escapePlus) const
{
    auto text = source;
    for (const auto& [name, value] : request.parameters)
        if (name.isNotEmpty())
            text = text.replace(name, value);
    text = applyKeywords(text, escapePlus);
    const auto xml = core::readXml(text);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("svg"))
        return nullptr;
    auto drawable = juce::Drawable::createFromSVG(*xml);
    // The attribute travels with the drawable as a property, since the parsed document is gone
    // after the return.
    if (drawable != nullptr)
        if (const auto* data = xml->getChildByName("brennock-data"))
            drawable->getProperties().set("slice-map", data->getStringAttribute("slice-map"));
    return drawable;
}

// The index starts at -1, so loadManifest fills the list of skins but sets no parameters until one
// is chosen.
SkinSourceBinaryData::SkinSourceBinaryData(const juce::String& packagePath) : SkinSource(packagePath, -1)
{
    builtIn = true;
    loadManifest();
}

juce::String SkinSourceBinaryData::readText(const juce::String& fullPath)
{
    int size = 0;
    // The built-in names are looked up with backslashes, whatever the caller wrote. A missing
    // resource gives an empty text.
    const char* data = getNamedResource(fullPath.replace("/", "\\"), size);
    return data == nullptr ? juce::String() : juce::String::createStringFromData(data, size);
}

juce::Image SkinSourceBinaryData::readImage(const juce::String& fullPath)
{
    // The path's hash is the key in the framework's shared image cache, so an image is decoded
    // again only after it has left the cache. Data that can't be decoded is not cached and is
    // tried anew at each call.
    const auto key = fullPath.hashCode64();
    auto image = juce::ImageCache::getFromHashCode(key);
    if (image.isValid())
        return image;
    int size = 0;
    const char* data = getNamedResource(fullPath.replace("/", "\\"), size);
    if (data == nullptr)
        return {};
    image = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
    if (image.isValid())
        juce::ImageCache::addImageToCache(image, key);
    return image;
}

std::unique_ptr<juce::Drawable> SkinSourceBinaryData::readDrawable(const juce::String& fullPathWithQuery)
{
    const auto request = SkinPath::parse(fullPathWithQuery);
    int size = 0;
    const char* data = getNamedResource(request.path.replace("/", "\\"), size);
    if (data == nullptr)
        return nullptr;
    auto drawable =
        drawableFromText(juce::String::createStringFromData(data, size), request, fullPathWithQuery.endsWith("xml"));
    // Not an SVG text, so the bytes are read as they are, without the request's values.
    if (drawable == nullptr)
        drawable = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
    return drawable;
}

SkinSourceFile::SkinSourceFile(const juce::String& packagePath, int initialSkinIndex)
    : SkinSource(packagePath, initialSkinIndex)
{
    loadManifest();
}

// Leaves the manifest to the derived constructor: the archive has to be unpacked first, and a
// virtual call from here would not yet reach the derived getManifestPath.
SkinSourceFile::SkinSourceFile(const juce::String& packagePath, int initialSkinIndex, DeferManifest)
    : SkinSource(packagePath, initialSkinIndex)
{
}

void SkinSourceFile::setRootFile(const juce::String& file)
{
    // An empty path leaves the source without a root, and its readings then come back empty. A
    // relative path counts from the working directory, an absolute one is taken as it is.
    if (file.isEmpty())
        rootFile.reset();
    else
        rootFile = juce::File::getCurrentWorkingDirectory().getChildFile(file);
}

juce::File SkinSourceFile::getPackageFolder() const
{
    return rootFile.has_value() ? rootFile->getParentDirectory() : juce::File();
}

// Gives the file's real path if it exists and lies below the package folder, otherwise nothing.
// Both paths are resolved before they are compared, so ".." and links count by where they lead.
std::optional<juce::File> SkinSourceFile::resolveInside(const juce::String& fullPath) const
{
    if (!rootFile.has_value() || fullPath.isEmpty())
        return std::nullopt;
    const auto folder = skinCanonicalPath(getPackageFolder());
    const auto candidate = skinCanonicalPath(getPackageFolder().getChildFile(fullPath));
    // The added "/" keeps out neighbours with the same beginning: for "/p/skin", "/p/skin/a.xml"
    // passes and "/p/skin2/a.xml" doesn't. The folder itself is refused too.
    if (folder.isEmpty() || candidate.isEmpty() || !candidate.startsWith(folder + "/"))
        return std::nullopt;
    return juce::File(candidate);
}

juce::StringArray SkinSourceFile::getAllFiles() const
{
    juce::StringArray files;
    if (!rootFile.has_value())
        return files;
    const auto folder = getPackageFolder();
    // Linked folders are not entered. The names are made relative, with forward slashes, and
    // sorted, so the order doesn't depend on the file system.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files.add(file.getRelativePathFrom(folder).replace("\\", "/"));
    files.sort(false);
    return files;
}

juce::String SkinSourceFile::readText(const juce::String& fullPath)
{
    // Without a root the result is empty and nothing is logged; a file missing from an existing
    // package is reported on the console.
    if (!rootFile.has_value())
        return {};
    const auto file = resolveInside(fullPath);
    if (!file.has_value() || !file->existsAsFile())
    {
        DeveloperConsole::getInstance().log("Element not found: " + fullPath + " does not exist.", 4);
        return {};
    }
    return file->loadFileAsString();
}

juce::Image SkinSourceFile::readImage(const juce::String& fullPath)
{
    const auto file = resolveInside(fullPath);
    return file.has_value() ? juce::ImageCache::getFromFile(*file) : juce::Image();
}

// Tries the path without its query first, as an SVG text that takes the request's values. If that
// gives no drawable, the whole string is tried as a file name, first as an image and then as a
// plain SVG; a bitmap without a query arrives here by that second way.
std::unique_ptr<juce::Drawable> SkinSourceFile::readDrawable(const juce::String& fullPathWithQuery)
{
    if (!rootFile.has_value() || fullPathWithQuery.isEmpty())
        return nullptr;
    const auto request = SkinPath::parse(fullPathWithQuery);
    if (const auto file = resolveInside(request.path))
    {
        juce::MemoryBlock bytes;
        if (file->loadFileAsData(bytes))
            if (auto drawable = drawableFromText(bytes.toString(), request, true))
                return drawable;
    }
    // An image file, or an SVG document the framework would read as juce::Drawable::createFromImageFile
    // does, but through the bounded reader (a document it refuses is no drawable).
    juce::MemoryBlock data;
    if (const auto file = resolveInside(fullPathWithQuery); file.has_value() && file->loadFileAsData(data))
    {
        if (const auto image = juce::ImageFileFormat::loadFrom(data.getData(), data.getSize()); image.isValid())
            return std::make_unique<juce::DrawableImage>(image);
        if (const auto svg = core::readXml(data.toString()); svg != nullptr && svg->hasTagName("svg"))
            return juce::Drawable::createFromSVG(*svg);
    }
    return nullptr;
}

std::unique_ptr<juce::InputStream> SkinSourceFile::createInputStream(const juce::String& fullPath)
{
    const auto file = resolveInside(fullPath);
    if (!file.has_value() || !file->existsAsFile())
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream>(*file);
    // The caller owns the stream; null is what exportSkin takes as a failure.
    return stream->openedOk() ? std::move(stream) : nullptr;
}

// Only images that nothing else still refers to leave the cache.
void SkinSourceFile::releaseCachedResources() { juce::ImageCache::releaseUnusedImages(); }

// Unpacks the archive and from then on works as a folder source. If no temporary folder can be
// made, extractionFolder stays empty, so does the manifest path, and the source has no skins.
SkinSourceZip::SkinSourceZip(const juce::String& archivePath, int initialSkinIndex)
    : SkinSourceFile(archivePath, initialSkinIndex, DeferManifest {})
{
    // A private folder (mkdtemp makes it 0700) that only this source reads and deletes.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("tarvelion-skin-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be a
    // string that can be changed, and it holds the folder's real path afterwards.
    if (::mkdtemp(pattern.data()) != nullptr)
    {
        extractionFolder = juce::File(juce::String(pattern));
        plinth::ZipArchiveReader reader(juce::File::getCurrentWorkingDirectory().getChildFile(archivePath), {});
        if (reader.isOpen())
        {
            reader.setDestination(extractionFolder);
            // A refused or damaged entry is left out; the others still make the package.
            while (!reader.isAtEnd())
            {
                juce::File extracted;
                reader.extractNextEntry(extracted);
            }
            reader.close();
        }
    }
    // Must follow the unpacking, as the manifest is read from the extracted files. It also runs
    // when the archive could not be opened, and then finds no manifest.
    loadManifest();
}

SkinSourceZip::~SkinSourceZip()
{
    // The check keeps an empty path from being deleted when no folder was made. With false, links
    // are not followed, so what they point to stays.
    if (extractionFolder != juce::File())
        extractionFolder.deleteRecursively(false);
}

juce::String SkinSourceZip::getManifestPath() const
{
    // The empty string reaches setRootFile through loadManifest and leaves the source without a
    // root.
    return extractionFolder == juce::File() ? juce::String()
                                            : extractionFolder.getChildFile("manifest.xml").getFullPathName();
}

// Finds a built-in resource by its exact name. The pointer leads into the table's own data, so
// callers must not free it; for an unknown name it is null and size is 0.
const char* getNamedResource(const juce::String& name, int& size)
{
    const int hash = name.hashCode();
    for (int i = 0; i < builtin::numResources; ++i)
    {
        const auto& resource = builtin::resources[i];
        // The hash rules out most entries cheaply, but two names can share one, so the names
        // themselves decide.
        if (juce::String(resource.name).hashCode() == hash && name == resource.name)
        {
            size = resource.size;
            return reinterpret_cast<const char*>(resource.data);
        }
    }
    size = 0;
    return nullptr;
}
} // namespace ormolay
