/*
 * Installs one factory that builds a dialog component for the requested kind, or clears it by
 * passing an empty maker.
 */
#include "engine/libraryui/LibraryDialogMaker.h"

#include "engine/libraryui/PackDialogs.h"
#include "engine/libraryui/RecordDetails.h"
#include "samples/import/LibraryDialogs.h"

namespace tarvelion_engine
{
void installLibraryDialogs(bool install)
{
    if (!install)
    {
        setLibraryDialogMaker({});
        return;
    }
    setLibraryDialogMaker([](LibraryDialogKind kind, const juce::String& id, bool extended) -> juce::Component* {
        switch (kind)
        {
            case LibraryDialogKind::recording: return new RecordDetails(id);
            case LibraryDialogKind::pack: return new PackDetails(id, extended);
            case LibraryDialogKind::newPack: return new NewPackDetails(extended);
        }
        // A value outside the three kinds gives no dialog instead of falling off the end.
        return nullptr;
    });
}
} // namespace tarvelion_engine
