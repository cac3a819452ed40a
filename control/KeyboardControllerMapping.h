#pragma once

#include "control/ControllerList.h"
#include "control/ControllerMapping.h"
#include "control/KeyboardEventMappingSet.h"

#include <memory>

namespace control
{
/** The computer keyboard's controller mapping (kind 0): its mapping set and the event pool that the
    main window feeds with key presses, connected to the set except while a learn dialog runs. */
class KeyboardControllerMapping : public ControllerMapping
{
public:
    KeyboardControllerMapping(ControlCenter& centre, AliasTranslator* aliases);
    ~KeyboardControllerMapping() override;

    /** Runs the keyboard learn dialog for the control, modally. */
    void editMapping(const ControlAddress& address, int index, LookAndFeelSource* lookAndFeelSource) override;
    int getControllerKind() const override { return 0; }

    KeyboardEventPool* getEventPool() const noexcept { return pool.get(); }
    KeyboardEventMappingSet& getKeyboardMappings() const noexcept
    {
        return static_cast<KeyboardEventMappingSet&>(*getInputMappings());
    }

private:
    core::Ref<KeyboardEventPool> pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardControllerMapping)
};

/** The process's keyboard controllers: the user's custom keyboard documents, loaded when the list is
    made, and the built-ins the application adds. */
class KeyboardControllerList : public ControllerList, private juce::DeletedAtShutdown
{
public:
    KeyboardControllerList();
    ~KeyboardControllerList() override;

    /** The instance, created on first use (once, however many threads ask at the same time). */
    static KeyboardControllerList& getInstance();
    /** The instance, or null when there is none. */
    static KeyboardControllerList* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();
    /** How many lists this process has constructed (for tests). */
    static int getNumConstructed() noexcept;
};

/** The ids of the two built-in keyboards, and of the two PC layouts shipped as documents. */
constexpr int32_t macQwertyKeyboardId = 2030492488;
constexpr int32_t macAzertyKeyboardId = 1901484378;
constexpr int32_t pcQwertyKeyboardId = 1516373522;
constexpr int32_t pcAzertyKeyboardId = 1385365412;

/** The document text of a keyboard layout from the one key table: 0 "Mac QWERTY", 1 "Mac AZERTY" (the
    built-ins), 2 "PC QWERTY", 3 "PC AZERTY" (the same keys with Ctrl for Command). */
juce::String makeBuiltinKeyboardDocument(int layout);
/** Both built-ins, QWERTY first, created through the controller factory. */
std::vector<core::Ref<Controller>> createBuiltinKeyboards();

/** The keyboard the program starts with: the stored id's controller when an id is stored, else the
    list's first, or its second for a French-speaking user when there are two or more. */
core::Ref<Controller> chooseKeyboardController(const ControllerListBase& list, bool hasStoredId, int32_t storedId,
                                               const juce::String& languageCode);
} // namespace control
