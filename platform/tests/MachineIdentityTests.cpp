/*
 * Checks how a machine is identified from system files: a serial, the interface of the default
 * route and an interface's hardware address. The functions take their files or folders as
 * parameters, so the tests give them made-up ones in a scratch folder instead of the machine's
 * own. Failure is expected as an empty string or false.
 */
#include "platform/identity/MachineIdentity.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Owns a new folder named after the process id and deletes it with all its content at the end,
// also when an ASSERT leaves the test early. The folder member is initialised before the
// constructor body runs, which is what lets createDirectory use it.
struct IdentityScratch
{
    IdentityScratch() { folder.createDirectory(); }
    ~IdentityScratch() { folder.deleteRecursively(); }
    juce::File file(const juce::String& name, const juce::String& text) const
    {
        auto f = folder.getChildFile(name);
        f.replaceWithText(text);
        return f;
    }
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("identity-" + juce::String(::getpid()), "", false);
};
} // namespace

TEST(MachineIdentity, SerialComesFromTheFirstSourceHoldingAnId)
{
    IdentityScratch s;
    const auto missing = s.folder.getChildFile("missing");
    // Its parent folder does not exist either; the check after the loop shows that finding an id
    // in a source writes nothing here.
    const auto generated = s.folder.getChildFile("data/machine-id");
    struct Case
    {
        const char* what;
        juce::Array<juce::File> sources;
        const char* expected;
    };
    const Case cases[] {
        { "first",
          { s.file("a", "3d1219c7c4c5404aaa1f6d2a48adfda4\n"), s.file("b", "bbbb\n") },
          "3d1219c7c4c5404aaa1f6d2a48adfda4" },
        { "missing first", { missing, s.file("b", "bbbb\n") }, "bbbb" },
        { "empty first", { s.file("e", "\n"), s.file("b", "bbbb\n") }, "bbbb" },
        { "uninitialized first", { s.file("u", "uninitialized\n"), s.file("b", "bbbb\n") }, "bbbb" },
        { "first line only", { s.file("m", "  cccc  \nsecond\n") }, "cccc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::readMachineSerial(generated, c.sources), c.expected) << c.what;
    EXPECT_FALSE(generated.exists());
}

TEST(MachineIdentity, WithoutSourcesAnIdIsGeneratedOnceAndKept)
{
    IdentityScratch s;
    const juce::Array<juce::File> none { s.folder.getChildFile("missing") };
    // Two folder levels are missing here, so keeping the id requires creating them first.
    const auto generated = s.folder.getChildFile("data/tarvelion/machine-id");

    const auto first = platform::readMachineSerial(generated, none);
    EXPECT_EQ(first.length(), 32);
    EXPECT_TRUE(first.containsOnly("0123456789abcdef")) << first;
    EXPECT_EQ(generated.loadFileAsString(), first + "\n");
    EXPECT_EQ(platform::readMachineSerial(generated, none), first);

    // Where it cannot be kept there is no id: a fresh one at each start would be worse.
    const auto blocked = s.file("plain-file", "x").getChildFile("machine-id");
    // The would-be parent is a regular file, so no folder can be made there and the write has to
    // fail, whatever the user's rights.
    EXPECT_EQ(platform::readMachineSerial(blocked, none), "");
}

TEST(MachineIdentity, DefaultRouteInterface)
{
    IdentityScratch s;
    const juce::String header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case
    {
        const char* what;
        juce::String rows;
        const char* expected;
    };
    // A default route has destination and mask 00000000. With two of them the lower metric wins,
    // 100 over 600, although it is listed second; the route that is down differs in its flags,
    // 0002 against 0003.
    const Case cases[] {
        { "one default",
          "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\neth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFF"
          "F"
          "\t0\t0\t0\n",
          "eth0" },
        { "lowest metric",
          "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\nenp3s0\t00000000\t0100A8C0\t0003\t0\t0\t100\t"
          "0"
          "0000000\t0\t0\t0\n",
          "enp3s0" },
        { "route down", "eth1\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "" },
        { "no default", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "" },
        { "header only", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::findDefaultRouteInterface(s.file("route", header + c.rows)), c.expected) << c.what;
    EXPECT_EQ(platform::findDefaultRouteInterface(s.folder.getChildFile("missing")), "");
}

TEST(MachineIdentity, HardwareAddress)
{
    IdentityScratch s;
    const auto net = s.folder.getChildFile("net");
    const std::pair<const char*, const char*> interfaces[] {
        { "eth0", "02:FC:00:0a:bb:01\n" },
        { "tun0", "\n" },
        { "short", "02:fc:00\n" },
        { "bad", "02:fc:00:0a:bb:zz\n" },
    };
    for (const auto& [name, text] : interfaces)
    {
        net.getChildFile(name).createDirectory();
        net.getChildFile(name).getChildFile("address").replaceWithText(text);
    }

    juce::uint8 address[6] { 9, 9, 9, 9, 9, 9 };
    ASSERT_TRUE(platform::readHardwareAddress("eth0", address, net));
    const juce::uint8 expected[6] { 0x02, 0xfc, 0x00, 0x0a, 0xbb, 0x01 };
    EXPECT_TRUE(std::equal(std::begin(address), std::end(address), std::begin(expected)));

    for (const char* name : { "tun0", "short", "bad", "missing", "", "..", "../eth0" })
    {
        juce::uint8 untouched[6] { 7, 7, 7, 7, 7, 7 };
        EXPECT_FALSE(platform::readHardwareAddress(name, untouched, net)) << name;
        // In "bad" the first five pairs are valid hex and only the last is not, so an intact first
        // byte shows that it is not stored until the whole address has been parsed.
        EXPECT_EQ(untouched[0], 7) << name;
    }
}
