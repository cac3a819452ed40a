#include "app/program/CommandLineParser.h"

#include <gtest/gtest.h>

namespace
{
void declareProgramOptions(program::CommandLineParser& parser)
{
    parser.addStopFlag("help", "help", 'h');
    parser.addStopFlag("usage", "usage", 'u');
    parser.addArgumentList("arguments", 0, 0);
}

juce::StringArray commandLine(std::initializer_list<const char*> texts)
{
    juce::StringArray arguments { "/usr/bin/tarvelion" };
    for (const char* text : texts)
        arguments.add(text);
    return arguments;
}

/** The flags that are set, in name order, then "|" and the values joined by blanks. */
juce::String parsedText(const slyde::Properties& options, const slyde::Values& values)
{
    juce::StringArray names;
    options.getNames(names);
    juce::StringArray texts;
    for (int i = 0; i < values.size(); ++i)
        texts.add(values.get(i).getString());
    return names.joinIntoString(",") + "|" + texts.joinIntoString(" ");
}

struct ParseCase
{
    std::initializer_list<const char*> texts;
    const char* expected;
};
} // namespace

TEST(CommandLineParser, ParsesTheProgramsCommandLines)
{
    const ParseCase cases[] = {
        { {}, "|" },
        { { "-h" }, "help|" },
        { { "--help" }, "help|" },
        { { "--usage" }, "usage|" },
        { { "-u", "-h" }, "usage|" },
        { { "-h", "-u" }, "help|" },
        { { "-help" }, "|-help" },
        { { "--h" }, "|--h" },
        { { "-H" }, "|-H" },
        { { "--Help" }, "|--Help" },
        { { "-hu" }, "|-hu" },
        { { "--help=1" }, "|--help=1" },
        { { "x.zvxl", "-h" }, "|x.zvxl -h" },
        { { "--", "-h", "--" }, "|-h --" },
        { { "a", "b", "c" }, "|a b c" },
        { { "-x", "a" }, "|-x a" },
    };
    for (const auto& c : cases)
    {
        program::CommandLineParser parser;
        declareProgramOptions(parser);
        slyde::Properties options;
        slyde::Values values;
        const auto arguments = commandLine(c.texts);
        EXPECT_TRUE(parser.parse(arguments, options, values)) << arguments.joinIntoString(" ");
        EXPECT_EQ(parsedText(options, values), c.expected) << arguments.joinIntoString(" ");
    }
}

TEST(CommandLineParser, FlagsAreStoredTrueAndRescannedAfterEachMatch)
{
    program::CommandLineParser parser;
    parser.addFlag("verbose", "verbose", 'v');
    parser.addFlag("quiet", "quiet", 'q');
    parser.addArgumentList("files", 0, 0);
    slyde::Properties options;
    slyde::Values values;
    // The second flag's match starts the scan from the first flag again, so -v after -q is seen.
    ASSERT_TRUE(parser.parse(commandLine({ "-q", "-v", "--quiet", "file" }), options, values));
    EXPECT_EQ(parsedText(options, values), "quiet,verbose|file");
    slyde::Value verbose;
    ASSERT_TRUE(options.getValue("verbose", verbose));
    EXPECT_TRUE(verbose.isBool() && verbose.getBool());
}

TEST(CommandLineParser, EnforcesArgumentCounts)
{
    struct Case
    {
        int minimum, maximum;
        std::initializer_list<const char*> texts;
        bool ok;
        const char* expected;
    } cases[] = {
        { 0, 2, { "a", "b", "c" }, true, "|a b" }, { 1, 0, {}, false, "|" }, { 2, 3, { "a" }, false, "|" },
        { 2, 3, { "a", "b" }, true, "|a b" },      { 0, 1, {}, true, "|" },
    };
    for (const auto& c : cases)
    {
        program::CommandLineParser parser;
        parser.addArgumentList("name", c.minimum, c.maximum);
        slyde::Properties options;
        slyde::Values values;
        EXPECT_EQ(parser.parse(commandLine(c.texts), options, values), c.ok) << c.minimum << "-" << c.maximum;
        EXPECT_EQ(parsedText(options, values), c.expected);
    }

    program::CommandLineParser single;
    single.addFlag("verbose", "verbose", 'v');
    single.addArgument("document");
    single.addOptionalArgument("target");
    slyde::Properties options;
    slyde::Values values;
    EXPECT_FALSE(single.parse(commandLine({ "-v" }), options, values)) << "the required argument is missing";
    EXPECT_EQ(parsedText(options, values), "verbose|") << "what was stored before the failure stays";
    slyde::Values second;
    EXPECT_TRUE(single.parse(commandLine({ "doc", "target", "extra" }), options, second));
    EXPECT_EQ(parsedText(slyde::Properties(), second), "|doc target");
}

TEST(CommandLineParser, WithoutOptionsADoubleDashIsAnArgument)
{
    program::CommandLineParser parser;
    parser.addArgumentList("arguments", 0, 0);
    slyde::Properties options;
    slyde::Values values;
    ASSERT_TRUE(parser.parse(commandLine({ "--", "a" }), options, values));
    EXPECT_EQ(parsedText(options, values), "|-- a");
}

TEST(CommandLineParser, InputListsOpenExistingFiles)
{
    const auto folder = juce::File::createTempFile("inputs");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("take.txt");
    ASSERT_TRUE(file.replaceWithText("take one"));
    struct RemoveFolder
    {
        juce::File f;
        ~RemoveFolder() { f.deleteRecursively(); }
    } removeFolder { folder };

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(folder.setAsCurrentWorkingDirectory());
    struct RestoreFolder
    {
        juce::File f;
        ~RestoreFolder() { f.setAsCurrentWorkingDirectory(); }
    } restoreFolder { previous };

    struct Case
    {
        int minimum, maximum;
        std::initializer_list<const char*> texts;
        bool ok;
        int streams;
    } cases[] = {
        { 1, 0, { "-" }, true, 0 },
        { 1, 0, { "take.txt", "-" }, true, 1 },
        { 0, 0, {}, true, 0 },
        { 1, 0, {}, false, 0 },
        { 0, 0, { "missing.txt" }, false, 0 },
        { 0, 0, { "." }, false, 0 },
        { 0, 1, { "take.txt", "missing.txt" }, true, 1 },
        { 2, 0, { "take.txt" }, false, 0 },
    };
    for (const auto& c : cases)
    {
        program::CommandLineParser parser;
        parser.addInputList("inputs", c.minimum, c.maximum);
        slyde::Properties options;
        slyde::Values values;
        auto arguments = commandLine(c.texts);
        EXPECT_EQ(parser.parse(arguments, options, values), c.ok) << arguments.joinIntoString(" ");
        if (c.ok)
        {
            EXPECT_EQ(values.size(), c.streams) << arguments.joinIntoString(" ");
        }
    }

    program::CommandLineParser parser;
    parser.addInputList("inputs", 1, 0);
    slyde::Properties options;
    slyde::Values values;
    ASSERT_TRUE(parser.parse(commandLine({ file.getFullPathName().toRawUTF8() }), options, values));
    ASSERT_EQ(values.size(), 1);
    ASSERT_TRUE(values.get(0).isInputStream());
    EXPECT_EQ(values.get(0).getInputStream()->readEntireStreamAsString(), "take one");
}

TEST(CommandLineParser, WritesTheUsageForms)
{
    program::CommandLineParser programParser;
    declareProgramOptions(programParser);
    juce::String line = juce::File("/usr/bin/tarvelion").getFileName() + " ";
    programParser.writeUsage(line);
    EXPECT_EQ(line, "tarvelion [ -h | help ] [ -u | usage ] [ -- ] [ ... ]  ");

    program::CommandLineParser parser;
    parser.addFlag("verbose", "verbose", 'v');
    parser.addArgument("document");
    parser.addArgumentList("pad", 1, 3);
    parser.addArgumentList("extra", 2, 2);
    parser.addInputList("wav", 1, 0);
    parser.addInputList("aif", 0, 2);
    juce::String usage;
    parser.writeUsage(usage);
    EXPECT_EQ(usage, "[ -v | verbose ] [ -- ] <document> < pad > [ pad ] [ pad ]  < extra > < extra >  "
                     "[file.wav ... ] <file.aif> ");

    auto copy = parser;
    parser.clear();
    juce::String empty;
    parser.writeUsage(empty);
    EXPECT_EQ(empty, "[ -- ] ");
    juce::String copied;
    copy.writeUsage(copied);
    EXPECT_EQ(copied, usage) << "a copy clones every element";
}
