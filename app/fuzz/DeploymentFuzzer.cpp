// libFuzzer target of the deployment file (deployment-file), the KEY=value lines that name the
// online services' hosts and credentials: written as deployment.conf (readable by its owner only)
// and read as the program reads it at its start, then every key the program asks for, with the
// hosts and the addresses made of them. Any input must read without a crash, a sanitizer report,
// a leak or a stall.

#include "app/program/DeploymentConfiguration.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using core::fuzzing::Target;

juce::File folder()
{
    static const juce::File made = [] {
        const char* scratch = std::getenv("TARVELION_FUZZ_SCRATCH");
        auto file = juce::File(scratch != nullptr ? juce::String(scratch) : juce::String("/tmp"))
                        .getNonexistentChildFile("tarvelion-deployment-fuzz-" + juce::String(::getpid()), "", false);
        file.createDirectory();
        static std::string path;
        path = file.getFullPathName().toStdString();
        std::atexit([] { juce::File(juce::String(path)).deleteRecursively(false); });
        return file;
    }();
    return made;
}

void readDeployment(const uint8_t* data, size_t size)
{
    const auto file = folder().getChildFile("deployment.conf");
    file.replaceWithData(data, size);
    ::chmod(file.getFullPathName().toRawUTF8(), 0600);
    const auto configuration = program::DeploymentConfiguration::load(folder());
    const auto& values = configuration.getValues();
    for (const auto& key : values.getAllKeys())
    {
        (void) configuration.get(key);
        (void) configuration.getHostName(key);
        (void) configuration.getServerURL(key, "/quendle/inapp/inapplist_desktop.json").toString(true);
        (void) program::DeploymentConfiguration::getHostOf(configuration.get(key));
    }
}

/** The example the program ships, with a value for each key, and lines it must skip. */
void writeDeploymentSeeds(const juce::File& seeds)
{
    const auto example = core::fuzzing::seedSourceFolder().getChildFile("deployment.conf.example");
    if (example.existsAsFile())
    {
        example.copyFileTo(seeds.getChildFile("example"));
        juce::StringArray filled;
        for (const auto& line : juce::StringArray::fromLines(example.loadFileAsString()))
            filled.add(line.endsWithChar('=') ? line + "https://User@Host.example:8443/path?q=1#f" : line);
        core::fuzzing::writeSeed(seeds, "filled", filled.joinIntoString("\n"));
    }
    core::fuzzing::writeSeed(seeds, "odd",
                             "=value\nKEY\n key = spaced \nUPDATE_HOST=http://[::1]:80\r\n"
                             "STORE_HOST=good.example@other.example\n# comment=1\n");
}

std::vector<Target> deploymentTargets()
{
    return { { "deployment-file", Target::Format::bytes, readDeployment, writeDeploymentSeeds, {} } };
}
} // namespace

TARVELION_FUZZ_TARGETS(deploymentTargets)
