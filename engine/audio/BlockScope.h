#pragma once

namespace tarvelion_engine::block_scope
{
/** How many session or column blocks the calling thread is inside: there a parameter change only
    raises its change message, since telling the framework's parameter listeners takes their lock
    (the processors' setParameterValue ask isInsideBlock). */
inline thread_local int blocksInProgress = 0;

struct Scope
{
    Scope() noexcept { ++blocksInProgress; }
    ~Scope() { --blocksInProgress; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

inline bool isInsideBlock() noexcept { return blocksInProgress > 0; }

} // namespace tarvelion_engine::block_scope
