// Stand-ins: the pad's recording controls. They are registered so that skins and mappings find them;
// until their behaviour is built the setters change nothing and the getters answer the pad's first
// values.

#include "engine/session/Pad.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
// ---------------------------------------------------------------------------------------------------------------------
// Recording into the pad

void Pad::setRecord(bool) {}
void Pad::setRecordDrumPads(bool on)
{
    // Only the state for now: the pattern recording it starts comes with the recording controls.
    if (isDrummingPad() || on == recordDrumPadsActive)
        return;
    recordDrumPadsActive = on;
    publishLogic(recordDrumPadsId, on);
}
bool Pad::getRecordWait() const { return pendingRecord == 1 || pendingRecord == 2; }
void Pad::setOverdub(bool) {}

bool Pad::getOverdub() const
{
    auto* session = Session::getInstance();
    return session != nullptr && session->getOverdub();
}

void Pad::setRecordLength(int) {}
int Pad::getRecordLength() const { return 9; } // 16 beats, the session's first length
void Pad::undoRecordedEvents() {}
void Pad::clearRecordedEvents() {}
void Pad::sendToDrumPad(int) {}
void Pad::setReplaySequenceQuantize(double) {}
double Pad::getReplaySequenceQuantize() const { return -1.0; }
} // namespace tarvelion_engine
