#pragma once

#include "control/ControllerInfo.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>

namespace control
{
/** One controller's document: its id, description and the two mapping blocks, which the mapping
    code owns. Changes are saved one second after the last of a burst (setSaveDelay changes the
    pause); flushPendingSave writes a pending save at once. Message thread only. */
class ControllerDocument : public juce::FileBasedDocument, public juce::Timer
{
public:
    static constexpr int defaultSaveDelayMs = 1000;

    ControllerDocument();
    ~ControllerDocument() override;

    int32_t getId() const noexcept { return id; }
    /** Does not mark the document as changed. */
    void setId(int32_t newId) noexcept { id = newId; }

    const ControllerInfo& getInfo() const noexcept { return *info; }
    /** Takes a copy and schedules a save (never for a built-in document). */
    void setInfo(const ControllerInfo& newInfo);

    /** The element "mappings" with its children "input-mappings" and "output-mappings". */
    juce::XmlElement& getMappings() const noexcept { return *mappings; }
    /** Replaces the mappings with a deep copy; no save is scheduled. */
    void setMappings(const juce::XmlElement& newMappings);
    juce::XmlElement* getInputMappings() const;
    juce::XmlElement* getOutputMappings() const;
    /** Replace that block with a deep copy; with notify, schedule a save (never for built-ins). */
    void setInputMappings(const juce::XmlElement& block, bool notify);
    void setOutputMappings(const juce::XmlElement& block, bool notify);

    /** Saves to the document's file when changed, with the framework's failure message. */
    void saveIfChanged();
    /** Runs a save still waiting for its delay now; nothing when none waits. */
    void flushPendingSave();
    /** The pause between the last change of a burst and its save (defaultSaveDelayMs unless set);
        a save already waiting keeps its time. */
    void setSaveDelay(int milliseconds) noexcept { saveDelayMs = milliseconds; }
    int getSaveDelayMs() const noexcept { return saveDelayMs; }
    void timerCallback() override;

    virtual int getKind() = 0;
    virtual bool isBuiltin() const = 0;

protected:
    /** Marks the document changed and (re)starts the save timer, unless it is built-in. */
    void scheduleSave();
    void replaceBlock(const char* name, const juce::XmlElement& block);

    int32_t id = 0;
    std::unique_ptr<ControllerInfo> info;
    std::unique_ptr<juce::XmlElement> mappings;

private:
    int saveDelayMs = defaultSaveDelayMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerDocument)
};

/** A controller document kept as an XML file (root "main"); see the format in the .cpp. */
class XmlControllerDocument : public ControllerDocument
{
public:
    enum Kind
    {
        undetermined = -1,
        keyboard = 0,
        midi = 1
    };

    /** A document about to be loaded from a file the user picks; the empty tree. */
    explicit XmlControllerDocument(int kind);
    /** Creates the file when missing and loads it quietly; on failure the empty tree. With
        kindOnly the load reads only the kind. */
    XmlControllerDocument(const juce::File& file, int kind, bool kindOnly);
    /** A document from text bytes (a leading byte-order mark is skipped), of kind -1. */
    XmlControllerDocument(const void* data, size_t numBytes, bool builtIn);
    /** Runs a pending save first. */
    ~XmlControllerDocument() override;

    /** Loads the file again quietly; on failure the empty tree and false. */
    bool reload();

    int getKind() override;
    bool isBuiltin() const override { return builtIn; }
    const juce::XmlElement* getTree() const noexcept { return tree.get(); }

    /** Model(Manufacturer). */
    juce::String getDocumentTitle() override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened(const juce::File&) override {}
    juce::Result loadDocument(const juce::File& file) override;
    juce::Result saveDocument(const juce::File& file) override;

    /** Reads a document text; a failure applies nothing and keeps the tree. */
    bool loadText(const juce::String& text);

private:
    void useEmptyTree();

    std::unique_ptr<juce::XmlElement> tree;
    int kind = undetermined;
    bool builtIn = false;
    bool kindOnly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(XmlControllerDocument)
};
} // namespace control
