#pragma once

#include "foundation/core/fuzz/DocumentFuzzing.h"

#include <vector>

/** The target of the running server's packets (osc-server), beside the reader's own in remote_fuzz. */
std::vector<core::fuzzing::Target> oscServerTargets();
