/*
 * Publishes one engine pointer atomically, so threads can read it while another replaces it.
 */
#include "samples/import/LibraryEngine.h"

#include <atomic>

namespace tarvelion_engine
{
namespace
{
// Not owned: replacing the pointer never deletes the engine.
std::atomic<LibraryEngine*> registeredLibraryEngine { nullptr };
} // namespace

LibraryEngine* LibraryEngine::get() noexcept { return registeredLibraryEngine.load(); }

void LibraryEngine::set(LibraryEngine* engine) noexcept { registeredLibraryEngine.store(engine); }
} // namespace tarvelion_engine
