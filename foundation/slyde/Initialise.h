#pragma once

namespace slyde
{
/** Installs the foundation's process-wide defaults (the default surface style) where none is set
    yet. Call at start-up; idempotent and safe from any thread. */
void initialise();
} // namespace slyde
