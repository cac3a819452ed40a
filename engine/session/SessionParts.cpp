/*
 * Construction stores the router and codes; registerPart later enters the part with the control
 * centre, then with the router, skipping whichever is null.
 */
#include "engine/session/SessionParts.h"

#include "control/ControlCenter.h"
#include "engine/session/DeviceMapper.h"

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

// Runs before the Controlled base is destroyed, so the withdrawal still works on an intact base.
SessionPart::~SessionPart() { withdrawFromControlCenter(); }

} // namespace tarvelion_engine
