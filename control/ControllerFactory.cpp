/*
 * Keeps each custom controller in a ".mappings" file of its own, in one folder per kind, and
 * creates, finds and deletes controllers by way of those files. setControllersFolder has to
 * succeed first: until then getFolder answers an invalid file, which getFileForId passes on and at
 * which createNewController and loadControllers stop. createController builds on
 * createNewController and saves the filled document at once.
 */
#include "control/ControllerFactory.h"

#include "control/ControllerList.h"
#include "foundation/realtime/SharedInstance.h"

#include <atomic>

namespace control
{
namespace
{
using ControllerFactoryHolder = realtime::SharedInstance<ControllerFactory>;
// Counts constructions and never goes down, so a factory made again after deleteInstance raises it
// to 2.
std::atomic<int> controllerFactoriesConstructed { 0 };
} // namespace

ControllerFactory::ControllerFactory() : ids(juce::Time::currentTimeMillis()) { ++controllerFactoriesConstructed; }

// JUCE may delete the instance at shutdown without going through deleteInstance, so the destructor
// itself tells the holder to drop its pointer.
ControllerFactory::~ControllerFactory() { ControllerFactoryHolder::forget(this); }

ControllerFactory& ControllerFactory::getInstance()
{
    // The constructor never asks for its own instance, so get never answers null here.
    return *ControllerFactoryHolder::get([] { return new ControllerFactory(); });
}

ControllerFactory* ControllerFactory::getInstanceWithoutCreating() noexcept
{
    return ControllerFactoryHolder::getWithoutCreating();
}

void ControllerFactory::deleteInstance() { ControllerFactoryHolder::end(); }

int ControllerFactory::getNumConstructed() noexcept { return controllerFactoriesConstructed.load(); }

void ControllerFactory::setControllersFolder(const juce::File& applicationDataFolder)
{
    const juce::File controllers = applicationDataFolder.getChildFile("Controllers");
    const juce::File keyboard = controllers.getChildFile("Keyboard"), midi = controllers.getChildFile("Midi");
    keyboard.createDirectory();
    midi.createDirectory();
    // Registers both folders or neither; after a failure, folders registered by an earlier call
    // stay in use.
    if (keyboard.isDirectory() && midi.isDirectory())
    {
        folders[XmlControllerDocument::keyboard] = keyboard;
        folders[XmlControllerDocument::midi] = midi;
    }
}

juce::File ControllerFactory::getFolder(int kind) const
{
    const auto found = folders.find(kind);
    return found != folders.end() ? found->second : juce::File();
}

int32_t ControllerFactory::newId(int) { return ids.nextInt(); }

juce::File ControllerFactory::getFileForId(int kind, int32_t id) const
{
    // Id -42 gives "-42.mappings" in the folder of its kind.
    const juce::File folder = getFolder(kind);
    return folder == juce::File() ? juce::File() : folder.getChildFile(juce::String(id) + ".mappings");
}

core::Ref<Controller> ControllerFactory::createNewController(int kind)
{
    // Has to come before the search for an id: without a folder the file is invalid and never
    // exists, so the loop would accept the first id and the controller would have no file.
    if (getFolder(kind) == juce::File())
        return nullptr;
    // An id whose file exists belongs to another controller, whose document opening it would take over.
    int32_t id = newId(kind);
    while (getFileForId(kind, id).exists())
        id = newId(kind);
    core::Ref<Controller> controller(new CustomController(getFileForId(kind, id), kind, false));
    controller->getDocument().setId(id);
    return controller;
}

core::Ref<Controller> ControllerFactory::createController(int kind, const ControllerInfo& info,
                                                          const juce::XmlElement* mappings)
{
    core::Ref<Controller> controller = createNewController(kind);
    if (controller == nullptr)
        return nullptr;
    auto& document = controller->getDocument();
    document.setInfo(info);
    // Copying the mappings schedules no save, so they have to be in place before the save below.
    if (mappings != nullptr)
        document.setMappings(*mappings);
    // A failure keeps the changed mark; the save timer tries again and reports it.
    document.save(false, false);
    return controller;
}

core::Ref<Controller> ControllerFactory::createBuiltinController(const void* documentData, size_t numBytes)
{
    return core::Ref<Controller>(new BuiltinController(documentData, numBytes));
}

core::Ref<Controller> ControllerFactory::createCustomController(const juce::File& file, int kind, bool kindOnly)
{
    return core::Ref<Controller>(new CustomController(file, kind, kindOnly));
}

void ControllerFactory::loadControllers(int kind, ControllerListBase& list)
{
    const juce::File folder = getFolder(kind);
    if (folder == juce::File())
        return;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*.mappings;*.mappings.xml", juce::File::findFiles))
    {
        // Opened for its kind only, so files of another kind cost little; just the matching ones
        // are read again in full, and one whose reload fails is left out.
        core::Ref<Controller> controller(
            new CustomController(entry.getFile(), XmlControllerDocument::undetermined, true));
        auto& document = controller->getDocument();
        if (document.getKind() == kind && document.reload())
            list.addController(controller, false, true, false);
    }
}

bool ControllerFactory::deleteControllerFile(Controller& controller)
{
    if (controller.isBuiltin())
        return false;
    auto& document = controller.getDocument();
    if (!document.getFile().deleteFile())
        return false;
    // Reached only once the file is gone, so a failed deletion leaves the document as it was.
    // setFile marks the document as changed, so the flag is cleared after it; stopping the timer
    // drops a save still waiting.
    document.setFile(juce::File());
    document.setChangedFlag(false);
    document.stopTimer();
    return true;
}
} // namespace control
