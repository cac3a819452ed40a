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

void FocusedPad::takeRecording(const juce::File& file)
{
    if (auto* pad = getPad())
        pad->takeRecording(file);
}

} // namespace tarvelion_engine
