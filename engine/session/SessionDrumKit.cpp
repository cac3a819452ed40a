/*
 * Answers a sequencer's questions about the drum pads and settings by asking the session on each
 * call, so no copy can go stale.
 */
#include "engine/session/SessionDrumKit.h"

#include "engine/session/Session.h"

namespace tarvelion_engine
{
bool SessionDrumKit::hasDrumPad(int cell) const { return session.getDrumPad(cell) != nullptr; }

bool SessionDrumKit::isGatePad(int cell) const
{
    const auto* pad = session.getDrumPad(cell);
    return pad != nullptr && pad->getPlayModeId() == Pad::gatePlayMode;
}

void SessionDrumKit::triggerFromSequence(bool on, int cell) { Pad::triggerFromSequence(on, cell); }

bool SessionDrumKit::getOverdub() const { return session.getOverdub(); }

double SessionDrumKit::getPackDrumQuantize() const { return session.getPackDrumQuantize(); }

void SessionDrumKit::continueLoadedLoop()
{
    session.startClockIfStopped();
    // startClockIfStopped does nothing while the clock runs, so the halt is released here too.
    session.setClockHalted(false);
    session.markProcessorDirty();
}
} // namespace tarvelion_engine
