#pragma once

#include "control/AliasTranslator.h"
#include "control/ControlState.h"
#include "control/Controllable.h"
#include "control/Modifiers.h"
#include "control/Registers.h"
#include "control/StateChangeListener.h"
#include "foundation/core/RefCounted.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace control
{
class ChannelList;
class ControllerMapping;
class EventMapping;
class NormalValueControl;
class OldControlRegistry;
namespace centre
{
struct QueryState;
}

/** The process-wide hub through which every control is reached. It keeps the descriptions of
    every registered controllable (read by a registration thread, away from the registering one),
    dispatches commands by address space, answers questions about any control, delivers every
    posted state to the state listeners on a state-out thread, and runs the take-over notices of
    controller faders on the message thread.

    Threads: commands and value questions run entirely on the caller's thread. Commands from
    controllers and remote clients reach only the Control and Modifier spaces and the application
    commands on the allow-list; application commands always run on the message thread (one issued
    elsewhere is queued there). A controllable or listener that is going away withdraws first:
    unregisterControllable and the remove functions return once nothing is running inside it, and
    nothing reaches it afterwards. Construct and destroy on the message thread. */
class ControlCenter : public Controllable, public AliasSource, public Modifiable, public RegistersListener
{
public:
    /** Told, on the message thread, while a controller's position and a fader's value disagree
        (the two values differ), and again with both values equal when the hint ends. */
    class TakeOverListener
    {
    public:
        virtual ~TakeOverListener() = default;
        virtual void takeOverChanged(const ControlAddress& address, const ControlValue& controllerValue,
                                     const ControlValue& controlValue) = 0;
    };

    /** Called on the message thread once the running registration has finished. */
    class RegisterControllableListener
    {
    public:
        virtual ~RegisterControllableListener() = default;
        virtual void controllablesRegistered() = 0;
    };

    /** Told of every command refused because of its origin, on the thread that issued it. */
    class RefusedCommandListener
    {
    public:
        virtual ~RefusedCommandListener() = default;
        virtual void commandRefused(const ControlCommand& command, const juce::String& reason) = 0;
    };

    // Linux keeps at most 15 bytes of a thread name.
    static constexpr const char* registrationThreadName = "CtlRegister";
    static constexpr const char* stateOutThreadName = "CtlStateOut";
    /** A take-over hint ends after this long without a new notice for its control. */
    static constexpr int takeOverHintMs = 1000;
    /** How far a chain walk goes: the first controllable and up to 100 after it. */
    static constexpr int maxChainLength = 101;

    /** Starts the state-out thread; take-over is bypassed until enableTakeOver. */
    ControlCenter();
    ~ControlCenter() override;

    /** The program's control centre, set by the program at start-up (null before and after). The
        controllables that are not told otherwise post their states there. */
    static ControlCenter* getProgramControlCenter() noexcept;
    static void setProgramControlCenter(ControlCenter* centre) noexcept;

    //==================================================================================================
    // Registration

    /** Queues the controllable for the registration thread and returns at once. A controllable
        already registered or queued is not added again. It must have declared its controls and
        stays alive until unregisterControllable. */
    void registerControllable(Controllable& controllable);
    /** Withdraws the controllable: out of the registration queue, no longer the main controllable,
        its descriptions out of the registry; returns once no command, value question or
        registration is running inside it. Unlink it from the chain (its predecessor's next
        controllable) first. Call it at the start of the controllable's destructor. */
    void unregisterControllable(Controllable& controllable);
    /** unregisterControllable for many at once, with one pass over the registry (a grid's worth of
        parts withdrawn one by one would rebuild the registry's indexes for each). */
    void unregisterControllables(const std::vector<Controllable*>& controllables);
    /** Registers the controllable and makes it the head of the chain and the first command target. */
    void setMainControllable(Controllable* controllable);
    /** The head of the chain and first command target, without registering it. */
    void setFirstCommandTarget(Controllable* controllable);
    Controllable* getMainControllable() const noexcept;
    /** The main controllable, or the framework's default component target. Message thread. */
    juce::ApplicationCommandTarget* getFirstCommandTarget();

    /** Calls the listener at once when no registration runs, else once it has finished (message
        thread). */
    void callWhenRegistered(RegisterControllableListener& listener);
    /** Withdraws a listener that is still waiting, or a lasting one. Message thread. */
    void removeRegistrationListener(RegisterControllableListener& listener);
    /** A listener told at the end of every registration run from now on (on the message thread,
        after the waiting ones) until it is removed, so that what registers after the start-up is
        heard of too. It may also hear of a run that ended just before it was added. Message
        thread. */
    void addLastingRegistrationListener(RegisterControllableListener& listener);
    /** Whether the registration thread is working. */
    bool isRegistering() const noexcept;
    /** Ends the start-up registration: the thread finishes the queue, delivers the states posted
        meanwhile and ends. Later registrations run the thread again until their queue is empty
        and hold back no state. */
    void finishStartUpRegistration();

    //==================================================================================================
    // The controllable operations: the modifiers, the registers and every registered control.

    int getNumControls() override;
    bool getControlDescription(int index, ControlDescription& description) override;
    /** Dispatches by address space, after checking the command's origin (see the class comment). */
    bool performCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    bool performOwnCommand(const ControlCommand& command, const Modifiers& modifiers) override;
    Controllable* getNextControllable() override { return getMainControllable(); }
    /** A Control-space address with device 0, 254 or 255 finds device 1's description and keeps
        the address asked for. */
    bool findControlDescription(const ControlAddress& address, ControlDescription& description) override;
    /** The first of the modifiers, the registers and the chain that has a value; false when the
        controllable that answered is disabled. */
    bool getControlValue(const ControlAddress& address, ControlValue& value) override;
    bool isEnabled(const ControlAddress& address) override;
    /** The owner of the registry entry with exactly this address, or "[nil]". */
    juce::String getOwnerName(const ControlAddress& address) override;
    /** Counts the registry's additions and removals and the modifiers' and registers' definitions. */
    std::optional<uint64_t> getContentVersion() override;

    //==================================================================================================
    // Questions about one control

    /** -1 when nobody describes the address. */
    int getControlValueType(const ControlAddress& address);
    juce::String getControlName(const ControlAddress& address);
    /** The label, else the name. */
    juce::String getControlDisplayName(const ControlAddress& address);
    bool hasAlertSound(const ControlAddress& address);
    /** Device 0, 254 and 255 of a Control address ask for device 1. */
    juce::String getControlCategory(const ControlAddress& address);

    //==================================================================================================
    // Modifiers and registers

    void defineModifier(int n, const juce::String& name, const juce::String& label, int32_t type);
    void defineRegister(int n, const juce::String& name, const juce::String& label, int32_t type);
    /** Performs Reset on modifier n. */
    void resetModifier(int n);
    juce::Array<ControlAddress> getModifierAddresses();
    juce::Array<ControlAddress> getRegisterAddresses();
    juce::String getModifierName(int n) const;
    ControlValue getModifierValue(int n) const;
    juce::String getModifierLabel(int n) const;
    juce::String getRegisterName(int n) const;
    ControlValue getRegisterValue(int n) const;
    juce::String getRegisterLabel(int n) const;
    /** Listeners of the modifiers (the controllers' event queues): message thread. */
    void addEventQueue(Modifiable& listener);
    void removeEventQueue(Modifiable& listener);
    void addRegistersListener(RegistersListener& listener);
    void removeRegistersListener(RegistersListener& listener);

    /** Posts the modifier's or register's new state. */
    void modifierChanged(const Modifiers* subject, Channel<Mod> modifier, const ControlValue& value) override;
    void registerChanged(const Registers* subject, Channel<Reg> reg, const ControlValue& value) override;

    //==================================================================================================
    // Lists over the registry (caller's thread, under the registry lock)

    /** Every distinct non-empty owner, in ascending order. */
    juce::StringArray getOwnerNames();
    /** One address per control id of the category, with the device asked for; device 254 and 255 take
        every device. */
    juce::Array<ControlAddress> getControlsInCategory(uint8_t device, const juce::String& category);
    /** Device 0: every entry of the owner as it is. Otherwise the first Control-space entry of each
        control id on that device (254 and 255: any device). */
    juce::Array<ControlAddress> getControlsOfOwner(const juce::String& owner, uint8_t device);
    /** The devices of the family, of the first owner that has it; with two or more, 254 and 255 last. */
    juce::Array<int> getDevicesOfFamily(uint8_t family);
    juce::Array<int> getDevicesOfOwner(const juce::String& owner);
    /** The first owner whose first entry is a Control address of the family; empty when none. */
    juce::String getOwnerOfFamily(uint8_t family);
    void removeControlsOfOwner(const juce::String& owner);

    /** Adds and replaces the device names from the registry's content ("Column 2", "Current Column",
        "All Column", "Default Column"); names of devices gone stay. */
    void updateDeviceNames();
    /** Empty when there is none. */
    juce::String getDeviceName(uint8_t family, uint8_t device) const;
    /** Fills the devices of the control that a one-command mapping drives, selecting its device. */
    void fillDeviceChoices(const std::vector<ControlCommand>& commands, ChannelList& choices);

    //==================================================================================================
    // Application commands (message thread)

    juce::ApplicationCommandManager& getCommandManager();
    juce::KeyPressMappingSet& getKeyMappings();
    /** The command manager's first target only; the main controllable is unchanged. */
    void setCommandManagerTarget(juce::ApplicationCommandTarget* target);
    void registerAllCommandsForTarget(juce::ApplicationCommandTarget* target);
    void setCommandToTrigger(juce::Button& button, juce::CommandID commandId, bool generateTooltip);
    void addCommandListener(juce::ApplicationCommandManagerListener* listener);
    void removeCommandListener(juce::ApplicationCommandManagerListener* listener);
    juce::StringArray getCommandCategories();
    juce::Array<juce::CommandID> getCommandsInCategory(const juce::String& category);
    /** The registered short name, or empty. */
    juce::String getNameOfCommand(juce::CommandID commandId);
    bool findCommandInfo(juce::CommandID commandId, juce::ApplicationCommandInfo& info);
    juce::Array<ControlAddress> getApplicationCommandsInCategory(const juce::String& category);
    /** Gives the command the key presses the keyboard mappings assign to it (when there are any
        keyboard mappings), then adds it to the menu: a text ending in "..." is translated without
        the dots, and the first key press is shown as the shortcut. A command the manager does not
        know adds nothing. */
    void updateKeyPressMappings(juce::PopupMenu& menu, juce::CommandID commandId, juce::String displayName);
    /** A key press as menus show it: "Ctrl+,", "Ctrl+Shift+S". */
    static juce::String getShortcutText(const juce::KeyPress& key);

    //==================================================================================================
    // Controller mappings, by kind (0 keyboard, 1 MIDI); message thread

    void addControllerMapping(ControllerMapping* mapping);
    /** Replaces the first mapping of its kind, or adds it. */
    void setControllerMapping(ControllerMapping* mapping);
    void removeControllerMapping(ControllerMapping* mapping);
    void clearControllerMappings();
    /** Null when the kind has index mappings or fewer. */
    core::Ref<ControllerMapping> getControllerMapping(int kind, int index) const;
    int getNumControllerMappings(int kind) const;

    /** The program's alias table (not owned); only stored here. */
    void setAliasRegistry(AliasTranslator* registry) noexcept;
    AliasTranslator* getAliasRegistry() const noexcept;

    //==================================================================================================
    // State delivery

    /** Queues the state for the state listeners and returns at once (any thread). States of a
        disabled control or of an address nobody knows are dropped; states posted during the
        start-up registration wait for its end. */
    void postState(const ControlState& state);
    /** Posts the current value of every output control, each state marked with the origin. */
    void broadcastAllStates(int32_t origin = 0);
    void addStateChangeListener(StateChangeListener& listener);
    /** Returns once the listener is no longer being called (unless called from inside its own
        stateChanged); it receives nothing afterwards. */
    void removeStateChangeListener(StateChangeListener& listener);

    //==================================================================================================
    // Take-over

    /** Queues a take-over notice (one pending per address) for the message thread; any thread. */
    void postTakeOver(const ControlAddress& address, const ControlValue& controllerValue);
    /** From now on SetNormalTakeOver commands take over faders (the MIDI set-up calls it). */
    void enableTakeOver() noexcept;
    bool isTakeOverBypassed() const noexcept;
    /** Creates the address's take-over records when it has none. */
    void ensureTakeOverState(const ControlAddress& address);
    /** The fader must be picked up again: the address's take-over state (created when missing) goes
        back to 0, so no controller's earlier moves count. */
    void resetTakeOverState(const ControlAddress& address);
    /** Message thread. */
    void addTakeOverListener(TakeOverListener& listener);
    void removeTakeOverListener(TakeOverListener& listener);
    /** Applies a command to a fader through the take-over state, on the command's thread; value is
        working storage for the fader's value. */
    void performWithTakeOver(NormalValueControl& control, const ControlCommand& command, ControlValue& value);

    //==================================================================================================
    // Command origins

    /** Lets controllers and remote clients invoke this application command. */
    void allowApplicationCommand(juce::CommandID commandID);
    void disallowApplicationCommand(juce::CommandID commandID);
    bool isApplicationCommandAllowed(juce::CommandID commandID) const;
    /** The user interface and skin scripts; every other origin is restricted. */
    static bool isTrustedOrigin(CommandOrigin origin) noexcept;
    void addRefusedCommandListener(RefusedCommandListener& listener);
    void removeRefusedCommandListener(RefusedCommandListener& listener);

private:
    class Impl;
    friend class Impl;

    void broadcastNow(int32_t origin);
    /** The registry for the queries (ControlCenterQueries.cpp); hold the lock while reading it. */
    std::unique_lock<std::mutex> lockRegistry();
    OldControlRegistry& getRegistry() noexcept;
    centre::QueryState& getQueryState() noexcept;
    const centre::QueryState& getQueryState() const noexcept;
    bool invokeApplicationCommand(juce::CommandID commandID);
    /** Message thread: once the registration has ended, calls the listeners waiting for it. */
    void deliverRegistrationEnd();

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlCenter)
};
} // namespace control
