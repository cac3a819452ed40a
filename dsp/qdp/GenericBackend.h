#pragma once

namespace qdp
{
/** Writes the plain-code implementation into every entry of the operation table. Runs on the
    start-up thread before any audio thread exists. */
void installGenericBackend();
} // namespace qdp
