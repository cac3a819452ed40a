#pragma once

// The program's process-wide objects are made and ended in one order, here and in every test
// binary's environment (tests/TestEnvironment.h runs the part its binary links):
//   start: 1. the signal library (qdp::initialise; later threads inherit its denormal flushing) and
//             the analysers' square-root table: everything after it may call them;
//          2. the pools: the memory pool and the reader registry;
//          3. the shared worker threads, made on first use (they use the pools and the library);
//          4. the control centre, set as the program's.
//   end:   the remote's singletons made on first use (the plug-in bridge, the mobile app's channel),
//          then the reverse, before the framework's deleted-at-shut-down pass: the control centre, the
//          worker threads (ended explicitly, so none outlives the pools), the pools, the table, and
//          the signal library last.

namespace tarvelion_engine
{
/** Message thread, once at start-up. */
void startProcessWideObjects();
/** Message thread, once at shut-down (after the windows have gone). */
void endProcessWideObjects();
} // namespace tarvelion_engine
