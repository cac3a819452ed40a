/*
 * Every accessor looks its object up again on each call, so nothing here goes stale when the
 * program starts or ends. Value getters mostly pass a lambda to askProgram, which falls back to a
 * default result, while reference getters end in accessorOutOfLifetime when the pointer is null.
 * The control centre comes from its own class and not from the program object, so the two can be
 * present or absent independently.
 */
#include "app/Accessors.h"

#include "app/program/Program.h"
#include "control/ControlCenter.h"
#include "settings/SettingsFile.h"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace tarvelion_program
{
namespace
{
/** A reference asked for while its object does not exist: going on would use a null reference. */
[[noreturn]] void accessorOutOfLifetime(const char* what)
{
    // The message is written before jassertfalse, which may break into a debugger, and before
    // abort, which runs no destructors.
    std::cerr << "Asked for " << what << " while there is none." << std::endl;
    jassertfalse;
    std::abort();
}

program::Program& requireProgram()
{
    auto* running = program::Program::getInstance();
    // The dereference below relies on accessorOutOfLifetime never returning.
    if (running == nullptr)
        accessorOutOfLifetime("the program");
    return *running;
}

/** The running program's answer, or the value's default without a program. */
template <typename Answer>
auto askProgram(Answer&& answer) -> decltype(answer(std::declval<program::Program&>()))
{
    if (auto* running = program::Program::getInstance())
        return answer(*running);
    // The result type is deduced from the lambda, so this gives an empty string, file or URL, or
    // false for a bool. A lambda returning void would not compile here.
    return {};
}
} // namespace

juce::String getProgramName()
{
    return askProgram([](program::Program& running) { return running.getName(); });
}

juce::String getProgramFullName()
{
    return askProgram([](program::Program& running) { return running.getFullName(); });
}

juce::String getProgramNameAndVersion()
{
    return askProgram([](program::Program& running) { return running.getNameAndVersion(); });
}

juce::String getCompanyName()
{
    return askProgram([](program::Program& running) { return running.getCompanyName(); });
}

juce::String getBundleIdentifier()
{
    return askProgram([](program::Program& running) { return running.getBundleIdentifier(); });
}

juce::String getAnalyticsTrackingId()
{
    return askProgram([](program::Program& running) { return running.getAnalyticsTrackingId(); });
}

juce::File getDataFolder()
{
    return askProgram([](program::Program& running) { return running.getDataFolder(); });
}

juce::File getDocumentsFolder()
{
    return askProgram([](program::Program& running) { return running.getDocumentsFolder(); });
}

juce::File getApplicationFolder()
{
    // The command line's first argument names the executable once the program has run it; before
    // that (and in a test process) the system's record of the running file answers.
    if (auto* running = program::Program::getInstance(); running != nullptr && !running->getArguments().isEmpty())
        return running->getExecutableFile();
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

const program::Version& getVersion() { return requireProgram().getVersion(); }

juce::URL getWebsiteUrl(bool devicesPage)
{
    return askProgram([devicesPage](program::Program& running) { return running.getWebsiteUrl(devicesPage); });
}

settings::SettingsFile& getSettings()
{
    // The program can exist without a settings file, so the two cases are tested separately and
    // stop with different messages.
    auto* file = requireProgram().getSettings();
    if (file == nullptr)
        accessorOutOfLifetime("the settings file");
    return *file;
}

control::ControlCenter& getControlCenter()
{
    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (centre == nullptr)
        accessorOutOfLifetime("the control centre");
    return *centre;
}

bool saveSettings()
{
    // Having no program also gives false, so a caller cannot tell that from a failed save.
    return askProgram([](program::Program& running) { return running.saveSettings(); });
}

void setUserIdentity(const juce::String& userName, const juce::String& email)
{
    // With nothing to return, this tests the pointer itself instead of using askProgram; without a
    // program the call is dropped silently.
    if (auto* running = program::Program::getInstance())
        running->setUserIdentity(userName, email);
}

void togglePreferences()
{
    if (auto* running = program::Program::getInstance())
        running->togglePreferences();
}

bool isPreferencesVisible()
{
    return askProgram([](program::Program& running) { return running.isPreferencesVisible(); });
}
} // namespace tarvelion_program
