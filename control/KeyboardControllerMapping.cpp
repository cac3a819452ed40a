#include "control/KeyboardControllerMapping.h"

#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "control/KeyboardLiveMapper.h"

namespace control
{
namespace
{
KeyboardControllerList* keyboardControllerListInstance = nullptr;
} // namespace

KeyboardControllerMapping::KeyboardControllerMapping(ControlCenter& centre, AliasTranslator* aliases)
    : ControllerMapping(new KeyboardEventMappingSet(centre), nullptr, aliases), pool(new KeyboardEventPool())
{
    pool->getOutputPin()->connect(getKeyboardMappings().getInputPin());
}

KeyboardControllerMapping::~KeyboardControllerMapping()
{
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
    const bool passOn = set.getControlCenter().findControlDescription(address, description) && description.alertSound;
    if (passOn)
        mapper->getOutputPin()->connect(set.getInputPin());

    window->setAlwaysOnTop(true);
    window->enterModalState(true);
    window->toFront(true);
    window->grabKeyboardFocus();
    window->runModalLoop();

    if (passOn)
        mapper->getOutputPin()->disconnect(set.getInputPin());
    pool->getOutputPin()->disconnect(mapper->getEventPin());
    pool->getOutputPin()->connect(set.getInputPin());
    window->removeKeyListener(pool.get());
    mapper->closeWindow();
    mapper.reset();
}

//======================================================================================================

KeyboardControllerList::KeyboardControllerList() { ControllerFactory::getInstance().loadControllers(0, *this); }

KeyboardControllerList::~KeyboardControllerList()
{
    if (keyboardControllerListInstance == this)
        keyboardControllerListInstance = nullptr;
}

KeyboardControllerList& KeyboardControllerList::getInstance()
{
    if (keyboardControllerListInstance == nullptr)
        keyboardControllerListInstance = new KeyboardControllerList();
    return *keyboardControllerListInstance;
}

void KeyboardControllerList::deleteInstance() { delete keyboardControllerListInstance; }
} // namespace control
