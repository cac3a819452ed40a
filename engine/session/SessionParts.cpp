#include "engine/session/SessionParts.h"

#include "control/ControlCenter.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
SessionPart::SessionPart(DeviceMapper* deviceMapper, juce::uint8 family, juce::uint8 device,
                         const juce::String& familyName, control::ControlCenter* centre)
    : control::Controlled(nullptr, centre), router(deviceMapper), familyCode(family), deviceCode(device)
{
    setFamily(family, device, familyName);
}

void SessionPart::registerPart()
{
    if (auto* controlCenter = getControlCenter())
        controlCenter->registerControllable(*this);
    if (router != nullptr)
        router->addControllable(this, familyCode, deviceCode);
}

SessionPart::~SessionPart() { withdrawFromControlCenter(); }

FocusedPad::FocusedPad(DeviceMapper* router, int g, control::ControlCenter* centre)
    : SessionPart(router, familyCode, static_cast<juce::uint8>(g + 1), "FocusedPad", centre), grid(g)
{
}

bool FocusedPad::isFollowing(int, int) const { return false; }

bool FocusedPad::isRecording() const
{
    auto* pad = getPad();
    return pad != nullptr && (pad->isRecordActive() || (grid == 0 && pad->isRecordingDrumPads()));
}

bool FocusedPad::isWaitingToRecord() const
{
    auto* pad = getPad();
    return pad != nullptr && pad->isWaitingToRecord();
}

void FocusedPad::publishControl(juce::uint16 id, const control::ControlValue& value)
{
    if (auto* centre = getControlCenter())
        centre->postState(control::ControlState(control::ControlAddress(familyCode, getDeviceCode(), 0, id), value));
}

void FocusedPad::takeRecording(const juce::File& file)
{
    if (auto* pad = getPad())
        pad->takeRecording(file);
}

ControlLearning::ControlLearning(DeviceMapper* router, control::ControlCenter* centre)
    : SessionPart(router, familyCode, 1, "ControlLearning", centre)
{
}

} // namespace tarvelion_engine
