/*
 * Routes key events from the pool to the keyboard mappings, and during a learn dialog to the learn
 * engine instead. The route is the connection of the pool's output pin, which editMapping moves
 * before the modal loop and moves back after it. The list of keyboards is a separate, process-wide
 * instance that loads its controllers while it is being constructed.
 */
#include "control/KeyboardControllerMapping.h"

#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "control/KeyboardLiveMapper.h"
#include "foundation/realtime/SharedInstance.h"

#include <atomic>

namespace control
{
namespace
{
using KeyboardControllerListHolder = realtime::SharedInstance<KeyboardControllerList>;
std::atomic<int> keyboardControllerListsConstructed { 0 };
} // namespace

// The set made here is what lets getKeyboardMappings cast the base's input mappings without a
// check.
KeyboardControllerMapping::KeyboardControllerMapping(ControlCenter& centre, AliasTranslator* aliases)
    : ControllerMapping(new KeyboardEventMappingSet(centre), nullptr, aliases), pool(new KeyboardEventPool())
{
    pool->getOutputPin()->connect(getKeyboardMappings().getInputPin());
}

KeyboardControllerMapping::~KeyboardControllerMapping()
{
    // Unhooked while both ends still exist: the base class, which was given the set, is destroyed
    // only after this body.
    pool->getOutputPin()->disconnect(getKeyboardMappings().getInputPin());
    pool = nullptr;
}

void KeyboardControllerMapping::editMapping(const ControlAddress& address, int index,
                                            LookAndFeelSource* lookAndFeelSource)
{
    auto& set = getKeyboardMappings();
    const auto key = set.makeMapping(address);
    auto mapper = std::make_unique<KeyboardLiveMapper>(set, key, index);
    auto* window = mapper->createWindow(lookAndFeelSource);
    window->addKeyListener(pool.get());

    // Every key now goes to the learn engine, not to the mappings.
    pool->getOutputPin()->disconnect(set.getInputPin());
    pool->getOutputPin()->connect(mapper->getEventPin());
    ControlDescription description;
    // Asked once and remembered, so that the disconnect after the loop matches the connect before
    // it. For an alert-sound control the engine's output also feeds the set while the dialog is
    // open.
    const bool passOn = set.getControlCenter().findControlDescription(address, description) && description.alertSound;
    if (passOn)
        mapper->getOutputPin()->connect(set.getInputPin());

    window->setAlwaysOnTop(true);
    window->enterModalState(true);
    window->toFront(true);
    window->grabKeyboardFocus();
    // Blocks here until the dialog is dismissed, while key events are still delivered; the pins
    // must therefore be connected before it.
    window->runModalLoop();

    if (passOn)
        mapper->getOutputPin()->disconnect(set.getInputPin());
    // The engine is cut off and the normal route restored before the mapper is destroyed, so the
    // pool never sends to a dead pin.
    pool->getOutputPin()->disconnect(mapper->getEventPin());
    pool->getOutputPin()->connect(set.getInputPin());
    window->removeKeyListener(pool.get());
    mapper->closeWindow();
    mapper.reset();
}

//======================================================================================================

KeyboardControllerList::KeyboardControllerList()
{
    ++keyboardControllerListsConstructed;
    ControllerFactory::getInstance().loadControllers(0, *this);
}

// Shutdown may delete the list without going through deleteInstance, so the destructor itself
// tells the holder.
KeyboardControllerList::~KeyboardControllerList() { KeyboardControllerListHolder::forget(this); }

KeyboardControllerList& KeyboardControllerList::getInstance()
{
    // The constructor never asks for its own instance, so get never answers null here.
    return *KeyboardControllerListHolder::get([] { return new KeyboardControllerList(); });
}

KeyboardControllerList* KeyboardControllerList::getInstanceWithoutCreating() noexcept
{
    return KeyboardControllerListHolder::getWithoutCreating();
}

void KeyboardControllerList::deleteInstance() { KeyboardControllerListHolder::end(); }

int KeyboardControllerList::getNumConstructed() noexcept { return keyboardControllerListsConstructed.load(); }
} // namespace control
