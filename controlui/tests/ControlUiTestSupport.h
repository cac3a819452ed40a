#pragma once

// The mapping editor tests' world: the keyboard tests' control centre and session stand-in, the
// program's controller factory on a folder of the test's own, a keyboard list and mapping, and a
// watcher that answers the modal windows (information window, confirmations, menus) a click opens.

#include "control/ControllerFactory.h"
#include "control/tests/KeyboardTestSupport.h"
#include "controlui/ControllerMappingEditor.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace control::test
{
/** Labelled controls for the tree's search: "Pad Volume" of "Mixer", "Level" of "Pad Vol Owner",
    "Volume of pad" of "Mixer", "Pad" of "Volumes" (pad only in the label, vol only in the owner). */
inline void addSearchControls(SessionStandIn& session)
{
    const std::pair<const char*, const char*> controls[] = {
        { "Pad Volume", "Mixer" }, { "Level", "Pad Vol Owner" }, { "Volume of pad", "Mixer" }, { "Pad", "Volumes" }
    };
    uint16_t id = 1;
    for (const auto& [label, owner] : controls)
        session
            .add(ControlAddress(40, 1, id++), juce::String(label).removeCharacters(" "), owner, ControlValue::logicType)
            .label = label;
}

/** A built-in keyboard controller with that description. */
inline core::Ref<Controller> builtinKeyboard(const juce::String& model, const juce::String& manufacturer = "Maker",
                                             const juce::String& version = "1.0", int id = 5)
{
    const juce::String text = "<main><version major=\"1\" minor=\"0\"/><controller kind=\"keyboard\"><id ID=\""
                              + juce::String(id) + "\"/><properties Model=\"" + model + "\" Manufacturer=\""
                              + manufacturer + "\" Version=\"" + version
                              + "\" Publisher=\"Pub\"/><icon/><mappings><input-mappings/><output-mappings/>"
                                "</mappings></controller></main>";
    return core::Ref<Controller>(new BuiltinController(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

inline juce::String modelOf(const core::Ref<Controller>& controller)
{
    return controller != nullptr ? controller->getDocument().getInfo().getProperty(ControllerInfo::model)
                                 : juce::String("(none)");
}

/** Answers each modal component as it appears (the answer is its modal result) and records the
    names of the components it saw. */
class ModalAnswers : private juce::Timer
{
public:
    /** The answer for a component; by default 0 (Cancel, or a dismissed menu). */
    explicit ModalAnswers(std::function<int(juce::Component&)> answerFor = {}) : answer(std::move(answerFor))
    {
        startTimer(20);
    }
    ~ModalAnswers() override { stopTimer(); }

    std::vector<std::string> seen;

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr || modal == last)
            return;
        last = modal;
        seen.push_back(modal->getName().toStdString());
        modal->exitModalState(answer != nullptr ? answer(*modal) : 0);
    }

    std::function<int(juce::Component&)> answer;
    juce::Component* last = nullptr;
};

/** The first alert window on the desktop whose title or message holds the text; null when none. */
inline juce::AlertWindow* findAlertSaying(const juce::String& text)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
            if (alert->getDescription().contains(text)) // the title, ". " and the message
                return alert;
    return nullptr;
}

/** The keyboard world with the factory's folders in a folder of the test's own, a list and a
    keyboard mapping on the world's centre. */
struct ControlUiWorld : ::testing::Test
{
    ControlUiWorld() { ControllerFactory::getInstance().setControllersFolder(folder); }
    ~ControlUiWorld() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        mapping->setController(nullptr);
        list.clear();
        ControllerFactory::deleteInstance();
        folder.deleteRecursively();
    }

    juce::File keyboardFolder() const { return ControllerFactory::getInstance().getFolder(0); }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder { "/tmp/tarvelion-controlui-" + juce::String(getpid()) };
    KeyboardWorld world { addSearchControls };
    ControllerList list;
    core::Ref<KeyboardControllerMapping> mapping { new KeyboardControllerMapping(world.centre, &world.aliases) };
};
} // namespace control::test
