#include "qorv/sources/SilentAudioSource.h"

namespace qorv
{
// Function-local statics: built on first use (forced at start-up below) and destroyed at exit after
// everything that was built later, so no user outlives them.
SilentAudioSource* SilentAudioSource::getInstance()
{
    static SilentAudioSource instance;
    return &instance;
}

SilentPositionableAudioSource* SilentPositionableAudioSource::getInstance()
{
    static SilentPositionableAudioSource instance;
    return &instance;
}

SilentReversibleAudioSource* SilentReversibleAudioSource::getInstance()
{
    static SilentReversibleAudioSource instance;
    return &instance;
}

namespace
{
[[maybe_unused]] const bool silentSourcesCreated = (SilentAudioSource::getInstance() != nullptr)
                                                   && (SilentPositionableAudioSource::getInstance() != nullptr)
                                                   && (SilentReversibleAudioSource::getInstance() != nullptr);
} // namespace
} // namespace qorv
