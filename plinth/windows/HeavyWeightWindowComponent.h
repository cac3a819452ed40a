#pragma once

#include "platform/windows/NativeChildWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace plinth
{
/** Told of a heavyweight component's native view changes. */
class HeavyWeightListener
{
public:
    /** The component's bounds in its window (origin at the top left). */
    virtual void nativeViewBoundsChanged(platform::NativeChildWindow* view, int x, int y, int width, int height) = 0;
    virtual void nativeViewVisibilityChanged(platform::NativeChildWindow* view, bool visible) = 0;
    /** A native view was created and placed in its window (again when it had to be made anew). */
    virtual void nativeViewAttached(platform::NativeChildWindow& /*view*/) {}
    virtual ~HeavyWeightListener() = default;
};

/** Lets a client thread that draws into the native view keep its drawing and the view's frame changes
    apart: the component takes the lock around every frame change and sets the resized flag. */
class HeavyWeightWindowComponentResizeLocker : public HeavyWeightListener
{
public:
    void nativeViewBoundsChanged(platform::NativeChildWindow*, int, int, int, int) override {}
    void nativeViewVisibilityChanged(platform::NativeChildWindow*, bool) override {}

    /** True when the client can accept a frame change now. */
    virtual bool isReady() = 0;

    void lock() { section.enter(); }
    /** Stores whether the frame was set, then leaves the lock. */
    void unlock(bool frameWasSet)
    {
        resized = frameWasSet;
        section.exit();
    }
    void clearResized() { resized = false; }
    bool wasResized() const { return resized; }
    void setMinimised(bool isMinimised) { minimised = isMinimised; }
    bool isMinimised() const { return minimised; }

private:
    juce::CriticalSection section;
    std::atomic<bool> resized { false }; // read by the drawing thread
    std::atomic<bool> minimised { false };
};

/** A component whose content is a native X11 child window of its window's peer, kept over the
    component's area, shown and hidden with it and moved to a new peer at the next paint. Clients draw
    into the native view or configure it directly. Pointer events over the view reach the component
    tree as the window's own. Message thread only (the resize locker excepted). */
class HeavyWeightWindowComponent : public juce::Component, private juce::Timer
{
public:
    /** attachPending: attach the native view to the window at the first paint. */
    explicit HeavyWeightWindowComponent(bool attachPending);
    ~HeavyWeightWindowComponent() override;

    /** (Re)creates the native view and attaches it; false while the component has no window peer
        (the view then attaches at the first paint after a peer appears). */
    bool createNativeView();
    platform::NativeChildWindow* getNativeView() const { return attachment.view.get(); }

    /** Recorded only while a native view exists; file drags over the view reach the hosting window's
        own drag-and-drop handling either way. */
    void setAcceptsFileDrags(bool accepts);
    bool getAcceptsFileDrags() const { return acceptsFileDrags; }

    /** Attaches the native view again at the next paint. */
    void requestNativeViewAttach();
    void setNativeViewVisible(bool visible);
    /** Not owned; null removes it. */
    void setResizeLocker(HeavyWeightWindowComponentResizeLocker* locker) { resizeLocker = locker; }

    void addNativeViewListener(HeavyWeightListener* listener);
    void removeNativeViewListener(HeavyWeightListener* listener);

    /** Sets the native view's frame from the component's bounds: at once without a locker or with a
        ready one (under its lock), else retried every 200 ms until the locker is ready. */
    virtual void updateNativeView();

    void minimisationStateChanged(bool isNowMinimised) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void moved() override;

protected:
    /** Called with each newly created native view, and again when its X window had to be made anew
        for a new peer (the old peer's window destroyed it). */
    virtual void nativeViewAttached(platform::NativeChildWindow&) {}

private:
    class HeavyWeightWindowComponentWatcher;

    struct Attachment
    {
        std::unique_ptr<platform::NativeChildWindow> view;
        juce::Rectangle<double> frame { 0.0, 0.0, 1.77, 1.0 }; // in the peer's coordinates, top-left origin
        bool visible = false;
        void* lastAttachedTo = nullptr; // the peer's native window
    };

    bool attachNativeView();
    bool updateNativeViewFrame();
    bool updateNativeViewIfReady();
    void peerChanged();
    void visibilityChangedInTree();
    void showNativeViewAsStored();
    void tellBoundsChanged();
    void timerCallback() override { updateNativeView(); }

    Attachment attachment;
    std::unique_ptr<HeavyWeightWindowComponentWatcher> selfWatcher;
    std::unique_ptr<HeavyWeightWindowComponentWatcher> topLevelWatcher;
    bool attachPending;
    bool acceptsFileDrags = false;
    HeavyWeightWindowComponentResizeLocker* resizeLocker = nullptr;
    juce::Array<HeavyWeightListener*> nativeViewListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeavyWeightWindowComponent)
};
} // namespace plinth
