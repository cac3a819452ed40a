#pragma once

// The session's controllable parts other than the mixer channels and pads: each has its family and
// device, queues itself with the control centre and lists itself with the session's router, and
// offers what the session asks of it. Their controls come with their own parts of the model.

#include "control/Controlled.h"
#include "engine/session/VstMidi.h"
#include "samples/Database.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <utility>

namespace tarvelion_engine
{
class DeviceMapper;
class Pad;
class PadAudioProcessor;

/** A part of the session under (family, device): made with the session's control centre (null:
    the program's), registered with it and listed with the router, which becomes its next
    controllable. Withdraws from the centre when deleted. */
class SessionPart : public control::Controlled
{
public:
    SessionPart(DeviceMapper* router, juce::uint8 family, juce::uint8 device, const juce::String& familyName,
                control::ControlCenter* centre);
    ~SessionPart() override;

    juce::uint8 getFamilyCode() const noexcept { return familyCode; }
    juce::uint8 getDeviceCode() const noexcept { return deviceCode; }

    /** Registers the part with the control centre and the router. Only once it is whole: the
        centre's registration thread asks its virtual functions at once (makeSessionPart). */
    void registerPart();

private:
    DeviceMapper* const router;
    const juce::uint8 familyCode, deviceCode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SessionPart)
};

/** A session part made and then registered. */
template <typename Part, typename... Args>
std::unique_ptr<Part> makeSessionPart(Args&&... args)
{
    auto part = std::make_unique<Part>(std::forward<Args>(args)...);
    part->registerPart();
    return part;
}
} // namespace tarvelion_engine
