#pragma once

namespace plinth
{
/** Work that can be asked to stop; long jobs (an upload) poll isStopRequested between their steps. */
class StoppableObject
{
public:
    /** True once the work was asked to stop. */
    virtual bool isStopRequested() const = 0;
    /** Asks the work to stop; true when there was work to stop. */
    virtual bool stop() = 0;

protected:
    ~StoppableObject() = default;
};
} // namespace plinth
