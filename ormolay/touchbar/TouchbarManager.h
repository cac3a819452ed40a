#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** Receives the skin's touch bar documents. Until touch bars are built from them it keeps the
    documents: those added before a window peer is known wait until one is set. The active
    touch bar is kept by name. Message thread. */
class TouchbarManager
{
public:
    TouchbarManager() = default;

    void setPeer(juce::ComponentPeer* newPeer);
    bool hasPeer() const noexcept { return peer != nullptr; }
    /** Kept as pending until there is a peer; empty texts are ignored. */
    void addDocument(const juce::String& documentText);
    /** Forgets every document, pending or taken. */
    void clear();
    void setActiveTouchbar(const juce::String& name) { activeTouchbar = name; }
    juce::String getActiveTouchbar() const { return activeTouchbar; }

    /** Documents taken (a peer was there, or came later) and documents still waiting. */
    const juce::StringArray& getDocuments() const noexcept { return documents; }
    const juce::StringArray& getPendingDocuments() const noexcept { return pendingDocuments; }

private:
    juce::ComponentPeer* peer = nullptr;
    juce::StringArray documents, pendingDocuments;
    juce::String activeTouchbar;

    JUCE_DECLARE_NON_COPYABLE(TouchbarManager)
};
} // namespace ormolay
