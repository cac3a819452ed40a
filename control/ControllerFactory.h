#pragma once

#include "control/Controller.h"

#include <map>

namespace control
{
class ControllerListBase;

/** Creates, loads and deletes controllers in one folder per kind ("Controllers/Keyboard" for 0,
    "Controllers/Midi" for 1). A kind without a folder gets no controllers. The application owns
    the instance from start-up to shut-down. Message thread only. */
class ControllerFactory : private juce::DeletedAtShutdown
{
public:
    ControllerFactory();
    ~ControllerFactory();

    /** The instance, created on first use (once, however many threads ask at the same time). */
    static ControllerFactory& getInstance();
    /** The instance, or null when there is none. */
    static ControllerFactory* getInstanceWithoutCreating() noexcept;
    /** Deletes the instance; a later getInstance makes a new one, without a controllers folder. */
    static void deleteInstance();
    /** How many factories this process has constructed (for tests). */
    static int getNumConstructed() noexcept;

    /** Creates "Controllers/Keyboard" and "Controllers/Midi" in the data folder; registers both only
        when both exist. */
    void setControllersFolder(const juce::File& applicationDataFolder);
    /** An invalid file for a kind without a folder. */
    juce::File getFolder(int kind) const;

    /** The next id of the factory's one generator (seeded from the clock); may be negative. */
    int32_t newId(int kind);
    /** Restarts the id generator from a seed, so that a run of ids can be replayed. */
    void seedIds(int64_t seed) { ids.setSeed(seed); }
    /** "<folder>/<id>.mappings"; an invalid file for a kind without a folder. */
    juce::File getFileForId(int kind, int32_t id) const;

    /** A custom controller on a new file named after an id no file of the folder uses yet. */
    core::Ref<Controller> createNewController(int kind);
    /** createNewController with the description and (when given) a copy of the mappings, saved at
        once without a dialog or a failure message. */
    core::Ref<Controller> createController(int kind, const ControllerInfo& info,
                                           const juce::XmlElement* mappings = nullptr);
    core::Ref<Controller> createBuiltinController(const void* documentData, size_t numBytes);
    core::Ref<Controller> createCustomController(const juce::File& file, int kind, bool kindOnly);

    /** Adds the custom controllers of the kind found in its folder ("*.mappings", "*.mappings.xml"). */
    void loadControllers(int kind, ControllerListBase& list);
    /** Deletes a custom controller's file; its document then has no file and writes nothing again. */
    bool deleteControllerFile(Controller& controller);

private:
    std::map<int, juce::File> folders;
    juce::Random ids;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerFactory)
};
} // namespace control
