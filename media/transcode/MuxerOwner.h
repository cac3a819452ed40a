#pragma once

namespace transcode
{
/** Whoever runs a muxer: receives its progress and says how it wants the audio handled. */
class MuxerOwner
{
public:
    /** Progress from 0 to 1, on the muxer's thread. */
    virtual void setMuxProgress(double progress) = 0;
    /** True when the muxer must not delete the caller's audio file. */
    virtual bool keepsAudioFile() = 0;
    /** True to have the manager hand out the system muxer rather than the packet-copying one. */
    virtual bool usesSystemMuxer() = 0;

protected:
    // Never deleted through this interface.
    ~MuxerOwner() = default;
};
} // namespace transcode
