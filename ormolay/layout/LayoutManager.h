#pragma once

#include "foundation/core/Notifier.h"
#include "ormolay/layout/InternalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class LayoutManager;
class SkinSource;

/** Learns that a skin is about to be loaded again and that a load has finished, to drop or rebuild
    what it holds of the component tree. Message thread. */
class LayoutManagerListener
{
public:
    /** With autoRegister the listener enters the process-wide manager's list (making the manager)
        and leaves it again in its destructor, if the manager still exists then. */
    explicit LayoutManagerListener(bool autoRegister);
    virtual ~LayoutManagerListener();

    /** A skin load has built the new layout. */
    virtual void layoutInitializationComplete(const LayoutManager*) {}
    /** The manager is about to clear its layout to load the source. */
    virtual void layoutWillBeReInitialized(const LayoutManager*, SkinSource*) {}

private:
    const bool autoRegistered;

    JUCE_DECLARE_NON_COPYABLE(LayoutManagerListener)
};

/** The process-wide skin layout manager. For now it carries its listeners, their two
    notifications and the skin's internal settings store; the skin loading comes with it later.
    Message thread, but for getInstance. */
class LayoutManager : public core::Notifier<LayoutManager, LayoutManagerListener>
{
public:
    /** The manager, made on first use. */
    static LayoutManager& getInstance();
    /** The manager, or null when there is none (never makes one). */
    static LayoutManager* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    ~LayoutManager() override;

    /** Tells every listener, in the order added, that the source is about to be loaded. */
    void notifyLayoutWillBeReInitialized(SkinSource* source);
    /** Tells every listener that a load has built the new layout. */
    void notifyLayoutInitializationComplete();

    /** The skin's body component; null while no skin is shown. */
    juce::Component* getBodyComponent() const noexcept { return bodyComponent; }

    InternalSettings& getInternalSettings() noexcept { return internalSettings; }
    /** When the program is about to quit: the internal settings store saves (the persistent
        components and the skin's parameters join it with the skin loading), then the data
        sources save their selections. */
    void saveState();

private:
    LayoutManager() = default;

    juce::Component* bodyComponent = nullptr;
    InternalSettings internalSettings;

    JUCE_DECLARE_NON_COPYABLE(LayoutManager)
};
} // namespace ormolay
