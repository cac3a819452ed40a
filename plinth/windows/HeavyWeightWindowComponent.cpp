/*
 * Keeps a native child window lined up with a component that may move, hide or change peer. One
 * watcher on the component and one on the peer's component report such changes here. Moves
 * recompute the frame, under the resize locker's lock if there is one, while a new peer only marks
 * the attachment as pending and the next paint carries it out. Listeners hear of bounds and
 * visibility separately from the view's own update.
 */
#include "plinth/windows/HeavyWeightWindowComponent.h"

namespace plinth
{
namespace
{
// Last added first; the count is read again after each call, so a listener removed meanwhile is skipped.
template <typename Call>
void heavyWeightTellListeners(const juce::Array<HeavyWeightListener*>& listeners, Call call)
{
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            call(*listeners.getUnchecked(i));
}
} // namespace

// Forwards movement, peer and visibility events to the owner. The watched component and the owner
// are separate arguments because the second instance watches the window's component, not the owner
// itself.
class HeavyWeightWindowComponent::HeavyWeightWindowComponentWatcher : public juce::ComponentMovementWatcher
{
public:
    HeavyWeightWindowComponentWatcher(juce::Component& watched, HeavyWeightWindowComponent& reportTo)
        : juce::ComponentMovementWatcher(&watched), owner(reportTo)
    {
    }

    void componentMovedOrResized(bool, bool) override { owner.updateNativeViewIfReady(); }
    void componentPeerChanged() override { owner.peerChanged(); }
    void componentVisibilityChanged() override { owner.visibilityChangedInTree(); }

private:
    HeavyWeightWindowComponent& owner;
};

HeavyWeightWindowComponent::HeavyWeightWindowComponent(bool attachAtFirstPaint)
    : selfWatcher(std::make_unique<HeavyWeightWindowComponentWatcher>(*this, *this)), attachPending(attachAtFirstPaint)
{
    // JUCE does not paint what lies behind an opaque component, so paint fills the area with black
    // while no view exists.
    setOpaque(true);
}

HeavyWeightWindowComponent::~HeavyWeightWindowComponent()
{
    // The timer and both watchers call back into this object, so they stop before the view they
    // act on is destroyed.
    stopTimer();
    topLevelWatcher.reset();
    selfWatcher.reset();
    attachment.view.reset();
}

bool HeavyWeightWindowComponent::createNativeView()
{
    // The lock spans the replacement, framing and attaching of the view, so a drawing thread that
    // takes the same lock never meets a half-made one.
    if (resizeLocker != nullptr)
        resizeLocker->lock();
    // Moving the whole window leaves this component's position in its parent unchanged, so the
    // peer's component is watched too. Without a peer the earlier watcher stays.
    if (auto* peer = getPeer())
        topLevelWatcher = std::make_unique<HeavyWeightWindowComponentWatcher>(peer->getComponent(), *this);
    attachment.view = std::make_unique<platform::NativeChildWindow>();
    attachment.view->setFrame(attachment.frame.toNearestInt());
    // The handle belongs to the previous view. Left in place, it would make attachNativeView
    // return early for an unchanged peer and leave the new view unattached.
    attachment.lastAttachedTo = nullptr;
    const bool attached = attachNativeView();
    if (resizeLocker != nullptr)
        resizeLocker->unlock(true);
    nativeViewAttached(*attachment.view);
    return attached;
}

bool HeavyWeightWindowComponent::attachNativeView()
{
    auto* peer = getPeer();
    if (peer == nullptr || attachment.view == nullptr)
        return false;
    void* handle = peer->getNativeHandle();
    // The same native window means the view is already in place, so repeated requests cost nothing
    // and do not notify again.
    if (handle == attachment.lastAttachedTo)
        return true;
    attachment.lastAttachedTo = handle;
    const bool recreated = attachment.view->attachTo(*peer);
    attachment.view->setFrame(attachment.frame.toNearestInt());
    // The old peer's window took the view down with it: clients must learn the new window's id.
    if (recreated)
        nativeViewAttached(*attachment.view);
    return true;
}

void HeavyWeightWindowComponent::setAcceptsFileDrags(bool accepts)
{
    if (attachment.view != nullptr)
        acceptsFileDrags = accepts;
}

void HeavyWeightWindowComponent::requestNativeViewAttach()
{
    attachPending = true;
    repaint();
}

void HeavyWeightWindowComponent::setNativeViewVisible(bool visible)
{
    attachment.visible = visible;
    showNativeViewAsStored();
}

void HeavyWeightWindowComponent::showNativeViewAsStored()
{
    if (attachment.view != nullptr)
    {
        attachment.view->setVisible(attachment.visible);
        attachment.view->setFrame(attachment.frame.toNearestInt());
    }
}

void HeavyWeightWindowComponent::addNativeViewListener(HeavyWeightListener* listener)
{
    if (listener != nullptr)
        nativeViewListeners.addIfNotAlreadyThere(listener);
}

void HeavyWeightWindowComponent::removeNativeViewListener(HeavyWeightListener* listener)
{
    nativeViewListeners.removeFirstMatchingValue(listener);
}

// Returns false and keeps the last frame when the component is empty or has no peer. With a locker
// that result becomes its resized flag.
bool HeavyWeightWindowComponent::updateNativeViewFrame()
{
    auto* top = getTopLevelComponent();
    if (getWidth() <= 0 || getHeight() <= 0 || top->getPeer() == nullptr)
        return false;
    // X11 keeps a child's position from its parent's top-left corner: no flip.
    attachment.frame = top->getLocalArea(this, getLocalBounds()).toDouble();
    if (attachment.view != nullptr)
        attachment.view->setFrame(attachment.frame.toNearestInt());
    return true;
}

bool HeavyWeightWindowComponent::updateNativeViewIfReady()
{
    // Without a locker no client thread draws in step with the frame: it is set at once.
    if (resizeLocker == nullptr)
    {
        updateNativeViewFrame();
        return true;
    }
    if (!resizeLocker->isReady())
    {
        // The timer calls updateNativeView every 200 ms, and that method stops it only after an
        // attempt gets through.
        startTimer(200);
        return false;
    }
    resizeLocker->lock();
    // The argument is evaluated before unlock is entered, so the frame changes while the lock is
    // still held and the flag tells whether it was set.
    resizeLocker->unlock(updateNativeViewFrame());
    return true;
}

void HeavyWeightWindowComponent::updateNativeView()
{
    if (!updateNativeViewIfReady())
        return;
    // Called directly so that listeners get the bounds even when the component's own size has not
    // changed.
    resized();
    stopTimer();
}

void HeavyWeightWindowComponent::peerChanged()
{
    // Attaching waits for paint, which runs once the component is being drawn in its new peer.
    attachPending = true;
    repaint();
}

void HeavyWeightWindowComponent::visibilityChangedInTree()
{
    // isShowing also takes hidden parents into account, and its result replaces whatever
    // setNativeViewVisible stored.
    attachment.visible = isShowing();
    showNativeViewAsStored();
    heavyWeightTellListeners(nativeViewListeners, [this](HeavyWeightListener& l) {
        l.nativeViewVisibilityChanged(attachment.view.get(), attachment.visible);
    });
    updateNativeViewIfReady();
}

void HeavyWeightWindowComponent::minimisationStateChanged(bool isNowMinimised)
{
    if (resizeLocker != nullptr)
        resizeLocker->setMinimised(isNowMinimised);
}

void HeavyWeightWindowComponent::paint(juce::Graphics& g)
{
    // Returning here leaves attachPending set, so a view created later is still checked against
    // the peer at the next paint.
    if (attachment.view == nullptr)
    {
        g.fillAll(juce::Colour(0xff000000));
        return;
    }
    if (attachPending)
    {
        attachNativeView();
        attachPending = false;
    }
}

void HeavyWeightWindowComponent::resized() { tellBoundsChanged(); }

void HeavyWeightWindowComponent::moved() { tellBoundsChanged(); }

void HeavyWeightWindowComponent::tellBoundsChanged()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    // Converts from screen to window coordinates: with the window's component at (100, 50) on
    // screen and this one at (110, 80), listeners get x 10 and y 30.
    const auto bounds = peer->getComponent().getLocalArea(nullptr, getScreenBounds());
    heavyWeightTellListeners(nativeViewListeners, [this, bounds](HeavyWeightListener& l) {
        // The view is null until createNativeView has run, and listeners are called even then.
        l.nativeViewBoundsChanged(attachment.view.get(), bounds.getX(), bounds.getY(), bounds.getWidth(),
                                  bounds.getHeight());
    });
}
} // namespace plinth
