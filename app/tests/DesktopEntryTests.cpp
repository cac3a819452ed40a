// The installation: this build folder's programs installed into a scratch prefix, with their desktop
// entries and icons, as a desktop finds them.
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

namespace
{
/** The value of a key of the entry's "[Desktop Entry]" group. */
juce::String desktopKey(const juce::File& entry, const juce::String& key)
{
    juce::StringArray lines;
    entry.readLines(lines);
    for (const auto& line : lines)
        if (line.startsWith(key + "="))
            return line.fromFirstOccurrenceOf("=", false, false);
    return {};
}
} // namespace

TEST(DesktopEntries, AnInstallGivesEachProgramAValidEntryNamingItsInstalledProgramAndIcon)
{
    const auto prefix = juce::File::createTempFile("tarvelion-install");
    struct Remover
    {
        juce::File folder;
        ~Remover() { folder.deleteRecursively(); }
    } remover { prefix };
    uint32_t code = 0;
    const auto log = tarvelion::test::runProgram(
        { TARVELION_CMAKE, "--install", TARVELION_BUILD_DIR, "--prefix", prefix.getFullPathName() }, code, 300000);
    ASSERT_EQ(code, 0u) << log;

    for (const juce::String program : { "tarvelion", "sorrelcast" })
    {
        SCOPED_TRACE(program.toStdString());
        const auto entry = prefix.getChildFile("share/applications/" + program + ".desktop");
        ASSERT_TRUE(entry.existsAsFile());
        const auto validation =
            tarvelion::test::runProgram({ "desktop-file-validate", entry.getFullPathName() }, code, 300000);
        EXPECT_EQ(code, 0u) << validation;
        EXPECT_EQ(validation.trim(), "") << "no hint either";
        EXPECT_EQ(desktopKey(entry, "Categories"), "AudioVideo;Audio;Music;");
        EXPECT_EQ(desktopKey(entry, "Type"), "Application");
        // The class of the program's main window (its name), by which a task bar groups it under the entry.
        EXPECT_EQ(desktopKey(entry, "StartupWMClass"), program == "tarvelion" ? "Tarvelion" : "Sorrelcast");

        // Exec's program is the installed executable, found on the prefix's bin/ (as PATH finds it).
        const auto exec = desktopKey(entry, "Exec");
        // %U: the desktop hands over the addresses of the program's scheme (sign-in redirects) as they are.
        EXPECT_EQ(exec, program + " %U");
        EXPECT_EQ(desktopKey(entry, "MimeType"), "x-scheme-handler/" + program + ";");
        const auto executable = prefix.getChildFile("bin").getChildFile(exec.upToFirstOccurrenceOf(" ", false, false));
        EXPECT_TRUE(executable.existsAsFile());
        EXPECT_EQ(::access(executable.getFullPathName().toRawUTF8(), X_OK), 0);
        // It runs from there: its run path finds the V8 library installed beside it.
        const auto libraries = tarvelion::test::runProgram({ "ldd", executable.getFullPathName() }, code, 300000);
        EXPECT_EQ(code, 0u) << libraries;
        EXPECT_FALSE(libraries.contains("not found")) << libraries;
        EXPECT_TRUE(libraries.contains(prefix.getFullPathName() + "/bin/../lib/tarvelion/libnode.so")) << libraries;

        // Icon names the scalable icon of the theme's folder: an SVG drawing of its own.
        const auto icon = desktopKey(entry, "Icon");
        EXPECT_EQ(icon, program);
        const auto svg = prefix.getChildFile("share/icons/hicolor/scalable/apps/" + icon + ".svg");
        ASSERT_TRUE(svg.existsAsFile());
        const auto xml = juce::parseXML(svg);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "svg");
    }
}
