#pragma once

namespace tarvelion_engine
{
/** Registers the new-pack, pack and recording dialogs with the library controllable (true), or
    takes them away (false). Message thread, at start-up and shut-down. */
void installLibraryDialogs(bool install);
} // namespace tarvelion_engine
