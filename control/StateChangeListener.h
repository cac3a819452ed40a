#pragma once

#include "control/ControlState.h"

namespace control
{
class ControlCenter;

/** Receives every accepted control state, in posting order, on the control centre's state-out
    thread. A listener hands work to its own threads or locks its own data; it may add and remove
    state listeners (itself included) from inside stateChanged. */
class StateChangeListener
{
public:
    virtual ~StateChangeListener() = default;
    virtual void stateChanged(const ControlCenter* subject, const ControlState& state) = 0;
};
} // namespace control
