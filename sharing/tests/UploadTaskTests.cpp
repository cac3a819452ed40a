#include "platform/files/ExclusiveFiles.h"
#include "sharing/UploadTask.h"
#include "sharing/tests/TestService.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace remote_media;
using sharing_test::TestServiceScript;

namespace
{
class ReportingTask : public task::Task
{
public:
    ReportingTask() : task::Task("Upload") {}
    bool run() override { return true; }
};

class TestUploadTask : public UploadTask
{
public:
    explicit TestUploadTask(task::Task* running) { setTask(running); }
    using UploadTask::convertForUpload;
};

juce::File writeTestWav(const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> tone(2, 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        tone.setSample(0, i, 0.5f * std::sin(static_cast<float>(i) * 0.06f));
        tone.setSample(1, i, tone.getSample(0, i));
    }
    writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    return file;
}

int modeOf(const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}
} // namespace

TEST(UploadTask, ReportsInPercentToItsTaskAndIsCancelledWithoutOne)
{
    ReportingTask running;
    TestUploadTask upload(&running);
    upload.setProgress(0.5);
    EXPECT_EQ(running.getProgress(), 50.0f);
    upload.setStatus("Uploading");
    EXPECT_EQ(running.getDescription(), "Uploading");
    EXPECT_FALSE(upload.isCancelled());
    running.requestStop();
    EXPECT_TRUE(upload.isCancelled());

    TestUploadTask none(nullptr);
    none.setProgress(0.3);
    EXPECT_TRUE(none.isCancelled());
    EXPECT_EQ(none.getTask(), nullptr);
}

TEST(UploadTask, ChoosesTheExtensionTheServiceTakes)
{
    const juce::File wav("/music/Set one.wav");
    struct Case
    {
        const char* wildcard;
        const char* extension;
    };
    const Case cases[] = {
        { "*.mp3;*.ogg;", ".ogg" },
        { "*.flac;*.wav;", ".wav" },
        { "*.xyz; *.FLAC ;", ".FLAC" },
        { "*.xyz;", ".wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseUploadExtension(c.wildcard, wav), c.extension) << c.wildcard;
}

class UploadTaskRunTest : public ::testing::Test
{
protected:
    void SetUp() override { TestServiceScript::get().reset(); }
    void TearDown() override
    {
        remote_media::shutdown();
        TestServiceScript::get().reset();
        EXPECT_TRUE(tarvelion::test::pumpUntil([] { return TestServiceScript::get().liveServices == 0; }, 30000));
    }
    const juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(UploadTaskRunTest, ConvertsIntoAPrivateFileThatLastsOnlyWhileTheTaskRuns)
{
    remote_media::initialise(sharing_test::makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" } }),
                             sharing_test::makeTestFactories());
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    ASSERT_NE(manager, nullptr);
    const auto source = writeTestWav(juce::File::getSpecialLocation(juce::File::tempDirectory)
                                         .getChildFile("upload-task-" + juce::String(::getpid()))
                                         .getChildFile("Set one.wav"));
    ASSERT_TRUE(source.existsAsFile());
    const auto uploadFile = createTemporaryUploadFile(source, chooseUploadExtension("*.mp3;*.flac;", source));
    ASSERT_TRUE(uploadFile.existsAsFile());
    EXPECT_EQ(uploadFile.getParentDirectory(), platform::getPrivateTemporaryFolder());
    EXPECT_TRUE(uploadFile.getFileName().startsWith(".temp_"));
    EXPECT_TRUE(uploadFile.getFileName().endsWith("Set one.flac"));

    UploadDetails details;
    details.title = "Set one";
    details.sourceFile = source.getFullPathName();
    details.uploadFile = uploadFile.getFullPathName();
    struct Seen
    {
        bool converted = false, existed = false;
        int mode = -1;
        juce::int64 size = 0;
        float progress = 0;
        juce::String status;
    };
    auto seen = std::make_shared<Seen>();
    {
        auto& script = TestServiceScript::get();
        const std::lock_guard<std::mutex> held(script.lock);
        script.work = [details, seen](ServiceTask& task) {
            TestUploadTask upload(&task);
            seen->converted = upload.convertForUpload(details, "Transcoding", 0.5);
            const juce::File file(details.uploadFile);
            seen->existed = file.existsAsFile();
            seen->mode = modeOf(file);
            seen->size = file.getSize();
            seen->progress = task.getProgress();
            seen->status = task.getDescription();
        };
    }
    auto service = manager->getService("Test", true);
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->uploadWithProgress(details).failed);
    service = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return manager->getEndedTaskCount() > 0; }, 60000));
    EXPECT_TRUE(seen->converted);
    EXPECT_TRUE(seen->existed);
    EXPECT_EQ(seen->mode, 0600);
    EXPECT_GT(seen->size, 1000);
    EXPECT_GT(seen->progress, 25.0f);
    EXPECT_LE(seen->progress, 50.0f);
    EXPECT_EQ(seen->status, "Transcoding");
    EXPECT_FALSE(uploadFile.exists()) << "the converted copy goes with the task";
    source.getParentDirectory().deleteRecursively();
}
