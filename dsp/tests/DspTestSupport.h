#pragma once

#include "dsp/qdp/Library.h"
#include "tests/SlowWait.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

namespace dsptest
{
/** Installs the plain-code backend once; tests that release the library call it again. */
inline void useGenericBackend()
{
    if (!qdp::Library::hasInstance() || qdp::Library::getInstance()->getBackend() != qdp::Library::genericBackend)
        qdp::initialise();
}

/** Has the test environment release the library after the last test (its last stage), so that no
    singleton outlives the run. A binary whose tests make the library calls this from a static
    initialiser; true. */
inline bool releaseLibraryAfterTheRun()
{
    return tarvelion::test::atEndOfRun(tarvelion::test::EndStage::signalLibrary, [] {
        if (qdp::Library::hasInstance())
            qdp::shutdown();
    });
}

/** A fresh folder under the system temp folder, deleted with everything in it at scope end. */
class TempFolder
{
public:
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("tarvelion-dsp-test-" + juce::String(::getpid()), ""))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    juce::String output;
};

/** Runs a program without a shell and collects its output (stdout and stderr). */
inline ToolResult runTool(const juce::StringArray& arguments, int timeoutMs = 120000, WAIT_SITE_ARGUMENTS)
{
    const tarvelion::test::WaitClock clock(timeoutMs, file, line);
    ToolResult result;
    juce::ChildProcess process;
    if (!process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.started = true;
    result.output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        return result;
    }
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}

/** True when the program file exists; the message names the package that brings it. */
inline ::testing::AssertionResult toolInstalled(const char* path, const char* package)
{
    if (juce::File(path).existsAsFile())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " is missing: install the Debian package '" << package
                                         << "' (scripts/install-deps installs it)";
}
} // namespace dsptest
