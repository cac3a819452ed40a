#pragma once

#include <cstddef>

namespace audio
{
/** Off the audio thread: makes every page of [data, data + bytes) present and writable, keeping
    what it holds, so that the audio thread's first write or read there takes no page fault (a
    fresh page of a large buffer is first mapped when touched). */
void touchPages(void* data, size_t bytes) noexcept;
} // namespace audio
