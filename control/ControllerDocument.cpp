/*
 * Loads, holds and saves one controller's document: its id, properties, icon and mappings are kept
 * as members beside the XML tree they came from. Text from a file or from memory goes through one
 * reader that fills the members; saving runs the other way, copying the members into the tree and
 * writing it out. Edits that notify mark the document changed and start a timer whose callback
 * saves, so a burst of edits ends in one write. Built-in documents share the reader but do not
 * schedule saves.
 */
#include "control/ControllerDocument.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/text/StreamUtilities.h"

#include <cstring>

// The file, UTF-8 XML; child elements are found by name ignoring letter case:
//   <main>
//     <version major="1" minor="0"/>
//     <controller kind="keyboard|midi">
//       <id ID="12345"/>
//       <properties Model=".." Manufacturer=".." Version=".." Publisher=".." PCDevice=".." MacDevice=".." HiRes=".."/>
//       <icon Data="<count>.<6-bit groups>"/>     PNG bytes in juce::MemoryBlock's text form
//       <mappings><input-mappings/><output-mappings/></mappings>
//     </controller>
//   </main>
// Saving writes back the loaded tree, with "icon" and "mappings" replaced whole.

namespace control
{
namespace
{
// Icons are 64 x 64 PNGs of a few kilobytes; a count beyond this is not an icon.
constexpr int64_t controllerDocumentMaxIconBytes = 1 << 20;

// A null parent gives null, so the result of one lookup can be passed to the next without a test
// between. Of several children with the same name the first is taken.
juce::XmlElement* controllerDocumentChild(const juce::XmlElement* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase(name))
            return child;
    return nullptr;
}

// Unlike element names, the kind is compared with its exact letter case; "MIDI" or a missing
// attribute is undetermined.
int controllerDocumentKindOf(const juce::XmlElement& controller)
{
    const juce::String text = controller.getStringAttribute("kind");
    if (text == "keyboard")
        return XmlControllerDocument::keyboard;
    if (text == "midi")
        return XmlControllerDocument::midi;
    return XmlControllerDocument::undetermined;
}

/** Leading whitespace, an optional minus and the digits up to the first other character, taken
    modulo 2^32; no digits reads as 0. */
int32_t controllerDocumentReadId(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Unsigned arithmetic makes overflow wrap instead of being undefined. "4294967295" ends as the
    // largest uint32_t and returns -1, "-5" becomes 0 - 5 and returns -5, and "12ab" stops at the
    // letter and returns 12.
    uint32_t value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
        value = value * 10u + static_cast<uint32_t>(p.getAndAdvance() - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

/** The icon of a "Data" text, or an invalid image. The count before the full stop is checked before
    anything is allocated (the framework would size the block from it as written), and only a PNG
    reaches a decoder. */
juce::Image controllerDocumentDecodeIcon(const juce::String& data)
{
    // Rejects both a text without a full stop (-1) and one with nothing before it (0).
    const int dot = data.indexOfChar('.');
    if (dot <= 0)
        return {};
    const juce::String count = data.substring(0, dot);
    // Eight digits at most keep the number far inside int64_t, and the digit test excludes signs
    // and spaces.
    if (!count.containsOnly("0123456789") || count.length() > 8)
        return {};
    const int64_t numBytes = count.getLargeIntValue();
    // Each character after the full stop carries 6 bits. In "3.abcd" four characters carry 24
    // bits, or 3 bytes, so a count of 3 passes and a count of 4 is refused as more than the text
    // holds.
    const int64_t numCarried = (static_cast<int64_t>(data.length() - dot - 1) * 6) / 8;
    if (numBytes > controllerDocumentMaxIconBytes || numBytes > numCarried)
        return {};

    juce::MemoryBlock bytes;
    if (!bytes.fromBase64Encoding(data))
        return {};
    static const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // The size is tested first, so the comparison does not read past a block shorter than the
    // signature.
    if (bytes.getSize() < sizeof(pngSignature) || std::memcmp(bytes.getData(), pngSignature, sizeof(pngSignature)) != 0)
        return {};
    juce::MemoryInputStream stream(bytes, false);
    juce::PNGImageFormat png;
    return png.decodeImage(stream);
}

// Both blocks are created even though empty, because loadText refuses a document that lacks either
// of them.
std::unique_ptr<juce::XmlElement> controllerDocumentEmptyMappings()
{
    auto element = std::make_unique<juce::XmlElement>("mappings");
    element->createNewChildElement("input-mappings");
    element->createNewChildElement("output-mappings");
    return element;
}
} // namespace

ControllerDocument::ControllerDocument()
    : FileBasedDocument("mappings", "*.mappings;*.mappings.xml", "Import Mapping", "Export Mapping"),
      info(std::make_unique<ControllerInfo>()), mappings(controllerDocumentEmptyMappings())
{
}

ControllerDocument::~ControllerDocument() = default;

// Starting a timer that is already running restarts its delay, so the save comes only after edits
// have paused.
void ControllerDocument::scheduleSave()
{
    if (isBuiltin())
        return;
    changed();
    startTimer(saveDelayMs);
}

void ControllerDocument::setInfo(const ControllerInfo& newInfo)
{
    // The copy is complete before the old object is released, so passing in the document's own
    // info works.
    info = std::make_unique<ControllerInfo>(&newInfo);
    scheduleSave();
}

// Replaces both blocks at once without marking the document changed or starting the timer, unlike
// the two block setters when they notify.
void ControllerDocument::setMappings(const juce::XmlElement& newMappings)
{
    mappings = std::make_unique<juce::XmlElement>(newMappings);
}

// The element stays owned by the mappings. The pointer is valid only until the block or the whole
// mappings are replaced, and is null when the block is absent.
juce::XmlElement* ControllerDocument::getInputMappings() const { return mappings->getChildByName("input-mappings"); }

juce::XmlElement* ControllerDocument::getOutputMappings() const { return mappings->getChildByName("output-mappings"); }

void ControllerDocument::replaceBlock(const char* name, const juce::XmlElement& block)
{
    // Copied before the old element goes, since replacing deletes it and the caller may have
    // passed that very element. The mappings take ownership of the copy.
    auto* copy = new juce::XmlElement(block);
    if (auto* old = mappings->getChildByName(name))
        mappings->replaceChildElement(old, copy);
    else
        mappings->addChildElement(copy);
}

void ControllerDocument::setInputMappings(const juce::XmlElement& block, bool notify)
{
    replaceBlock("input-mappings", block);
    if (notify)
        scheduleSave();
}

void ControllerDocument::setOutputMappings(const juce::XmlElement& block, bool notify)
{
    replaceBlock("output-mappings", block);
    if (notify)
        scheduleSave();
}

void ControllerDocument::saveIfChanged()
{
    // A built-in document, or one whose file was deleted, has no file and writes nothing.
    if (hasChangedSinceSaved() && getFile() != juce::File())
        save(false, true);
}

// Runs the waiting save at once. Without a running timer it does nothing, so changes that were
// never scheduled are not written here.
void ControllerDocument::flushPendingSave()
{
    if (isTimerRunning())
        timerCallback();
}

// Stopping the timer makes it fire once per schedule; a save that fails is not repeated until
// another edit schedules one.
void ControllerDocument::timerCallback()
{
    saveIfChanged();
    stopTimer();
}

//==============================================================================
XmlControllerDocument::XmlControllerDocument(int documentKind) : kind(documentKind) { useEmptyTree(); }

XmlControllerDocument::XmlControllerDocument(const juce::File& file, int documentKind, bool readKindOnly)
    : kind(documentKind), kindOnly(readKindOnly)
{
    // A new file is empty and has no "main" element, so the load below fails and the document
    // begins with the empty tree.
    if (!file.exists())
        file.create();
    // Set before loading, so that the file stays attached as the place to save even when its
    // content cannot be read.
    setFile(file);
    if (loadFrom(file, false, false).failed())
        useEmptyTree();
    else
        saveIfChanged();
}

XmlControllerDocument::XmlControllerDocument(const void* data, size_t numBytes, bool isBuiltIn) : builtIn(isBuiltIn)
{
    if (!loadText(plinth::stringFromUTF8Data(data, numBytes)))
        useEmptyTree();
}

// The flush belongs here and not in the base destructor: saving calls saveDocument, which can
// reach this class only while this part of the object still exists.
XmlControllerDocument::~XmlControllerDocument() { flushPendingSave(); }

// After a failure the tree is the empty one, but id, info and mappings keep their earlier values.
bool XmlControllerDocument::reload()
{
    if (loadFrom(getFile(), false, false).failed())
    {
        useEmptyTree();
        return false;
    }
    saveIfChanged();
    return true;
}

// Builds the elements that loadText requires, so a saved skeleton can be read back. Only the tree
// is replaced; saveDocument later fills it from the members.
void XmlControllerDocument::useEmptyTree()
{
    tree = std::make_unique<juce::XmlElement>("main");
    tree->createNewChildElement("version");
    auto* controller = tree->createNewChildElement("controller");
    controller->createNewChildElement("id");
    controller->createNewChildElement("properties");
    controller->createNewChildElement("icon");
    controller->addChildElement(controllerDocumentEmptyMappings().release());
}

// A kind that was given or already found wins and the tree is not consulted. Otherwise the tree is
// asked, and the question is repeated at the next call while the answer stays undetermined.
int XmlControllerDocument::getKind()
{
    if (kind == keyboard || kind == midi)
        return kind;
    if (auto* controller = controllerDocumentChild(tree.get(), "controller"))
        kind = controllerDocumentKindOf(*controller);
    return kind;
}

juce::String XmlControllerDocument::getDocumentTitle()
{
    return info->getProperty(ControllerInfo::model) + "(" + info->getProperty(ControllerInfo::manufacturer) + ")";
}

juce::File XmlControllerDocument::getLastDocumentOpened()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

bool XmlControllerDocument::loadText(const juce::String& text)
{
    // The document has no input source, so no external entity is ever fetched.
    std::unique_ptr<juce::XmlElement> parsed = core::readXml(text);
    if (parsed == nullptr || parsed->getTagName() != "main")
        return false;
    const auto* version = controllerDocumentChild(parsed.get(), "version");
    const auto* controller = controllerDocumentChild(parsed.get(), "controller");
    if (version == nullptr || controller == nullptr)
        return false;
    const int major = version->getIntAttribute("major"), minor = version->getIntAttribute("minor");

    // A first read for the kind skips the version and content checks and leaves id, info and
    // mappings at their defaults. Clearing the flag makes a later reload() read everything.
    if (kindOnly)
    {
        tree = std::move(parsed);
        getKind();
        kindOnly = false;
        return true;
    }

    // Everything is read and checked first, then applied: a document that fails part-way leaves
    // this one as it was.
    const int elementKind = controllerDocumentKindOf(*controller);
    // An undetermined document accepts the kind it finds, even none. One created as midi refuses a
    // "keyboard" element, and also an element without a kind, because both differ from midi.
    const int newKind = kind == undetermined ? elementKind : kind;
    if (elementKind != newKind)
        return false;
    // Version 1.x, or the 0.0 of a "version" without attributes.
    if (!(major == 1 || (major == 0 && minor == 0)))
        return false;
    const auto* idElement = controllerDocumentChild(controller, "id");
    const auto* properties = controllerDocumentChild(controller, "properties");
    const auto* icon = controllerDocumentChild(controller, "icon");
    const auto* mappingsElement = controllerDocumentChild(controller, "mappings");
    if (idElement == nullptr || properties == nullptr || icon == nullptr || mappingsElement == nullptr)
        return false;
    const auto* input = controllerDocumentChild(mappingsElement, "input-mappings");
    const auto* output = controllerDocumentChild(mappingsElement, "output-mappings");
    if (input == nullptr || output == nullptr)
        return false;

    // Starts from the current info, so a property missing from the file keeps its present value.
    // An attribute that is present but empty does replace it.
    ControllerInfo newInfo(info.get());
    for (int i = 0; i < ControllerInfo::numProperties; ++i)
    {
        const juce::String key = ControllerInfo::getPropertyKey(i);
        if (properties->hasAttribute(key))
            newInfo.setProperty(i, properties->getStringAttribute(key));
    }
    // Icon data that fails the checks does not fail the load; the document is accepted with an
    // invalid image, meaning no icon.
    newInfo.setIcon(controllerDocumentDecodeIcon(icon->getStringAttribute("Data")));

    if (kind == undetermined)
    {
        kind = newKind;
        if (!builtIn)
            changed();
    }
    id = controllerDocumentReadId(idElement->getStringAttribute("ID"));
    *info = newInfo;
    // Without notification, since the values just came from the document and loading must not
    // schedule a save.
    setInputMappings(*input, false);
    setOutputMappings(*output, false);
    // Kept whole, so attributes and elements that this class does not read return to the file at
    // the next save.
    tree = std::move(parsed);
    return true;
}

juce::Result XmlControllerDocument::loadDocument(const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Result::fail("File does not exist.");
    juce::FileInputStream stream(file);
    if (!stream.openedOk() || !loadText(plinth::stringFromUTF8Stream(stream)))
        return juce::Result::fail("Loading Failed");
    return juce::Result::ok();
}

juce::Result XmlControllerDocument::saveDocument(const juce::File& file)
{
    if (!file.exists() && !file.create())
        return juce::Result::fail("File could not be created");
    // These pointers belong to the current tree. useEmptyTree destroys that tree, so both are
    // looked up again after it.
    auto* version = controllerDocumentChild(tree.get(), "version");
    auto* controller = controllerDocumentChild(tree.get(), "controller");
    const bool complete = version != nullptr && controller != nullptr
                          && controllerDocumentChild(controller, "id") != nullptr
                          && controllerDocumentChild(controller, "properties") != nullptr
                          && controllerDocumentChild(controller, "icon") != nullptr
                          && controllerDocumentChild(controller, "mappings") != nullptr;
    if (!complete) // a tree read for its kind only
    {
        useEmptyTree();
        version = controllerDocumentChild(tree.get(), "version");
        controller = controllerDocumentChild(tree.get(), "controller");
    }
    version->setAttribute("major", "1");
    version->setAttribute("minor", "0");
    // A kind named in the tree takes precedence over the member. With the empty tree, a document
    // created as midi finds no kind there, keeps its own and writes "midi"; if neither has one,
    // the attribute is left out.
    if (const int treeKind = controllerDocumentKindOf(*controller); treeKind == keyboard || treeKind == midi)
        kind = treeKind;
    if (kind == keyboard || kind == midi)
        controller->setAttribute("kind", kind == keyboard ? "keyboard" : "midi");
    controllerDocumentChild(controller, "id")->setAttribute("ID", juce::String(id));
    auto* properties = controllerDocumentChild(controller, "properties");
    for (int i = 0; i < ControllerInfo::numProperties; ++i)
        properties->setAttribute(ControllerInfo::getPropertyKey(i), info->getProperty(i));

    // Always a new element, so a document whose icon is gone loses the old "Data" too. The tree
    // takes ownership when the element is put in place.
    auto* icon = new juce::XmlElement("icon");
    if (const juce::Image image = info->getIcon(); image.isValid())
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        icon->setAttribute("Data", png.getMemoryBlock().toBase64Encoding());
    }
    controller->replaceChildElement(controllerDocumentChild(controller, "icon"), icon);
    // The tree gets its own deep copy, as it and the mappings member each delete their elements.
    controller->replaceChildElement(controllerDocumentChild(controller, "mappings"), new juce::XmlElement(*mappings));

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    // The members are already in the tree by now, so after a failed write it holds the new values
    // and a later save can simply write them again.
    if (!tree->writeTo(file, format))
        return juce::Result::fail("Saving Failed");
    return juce::Result::ok();
}
} // namespace control
