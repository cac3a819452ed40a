/*
 * Checks the skin package in app/skin from two sides: from outside, by running a Python checker on
 * its folder, and from inside, by loading it into a layout manager within the test process. The
 * loaded tests share one course: choose the edition, load the package, evaluate script expressions
 * with run(), then compare the returned text, the console lines or the control messages. Console
 * and control messages pile up between steps, so a step that counts them first clears or takes
 * what is there. Process runs go through one helper that returns the exit code together with the
 * output, so that a failed expectation can print it.
 */
#include "app/src/ColorProviders.h"
#include "app/src/ZvxLookAndFeel.h"
#include "app/tests/skin/DefaultSkinFixture.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

// Named, not anonymous: the test classes derive from the fixtures.
namespace default_skin_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

/** A program run's exit code and output. */
static std::pair<int, juce::String> runProcess(const juce::StringArray& command, const juce::String& input = {})
{
    juce::ChildProcess process;
    // With input text, the last argument of the command is a placeholder that gives way to the
    // temporary file's path: { "xmllint", "--noout", "-" } runs as xmllint --noout <path>.xml. A
    // caller that passes input must therefore end its command with such a placeholder, or a real
    // argument is lost.
    if (input.isNotEmpty())
    {
        // ChildProcess has no standard input: the text goes through a file.
        const auto file = juce::File::createTempFile(".xml");
        file.replaceWithText(input);
        auto withFile = command;
        withFile.set(withFile.size() - 1, file.getFullPathName());
        // The inner call passes no input, so it takes the plain path below and the recursion is
        // one level deep. The file must stay until that call returns, because the child reads it.
        auto result = runProcess(withFile);
        file.deleteFile();
        return result;
    }
    if (!process.start(command))
        return { -1, command[0] + " did not start" };
    // Reading comes before waiting: a child that writes more than the pipe holds would block until
    // somebody reads, and would never finish. The read lasts until the child's output ends, so the
    // 120 s count from there.
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(120000))
        return { -1, output };
    return { static_cast<int>(process.getExitCode()), output };
}

// The checker takes two folders: the skin to check, which may be an altered copy, and the ormolay
// sources.
static std::pair<int, juce::String> runChecker(const juce::File& skin)
{
    return runProcess({ "python3", juce::String(TARVELION_SOURCE_DIR) + "/app/tests/check-default-skin.py",
                        skin.getFullPathName(), juce::String(TARVELION_SOURCE_DIR) + "/ormolay" });
}

using tarvelion::test::consoleLinesAtOrAbove;
using tarvelion::test::ScopedEdition;

/** The engine's controls the package's scripts send to, beside every other control it binds to. */
static tarvelion::test::PackageControlsOptions scriptTargets()
{
    tarvelion::test::PackageControlsOptions options;
    // These four are the addresses whose messages the preview and file drop steps further down
    // read back through takeReceived().
    options.moreAliases = { "fam(PreviewPad)[0x1].MediaId", "fam(PreviewPad)[0x1].PlayPause",
                            "fam(PreviewPad)[0x1].UnloadWithoutRemovingFromPack",
                            "fam(Collection)[0x1].ImportAndLoadFile" };
    return options;
}

/** The program's control centre with the skin's controls and their aliases, and the layout manager
    on a host component of the window's size, with the program's skin keywords. */
class DefaultSkin : public tarvelion::test::DefaultSkinFixture
{
protected:
    DefaultSkin() : DefaultSkinFixture(skinFolder, scriptTargets())
    {
        // The centre is attached before the layout starts, and both are done here, so a test body
        // begins with a running layout but no package: it calls loadPackage() itself once it has
        // set the edition.
        attachCentre();
        startLayout(false);
    }
    ~DefaultSkin() override { takeDown(); }

    /** The colour of the body's pixel at (x, y) as the window shows it. */
    juce::String bodyPixel(int x, int y, const juce::String& saveAs = {})
    {
        // Without a body the result is a text that equals no colour, so the comparison fails with
        // a readable reason.
        auto* body = manager->getBodyComponent();
        if (body == nullptr)
            return "no body";
        tarvelion::test::pump(50);

        // The snapshot covers the whole host at scale 1, so x and y are the host's own
        // coordinates.
        const auto image = host.createComponentSnapshot(host.getLocalBounds(), true, 1.0f);
        if (saveAs.isNotEmpty())
        {
            juce::PNGImageFormat png;
            juce::FileOutputStream out(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(saveAs));
            // A FileOutputStream on an existing file starts at its end. Going back to 0 and
            // truncating replaces the picture of an earlier run; otherwise the new PNG would be
            // appended to the old one.
            out.setPosition(0);
            out.truncate();
            png.writeImageToStream(image, out);
        }
        // False leaves the alpha out, which gives "222529" and not "FF222529".
        return image.getPixelAt(x, y).toDisplayString(false);
    }
};

TEST(DefaultSkinFiles, ThePackagePassesItsStaticChecks)
{
    const auto [code, output] = runChecker(skinFolder);
    // The exit code is needed beside the text: "10 faults" also contains "0 faults".
    EXPECT_EQ(code, 0) << output;
    EXPECT_TRUE(output.contains("0 faults")) << output;
}

TEST(DefaultSkinFiles, TheChecksFindABrokenSliceMapAColourAQueryCannotReplaceAndAnUnknownProperty)
{
    // The process id in the name keeps test processes that run at the same time apart, and a name
    // already taken gets a number added.
    const auto copy = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("tarvelion-default-skin-" + juce::String(::getpid()), {}, false);
    ASSERT_TRUE(skinFolder.copyDirectoryTo(copy));
    const auto edit = [&](const juce::String& path, const juce::String& from, const juce::String& to) {
        const auto file = copy.getChildFile(path);
        const auto text = file.loadFileAsString();
        // Proves that the edit changes something, so a skin file that was reworded shows up here.
        // The assertion leaves the lambda, not the test: the remaining edits and the checker still
        // run.
        ASSERT_TRUE(text.contains(from)) << path << ": " << from;
        file.replaceWithText(text.replace(from, to));
    };
    // Three edits, one fault each. The renamed element takes the horizontal track out of the slice
    // maps, so the checker lists just the two vertical ones. One changed digit, 64 to 65, leaves
    // the style's colour query nothing to replace. The third edit adds an unknown property and,
    // beside it, a switched-off one that must not raise the count to four.
    edit("images/slider/slider_h_track.svg", "<brennock-data", "<other-data");
    edit("images/knob/knob_needle.svg", "#4F5B64", "#4F5B65");
    edit("styles/style.fx.xml", "<fx inherit-from", "<fx colour=\"ff000000\" _off=\"1\" inherit-from");
    const auto [code, output] = runChecker(copy);
    copy.deleteRecursively();
    EXPECT_EQ(code, 1) << output;
    EXPECT_TRUE(output.contains("slice maps in images/slider/slider_v_progress_track.svg, "
                                "images/slider/slider_v_track.svg; expected the three slider tracks"))
        << output;
    EXPECT_TRUE(output.contains("style.main.xml: images/knob/knob_needle.svg holds no #4F5B64")) << output;
    EXPECT_TRUE(output.contains("style.fx.xml: fx has the unknown property colour")) << output;
    EXPECT_FALSE(output.contains("_off")) << "a property switched off with \"_\" is not checked";
    EXPECT_TRUE(output.contains("3 faults")) << output;
}

TEST_F(DefaultSkin, EveryScriptCompilesAndASyntaxErrorNamesItsFileAndLine)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(loadPackage());
    ASSERT_EQ(run("'ready'"), "ready");
    // Wrapped in a function that is never called: compiled, not run.
    const auto compile = [&](const juce::String& name, const juce::String& text) {
        // Clearing first means that the lines returned belong to this script alone.
        ormolay::DeveloperConsole::getInstance().clear();
        // The opening bracket shares the text's first line, so reported line numbers stay those of
        // the file. The line break before the closing bracket keeps a // comment at the end of a
        // script from swallowing it.
        manager->runScript("(function () {" + text + "\n});", name, 0);
        return consoleLinesAtOrAbove(3);
    };
    int count = 0;
    for (const auto& file : skinFolder.getChildFile("scripts").findChildFiles(juce::File::findFiles, false, "*.js"))
    {
        auto text = file.loadFileAsString();
        if (file.getFileName() == "script.edit.js") // the template arguments the application document gives
            text = text.replace("{{focusedType}}", "1").replace("{{focusedName}}", "loop");
        const auto name = "scripts/" + file.getFileName();
        EXPECT_EQ(compile(name, text).joinIntoString("\n"), "") << name;
        ++count;
    }
    // A folder that is missing or empty would pass the loop without a single check. The number has
    // to follow when a script is added or removed.
    EXPECT_EQ(count, 23);

    const auto errors = compile("scripts/broken.js", "var fine = 1;\nvar broken = ;\n");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.joinIntoString("\n").contains("Filename: native:scripts/broken.js\n Line: 2\n"))
        << errors.joinIntoString("\n");
}

// The parameter is added in a class of its own because the TEST_F tests use DefaultSkin without
// one.
class DefaultSkinEdition : public DefaultSkin, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DefaultSkinEdition, LoadsWithoutWarningsRunsOnLoadLastAndSetsTheSharedState)
{
    const bool video = GetParam();
    ScopedEdition edition(video);
    ASSERT_TRUE(loadPackage()) << consoleLinesAtOrAbove(0).joinIntoString("\n");
    // Console lines may still arrive after loadPackage() has returned: wait for the first, then
    // pump 100 ms more for the rest.
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return !consoleLinesAtOrAbove(1).isEmpty(); }));
    tarvelion::test::pump(100);
    EXPECT_EQ(consoleLinesAtOrAbove(3).joinIntoString("\n"), "");
    // Control states reach the scripts' handlers whenever they arrive, after the load too.
    juce::StringArray lines;
    for (const auto& line : consoleLinesAtOrAbove(1))
        if (!line.startsWith("1 focusedPadIsMediaEditableChanged"))
            lines.add(line);
    // With no lines left the index is -1, for which StringArray gives an empty string, so the
    // check fails instead of reading out of bounds.
    EXPECT_EQ(lines[lines.size() - 1], "1 Default skin loaded") << lines.joinIntoString("\n");

    EXPECT_EQ(run("JSON.stringify([listenerPool, hasTouchbarSupport, isSorrelcast])"),
              video ? "[{},true,true]" : "[{},true,false]");
    // The sixteen swatches' colours by id, as the sampler's head gives them.
    EXPECT_EQ(run("columnColors.length + ' ' + JSON.stringify(columnColors[3]) + ' ' + columnColors[15].accent"),
              "16 {\"name\":\"3\",\"accent\":\"00FF68\",\"accent2\":\"00FC92\",\"accentOff\":\"1B5C39\"} F1E300");
    // typeof gives "undefined" for a name that was never declared, where a plain use would throw,
    // so one expression serves both editions.
    EXPECT_EQ(run("typeof updateFocusedUIloop + ' ' + typeof updateFocusedUIdrum"),
              video ? "function undefined" : "function function")
        << "the drum grid's editor script only in the audio edition";
    EXPECT_EQ(run("typeof Message + ' ' + typeof setInvisible + ' ' + typeof getQuantizeIndex"),
              "function function function");
}

INSTANTIATE_TEST_SUITE_P(Editions, DefaultSkinEdition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Video" : "Audio"; });

TEST_F(DefaultSkin, TheBodyAndTheProgramsLookAndFeelShowTheColourParameters)
{
    ScopedEdition edition(false);
    tarvelion_program::registerColorProviders();
    tarvelion_program::ZvxLookAndFeel lookAndFeel;
    // Attached once, before the load. The last check of this test reads the new colour from the
    // same object after a reload, with no second attach.
    tarvelion_program::ZvxLookAndFeel::attachToCatalog(lookAndFeel);
    ASSERT_TRUE(loadPackage());
    // Menus and tooltips: the background and active colours.
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId).toDisplayString(true), "FF222529");
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::textColourId).toDisplayString(true), "FFFFFFFF");
    // brighter(0.2) moves each channel towards 255 by a sixth of what is left: 0x22, or 34,
    // becomes about 70.
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId),
              juce::Colour(0xff222529).brighter(0.2f));
    EXPECT_EQ(lookAndFeel.findColour(juce::TooltipWindow::backgroundColourId).toDisplayString(true), "FF222529");
    EXPECT_EQ(lookAndFeel.findColour(juce::TooltipWindow::textColourId).toDisplayString(true), "FFFFFFFF");
    EXPECT_EQ(lookAndFeel.findColour(juce::AlertWindow::backgroundColourId).toDisplayString(true), "FF4E5053");
    EXPECT_EQ(bodyPixel(512, 400, "tarvelion-default-skin.png"), "222529");
    auto* source = ormolay::SkinManager::getInstance().getSkinSource();
    ASSERT_NE(source, nullptr);
    source->setKeywordParameter("{{backgroundColor}}", "112233");
    // The result reads the other way round from loadPackage()'s: true fails the test here. The
    // keyword's new value shows in the body and the menus after this reload.
    ASSERT_FALSE(manager->reloadSkin(true, true, true, -1, true));
    EXPECT_EQ(bodyPixel(512, 400, "tarvelion-default-skin-112233.png"), "112233");
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId).toDisplayString(true), "FF112233");
}

TEST_F(DefaultSkin, QuantiseIndicesPreviewsDropsShaderControlsAndMessagesBehaveAsTheModulesExpect)
{
    ScopedEdition edition(false);
    ASSERT_TRUE(loadPackage());

    // The index is a position in a fixed list, not a formula: the steps double up to 1, then go
    // straight to 4, and -1 comes last as 12. map() also passes position and array, which the
    // function has to ignore.
    EXPECT_EQ(run("[0, 0.0625, 0.125, 0.25, 0.5, 1, 4, 8, 16, 32, 64, -1].map(getQuantizeIndex).join(' ')"),
              "1 2 3 4 5 6 7 8 9 10 11 12");
    ormolay::DeveloperConsole::getInstance().clear();
    // A value outside the list falls back to 1, the index of 0, and leaves both a message and an
    // assertion in the console.
    EXPECT_EQ(run("getQuantizeIndex(0.75)"), "1");
    const auto logged = consoleLinesAtOrAbove(1);
    EXPECT_TRUE(logged.contains("1 getQuantizeIndex invalid 0.75")) << logged.joinIntoString("\n");
    EXPECT_TRUE(logged.joinIntoString("\n").contains("4 Assertion faillure")) << logged.joinIntoString("\n");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    // The preview pad: the same track twice plays and then stops and unloads it; another track
    // while one plays switches and keeps playing.
    controls.takeReceived();
    // takeReceived() also empties the record, so each expectation sees the messages of one step.
    // The script keeps its state between calls: play, stop and unload, then play again without
    // sending MediaId a second time.
    run("previewClicked('7', 'sampleTracks:7', 'b', 'p')");
    EXPECT_EQ(controls.takeReceived(), "MediaId SetString(\"sampleTracks:7\") | PlayPause SetLogic(true)");
    run("previewClicked('7', 'sampleTracks:7', 'b', 'p')");
    EXPECT_EQ(controls.takeReceived(), "PlayPause SetLogic(false) | UnloadWithoutRemovingFromPack Trigger");
    run("previewClicked('7', 'sampleTracks:7', 'b', 'p')");
    EXPECT_EQ(controls.takeReceived(), "PlayPause SetLogic(true)") << "stopped: the same track plays again";
    run("previewFocusedSample('9', 'Loops')");
    EXPECT_EQ(controls.takeReceived(), "MediaId SetString(\"sampleTracks:9\") | PlayPause SetLogic(true)")
        << "the program's separator in the library track's id";

    // The doubled backslash reaches the script as \n, which becomes a real line break there. Both
    // paths travel in one string, separated by it.
    run("onFileDropped('/music/a.wav\\n/music/b.wav')");
    EXPECT_EQ(controls.takeReceived(), "ImportAndLoadFile SetString(\"/music/a.wav\n/music/b.wav\")");
    EXPECT_EQ(run("isInterestedInFileDrop('x')"), "true");

    // Shader controls: skin text with the ids and classes the video editor relies on.
    const auto boolText = run("createISFControl('bool', 'c1', 'Invert & flip', 'fam(FocusedPad)[0x1]."
                              "VideoISFBoolControl1', 0, 0)");
    const auto floatText = run("createISFControl('float', 'c2', 'Amount', 'fam(FocusedPad)[0x1]."
                               "VideoISFFloatControl1', 0.25, 0.5)");
    EXPECT_EQ(run("createISFControl('int', 'c3', 'Count', 'x', 1, 1)"), "");
    for (const auto& text : { boolText, floatText })
    {
        // xmllint judges the text separately from JUCE's parser, which reads it below. The
        // ampersand in the first label is the hard case: unescaped, it would make the text
        // malformed.
        const auto [code, output] = runProcess({ "xmllint", "--noout", "-" }, text);
        EXPECT_EQ(code, 0) << text << "\n" << output;
    }
    const auto boolXml = juce::parseXML(boolText);
    ASSERT_NE(boolXml, nullptr) << boolText;
    EXPECT_EQ(boolXml->getStringAttribute("class"), "pictureControlWrapper");
    EXPECT_EQ(boolXml->getStringAttribute("id"), "c1");
    // The child elements belong to the parsed document, so these pointers hold as long as boolXml
    // and floatXml do.
    const auto* button = boolXml->getChildByName("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getStringAttribute("id"), "ISFButton_c1");
    EXPECT_EQ(button->getStringAttribute("class"), "pictureControlButton");
    EXPECT_EQ(button->getStringAttribute("controlAddress"), "fam(FocusedPad)[0x1].VideoISFBoolControl1");
    // Reading the label back with a plain ampersand shows that it was escaped once, not twice.
    EXPECT_EQ(boolXml->getChildByName("block")->getAllSubText(), "Invert & flip");
    const auto floatXml = juce::parseXML(floatText);
    ASSERT_NE(floatXml, nullptr) << floatText;
    const auto* knob = floatXml->getChildByName("slider-rotary-drawable");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getStringAttribute("id"), "ISFKnob_c2");
    EXPECT_EQ(knob->getStringAttribute("class"), "isfControlKnob");
    EXPECT_EQ(knob->getStringAttribute("onValueChangedControlAddressOut"),
              "fam(FocusedPad)[0x1].VideoISFFloatControl1");
    juce::StringArray params;
    for (const auto* param : knob->getChildWithTagNameIterator("param"))
        params.add(param->getStringAttribute("name") + "=" + param->getStringAttribute("value"));
    // Joined in document order, so a changed order of the params fails as well as a changed value.
    EXPECT_EQ(params.joinIntoString(" "),
              "tooltipText=Amount defaultPosition=0.25 defaultPositionStyleClass=drawableKnobDefaultPosition");

    // Messages: one handler bound twice runs once, with the event record and the data's items.
    EXPECT_EQ(run("var calls = []; var o = {}; function h(e, a, b) { calls.push([e.name, e.target === o, a, b]); }"
                  " Message(o).bind('m', h); Message(o).bind('m', h); Message(o).trigger('m', [1, 2]);"
                  " Message({}).trigger('m', [3]); JSON.stringify(calls)"),
              "[[\"m\",true,1,2]]");
    // The variables of the previous run() are still there: calls keeps its one entry because the
    // handler is gone, although it had been bound twice.
    EXPECT_EQ(run("Message(o).unbind('m', h); Message(o).trigger('m', [1]); calls.length"), "1");
}
} // namespace default_skin_tests
