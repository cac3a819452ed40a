#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ormolay
{
struct SkinParameter
{
    juce::String kind; // "keyword" or "script"
    juce::String displayName, paramName, defaultParamValue, paramEditorType;
    bool savable = false;
    bool visible = true;
};

struct SkinPresetEntry
{
    juce::String kind, paramName, paramValue;
};

struct SkinPreset
{
    juce::String presetName, displayName, paramEditorType;
    std::vector<SkinPresetEntry> entries;
};

struct SkinInfo
{
    bool isDefault = false;
    bool fromManifest = false;
    juce::String name, description, version, relativeRootPath, preview;
    std::vector<SkinParameter> parameters;
    std::vector<SkinPreset> presets;
};

/** A skin's keyword and script parameters (keys compared ignoring case). */
struct SkinParameters
{
    juce::StringPairArray keywords { true };
    juce::StringPairArray scripts { true };
};

/** A package path and its query: "images/knob.svg?#4F5B64=#{{accent}}&b=c" gives the path and the
    pairs in order, names and values URL-decoded ("+" a blank, "%2B" a plus sign). A "#" is part
    of a name or value, not an anchor. */
struct SkinPath
{
    juce::String path;
    std::vector<std::pair<juce::String, juce::String>> parameters;

    static SkinPath parse(const juce::String& text);
};

/** A skin package: its manifest (one skin or several), documents, images and drawings by package
    path ("/" separators, relative to the current skin's root), and the skin's parameters, which
    are substituted into every document read. Message thread. */
class SkinSource
{
public:
    SkinSource(const juce::String& packagePath, int initialSkinIndex);
    virtual ~SkinSource() = default;

    /** Package and current skin as a settings key: "srv-t-skins-dark_0". */
    virtual juce::String getIdentifier() const;
    virtual void setRootFile(const juce::String&) {}
    /** The package's files, relative, "/" separators. */
    virtual juce::StringArray getAllFiles() const = 0;
    /** "application.xml" of the current skin (the default skin when none is chosen). */
    virtual juce::String getApplicationDocument();
    /** A document with the keywords substituted (and "+" written "%2B" in XML documents). */
    virtual juce::String getDocument(const juce::String& relativePath);
    /** A document requested with a query: each parameter name's occurrences replaced by its value;
        a value "%eval(expression)%" is the expression's JavaScript result (100 ms at most). */
    virtual juce::String getEvaluatedDocument(const juce::String& pathWithQuery);
    /** What core::readXml makes of getEvaluatedDocument's text, and the text's size in UTF-8
        bytes, where the request allows it without the text: the query's names, their values and
        the skin's keywords hold no markup character, and each occurrence of a name lies in an
        attribute value or a text of the document. The document read without its query is kept
        (for as long as its text stays the same), and each request copies it and writes its values
        into the copy's values and texts, as a module included once for each of a grid's pads is.
        False (element and bytes untouched) where that does not hold, or the request has no query:
        the caller reads the text. */
    virtual bool getEvaluatedElement(const juce::String& pathWithQuery, std::unique_ptr<juce::XmlElement>& element,
                                     juce::int64& bytes);
    /** An image of the skin (skinIndex -1: the current one), else an image file by absolute path;
        null for unresolved {{placeholders}}. */
    virtual juce::Image getImage(const juce::String& path, int skinIndex);
    virtual std::unique_ptr<juce::Drawable> getDrawable(const juce::String& relativePathWithQuery);
    /** The same drawing, for a reader that only paints it: the kinds that keep the drawings they
        read hand out the kept one itself, shared, rather than a copy of it. */
    std::shared_ptr<const juce::Drawable> getSharedDrawable(const juce::String& relativePathWithQuery);
    virtual bool isBuiltIn() const { return builtIn; }
    virtual int getNumSkins() const { return static_cast<int>(skins.size()); }
    virtual const SkinInfo* getSkinInfo(int index) const;
    virtual int getDefaultSkinIndex() const;
    virtual bool setCurrentSkin(int index);
    virtual int getCurrentSkinIndex() const { return currentSkinIndex; }
    virtual juce::String getPath() const { return path; }
    virtual SkinPreset getPreset(int skinIndex, const juce::String& presetName) const;
    virtual void applyPreset(const juce::String& presetName);
    virtual juce::String getDefaultParameterValue(const juce::String& name) const;
    virtual SkinParameters getParameters() const { return parameters; }
    virtual void setParameters(const SkinParameters& newParameters) { parameters = newParameters; }
    virtual bool hasParameter(const juce::String& name) const;
    virtual juce::String getParameterValue(const juce::String& name) const;
    virtual void setScriptParameter(const juce::String& name, const juce::String& value);
    virtual juce::String getKeywordValue(const juce::String& name) const;
    virtual void setKeywordParameter(const juce::String& name, const juce::String& value);
    virtual void setKeywordParameters(const juce::StringPairArray& keywords);
    virtual juce::StringPairArray getKeywordParameters() const { return parameters.keywords; }
    /** Every keyword name replaced by its value, in the map's order; escapePlus first writes "+"
        as "%2B". */
    virtual juce::String applyKeywords(const juce::String& text, bool escapePlus) const;
    /** Script text taken from an XML document read with escapePlus: its plus signs back. */
    static juce::String withPlusSigns(const juce::String& text) { return text.replace("%2B", "+"); }
    virtual void clearParameters();
    /** Copies the skin's files (those below its root) into the folder; false at the first file
        that cannot be read or written. */
    virtual bool exportSkin(int index, const juce::File& folder);

    /** Kind-specific reading by full package path; empty, null or none when missing. */
    virtual juce::String readText(const juce::String& fullPath) = 0;
    virtual juce::Image readImage(const juce::String& fullPath) = 0;
    virtual std::unique_ptr<juce::Drawable> readDrawable(const juce::String& fullPathWithQuery) = 0;
    /** readDrawable's drawing, to be shared and never changed; a kind that keeps its drawings gives
        the kept one. */
    virtual std::shared_ptr<const juce::Drawable> readSharedDrawable(const juce::String& fullPathWithQuery)
    {
        return readDrawable(fullPathWithQuery);
    }
    virtual std::unique_ptr<juce::InputStream> createInputStream(const juce::String& fullPath) = 0;
    virtual void releaseCachedResources() {}

    /** Releases what the source keeps of the documents and images read (before a skin is loaded again). */
    void clearDocumentCache();

protected:
    /** Reads the manifest: every kind's constructor ends with it. */
    void loadManifest();
    /** The manifest document's path: the package path when its last part has a ".", else the
        package path + "/manifest.xml". */
    virtual juce::String getManifestPath() const;
    /** The recolouring and keywords of a drawing's text, then an SVG drawable when it is one. */
    std::unique_ptr<juce::Drawable> drawableFromText(const juce::String& text, const SkinPath& request,
                                                     bool escapePlus) const;

    juce::String path;
    bool builtIn = false;
    std::vector<SkinInfo> skins;
    int currentSkinIndex;
    juce::String basePath;
    SkinParameters parameters;

private:
    /** A document as read without its query, for getEvaluatedElement. */
    struct KeptDocument
    {
        juce::String text;                               // getDocument's text it was read from
        std::unique_ptr<const juce::XmlElement> element; // null when the quick way cannot take it
    };
    std::map<juce::String, KeptDocument> keptDocuments; // by path

    void readManifestText(const juce::String& text);
    bool readSkinDescription(const juce::XmlElement& element, SkinInfo& info, const juce::String& rootPathOverride);
    void loadParameterDefaults();

    JUCE_DECLARE_NON_COPYABLE(SkinSource)
};

/** A package compiled into the program (the library's built-in resources). */
class SkinSourceBinaryData : public SkinSource
{
public:
    explicit SkinSourceBinaryData(const juce::String& packagePath = {});

    juce::StringArray getAllFiles() const override { return {}; }
    juce::String readText(const juce::String& fullPath) override;
    juce::Image readImage(const juce::String& fullPath) override;
    std::unique_ptr<juce::Drawable> readDrawable(const juce::String& fullPathWithQuery) override;
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String&) override { return nullptr; }
};

/** A package in a folder (or named by its manifest or application document). Every path,
    relative or absolute, is read only when its canonical form lies inside the package folder:
    "..", absolute paths and symbolic links that lead out read nothing. */
class SkinSourceFile : public SkinSource
{
public:
    SkinSourceFile(const juce::String& packagePath, int initialSkinIndex);

    void setRootFile(const juce::String& file) override;
    juce::StringArray getAllFiles() const override;
    juce::String readText(const juce::String& fullPath) override;
    juce::Image readImage(const juce::String& fullPath) override;
    std::unique_ptr<juce::Drawable> readDrawable(const juce::String& fullPathWithQuery) override;
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& fullPath) override;
    void releaseCachedResources() override;

protected:
    struct DeferManifest
    {
    };
    /** For kinds that find their folder first; they call loadManifest themselves. */
    SkinSourceFile(const juce::String& packagePath, int initialSkinIndex, DeferManifest);

    /** The folder holding the root file. */
    juce::File getPackageFolder() const;
    /** The existing file the path names inside the package folder; none outside it. */
    std::optional<juce::File> resolveInside(const juce::String& fullPath) const;

    std::optional<juce::File> rootFile;
};

/** A package in a zip archive, extracted once (plinth::ZipArchiveReader, which refuses names that
    lead out) into a private temporary folder that goes with the source; read as a folder package
    whose manifest is the archive's root "manifest.xml". */
class SkinSourceZip : public SkinSourceFile
{
public:
    SkinSourceZip(const juce::String& archivePath, int initialSkinIndex);
    ~SkinSourceZip() override;

    /** The folder the archive was extracted into (empty when it could not be read). */
    juce::File getExtractionFolder() const { return extractionFolder; }

protected:
    juce::String getManifestPath() const override;

private:
    juce::File extractionFolder;
};

/** The library's built-in resources (the debug window's skin package) by name, "\" separators:
    the bytes and their size, or null and 0. */
const char* getNamedResource(const juce::String& name, int& size);
} // namespace ormolay
