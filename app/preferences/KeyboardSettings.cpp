#include "app/preferences/KeyboardSettings.h"

#include "app/preferences/pages/KeyboardSettingsComponent.h"
#include "control/ControlCenter.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "settings/lexarium/SystemLanguage.h"

namespace tarvelion_engine
{
namespace
{
// Message thread. The control centre holds the mapping; this only names it while the keyboard
// group lives (the mapping clears it when it goes first).
KeyboardControllerMapping* keyboardMapping = nullptr;
bool keyboardCreated = false;

settings::SettingsManager* keyboardSettingsManager()
{
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    return manager != nullptr && manager->hasSetting(settingIds::keyboardControllerMapping) ? manager : nullptr;
}
} // namespace

KeyboardControllerMapping::KeyboardControllerMapping(control::ControlCenter& controlCenter,
                                                     control::AliasTranslator* aliases)
    : control::KeyboardControllerMapping(controlCenter, aliases), centre(controlCenter)
{
}

KeyboardControllerMapping::~KeyboardControllerMapping()
{
    if (keyboardMapping == this)
        keyboardMapping = nullptr;
}

void KeyboardControllerMapping::controllerChangedHook()
{
    if (centre.getNumControllerMappings(0) < 1)
        return;
    auto* manager = keyboardSettingsManager();
    if (manager == nullptr)
        return;
    const auto controller = getController();
    const int id = controller != nullptr ? controller->getId() : 0;
    manager->setValue(settingIds::keyboardControllerMapping,
                      settings::PropertyValue(settings::ControllerMappingPropertyValue({}, {}, id)));
}

//==================================================================================================
KeyboardSettings::~KeyboardSettings()
{
    keyboardCreated = false;
    control::KeyboardControllerList::deleteInstance();
    keyboardMapping = nullptr;
}

std::unique_ptr<juce::Component> KeyboardSettings::createComponent()
{
    return std::make_unique<KeyboardSettingsComponent>();
}

void KeyboardSettings::setUpKeyboardController(control::AliasTranslator* aliases)
{
    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (centre == nullptr)
        return;
    // Only the controller id of the stored value counts.
    int storedId = 0;
    if (auto* manager = keyboardSettingsManager())
        if (const auto* value = dynamic_cast<const settings::ControllerMappingPropertyValue*>(
                &manager->getValue(settingIds::keyboardControllerMapping).getCustomValue()))
            storedId = value->getControllerId();

    if (!keyboardCreated || keyboardMapping == nullptr)
        keyboardMapping = new KeyboardControllerMapping(*centre, aliases);
    core::Ref<KeyboardControllerMapping> mapping(keyboardMapping);
    // Registered before it gets its keyboard, so that the keyboard chosen for a first start (no
    // stored id) is stored too; an id that no keyboard has stays stored as it was.
    centre->setControllerMapping(mapping.get());
    keyboardCreated = true;

    mapping->setController(control::chooseKeyboardController(control::KeyboardControllerList::getInstance(),
                                                             storedId != 0, storedId,
                                                             lexarium::getSystemLanguage().getCode()));
}

KeyboardControllerMapping* KeyboardSettings::getKeyboardControllerMapping() noexcept { return keyboardMapping; }
} // namespace tarvelion_engine
