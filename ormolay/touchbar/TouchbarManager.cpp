#include "ormolay/touchbar/TouchbarManager.h"

namespace ormolay
{
void TouchbarManager::setPeer(juce::ComponentPeer* newPeer)
{
    peer = newPeer;
    if (peer == nullptr)
        return;
    documents.addArray(pendingDocuments);
    pendingDocuments.clear();
}

void TouchbarManager::addDocument(const juce::String& documentText)
{
    if (documentText.isEmpty())
        return;
    (peer != nullptr ? documents : pendingDocuments).add(documentText);
}

void TouchbarManager::clear()
{
    documents.clear();
    pendingDocuments.clear();
}
} // namespace ormolay
