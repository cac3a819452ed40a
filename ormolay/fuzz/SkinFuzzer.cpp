// libFuzzer targets of the skins a user installs:
//   skin         a skin package in memory: a bundle of its files ("@@ path" parts: manifest.xml,
//                application.xml, modules, style sheets, look-and-feel, touch bar documents and
//                drawings), loaded by the layout manager as a skin from a folder or an archive is
//                (styles and body; a skin's scripts are code, not documents, and stay out), then
//                unloaded
//   style-sheet  one style sheet (a <style> container, or a style document's head/style) read
//                into a table of style classes as the layout manager reads a skin's sheets, then
//                read over itself again as a later sheet of the same classes is
// Any input must load or fail the load with a console line, without a crash, a sanitizer report, a
// leak or a stall. One message manager and one layout manager serve the whole process.

#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/style/LayoutComponentStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <map>

namespace
{
using core::fuzzing::Target;

/** A skin package whose files are held in memory, by package path. */
class MemorySkinSource : public ormolay::SkinSource
{
public:
    explicit MemorySkinSource(std::map<juce::String, juce::MemoryBlock> packageFiles)
        : SkinSource({}, -1), files(std::move(packageFiles))
    {
        loadManifest();
    }

    juce::StringArray getAllFiles() const override
    {
        juce::StringArray names;
        for (const auto& [name, bytes] : files)
            names.add(name);
        return names;
    }
    juce::String readText(const juce::String& fullPath) override
    {
        const auto* bytes = find(fullPath);
        if (bytes == nullptr)
        {
            ormolay::DeveloperConsole::getInstance().log("Element not found: " + fullPath + " does not exist.", 4);
            return {};
        }
        // Read once per input: a document included a few hundred times was converted each time,
        // which in this build took seconds for one of 40 KB that is not UTF-8.
        auto& text = texts[fullPath];
        if (text.isEmpty())
            text = juce::String::createStringFromData(bytes->getData(), static_cast<int>(bytes->getSize()));
        return text;
    }
    juce::Image readImage(const juce::String& fullPath) override
    {
        const auto* bytes = find(fullPath);
        return bytes == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom(bytes->getData(), bytes->getSize());
    }
    std::unique_ptr<juce::Drawable> readDrawable(const juce::String& fullPathWithQuery) override
    {
        const auto request = ormolay::SkinPath::parse(fullPathWithQuery);
        const auto* bytes = find(request.path);
        if (bytes == nullptr)
            return nullptr;
        auto drawable =
            drawableFromText(juce::String::createStringFromData(bytes->getData(), static_cast<int>(bytes->getSize())),
                             request, fullPathWithQuery.endsWith("xml"));
        if (drawable == nullptr)
            drawable = juce::Drawable::createFromImageData(bytes->getData(), bytes->getSize());
        return drawable;
    }
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& fullPath) override
    {
        const auto* bytes = find(fullPath);
        return bytes == nullptr ? nullptr : std::make_unique<juce::MemoryInputStream>(*bytes, true);
    }

private:
    const juce::MemoryBlock* find(const juce::String& fullPath) const
    {
        const auto it = files.find(fullPath.trimCharactersAtStart("/"));
        return it == files.end() ? nullptr : &it->second;
    }

    std::map<juce::String, juce::MemoryBlock> files;
    std::map<juce::String, juce::String> texts; // read from files, by path
};

/** The process's message manager (this thread is the message thread) and the host component of
    the layout. They stay to the end: handlers run at exit would meet the framework's own
    process-wide objects already gone (those made after the handler was registered end first). */
struct Skins
{
    Skins()
    {
        juce::initialiseJuce_GUI();
        host = std::make_unique<juce::Component>();
    }
    static Skins& get()
    {
        static Skins skins;
        return skins;
    }

    std::unique_ptr<juce::Component> host;
};

void loadSkin(const uint8_t* data, size_t size)
{
    Skins::get();
    std::map<juce::String, juce::MemoryBlock> files;
    for (auto& part : core::fuzzing::splitBundle(data, size, "application.xml"))
        if (part.name.isNotEmpty())
            files[part.name] = std::move(part.bytes);
    // A layout manager for each input, as each test of the skin loading has: nothing one input
    // leaves behind changes the next.
    auto& manager = ormolay::LayoutManager::getInstance();
    manager.initialise(Skins::get().host.get(), nullptr, -1, -1, false, true);
    // A component costs one to two milliseconds in this build, so a skin may build 300 of them and
    // read 256 KB of includes within the second an input has: the fuzzer looks for faults of shape,
    // not of size (the build's own budget bounds the size, and its test shows it).
    manager.setBuildBudget(300, 256 * 1024);
    manager.loadSkin(new MemorySkinSource(std::move(files)), -1, true, false, true, nullptr);
    manager.unloadSkin(true, true, true, true);
    ormolay::LayoutManager::deleteInstance();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(0); // what the load and unload posted
    ormolay::DeveloperConsole::getInstance().clear();
}

void readStyleSheet(const uint8_t* data, size_t size)
{
    Skins::get();
    const auto document = core::readXml(core::fuzzing::textOf(data, size));
    if (document == nullptr)
        return;
    const auto* classes = document->hasTagName("style")
                              ? document.get()
                              : ormolay::LayoutManager::getChildElementByPath(document.get(), "head/style");
    if (classes == nullptr)
        return;
    ormolay::StyleClassTable table;
    juce::StringArray order;
    table.readStyleSheet(*classes, order);
    table.readStyleSheet(*classes, order);
    for (const auto& name : table.getNames())
        if (const auto* style = table.find(name))
        {
            ormolay::LayoutComponentStyle copy(*style);
            copy.readStyleClass(*document);
        }
}

//==============================================================================
// Seeds: a small skin of every kind of document the loader reads, and the documents of the
// default skin (its folder given by --seed-source).
const char* const fixtureApplication = R"(<?xml version="1.0"?>
<application>
  <head>
    <style>
      <row yPositionning="top" width="300px" height="20px"/>
      <cell xPositionning="left" height="10px"/>
      <fixed inherit-from="cell" width="100px"/>
      <share inherit-from="cell" width="auto" max-width="40px" min-width="150px"/>
      <ratio width="50H" height="200px" padding-left="7"/>
      <half x="50%" width="10px" height="10px" background-image="images/knob.svg?#FF0000=#{{accent}}"/>
    </style>
    <style source="styles/extra.xml"/>
    <touchbar source="touchbar.xml"/>
    <lookAndFeel source="colours.xml"/>
  </head>
  <body>
    <block id="row1" class="row"><block id="a1" class="fixed"/><block id="a2" class="share"/></block>
    <block id="ratio" class="ratio"><block id="half" class="half">text</block></block>
    <block id="modules">
      <block source="modules/pair.xml?{{label}}=first"/>
      <block source="modules/self.xml"/>
    </block>
    <block id="caseA" switchId="mode" switchCaseId="a"><block id="insideA"/></block>
    <block id="caseB" switchId="mode" switchCaseId="b" defaultCase="true"/>
    <block id="off" disabled="true"/>
  </body>
</application>)";

std::vector<std::pair<juce::String, juce::String>> fixtureSkin()
{
    return {
        { "manifest.xml", R"(<manifest><name>Fixture</name><parameters><keyword paramName="{{accent}}" )"
                          R"(defaultParamValue="#00FF00"/></parameters></manifest>)" },
        { "application.xml", fixtureApplication },
        { "modules/pair.xml", R"(<module><head><style><pairItem width="10px" height="10px"/></style></head>)"
                              R"(<body><block id="{{label}}A" class="pairItem"/></body></module>)" },
        { "modules/self.xml",
          R"(<module><body><block id="selfBlock"/><block source="modules/self.xml"/></body></module>)" },
        { "styles/extra.xml", R"(<sheet><head><style><extraClass width="5px"/></style></head></sheet>)" },
        { "touchbar.xml", "<touchbar/>" },
        { "colours.xml", "<colours/>" },
        { "images/knob.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                             R"(<rect x="0" y="0" width="5" height="5" fill="#FF0000"/></svg>)" },
    };
}

/** The default skin's text documents by package path, from its folder. */
std::map<juce::String, juce::String> documentsOf(const juce::File& folder)
{
    std::map<juce::String, juce::String> documents;
    if (!folder.isDirectory())
        return documents;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.xml"))
        documents[file.getRelativePathFrom(folder).replace("\\", "/")] = file.loadFileAsString();
    return documents;
}

void writeSkinSeeds(const juce::File& seeds, const juce::File& defaultSkin)
{
    using core::fuzzing::bundleOf;
    using core::fuzzing::writeSeed;
    writeSeed(seeds, "fixture", bundleOf(fixtureSkin()));
    writeSeed(seeds, "deep",
              bundleOf({ { "manifest.xml", "<manifest/>" },
                         { "application.xml", "<application><body>" + juce::String::repeatedString("<block>", 80)
                                                  + "</body></application>" } }));
    const auto documents = documentsOf(defaultSkin);
    if (documents.empty())
        return;
    auto manifest = documents.count("manifest.xml") != 0 ? documents.at("manifest.xml") : juce::String("<manifest/>");
    // The root with its style sheets and small documents; each module inside a body of its own.
    std::vector<std::pair<juce::String, juce::String>> root { { "manifest.xml", manifest } };
    for (const auto& [name, text] : documents)
        if (name == "application.xml" || name.startsWith("touchbar") || name == "styles/lookAndFeel.xml"
            || name == "styles/style.generic.xml")
            root.emplace_back(name, text);
    writeSeed(seeds, "default", bundleOf(root));
    for (const auto& [name, text] : documents)
        if (name.startsWith("modules/") && text.getNumBytesAsUTF8() < 48 * 1024)
            writeSeed(seeds, "default-" + name.fromFirstOccurrenceOf("/", false, false),
                      bundleOf({ { "manifest.xml", manifest },
                                 { "application.xml",
                                   "<application><body><block source=\"" + name + "\"/></body></application>" },
                                 { name, text } }));
}

void writeStyleSeeds(const juce::File& seeds, const juce::File& defaultSkin)
{
    using core::fuzzing::writeSeed;
    writeSeed(seeds, "fixture",
              R"(<style><row yPositionning="top" width="300px" height="20px"/>)"
              R"(<fixed inherit-from="row" width="100px"/><loop inherit-from="loop"/>)"
              R"(<a inherit-from="b"/><b inherit-from="a" min-width="10%"/></style>)");
    for (const auto& [name, text] : documentsOf(defaultSkin))
        if (name.startsWith("styles/"))
            writeSeed(seeds, name.fromFirstOccurrenceOf("/", false, false), text);
}

std::vector<Target> skinTargets()
{
    return {
        { "skin", Target::Format::bundle, loadSkin,
          [](const juce::File& seeds) { writeSkinSeeds(seeds, core::fuzzing::seedSourceFolder()); },
          [] { Skins::get(); } },
        { "style-sheet", Target::Format::xml, readStyleSheet,
          [](const juce::File& seeds) { writeStyleSeeds(seeds, core::fuzzing::seedSourceFolder()); },
          [] { Skins::get(); } },
    };
}
} // namespace

TARVELION_FUZZ_TARGETS(skinTargets)
