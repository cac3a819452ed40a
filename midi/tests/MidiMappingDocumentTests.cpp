// The "input-mappings" element: read into a mapping table and written back.
#include "midi/tests/MidiMapsTestSupport.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using midi::test::MapsWorld;

/** A scratch folder under /tmp named with the process id. */
struct DocumentScratch
{
    // The folder member is initialised before this body runs, so leftovers of an earlier process
    // with the same id are deleted before the folder is made afresh. The order matters: created
    // first, it would be deleted again.
    DocumentScratch() { folder.deleteRecursively(), folder.createDirectory(); }
    // Runs also when an ASSERT leaves the test early, so the written files do not stay behind.
    ~DocumentScratch() { folder.deleteRecursively(); }
    const juce::File folder = juce::File("/tmp").getChildFile("tarvelion-midi-maps-" + juce::String(::getpid()));
};

/** xmllint over the file: its exit code, and its output. */
std::pair<int, juce::String> documentXmllint(const juce::StringArray& arguments, const juce::File& file)
{
    // The arguments go over as an array and not as one command line, so an XPath expression with
    // parentheses needs no shell quoting.
    juce::ChildProcess xmllint;
    auto argv = juce::StringArray { "xmllint" };
    argv.addArray(arguments);
    argv.add(file.getFullPathName());
    // Error output is captured together with standard output, so a complaint by xmllint makes the
    // returned text non-empty even where a caller looks only at the text.
    if (!xmllint.start(argv, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "xmllint did not start" };
    // The output is drained before the wait. The other way round, a child with much to print could
    // block on a full pipe while being waited for.
    const auto output = xmllint.readAllProcessOutput();
    xmllint.waitForProcessToFinish(10000);
    // The trim removes the line end after an XPath result, so a count can be compared with plain
    // "2".
    return { static_cast<int>(xmllint.getExitCode()), output.trim() };
}

// Builds one mapping element by joining text, with no escaping: names must arrive ready for XML,
// such as "Mute &amp;amp; pad", and nameAttribute must bring its own leading space. Passing {} for
// parameters replaces the default and gives an empty parameters element, which is not the same as
// having none.
juce::String documentMapping(const juce::String& midi, const juce::String& aliases, const juce::String& preset,
                             const juce::String& parameters = R"(<parameter object="invert" key="on" value="off"/>)",
                             const juce::String& nameAttribute = {})
{
    juce::String controls;
    // Aliases are separated by "|": "a|b" becomes two control elements in that order.
    for (const auto& alias : juce::StringArray::fromTokens(aliases, "|", ""))
        controls << "<control alias=\"" << alias << "\"/>";
    return "<mapping" + nameAttribute + "><events>" + midi + "</events><controls>" + controls
           + "</controls><preset name=\"" + preset + "\"><parameters>" + parameters
           + "</parameters></preset></mapping>";
}

// The two notes also differ in their value, a fixed 127 and a percent sign, so the round trip
// shows that either form is written as it was read.
const juce::String documentNote38 = R"(<midi type="Note" parameter="0x38" channel="0x1" value="127"/>)";
const juce::String documentNote39 = R"(<midi type="Note" parameter="0x39" channel="0x1" value="%"/>)";

std::unique_ptr<juce::XmlElement> documentParse(const juce::String& inner)
{
    // parseXML returns null for malformed text and read() dereferences the result, so the inner
    // text has to be well-formed.
    return juce::parseXML("<input-mappings>" + inner + "</input-mappings>");
}

/** A table whose commands go nowhere, read from the element. */
struct DocumentTable
{
    explicit DocumentTable(MapsWorld& world) : world(world) {}
    void read(const juce::String& inner) { table.readXml(*documentParse(inner), &world.aliases(), world.centre()); }
    juce::String written() const { return midi::test::mapsSingleLine(*table.createXml(&world.aliases())); }
    // One text per reason, "name: reason", in the order the table lists them. A mapping with two
    // reasons therefore appears twice.
    std::vector<juce::String> reasons() const
    {
        std::vector<juce::String> texts;
        for (const auto& d : table.getDroppedMappings())
            texts.push_back(d.name + ": " + d.reason);
        return texts;
    }

    // Held by reference: the world must outlive the table, and an alias added to it later is seen
    // by the next call that passes world.aliases().
    MapsWorld& world;
    // Declared before the table, which is given its address, so it is built first and destroyed
    // last.
    midi::test::MapsCommands commands;
    midi::MidiMappingTable table { &midi::test::MapsCommands::receive, &commands, {} };
};
} // namespace

// Reads a document, writes it to disk and checks it twice: xmllint judges the form and the number
// of mappings, then a text comparison fixes the exact content.
TEST(MidiMappingDocument, AWrittenDocumentIsWellFormedAndHoldsEveryMappingReadWithItsPairTable)
{
    MapsWorld world;
    DocumentScratch scratch;
    DocumentTable document(world);
    // The source spells some things differently from the writer: msb 0x07 comes back as 0x7, and
    // the pair without reverseOrder comes back with reverseOrder="0". The second mapping has two
    // controls and an escaped name.
    const juce::String source =
        R"(<fourteenBitsMidiTable><pair msb="0x07" lsb="0x27"/></fourteenBitsMidiTable>)"
        + documentMapping(documentNote38, "fam(PadColumn1)[0x1].State", "Holder Button")
        + documentMapping(documentNote39, "fam(PadColumn2)[0x1].State|fam(Column)[0x1].ColumnMute", "Toggler Button",
                          R"(<parameter object="invert" key="on" value="on"/>)", " name=\"Mute &amp; pad\"");
    document.read(source);
    EXPECT_TRUE(document.reasons().empty());
    ASSERT_EQ(document.table.getNumMappings(), 2);

    const auto file = scratch.folder.getChildFile("written.xml");
    ASSERT_TRUE(file.replaceWithText(document.table.createXml(&world.aliases())->toString()));
    const auto sourceFile = scratch.folder.getChildFile("source.xml");
    ASSERT_TRUE(sourceFile.replaceWithText(documentParse(source)->toString()));
    // With --noout xmllint prints nothing for a well-formed file, so exit code 0 together with an
    // empty text is the full success result.
    EXPECT_EQ(documentXmllint({ "--noout" }, file), std::make_pair(0, juce::String()));
    const juce::StringArray count { "--xpath", "count(//input-mappings/mapping)" };
    EXPECT_EQ(documentXmllint(count, file).second, documentXmllint(count, sourceFile).second);
    // The literal is needed besides the comparison above: if xmllint could not start, both calls
    // would return the same message and still compare equal.
    EXPECT_EQ(documentXmllint(count, file).second, "2");

    // Compared as one line of text, so the order of elements and attributes is checked too, with
    // the pair table ahead of the mappings.
    EXPECT_EQ(
        document.written(),
        R"(<input-mappings><fourteenBitsMidiTable><pair msb="0x7" lsb="0x27" reverseOrder="0"/></fourteenBitsMidiTable>)"
        R"(<mapping><events><midi type="Note" parameter="0x38" channel="0x1" value="127"/></events>)"
        R"(<controls><control alias="fam(PadColumn1)[0x1].State"/></controls>)"
        R"(<preset name="Holder Button"><parameters><parameter object="invert" key="on" value="off"/></parameters></preset></mapping>)"
        R"(<mapping name="Mute &amp; pad"><events><midi type="Note" parameter="0x39" channel="0x1" value="%"/></events>)"
        R"(<controls><control alias="fam(PadColumn2)[0x1].State"/><control alias="fam(Column)[0x1].ColumnMute"/></controls>)"
        R"(<preset name="Toggler Button"><parameters><parameter object="invert" key="on" value="on"/></parameters></preset></mapping>)"
        R"(</input-mappings>)");
}

TEST(MidiMappingDocument, FourteenBitTablesAreReadAsTheFirstTableDecidesAndWrittenBackSo)
{
    MapsWorld world;
    struct Case
    {
        const char* what;
        juce::String tables;
        juce::String written;
        // Each entry reads channel:msb>lsb in decimal, with an r at the end when reversed. The
        // pair 0x10 and 0X30 on channel 2 is "2:16>48r".
        std::vector<juce::String> pairsOfChannels1And2;
    };
    // Without a third argument the reverseOrder attribute is left out altogether, which reads as
    // not reversed.
    const auto pair = [](const char* msb, const char* lsb, const char* reverse = nullptr) {
        return juce::String("<pair msb=\"") + msb + "\" lsb=\"" + lsb + "\""
               + (reverse != nullptr ? juce::String(" reverseOrder=\"") + reverse + "\"" : juce::String()) + "/>";
    };
    // Numbers may be decimal or hexadecimal and are written as hexadecimal, so lsb 33 returns as
    // 0x21. In the third case 5/5 has equal halves, 128 and 200 lie outside 0 to 127, and two
    // pairs have an empty or absent half, so all of these drop out. Then 7>39 reversed is replaced
    // by 7>40, which also loses the reversal, and the table for channel 17 contributes nothing.
    const Case cases[] = {
        { "a channel table first: the table for all channels and all after it are ignored",
          "<fourteenBitsMidiTable channel=\"1\">" + pair("1", "33") + "</fourteenBitsMidiTable><fourteenBitsMidiTable>"
              + pair("2", "34") + "</fourteenBitsMidiTable><fourteenBitsMidiTable channel=\"2\">" + pair("3", "35")
              + "</fourteenBitsMidiTable>",
          R"(<fourteenBitsMidiTable channel="1"><pair msb="0x1" lsb="0x21" reverseOrder="0"/></fourteenBitsMidiTable>)",
          {
              "1:1>33",
          } },
        { "all channels first, then channel 2: one table for all channels is written",
          "<fourteenBitsMidiTable>" + pair("0x10", "0X30", " yes") + "</fourteenBitsMidiTable>"
              + "<fourteenBitsMidiTable channel=\"0x2\">" + pair("4", "36") + "</fourteenBitsMidiTable>",
          R"(<fourteenBitsMidiTable><pair msb="0x10" lsb="0x30" reverseOrder="1"/></fourteenBitsMidiTable>)",
          { "1:16>48r", "2:16>48r" } },
        { "unusable pairs are skipped and a later msb replaces an earlier one",
          "<fourteenBitsMidiTable channel=\"2\">" + pair("5", "5") + pair("128", "1") + pair("1", "200") + pair("", "3")
              + "<pair msb=\"6\"/>" + pair("7", "39", "T") + pair("7", "40") + "</fourteenBitsMidiTable>"
              + "<fourteenBitsMidiTable channel=\"17\">" + pair("8", "40") + "</fourteenBitsMidiTable>",
          R"(<fourteenBitsMidiTable channel="2"><pair msb="0x7" lsb="0x28" reverseOrder="0"/></fourteenBitsMidiTable>)",
          { "2:7>40" } },
        { "no table: the 32 standard pairs on every channel, none written", "", "", {} },
    };
    for (const auto& c : cases)
    {
        // Names the case in a failure message, as the expectations below are shared by all of
        // them.
        SCOPED_TRACE(c.what);
        // A new table for each case, so that the first table of one case cannot decide for the
        // next.
        DocumentTable document(world);
        document.read(c.tables);
        EXPECT_EQ(document.written(),
                  c.tables.isEmpty() ? "<input-mappings/>" : "<input-mappings>" + c.written + "</input-mappings>");
        const auto applied = document.table.getPairsToApply();
        if (c.tables.isEmpty())
        {
            // 16 channels with 32 pairs each make 512 entries, although the written document shows
            // none of them.
            ASSERT_EQ(applied.size(), 16u * 32u);
            // The standard pairing puts the lsb 32 above its msb, so msb 7 goes with lsb 39, and
            // msb stays within 0 to 31.
            for (const auto& p : applied)
                EXPECT_TRUE(p.lsb == p.msb + 32 && p.msb < 32 && !p.reverse);
            continue;
        }
        std::vector<juce::String> seen;
        // Two channels are enough to tell the kinds of table apart: one for all channels gives an
        // entry on both, one for a single channel gives an entry on that channel only.
        for (const auto& p : applied)
            if (p.channel <= 2)
                seen.push_back(juce::String(p.channel) + ":" + juce::String(p.msb) + ">" + juce::String(p.lsb)
                               + (p.reverse ? "r" : ""));
        EXPECT_EQ(seen, c.pairsOfChannels1And2);
    }
}

// Each mapping but the first has a different defect. The reasons must come in document order, and
// the log must get one line for each.
TEST(MidiMappingDocument, EveryMappingNotUsedIsListedWithItsReasonAndLogged)
{
    MapsWorld world;
    // Set up before the read, so that it catches what the read logs.
    tarvelion::test::ScopedFailureLog log;
    DocumentTable document(world);
    const auto named = [](const char* name) { return juce::String(" name=\"") + name + "\""; };
    // "bare" has no parameters element at all, unlike the {} mappings, whose element is there but
    // empty. "half" has one unreadable event beside a good one and stays in use. "silent" lacks
    // controls as well as events, but only the events are reported.
    document.read(
        documentMapping(documentNote38, "fam(PadColumn1)[0x1].State", "Holder Button", {}, named("kept"))
        + documentMapping(documentNote38, "fam(PadColumn1)[0x1].State", "Spinning Button", {}, named("unknown"))
        + R"(<mapping name="bare"><events>)" + documentNote38
        + R"(</events><controls><control alias="fam(PadColumn1)[0x1].State"/></controls><preset name="Holder Button"/></mapping>)"
        + documentMapping(documentNote38, "fam(Nowhere)[0x1].Thing", "Holder Button", {}, named("waiting"))
        + documentMapping(R"(<midi type="NoteOn" parameter="0x1" channel="0x1"/>)" + documentNote39,
                          "fam(PadColumn1)[0x2].State", "Holder Button", {}, named("half"))
        + documentMapping(documentNote38, "fam(Meter)[0x1].Level", "Holder Button", {}, named("meter"))
        + R"(<mapping name="silent"><controls/></mapping>)");

    EXPECT_EQ(document.table.getNumMappings(), 2); // "kept" and "half", with its readable event
    // "waiting" is counted here and not among the mappings, yet it still appears in the list of
    // reasons.
    EXPECT_EQ(document.table.getNumPendingMappings(), 1);
    // "meter" appears twice: its only control is refused, and that leaves the mapping without a
    // usable one.
    const std::vector<juce::String> expected {
        "unknown: unknown preset \"Spinning Button\"",
        "bare: its preset has no parameters",
        "waiting: unresolved alias \"fam(Nowhere)[0x1].Thing\" (kept until its control is known)",
        "half: unreadable event <midi type=\"NoteOn\" parameter=\"0x1\" channel=\"0x1\"/>",
        "meter: control \"fam(Meter)[0x1].Level\" is no input control",
        "meter: it has no usable control",
        "silent: it has no events",
    };
    EXPECT_EQ(document.reasons(), expected);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines[0].contains("Reading the MIDI mappings - mapping \"unknown\": unknown preset"));
}

// A modifier needs its own variant of the preset, so reading changes both the preset name and the
// parameter key, from "integer" to "modifier", and carries the value -3 over unchanged.
TEST(MidiMappingDocument, IntegerPresetsOnAModifierLoadUnderTheirModifierName)
{
    MapsWorld world;
    DocumentTable document(world);
    document.read(documentMapping(documentNote38, "mod(ShiftLogic)", "Inc.-Dec. Button",
                                  R"(<parameter object="action-0" key="integer" value="-3"/>)"));
    ASSERT_TRUE(document.reasons().empty());
    // Mappings are looked up by their set of commands plus an index among those with the same set;
    // 0 is the first.
    const auto parameters = document.table.getParameters(midi::test::mapsKey(MapsWorld::shiftAddress()), 0);
    // Stops here if the mapping was not found with a preset, before its name and values are
    // compared.
    ASSERT_NE(parameters.getPreset(), nullptr);
    EXPECT_EQ(parameters.getPresetName(), "Inc.-Dec. Modifier Button");
    EXPECT_EQ(parameters.getValues(), (mapping::PresetObjectValues { { "action-0", { { "modifier", "-3" } } } }));
    // The document is written with the changed names, not with those it was read from.
    EXPECT_TRUE(document.written().contains(
        R"(<preset name="Inc.-Dec. Modifier Button"><parameters><parameter object="action-0" key="modifier" value="-3"/>)"));

    // On a control that is no modifier the name stays.
    DocumentTable onPad(world);
    onPad.read(documentMapping(documentNote38, "fam(PadColumn1)[0x1].State", "Direct Integer Button"));
    EXPECT_TRUE(onPad.reasons().empty());
    EXPECT_EQ(onPad.table.getParameters(midi::test::mapsKey(MapsWorld::pad(1, 1)), 0).getPresetName(),
              "Direct Integer Button");
}

// Follows two mappings from waiting to resolved: "half" knows one of its two controls at first,
// "later" knows none.
TEST(MidiMappingDocument, WaitingMappingsResolveOnceOnReloadAndStayInTheDocumentMeanwhile)
{
    MapsWorld world;
    DocumentTable document(world);
    document.read(documentMapping(documentNote38, "fam(PadColumn1)[0x1].State|fam(Later)[0x1].Thing", "Holder Button",
                                  {}, " name=\"half\"")
                  + documentMapping(documentNote39, "fam(Later)[0x1].Thing", "Toggler Button", {}, " name=\"later\""));
    EXPECT_EQ(document.table.getNumMappings(), 1); // the first control of "half" only
    // "half" counts on both sides: it works with its known control and still waits for the other.
    EXPECT_EQ(document.table.getNumPendingMappings(), 2);

    // The mapping waiting for all of its controls stays in the document as read; the written "half"
    // holds its known control.
    auto written = document.table.createXml(&world.aliases());
    // Must hold before the children are fetched by index below.
    ASSERT_EQ(written->getNumChildElements(), 2);
    EXPECT_EQ(written->getChildElement(1)->getStringAttribute("name"), "later");
    EXPECT_EQ(written->getChildElement(0)->getChildByName("controls")->getNumChildElements(), 1);

    // The alias becomes known (as a control registered later would make it).
    const auto later = MapsWorld::pad(3, 1);
    world.aliases().addAlias("fam(Later)[0x1].Thing", later);
    document.table.resolvePendingMappings(&world.aliases(), world.centre(), 7);
    // The second call must find nothing left to resolve. If it added the mappings again, the count
    // below would exceed 3.
    document.table.resolvePendingMappings(&world.aliases(), world.centre(), 8);
    // One mapping from the first read plus two resolved ones: "half" with both controls comes in
    // addition to its earlier one-control form.
    EXPECT_EQ(document.table.getNumMappings(), 3);
    EXPECT_EQ(document.table.getNumPendingMappings(), 0);
    EXPECT_TRUE(document.reasons().empty()); // no longer waiting

    // "half" again with both commands, and "later" now written from its mapping, once.
    control::EventMapping both;
    both.addCommand(control::ControlCommand(MapsWorld::pad(1, 1)));
    both.addCommand(control::ControlCommand(later));
    ASSERT_EQ(document.table.getNumMappings(both), 1);
    EXPECT_EQ(document.table.getName(both, 0), "half");
    EXPECT_EQ(document.table.getName(midi::test::mapsKey(later), 0), "later");
    written = document.table.createXml(&world.aliases());
    EXPECT_EQ(written->getNumChildElements(), 3);
    DocumentTable reread(world);
    // read() puts its own input-mappings element around the text, so the outer one is cut off
    // first; otherwise the mappings would sit one level too deep.
    reread.read(midi::test::mapsSingleLine(*written)
                    .fromFirstOccurrenceOf("<input-mappings>", false, false)
                    .upToLastOccurrenceOf("</input-mappings>", false, false));
    EXPECT_EQ(reread.table.getNumMappings(), 3);
}
