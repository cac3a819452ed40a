#include "foundation/machine/ComputerId.h"
#include "foundation/machine/MachineServices.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
juce::String run(const juce::StringArray& argv)
{
    juce::ChildProcess p;
    return p.start(argv) ? p.readAllProcessOutput() : juce::String();
}

// The identifier text worked out without the code under test: the machine id file, and the
// default route's interface and its address as iproute2 reports them.
juce::String expectedIdentifierText()
{
    juce::String serial;
    for (const char* source : { "/etc/machine-id", "/var/lib/dbus/machine-id" })
        if (serial.isEmpty())
            serial = juce::File(source).loadFileAsString().trim();

    juce::String mac;
    juce::StringArray route;
    route.addTokens(run({ "ip", "-o", "route", "show", "default" }).upToFirstOccurrenceOf("\n", false, false), " ", "");
    if (const auto dev = route.indexOf("dev"); dev >= 0 && dev + 1 < route.size())
    {
        juce::StringArray link;
        link.addTokens(run({ "ip", "-o", "link", "show", "dev", route[dev + 1] }), " \\", "");
        link.removeEmptyStrings();
        if (const auto ether = link.indexOf("link/ether"); ether >= 0)
            mac = link[ether + 1].toLowerCase();
    }
    return serial + "-" + mac;
}

juce::int64 hash101(const juce::String& text)
{
    juce::uint64 h = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101 + static_cast<juce::uint64>(p.getAndAdvance());
    return static_cast<juce::int64>(h);
}
} // namespace

TEST(ComputerId, IsTheHashOfMachineIdAndDefaultRouteMac)
{
    if (!juce::File("/etc/machine-id").existsAsFile())
        std::cout << "no /etc/machine-id here: the identifier comes from a fallback source\n";
    const auto text = expectedIdentifierText();
    EXPECT_EQ(machine::getComputerIdText(), text);

    auto expected = hash101(text);
    if (expected == 0)
        expected = -1;
    EXPECT_EQ(machine::getComputerId(), expected);

    const auto hex = machine::getComputerIdHex();
    EXPECT_TRUE(hex.containsOnly("0123456789abcdef")) << hex;
    EXPECT_EQ(hex.toStdString(), (std::stringstream() << std::hex << static_cast<juce::uint64>(expected)).str());
}

TEST(ComputerId, ReadersDuringTheBackgroundComputationGetItsResult)
{
    machine::initialise(true);
    machine::initialise(true); // a second start while the retriever exists does nothing
    std::vector<juce::int64> seen(8, 0);
    std::vector<std::thread> readers;
    tarvelion::test::ThreadJoiner joinReaders(readers);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&seen, i] { seen[i] = machine::getComputerId(); });
    for (auto& t : readers)
        t.join();
    machine::shutdown();
    const auto expected = hash101(expectedIdentifierText());
    for (auto id : seen)
        EXPECT_EQ(id, expected);
}

TEST(ComputerIdDeathTest, StartingWithoutIdentificationSwitchesItOff)
{
    // A fresh process: the identifier is process-wide and cannot be switched on again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            machine::initialise(false);
            const bool off = machine::getComputerId() == 0 && machine::getComputerIdHex() == "0";
            machine::initialise(true); // no retriever was made, so this one starts
            const bool stillOff = machine::getComputerId() == 0;
            machine::shutdown();
            std::exit(off && stillOff ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
