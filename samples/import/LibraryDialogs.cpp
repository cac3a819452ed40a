/*
 * Keeps one replaceable dialog maker for the whole program and forwards each dialog request to it.
 */
#include "samples/import/LibraryDialogs.h"

namespace tarvelion_engine
{
namespace
{
LibraryDialogMaker& registeredMaker()
{
    // Built on first use, so registering works even during static initialisation.
    static LibraryDialogMaker maker;
    return maker;
}
} // namespace

void setLibraryDialogMaker(LibraryDialogMaker maker) { registeredMaker() = std::move(maker); }

juce::Component* makeLibraryDialog(LibraryDialogKind kind, const juce::String& id, bool extended)
{
    const auto& maker = registeredMaker();
    return maker ? maker(kind, id, extended) : nullptr;
}
} // namespace tarvelion_engine
