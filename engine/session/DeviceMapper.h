#pragma once

#include "control/Controlled.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
/** The session's control-space router: every controllable part of the session registers here under
    its family and device code, and a Control-space command or question is handed to the part the
    address names. Device 255 ("all") reaches every device of the family in ascending order, device
    254 ("current") of the focused-pad family the focused pad of the grid on view, and any other
    device the family lacks is described by the family's lowest device but not performed.

    The router has no controls of its own, is not registered with the control centre and owns none
    of its parts. Its tables are written only while the session is built (message thread) and read
    without a lock afterwards, from any thread. */
class DeviceMapper final : public control::Controlled
{
public:
    static constexpr juce::uint8 focusedPadFamily = 5;

    /** gridViewIndex: where "current" of the focused-pad family reads the grid on view (0 main,
        1 drumming); null reads 0. */
    explicit DeviceMapper(const std::atomic<int>* gridViewIndex = nullptr);
    ~DeviceMapper() override;

    /** Lists part under (family, device) and, when it is a control::Controlled, makes the router its
        next controllable. A later part under the same pair takes over the routing; enumeration keeps
        both. Message thread, while the session is built. */
    void addControllable(control::Controllable* part, juce::uint8 familyCode, juce::uint8 deviceCode);

    /** The part routed to by (family, device), or null. */
    control::Controllable* getControllable(juce::uint8 familyCode, juce::uint8 deviceCode) const;
    /** The registered family codes, ascending. */
    std::vector<int> getFamilies() const;
    /** The registered device codes of the family, ascending (empty for an unknown family). */
    std::vector<int> getDevices(juce::uint8 familyCode) const;

    int getNumControls() override;
    bool getControlDescription(int index, control::ControlDescription& description) override;
    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool findControlDescription(const control::ControlAddress& address,
                                control::ControlDescription& description) override;
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override;
    bool isEnabled(const control::ControlAddress& address) override;

private:
    using Devices = std::map<juce::uint8, control::Controllable*>;
    struct Registration
    {
        control::Controllable* part;
        juce::uint8 family, device;
    };

    /** The family's devices when the address is a Control address of a registered family. */
    const Devices* findFamily(const control::ControlAddress& address) const;
    /** The part of a concrete, registered (family, device), else null. */
    control::Controllable* findConcrete(const control::ControlAddress& address) const;
    template <typename Perform>
    bool route(const control::ControlCommand& command, Perform&& perform);
    int getGridViewIndex() const;

    // Each family's parts by device code, for the lookups that every control's value and enabled
    // state take (the delivery of each posted state asks them): two indexed loads where the maps
    // take two tree walks. The maps order enumeration and "all".
    using DeviceTable = std::array<control::Controllable*, 256>;

    const std::atomic<int>* const gridView;
    std::map<juce::uint8, Devices> families;
    std::array<std::unique_ptr<DeviceTable>, 256> tables;
    std::vector<Registration> registrations;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceMapper)
};
} // namespace tarvelion_engine
