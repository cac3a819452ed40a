/*
 * Pins down the free functions for UTF-8 reading, size texts, file names, paths, and file and
 * folder operations. The pure text functions are checked with tables of input and expected output,
 * while those that touch the disk use a fixture with a temporary folder of its own. Many expected
 * values are edge cases, such as broken byte sequences, rounding limits, names that are too long
 * or already taken, and missing files, so they serve as the specification of what callers may rely
 * on.
 */
#include "plinth/text/FileUtilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
// A fresh folder under the system's temporary folder, removed with its contents afterwards.
class FileUtilitiesOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("plinth-files-" + juce::String(::getpid()), "");
        ASSERT_TRUE(root.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    // Creates missing parent folders, so a relative path such as sub/deeper/.hidden is enough to
    // build a tree. The content is zero bytes throughout, because the tests look at sizes and
    // names, and an existing file is replaced.
    juce::File write(const juce::String& relativePath, size_t bytes)
    {
        auto file = root.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock data(bytes, true);
        EXPECT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
        return file;
    }

    juce::File root;
};

// Restores an environment variable when the test ends.
class ScopedEnv
{
public:
    // Keeps the pointer to the name, so the name has to outlive the object, as a string literal
    // does. The value is copied, because a later setenv may invalidate what getenv returned.
    explicit ScopedEnv(const char* variableName) : name(variableName)
    {
        if (const char* value = std::getenv(name))
            saved = value;
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is removed again instead of being set to an empty
        // text, which other code could treat differently.
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// Takes int values so that bytes above 0x7F can be written in braces without a narrowing error.
std::vector<juce::juce_wchar> readAllCharacters(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto b = static_cast<char>(v);
        block.append(&b, 1);
    }
    // The stream reads from the block without copying it, so the block has to live at least as
    // long.
    juce::MemoryInputStream stream(block, false);
    std::vector<juce::juce_wchar> characters;
    // Ends only because each call consumes at least one byte, even when the sequence is broken.
    while (!stream.isExhausted())
        characters.push_back(plinth::readUTF8Character(stream));
    EXPECT_EQ(plinth::readUTF8Character(stream), 0); // reading at the end gives 0
    return characters;
}
} // namespace

TEST(FileUtilities, ReadUTF8Character)
{
    using Chars = std::vector<juce::juce_wchar>;
    EXPECT_EQ(readAllCharacters({ 'a', 0x7F }), (Chars { 'a', 0x7F }));
    // The lead byte gives its low bits and each further byte six more: 0xC3 gives 3 and 0xA9 gives
    // 0x29, so (3 << 6) | 0x29 = 0xE9.
    EXPECT_EQ(readAllCharacters({ 0xC3, 0xA9 }), (Chars { 0xE9 }));
    EXPECT_EQ(readAllCharacters({ 0xE2, 0x82, 0xAC, 'x' }), (Chars { 0x20AC, 'x' }));
    EXPECT_EQ(readAllCharacters({ 0xF0, 0x9D, 0x84, 0x9E }), (Chars { 0x1D11E }));
    // Truncated by the end of the stream: the bits gathered so far.
    EXPECT_EQ(readAllCharacters({ 0xE2, 0x82 }), (Chars { (0x2 << 6) | 0x02 }));
    // The lead byte has no value bits set here, so the result is 0, the same value as at the end
    // of the stream. Callers have to tell the two apart with isExhausted.
    EXPECT_EQ(readAllCharacters({ 0xF0 }), (Chars { 0 }));
    // Stray continuation bytes stand for their low bits.
    EXPECT_EQ(readAllCharacters({ 0x82, 0xBF, 'a' }), (Chars { 0x02, 0x3F, 'a' }));
    // A non-continuation byte inside a sequence ends it and is consumed.
    EXPECT_EQ(readAllCharacters({ 0xE2, 'A', 'B' }), (Chars { 0x2, 'B' }));
    // 0xE2 ends the first sequence and is lost with it, leaving 0x3. The two bytes behind it have
    // no lead byte any more and give 0x02 and 0x2C instead of one 0x20AC.
    EXPECT_EQ(readAllCharacters({ 0xC3, 0xE2, 0x82, 0xAC }), (Chars { 0x3, 0x02, 0x2C }));
}

TEST(FileUtilities, ReadNextLineAsStdString)
{
    const juce::String text = juce::String::fromUTF8("caf\xc3\xa9\r\nnext");
    juce::MemoryInputStream stream(text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    // Both characters of the line end are dropped, and the accented letter stays as its two UTF-8
    // bytes. The last line needs no line end to be returned.
    EXPECT_EQ(plinth::readNextLineAsStdString(stream), "caf\xc3\xa9");
    EXPECT_EQ(plinth::readNextLineAsStdString(stream), "next");
}

TEST(FileUtilities, ByteCountTextsAndUnits)
{
    struct Case
    {
        juce::int64 bytes;
        const char* text;
        int number;
        int unit;
    };
    // The text rounds to one decimal while the number is cut off: 1048575 bytes read "1024.0 KB"
    // but give 1023 in unit 1. Units run from 0 for bytes to 3 for GB and go no higher, so large
    // sizes just get a larger number. Negative sizes stay in bytes, and 0 gives an empty text
    // together with the number 1.
    const Case cases[] = {
        { 0, "", 1, 0 },
        { 1, "1 Byte", 1, 0 },
        { 2, "2 Bytes", 2, 0 },
        { 1023, "1023 Bytes", 1023, 0 },
        { -1, "-1 Bytes", -1, 0 },
        { -5000, "-5000 Bytes", -5000, 0 },
        { 1024, "1.0 KB", 1, 1 },
        { 1280, "1.3 KB", 1, 1 }, // exactly 1.25: halves go up
        { 1536, "1.5 KB", 1, 1 },
        { 1048575, "1024.0 KB", 1023, 1 },
        { 1048576, "1.0 MB", 1, 2 },
        { 1073741823, "1024.0 MB", 1023, 2 },
        { 1073741824, "1.0 GB", 1, 3 },
        { 1610612736, "1.5 GB", 1, 3 },
        { 5000LL * 1073741824, "5000.0 GB", 5000, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(plinth::getDescriptionOfSizeInBytes(c.bytes), c.text);
        // -99 does not occur in the table, so an output that is not written shows up as a failure.
        int number = -99, unit = -99;
        plinth::getSizeInUnits(c.bytes, number, unit);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(FileUtilities, MakeLegalFileName)
{
    const juce::String longName = juce::String::repeatedString("n", 196);
    const juce::String longExtension = "." + juce::String::repeatedString("e", 14);
    struct Case
    {
        juce::String text;
        juce::String legal;
    };
    // The limit is 128 characters, not bytes: 130 accented letters of two bytes each become 128. A
    // short extension survives the cut, so 196 letters and .wav become 124 letters and .wav. An
    // extension of 15 characters with its dot is not kept, and the name is simply cut at 128. Dots
    // and spaces at the end are removed.
    const Case cases[] = {
        { "a/b:c?.wav", "a_b_c_.wav" },
        { "\"#@,;:<>*^|?\\/'", juce::String::repeatedString("_", 15) },
        { "name. . ", "name" },
        { juce::String::fromUTF8("caf\xc3\xa9 \xe2\x82\xac.wav"),
          juce::String::fromUTF8("caf\xc3\xa9 \xe2\x82\xac.wav") },
        { longName + ".wav", longName.substring(0, 124) + ".wav" },
        { longName.substring(0, 185) + longExtension, (longName.substring(0, 185) + longExtension).substring(0, 128) },
        { juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 130),
          juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 128) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plinth::makeLegalFileName(c.text), c.legal);
    }
    EXPECT_EQ(plinth::makeLegalFileName("a:b", '-'), "a-b");
}

TEST(FileUtilities, PathTexts)
{
    EXPECT_EQ(plinth::getFileNameFromPath("/a/b/take.1.wav"), "take.1.wav");
    EXPECT_EQ(plinth::getFileNameFromPath("take"), "take");
    // Only a dot in the last part of the path counts, and there the last one. The dot in the
    // folder a.b therefore gives no extension in the next case.
    EXPECT_EQ(plinth::getFileExtensionFromPath("/a.b/take.1.wav"), ".wav");
    EXPECT_EQ(plinth::getFileExtensionFromPath("/a.b/take"), "");
    EXPECT_EQ(plinth::getFileNameWithoutExtensionFromPath("/a/take.1.wav"), "take.1");
    EXPECT_EQ(plinth::getFileNameWithoutExtensionFromPath("/a.b/take"), "take");
    // A backslash is an ordinary character in a Linux file name, so it must not be turned into a
    // separator.
    EXPECT_EQ(plinth::toPortableSeparators("a\\b/c"), "a\\b/c");
}

TEST(FileUtilities, UserApplicationDataFollowsXdgDataHome)
{
    // Reads the present value, so it has to be created before the first setenv.
    ScopedEnv restore("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "/tmp/plinth-xdg-data", 1);
    EXPECT_EQ(plinth::getUserApplicationDataDirectory().getFullPathName(), "/tmp/plinth-xdg-data");

    const auto fallback = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative value is ignored just like a missing one, so the result does not depend on the
    // current folder.
    EXPECT_EQ(plinth::getUserApplicationDataDirectory(), fallback);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plinth::getUserApplicationDataDirectory(), fallback);
}

TEST_F(FileUtilitiesOnDisk, ExistenceAndSizes)
{
    const auto a = write("a.bin", 10);
    write("sub/b.bin", 300);
    write("sub/deeper/.hidden", 5);
    root.getChildFile("empty").createDirectory();

    // The second argument asks for a regular file: the folder counts as existing with false but
    // not with true.
    EXPECT_TRUE(plinth::fileExists(a.getFullPathName(), true));
    EXPECT_TRUE(plinth::fileExists(root.getFullPathName(), false));
    EXPECT_FALSE(plinth::fileExists(root.getFullPathName(), true));
    EXPECT_FALSE(plinth::fileExists(root.getChildFile("missing").getFullPathName(), false));

    EXPECT_EQ(plinth::getFileSize(a.getFullPathName()), 10);
    EXPECT_EQ(plinth::getFileSize(root.getChildFile("missing").getFullPathName()), 0);
    // Adds up subfolders and hidden files too: 10 + 300 + 5 = 315.
    EXPECT_EQ(plinth::getDirectorySize(root), 315);
    EXPECT_EQ(plinth::getDirectorySize(root.getChildFile("empty")), 0);

    std::vector<juce::File> files;
    plinth::toFiles(juce::StringArray(a.getFullPathName(), root.getChildFile("missing").getFullPathName()), files);
    // Paths are converted without a look at the disk, so the missing file is in the list as well.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], a);
    EXPECT_FALSE(plinth::containsDirectory(files));
    files.push_back(root.getChildFile("sub"));
    EXPECT_TRUE(plinth::containsDirectory(files));

    const juce::WildcardFileFilter binFiles("*.bin", "*", "bin");
    std::vector<juce::File> accepted = { root }; // emptied first
    plinth::filterFiles(files, binFiles, accepted);
    // The folder sub is left out although the filter's folder pattern would match it.
    EXPECT_EQ(accepted, (std::vector<juce::File> { a }));
    EXPECT_FALSE(plinth::allFilesSuitable(files, binFiles));
    EXPECT_TRUE(plinth::anyFileSuitable(files, binFiles));
    // With an empty list, "all" is true and "any" is false, so a caller that needs at least one
    // file has to check for that itself.
    EXPECT_TRUE(plinth::allFilesSuitable({}, binFiles));
    EXPECT_FALSE(plinth::anyFileSuitable({}, binFiles));
}

TEST_F(FileUtilitiesOnDisk, FreeNamesAndPreparingForWriting)
{
    const auto take = write("take.wav", 1);
    EXPECT_EQ(plinth::getNonexistentSibling(root.getChildFile("new.wav")), root.getChildFile("new.wav"));
    // A free name comes back unchanged. Otherwise a number is put before the extension, starting
    // at _0 and going up until a name is free.
    EXPECT_EQ(plinth::getNonexistentSibling(take), root.getChildFile("take_0.wav"));
    write("take_0.wav", 1);
    EXPECT_EQ(plinth::getNonexistentSibling(take), root.getChildFile("take_1.wav"));
    write("noext", 1);
    EXPECT_EQ(plinth::getNonexistentSibling(root.getChildFile("noext")), root.getChildFile("noext_0"));

    // Counts differently from getNonexistentSibling: with a hyphen, and from 1.
    EXPECT_EQ(plinth::getNonexistentChildFile(root, "take.wav"), root.getChildFile("take-1.wav"));
    write("take-1.wav", 1);
    EXPECT_EQ(plinth::getNonexistentChildFile(root, "take.wav"), root.getChildFile("take-2.wav"));
    // The name is made legal first, so the slash becomes an underscore and does not lead into a
    // subfolder.
    EXPECT_EQ(plinth::getNonexistentChildFile(root, "a/b?.wav"), root.getChildFile("a_b_.wav"));

    // Preparing deletes an existing file and hands back its path. A folder is refused with an
    // empty File and keeps its contents, so a caller has to check the result before writing.
    EXPECT_EQ(plinth::prepareFileForWriting(take), take);
    EXPECT_FALSE(take.exists());
    const auto sub = write("sub/inner.txt", 3).getParentDirectory();
    EXPECT_EQ(plinth::prepareFileForWriting(sub), juce::File());
    EXPECT_TRUE(sub.getChildFile("inner.txt").existsAsFile());
    EXPECT_EQ(plinth::prepareFileForWriting(root.getChildFile("fresh")), root.getChildFile("fresh"));
}

TEST_F(FileUtilitiesOnDisk, CopyDirectoryContents)
{
    write("src1/a.wav", 4);
    write("src1/b.txt", 4);
    write("src2/c.wav", 4);
    const auto target = root.getChildFile("out/nested");
    const auto kept = root.getChildFile("out/nested/c.wav");
    // The missing folder stands in the middle on purpose of the check: it must be skipped without
    // keeping src2 from being copied.
    juce::Array<juce::File> sources = { root.getChildFile("src1"), root.getChildFile("missing"),
                                        root.getChildFile("src2") };

    // The last two arguments are overwrite and move. The target and its parent do not exist yet
    // and are created on the way.
    plinth::copyDirectoryContents(sources, target, juce::File::findFiles, "*.wav", false, false);
    EXPECT_TRUE(target.getChildFile("a.wav").existsAsFile());
    EXPECT_TRUE(target.getChildFile("c.wav").existsAsFile());
    EXPECT_FALSE(target.getChildFile("b.txt").exists());
    EXPECT_TRUE(root.getChildFile("src1/a.wav").existsAsFile()); // copied, not moved

    // Without overwrite an existing target stays; with it, moving replaces it.
    kept.replaceWithText("mine!");
    // A file that is not copied because its name is taken must not be removed from the source
    // either, or its content would be lost. c.wav therefore stays in src2, while b.txt has a free
    // name and moves.
    plinth::copyDirectoryContents(sources, target, juce::File::findFiles, "*", false, true);
    EXPECT_EQ(kept.loadFileAsString(), "mine!");
    EXPECT_TRUE(root.getChildFile("src2/c.wav").existsAsFile());
    EXPECT_FALSE(root.getChildFile("src1/b.txt").exists()); // moved
    plinth::copyDirectoryContents(sources, target, juce::File::findFiles, "*", true, true);
    // The 4 bytes are those of the source file; the text "mine!" had 5, so the size alone shows
    // the replacement.
    EXPECT_EQ(kept.getSize(), 4);
    EXPECT_FALSE(root.getChildFile("src2/c.wav").exists());
}
