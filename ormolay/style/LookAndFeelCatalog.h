#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <vector>

namespace ormolay
{
/** Names toolkit colour ids for the look-and-feel documents: fills its map (hash of a name such
    as "Label::textColourId" to the colour id) and hands it over. */
class ColorIdProvider
{
public:
    virtual ~ColorIdProvider() = default;
    virtual const std::map<int, int>& getColourIds() = 0;

protected:
    std::map<int, int> colourIds;
};

/** The process-wide map from colour-id name hashes to toolkit colour ids, filled by providers. */
class ColorIdRegistry
{
public:
    static ColorIdRegistry& getInstance();
    static void deleteInstance();
    ~ColorIdRegistry();

    /** Copies the provider's ids in, replacing the id of a name already there. */
    void registerProvider(ColorIdProvider& provider);
    /** The colour id of the name's hash; false when no provider named it. */
    bool findColourId(int nameHash, int& colourId) const;

private:
    ColorIdRegistry() = default;

    mutable std::mutex lock;
    std::map<int, int> colourIds;
};

/** The skin's look-and-feel documents: palettes of named colours, the colours of toolkit colour
    ids, a font per platform and icons; pushes colours and font into the juce::LookAndFeel objects
    bound to a record's name. Message thread, but for getInstance. */
class LookAndFeelCatalog
{
public:
    struct Record
    {
        juce::String id, name, fonts;
        std::vector<std::pair<int, juce::Colour>> colourDefinitions; // hash of "colorDefinitions:<name>"
        std::vector<std::pair<int, juce::Colour>> colours;           // toolkit colour id, colour
    };

    static LookAndFeelCatalog& getInstance();
    static void deleteInstance();
    ~LookAndFeelCatalog();

    /** Reads a document's "lookAndFeel" elements (in order, each appended) and gives the objects
        bound to their names the new colours. */
    void load(const juce::String& documentText);
    /** Binds the object to the record name and gives it that record's colours and font. */
    void applyColours(juce::LookAndFeel& lookAndFeel, const juce::String& recordName, bool refresh);
    /** applyColours for every object bound to the name; false when none is. */
    bool reapplyColours(const juce::String& recordName, bool refresh);
    void unregister(juce::LookAndFeel& lookAndFeel);

    /** The record's definition of "colorDefinitions:<name>"; opaque black (and a console error)
        when it has none. */
    juce::Colour getColour(const Record& record, const juce::String& definition) const;
    /** The same through the first record of the name; opaque black when there is none. */
    juce::Colour getColour(const juce::String& recordName, const juce::String& definition) const;
    /** The colours of the first record of the name; null when none. */
    const std::vector<std::pair<int, juce::Colour>>* getColours(const juce::String& recordName) const;
    /** The icon's path with its colour references replaced; empty when unknown. */
    juce::String getIcon(const juce::String& iconName) const;
    /** Forgets records and icons; bound objects stay bound. */
    void clear();
    /** The first record of the name; null when none. */
    const Record* findRecordByName(const juce::String& name) const;

private:
    LookAndFeelCatalog() = default;
    void refreshBody() const;

    std::vector<Record> records;
    std::vector<std::pair<juce::LookAndFeel*, juce::String>> boundLookAndFeels;
    std::vector<std::pair<int, juce::String>> icons;
};
} // namespace ormolay
