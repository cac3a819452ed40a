#include "foundation/core/DocumentReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace
{
juce::String repeated(const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return juce::String(text);
}

juce::String nestedArrays(int depth) { return repeated("[", depth) + repeated("]", depth); }
juce::String nestedElements(int depth) { return repeated("<a>", depth) + repeated("</a>", depth); }
} // namespace

TEST(JsonReader, RefusesDeepOrLargeDocumentsAndReadsTheRestAsTheFrameworkDoes)
{
    const core::DocumentBounds small { 4, 64 };
    const struct
    {
        juce::String text;
        core::DocumentBounds bounds;
        const char* refusal; // empty: read as the framework reads it
    } cases[] = {
        { R"({"name":"Deep","pads":)" + repeated("[", 1000000), {}, "nested deeper than 64 levels" },
        { nestedArrays(64), {}, "" },
        { nestedArrays(65), {}, "nested deeper than 64 levels" },
        { R"({"a":{"b":[1,{"c":2}]}})", small, "" },
        { R"({"a":{"b":[1,{"c":[]}]}})", small, "nested deeper than 4 levels" },
        // Brackets in strings of either quote, and past escaped quotes, are no levels.
        { R"(["[[[[[[", '{{{{{{', "\"[[[[[[", '\'{{{{{{'])", small, "" },
        // An escaped backslash ends no string: the brackets after the string are levels.
        { R"(["\\"[[[[]]]]])", small, "nested deeper than 4 levels" },
        { R"({"k":)" + repeated("1", 80) + "}", small, "larger than 64 bytes" },
        // Names the parser pools, and keys it looks up among those of their object.
        { R"([{"a":1,"b":2},{"a":3,"b":4},{"c":1,"d":{"a":1}}])", { 4, 1024, 4 }, "" },
        { R"([{"a":1,"b":2},{"a":3,"b":4},{"c":1,"d":{"e":1}}])", { 4, 1024, 4 }, "more than 4 different names" },
        { R"({"a":"b","c":["d","e","f"]})", { 4, 1024, 2 }, "" },
        { "{" + repeated(R"("a":1,)", 30000) + R"("a":1})", {}, "too many keys in one object" },
        { R"({"k":)", {}, "" },
        { "", {}, "" },
        // The parser sums a number's leading digits in 64 bits, past 18 of them overflowing (found
        // by the store catalogue fuzzer); digits in strings are text.
        { "[123456789012345678,-999999999999999999,1.25e300]", {}, "" },
        { R"({"a":-4444444444444444444})", {}, "a number of more than 18 digits" },
        { "[1234567890123456789.5]", {}, "a number of more than 18 digits" },
        { R"(["12345678901234567890"])", {}, "" },
        // Its exponent goes into an int (found by the services' answers fuzzer).
        { "[1e-300,2E+0300,3.5e9999]", {}, "" },
        { "[3e32333333333333]", {}, "an exponent of more than 4 digits" },
        { "[3.5E-00000001]", {}, "an exponent of more than 4 digits" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.substring(0, 60));
        juce::var result { 1 };
        const auto read = core::readJson(c.text, result, c.bounds);
        if (juce::String(c.refusal).isNotEmpty())
        {
            EXPECT_EQ(read.getErrorMessage(), juce::String("Refused as damaged: ") + c.refusal);
            EXPECT_TRUE(result.isVoid());
            EXPECT_TRUE(core::readJson(c.text, c.bounds).isVoid());
            continue;
        }
        juce::var expected;
        const auto parsed = juce::JSON::parse(c.text, expected);
        EXPECT_EQ(read.getErrorMessage(), parsed.getErrorMessage());
        EXPECT_EQ(juce::JSON::toString(result, true), juce::JSON::toString(expected, true));
    }
}

TEST(XmlReader, RefusesDeepLargeOrMisleadingDocumentsAndReadsTheRestAsTheFrameworkDoes)
{
    const core::DocumentBounds small { 4, 1024 };
    const juce::String deeper = "nested deeper than 4 levels";
    const struct
    {
        juce::String text;
        core::DocumentBounds bounds;
        juce::String refusal; // empty: read as the framework reads it
    } cases[] = {
        { "<PROPERTIES>" + repeated("<VALUE>", 100000) + "</PROPERTIES>", {}, "nested deeper than 64 levels" },
        { nestedElements(64), {}, "" },
        { nestedElements(65), {}, "nested deeper than 64 levels" },
        { nestedElements(5), small, deeper },
        { "<a><a/><a x='1' y=\"2\"/><a><a>text</a></a></a>", small, "" },
        // Markup in comments, sections, attribute values and processing instructions is no level.
        { "<a><!-- <a><a><a><a> --><![CDATA[<a><a><a><a>]]><a v=\"<a><a><a><a>\"/><?p <a><a><a><a>?></a>", small, "" },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist><dict/></plist>",
          small, "" },
        { "<!DOCTYPE svg [<!ENTITY ns \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns;\">&ns;</svg>", small, "" },
        { "<a>&amp;&LT;&#60;&#x3c;&#x;&name;</a>", small, "" },
        // Close tags are not matched by name, by the framework either: the depth is the same.
        { "<a><b><c></a></b></c>", small, "" },
        // The framework allows a gap after '<', and comments in a start tag.
        { repeated("< a <!-- c --> >", 5), small, deeper },
        // An unquoted value ends the element's start tag there for the framework: no level.
        { repeated("<a v=1>", 8), small, "" },
        // After a '<' without a name the framework goes on in the parent's parent.
        { "<a>" + repeated("<b>< ", 8), small, "" },
        // Forms the framework reads past what a scan sees, or never ends on.
        { "<a>" + repeated("<b v=\"&\"></b>;\">", 8), small, "an '&' that starts no reference (write &amp;)" },
        { "<a>" + repeated("<b>&#x</b>", 8), small, "an '&' that starts no reference (write &amp;)" },
        { "<a>Rock & Roll</a>", small, "an '&' that starts no reference (write &amp;)" },
        { "<!DOCTYPE a [<!ENTITY e \"<b><b><b><b><b>\">]><a>&e;</a>", small,
          "a document type declaration holding markup or entity references" },
        { "<!DOCTYPE a [<!ENTITY e \"&f;\">]><a>&e;</a>", small,
          "a document type declaration holding markup or entity references" },
        { "<a><?p?>text</a>", small, "a processing instruction followed by text" },
        { "<a><1b/></a>", small, "\"1b\" is no element or attribute name" },
        { "<a -x=\"1\"/>", small, "\"-x\" is no element or attribute name" },
        { "<a>" + repeated("x", 2000) + "</a>", small, "larger than 1 KB" },
        { "<a b=\"1\"><c/><c b=\"2\"/></a>", { 4, 1024, 3 }, "" },
        { "<a b=\"1\"><c/><c d=\"2\"/></a>", { 4, 1024, 3 }, "more than 3 different names" },
        { "<a v=\"" + repeated("&lt;", 40000) + "\"/>", {}, "too many references in one attribute value" },
        { "<a>" + repeated("&lt;", 40000) + "</a>", {}, "" },
        // Not XML: the framework's own refusal.
        { "<PROPERTIES><VALUE name=\"recQuality\" val=\"9\"", {}, "" },
        { "plain text", {}, "" },
        { "", {}, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.substring(0, 80));
        juce::String error = "unset";
        const auto element = core::readXml(c.text, &error, c.bounds);
        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ(element, nullptr);
            EXPECT_EQ(error, "Refused as damaged: " + c.refusal);
            continue;
        }
        juce::XmlDocument document(c.text);
        const auto expected = document.getDocumentElement();
        EXPECT_EQ(error, expected == nullptr ? document.getLastParseError() : juce::String());
        ASSERT_EQ(element == nullptr, expected == nullptr);
        if (element != nullptr)
        {
            EXPECT_TRUE(element->isEquivalentTo(expected.get(), false)) << element->toString();
        }
    }
}

TEST(XmlReader, FilesAreReadWithinTheirSizeAndByteOrderMark)
{
    juce::TemporaryFile temporary(".xml");
    const auto& file = temporary.getFile();
    const juce::String name(juce::CharPointer_UTF8("\xc3\xa9t\xc3\xa9"));
    const juce::String document = "<settings><value name=\"" + name + "\"/></settings>";

    ASSERT_TRUE(file.replaceWithText(document, false, false, "\n"));
    juce::String error;
    auto element = core::readXmlFile(file, &error);
    ASSERT_NE(element, nullptr) << error;
    EXPECT_EQ(element->getChildByName("value")->getStringAttribute("name"), name);
    EXPECT_TRUE(core::checkXmlFile(file).wasOk());

    ASSERT_TRUE(file.replaceWithText(document, true, true, "\n")); // UTF-16 with its byte order mark
    element = core::readXmlFile(file, &error);
    ASSERT_NE(element, nullptr) << error;
    EXPECT_EQ(element->getChildByName("value")->getStringAttribute("name"), name);

    // A byte that starts no UTF-8 sequence: the framework's reader of the file itself never ended
    // on it (found by the settings file fuzzer), so the check of a file refuses it.
    ASSERT_TRUE(file.replaceWithData("<PROPERTIES >\xff", 14));
    EXPECT_EQ(core::checkXmlFile(file).getErrorMessage(),
              "Refused as damaged: " + file.getFullPathName() + " is not UTF-8 text");
    ASSERT_TRUE(file.replaceWithData("\xef\xbb\xbf<a/>", 7));
    EXPECT_TRUE(core::checkXmlFile(file).wasOk()) << "a byte order mark is no fault";

    ASSERT_TRUE(file.replaceWithText(nestedElements(100000), false, false, "\n"));
    EXPECT_EQ(core::checkXmlFile(file).getErrorMessage(), "Refused as damaged: nested deeper than 64 levels");
    EXPECT_EQ(core::readXmlFile(file, &error), nullptr);
    EXPECT_EQ(error, "Refused as damaged: nested deeper than 64 levels");

    const core::DocumentBounds small { 64, 100 };
    EXPECT_EQ(core::readXmlFile(file, &error, small), nullptr);
    EXPECT_EQ(error, "Refused as damaged: " + file.getFullPathName() + " is larger than 100 bytes");
    juce::var value { 1 };
    ASSERT_TRUE(file.replaceWithText(R"({"k":[1,2,3]})", false, false, "\n"));
    EXPECT_TRUE(core::readJsonFile(file, value).wasOk());
    EXPECT_EQ(juce::JSON::toString(value, true), R"({"k": [1, 2, 3]})");
    // A device claims no size and may never end, or never answer: it is no document.
    EXPECT_EQ(core::readJsonFile(juce::File("/dev/zero"), value, small).getErrorMessage(),
              "Cannot read /dev/zero: it is a device, not a file");
    EXPECT_TRUE(
        core::readJsonFile(file.getSiblingFile("missing.json"), value).getErrorMessage().startsWith("Cannot read"));
    EXPECT_TRUE(value.isVoid());
}

TEST(XmlReader, APipeOrAFolderIsNoDocumentAndIsRefusedWithoutWaitingForAWriter)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto pipe = folder.getChildFile("settings.xml");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto sub = folder.getChildFile("folder.xml");
    ASSERT_TRUE(sub.createDirectory());

    const std::pair<const char*, std::function<juce::String(const juce::File&)>> readers[] = {
        { "checkXmlFile", [](const juce::File& file) { return core::checkXmlFile(file).getErrorMessage(); } },
        { "readXmlFile",
          [](const juce::File& file) {
              juce::String error;
              return core::readXmlFile(file, &error) == nullptr ? error : juce::String("read");
          } },
        { "readJsonFile",
          [](const juce::File& file) {
              juce::var value;
              return core::readJsonFile(file, value).getErrorMessage();
          } },
    };
    for (const auto& [name, read] : readers)
        for (const auto& [path, kind] : { std::pair(pipe, "a named pipe"), std::pair(sub, "a folder") })
        {
            SCOPED_TRACE(std::string(name) + " " + kind);
            auto answer = std::async(std::launch::async, read, path);
            if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            {
                ADD_FAILURE() << "it waited for a writer";
                // A writer that comes and goes ends the reader's wait.
                const int writer = ::open(path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            EXPECT_EQ(answer.get(), "Cannot read " + path.getFullPathName() + ": it is " + kind + ", not a file");
        }
    folder.deleteRecursively();
}
