#pragma once

#include "app/aliases/AliasRegistryRefill.h"
#include "app/preferences/KeyboardSettings.h"
#include "control/ControlCenter.h"

#include <memory>

namespace tarvelion_program
{
/** The program's controllers from start-up to shut-down: they fill the alias registry, the mapping presets and
    plug-in, the keyboard list with the two built-ins, and set up the keyboard's controller mapping from
    its setting (the keyboard group ends the list). Message thread. */
class ProgramControllers
{
public:
    /** The controller factory already has the program's controllers folder; the alias registry is
        the program's (it outlives the controllers). */
    explicit ProgramControllers(control::AliasTranslator& aliases);
    /** Clears the controller mappings and ends what the start-up made (the control centre stays). */
    ~ProgramControllers();

    /** The main window exists: it feeds the keyboard, and the start-up registration ends; from
        then on every registration run refills the aliases. */
    void attachMainWindow(juce::Component& mainWindow);
    void detachMainWindow(juce::Component& mainWindow);
    /** After the session: the MIDI controller list with the built-in controllers, the MIDI set-up on
        the control centre, its mappings rebuilt from the stored slots, and the scan of the MIDI
        inputs, whose devices the set-up takes on. */
    void startMidi();

    tarvelion_engine::KeyboardControllerMapping& getKeyboard() noexcept { return *keyboard; }
    /** The program's alias translator (the remote server reads it). */
    control::AliasTranslator& getAliases() noexcept { return aliases; }

private:
    /** The aliases were made anew after a registration run: pending mappings resolve. */
    void aliasesRefilled();

    control::ControlCenter& centre;
    control::AliasTranslator& aliases;
    core::Ref<tarvelion_engine::KeyboardControllerMapping> keyboard;
    int generation = 0;
    std::unique_ptr<AliasRegistryRefill> aliasRefill;
};
} // namespace tarvelion_program
