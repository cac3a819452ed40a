#include "engine/session/ControlLearningSkin.h"

namespace tarvelion_engine
{
namespace
{
// Set at start-up and read by learn mode, both on the message thread.
ControlLearningSkin* controlLearningSkinInstance = nullptr;
} // namespace

void ControlLearningSkin::set(ControlLearningSkin* skin) noexcept { controlLearningSkinInstance = skin; }

ControlLearningSkin* ControlLearningSkin::get() noexcept { return controlLearningSkinInstance; }
} // namespace tarvelion_engine
