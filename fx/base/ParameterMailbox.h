#pragma once

#include "foundation/realtime/ValueMailbox.h"

namespace fx
{
/** Hands parameter values from any thread to the audio thread without a lock or an allocation:
    one atomic value and one atomic pending flag per parameter. Writers post; the audio thread
    takes what is pending at the start of its block and applies it to its unit. The last value
    posted before a take always arrives; earlier ones may be skipped. */
using ParameterMailbox = realtime::ValueMailbox<double>;
} // namespace fx
