// A small program on the program framework, without skin or engine, for the tests that run it:
// "shell_test_program window" opens its main window (content: a plain component) and quits on
// SIGTERM; it prints "first launch" when the framework calls onFirstLaunch. Its command line needs
// that one argument ("mode") after the framework's flags.
#include "app/TarvelionProgram.h"
#include "app/program/CommandLineParser.h"
#include "app/program/Program.h"
#include "foundation/slyde/Values.h"
#include "settings/SettingsFile.h"

#include <iostream>

namespace
{
class ShellTestProgram final : public program::Program
{
public:
    ShellTestProgram()
        : Program("Shelltest", "Brennock", "com.brennock.shelltest", {}, program::Version(2, 1, 0, "Beta2"),
                  juce::URL("https://www.brennock.com"), juce::URL("https://www.brennock.com/midi-devices"))
    {
        auto& description = getWindowDescription();
        description.minimumWidth = 800;
        description.minimumHeight = 500;
        description.backgroundColour = juce::Colour(0xff204060);
    }

    void declareOptions(program::CommandLineParser& parser) override
    {
        parser.addStopFlag("help", "help", 'h');
        parser.addStopFlag("usage", "usage", 'u');
        parser.addArgument("mode");
    }

    int runProgram(const slyde::Properties&, const slyde::Values& values) override
    {
        const auto mode = values.get(0).toString();
        if (mode == "window")
            return runApplication(0);
        std::cout << "unknown mode " << mode.toStdString() << std::endl;
        return 2;
    }

    juce::Component* createMainComponent(plinth::WindowKioskMode*, juce::DocumentWindow*) override
    {
        auto* content = new juce::Component();
        content->setSize(10, 10);
        return content;
    }

    int initialiseServices() override
    {
        tarvelion_program::startTerminationWatch();
        return 0;
    }

    void shutdownServices() override { tarvelion_program::stopTerminationWatch(); }

    void onFirstLaunch() override { std::cout << "first launch" << std::endl; }
};
} // namespace

int main(int argc, char* argv[])
{
    tarvelion_program::installTerminationHandler();
    auto program = std::make_unique<ShellTestProgram>();
    const int result = program->run(argc, argv);
    program.reset();
    return result;
}
