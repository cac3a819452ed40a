// The preference pages on the engine's settings of each edition: the list rows offer their choices
// and show the stored one, the General rows sit where the page's row table puts them, the record
// page follows the format, the forcing of the video recording and the recorder, the audio page
// stores the device set-up and the MIDI page links its hint to the devices page.
#include "app/preferences/pages/AudioSettingsComponent.h"
#include "app/preferences/pages/AutopilotSettingsComponent.h"
#include "app/preferences/pages/GeneralSettingsComponent.h"
#include "app/preferences/pages/MidiSettingsContainer.h"
#include "app/preferences/pages/RecSettingsComponent.h"
#include "app/preferences/tests/PreferencesTestSupport.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "media/recorder/RecorderThread.h"
#include "media/tests/MediaTestSupport.h"
#include "midi/MidiSetupComponent.h"
#include "settings/PropertyEditorComponents.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace
{
namespace ids = tarvelion_engine::settingIds;
using tarvelion::test::ProgramSettings;
using tarvelion::test::pumpUntil;

juce::StringArray itemsOf(juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add(box.getItemText(i));
    return items;
}

juce::ComboBox* comboOf(juce::Component* editor)
{
    auto* list = dynamic_cast<settings::ListPropertyEditorComponent*>(editor);
    return list != nullptr ? &list->getComboBox() : nullptr;
}

enum class Page
{
    general,
    autopilot,
    recording
};

struct ListRow
{
    const char* edition;
    Page page;
    const char* label; // the row's label name; the record page's format row is "recAudioFormat"
    int settingId;
    juce::StringArray items;
    int stored;
};

tarvelion_engine::ProductFeatures featuresOf(const juce::String& edition)
{
    return edition == "video"    ? ProgramSettings::videoEdition()
           : edition == "plugin" ? ProgramSettings::pluginBuild()
                                 : ProgramSettings::audioEdition();
}
} // namespace

TEST(PreferencePages, EveryListRowOffersItsChoicesAndShowsTheStoredOne)
{
    const juce::String of = " of a beat";
    const std::vector<ListRow> rows {
        { "audio", Page::general, "Exclusive play", ids::exclusiveColumnMode, { "Grid", "Column", "Line", "None" }, 2 },
        { "video", Page::general, "Exclusive play", ids::exclusiveColumnMode, { "Grid", "Column" }, 1 },
        { "audio", Page::general, "Master clock beat count", ids::masterClockNumBeats, { "4", "16" }, 1 },
        { "audio",
          Page::general,
          "ADSR grid snap",
          ids::adsrEditSnap,
          { "disabled", "1/16" + of, "1/8" + of, "1/4" + of, "1/2" + of },
          3 },
        { "audio", Page::general, "Finger drumming record mode", ids::drumPadRecordingMode, { "MIDI", "Audio" }, 1 },
        { "audio",
          Page::general,
          "Metronome sound",
          ids::metronomeSound,
          { "Beep", "Ping Hi", "Rim Shot", "Zen Wood" },
          3 },
        { "video",
          Page::autopilot,
          "Autopilot advance speed",
          ids::autopilotAdvanceSpeed,
          { "4 beats", "8 beats", "16 beats", "32 beats", "64 beats", "128 beats" },
          4 },
        { "video",
          Page::autopilot,
          "Autopilot max playing pads",
          ids::autopilotMaxNumberOfPlayingPads,
          { "1", "2", "3", "4", "5", "6", "7", "8" },
          7 },
        { "audio", Page::recording, "recAudioFormat", ids::recAudioFormat, { "WAV", "AIFF", "OGG", "FLAC" }, 3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.edition) + " " + row.label);
        ProgramSettings program(featuresOf(row.edition));
        program.manager.setValue(row.settingId, settings::PropertyValue(row.stored));
        std::unique_ptr<juce::Component> page;
        juce::Component* editor = nullptr;
        if (row.page == Page::general)
        {
            auto* general = new tarvelion_engine::GeneralSettingsComponent();
            page.reset(general);
            editor = general->getEditor(row.label);
        }
        else if (row.page == Page::autopilot)
        {
            auto* autopilot = new tarvelion_engine::AutopilotSettingsComponent();
            page.reset(autopilot);
            editor = autopilot->getEditor(row.label);
        }
        else
        {
            auto* record = new tarvelion_engine::RecSettingsComponent();
            page.reset(record);
            editor = record->getFormatList();
        }
        auto* box = comboOf(editor);
        ASSERT_NE(box, nullptr) << "no list";
        EXPECT_EQ(itemsOf(*box), row.items);
        EXPECT_EQ(box->getText(), row.items[row.stored]);
        // A choice on the page is the setting's new value.
        box->setSelectedItemIndex(0, juce::sendNotificationSync);
        EXPECT_TRUE(pumpUntil([&] { return program.manager.getValue(row.settingId).getIntValue() == 0; }));
    }
}

TEST(PreferencePages, TheGeneralRowsSitWhereTheRowTableOfTheEditionPutsThem)
{
    struct Edition
    {
        const char* name;
        tarvelion_engine::ProductFeatures features;
        const char* arguments; // video, plug-in, drumming
    };
    auto withoutDrumming = ProgramSettings::audioEdition();
    withoutDrumming.drumming = false;
    for (const auto& edition : { Edition { "audio edition", ProgramSettings::audioEdition(), "0 0 1" },
                                 Edition { "video edition", ProgramSettings::videoEdition(), "1 0 1" },
                                 Edition { "plug-in build with drumming", ProgramSettings::pluginBuild(), "0 1 1" },
                                 Edition { "audio edition without drumming", withoutDrumming, "0 0 0" } })
    {
        SCOPED_TRACE(edition.name);
        ProgramSettings program(edition.features);
        program.manager.setValue(ids::showTooltips, settings::PropertyValue(true));
        tarvelion_engine::GeneralSettingsComponent page;
        page.setSize(540, 500);
        std::ostringstream laidOut;
        for (const auto& name : page.getRowNames())
            laidOut << page.getLabel(name)->getY() << "\t" << name << "\n";
        EXPECT_EQ(laidOut.str(),
                  tarvelion::test::runAndRead(std::string("python3 '") + TARVELION_SOURCE_DIR
                                              + "/app/preferences/tests/general-rows.py' " + edition.arguments));
        // Label on the left half, a list or a check box at the right edge, in the row.
        for (const auto& name : page.getRowNames())
        {
            const int y = page.getLabel(name)->getY();
            EXPECT_EQ(page.getLabel(name)->getBounds(), juce::Rectangle<int>(10, y, 260, 40)) << name;
            const auto* editor = page.getEditor(name);
            const bool list = comboOf(const_cast<juce::Component*>(editor)) != nullptr;
            EXPECT_EQ(editor->getBounds(),
                      list ? juce::Rectangle<int>(420, y + 5, 110, 30) : juce::Rectangle<int>(500, y + 5, 30, 30))
                << name;
        }
        auto* tooltips = dynamic_cast<settings::BoolPropertyEditorComponent*>(page.getEditor("Show tooltips"));
        ASSERT_NE(tooltips, nullptr);
        EXPECT_TRUE(tooltips->getButton().getToggleState());
    }
}

namespace
{
/** A format that offers four qualities, as some writers do; it writes nothing. */
class FourQualitiesFormat final : public juce::AudioFormat
{
public:
    FourQualitiesFormat() : juce::AudioFormat("Four qualities", ".four") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::StringArray getQualityOptions() override { return { "low", "medium", "high", "best" }; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream*, bool) override { return nullptr; }
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

/** The process-wide recorder set up as the session sets it up, recording into a folder of its own. */
class RecordingRun
{
public:
    RecordingRun()
    {
        folder = juce::File::createTempFile("-pages-recordings");
        folder.createDirectory();
        media::test::recorderInto(folder, 44100.0, 512);
    }
    /** A folder of its own for the next recording (the last one's files keep their names). */
    void nextRecording()
    {
        auto next = folder.getChildFile("next" + juce::String(++recordings));
        next.createDirectory();
        qorv::Recorder::getInstance()->setBaseOutputPath(next.getFullPathName());
        qorv::Recorder::getInstance()->getRecorderCallback().prepare(512, 44100.0);
    }
    ~RecordingRun()
    {
        qorv::Recorder::getInstance()->stop();
        folder.deleteRecursively();
    }

    juce::File folder;
    int recordings = 0;
};

bool rowsEnabled(tarvelion_engine::RecSettingsComponent& page, bool enabled)
{
    bool all = page.getFolderChooser()->isEnabled() == enabled && page.getFormatList()->isEnabled() == enabled
               && page.getQualitySlider().isEnabled() == enabled && page.getAutoStartCheckBox()->isEnabled() == enabled;
    for (int i = 0; i < 4; ++i)
        all = all && page.getLabel(i).isEnabled() == enabled;
    return all;
}
} // namespace

TEST(PreferencePages, TheRecordPageOffersTheQualitiesOfTheFormatAndShowsTheForcedFormatsNotice)
{
    ProgramSettings program(ProgramSettings::audioEdition());
    tarvelion_engine::RecSettingsComponent page;
    page.setSize(500, 300);
    // Until the format changes the slider keeps the integer editor's range.
    EXPECT_EQ(page.getQualitySlider().getMaximum(), 100.0);
    EXPECT_FALSE(page.getAutoStartCheckBox()->isShowing()) << "the auto-start row is not shown";
    EXPECT_EQ(page.getLabel(0).getText(), "Recording directory:");

    struct Quality
    {
        int format;
        int options; // 0: hidden
    };
    for (const auto& quality : { Quality { 3, 9 }, Quality { 0, 0 }, Quality { 2, 11 }, Quality { 1, 0 } })
    {
        SCOPED_TRACE(quality.format);
        program.manager.setValue(ids::recAudioFormat, settings::PropertyValue(quality.format));
        ASSERT_TRUE(pumpUntil([&] { return qorv::Recorder::getInstance()->getOutputFormat() == quality.format; }));
        EXPECT_EQ(page.getQualitySlider().isVisible(), quality.options > 0);
        EXPECT_EQ(page.getLabel(2).isVisible(), quality.options > 0);
        if (quality.options > 0)
        {
            EXPECT_EQ(page.getQualitySlider().getMinimum(), 1.0);
            EXPECT_EQ(page.getQualitySlider().getMaximum(), static_cast<double>(quality.options));
        }
    }
    // A format of four qualities in the recorder thread: the slider runs from 1 to 4.
    rec::RecorderThread::getInstance()->setFormat(new FourQualitiesFormat());
    program.manager.notifySettingChanged(ids::recAudioFormat);
    EXPECT_TRUE(page.getQualitySlider().isVisible());
    EXPECT_EQ(page.getQualitySlider().getRange(), juce::Range<double>(1.0, 4.0));
    EXPECT_EQ(page.getQualitySlider().getInterval(), 1.0);

    // The video recording forbids the choice and forces WAV; allowed again, the format stays.
    program.manager.setValue(ids::recAudioFormat, settings::PropertyValue(2));
    program.manager.setValue(ids::recAudioFormatIsForcedTo, settings::PropertyValue(0));
    program.manager.setValue(ids::recAudioFormatIsEnabledToUser, settings::PropertyValue(false));
    EXPECT_TRUE(pumpUntil([&] { return page.getNotice().isVisible(); }));
    EXPECT_EQ(program.manager.getValue(ids::recAudioFormat).getIntValue(), 0);
    EXPECT_EQ(page.getNotice().getName(), "disabledFeedbackLabel");
    // Over the format and quality rows, across the page less its margins.
    EXPECT_EQ(page.getNotice().getBounds(), juce::Rectangle<int>(10, 53, 480, 78));
    program.manager.setValue(ids::recAudioFormatIsEnabledToUser, settings::PropertyValue(true));
    EXPECT_TRUE(pumpUntil([&] { return !page.getNotice().isVisible(); }));
    EXPECT_EQ(program.manager.getValue(ids::recAudioFormat).getIntValue(), 0);

    // A page made while the choice is forbidden shows the notice from the start.
    program.manager.setValue(ids::recAudioFormatIsEnabledToUser, settings::PropertyValue(false));
    tarvelion_engine::RecSettingsComponent forbidden;
    EXPECT_TRUE(forbidden.getNotice().isVisible());
}

TEST(PreferencePages, TheRecordRowsAreDisabledWhileTheRecorderRecordsAndACallbackOffTheMessageThreadWaits)
{
    ProgramSettings program(ProgramSettings::audioEdition());
    program.manager.setValue(ids::recAudioFormat, settings::PropertyValue(0));
    tarvelion_engine::RecSettingsComponent page;
    page.setSize(500, 300);
    ASSERT_TRUE(rowsEnabled(page, true));
    RecordingRun run;
    auto* recorder = qorv::Recorder::getInstance();
    ASSERT_TRUE(recorder->start());
    EXPECT_TRUE(pumpUntil([&] { return rowsEnabled(page, false); })) << "rows left enabled while recording";
    recorder->stop();
    ASSERT_TRUE(pumpUntil([&] { return !recorder->isRecording(); }));
    EXPECT_TRUE(pumpUntil([&] { return rowsEnabled(page, true); }));

    // The page hears the next start only from another thread: nothing changes there, the
    // asynchronous update then disables the rows.
    recorder->removeListener(&page);
    run.nextRecording();
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(recorder->isRecording());
    {
        std::thread caller([&] { page.recorderNotification(recorder, qorv::RecorderState { true, {}, false }); });
        tarvelion::test::ThreadJoiner joiner(caller);
        joiner.joinAll();
    }
    EXPECT_TRUE(rowsEnabled(page, true)) << "the callback's thread changed the rows";
    EXPECT_TRUE(pumpUntil([&] { return rowsEnabled(page, false); }));
    recorder->addListener(&page);
    recorder->stop();
    EXPECT_TRUE(pumpUntil([&] { return rowsEnabled(page, true); }));
}

TEST(PreferencePages, TheAudioPageStoresEachDeviceSetUpThatOpened)
{
    if (std::getenv("JACK_DEFAULT_SERVER") == nullptr)
        GTEST_SKIP() << "needs the test run's JACK server";
    ProgramSettings program(ProgramSettings::audioEdition());
    auto* audio = tarvelion_engine::TarvelionAudioIO::getInstance();
    // A loaded JACK server can refuse a client now and then: the device is opened again until it runs.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (audio->getCurrentDevice() == nullptr)
                audio->openFromSettings();
            return audio->getCurrentDevice() != nullptr;
        },
        20000))
        << audio->getLastError();
    tarvelion_engine::AudioSettingsComponent page;
    page.setSize(600, 500);
    ASSERT_NE(page.getSelector(), nullptr);
    // The selector sets its own height from its rows; no state line while the device is open.
    EXPECT_EQ(page.getSelector()->getBounds().withHeight(0), juce::Rectangle<int>(4, 4, 592, 0));
    EXPECT_FALSE(page.getStateLine().isVisible());

    // The output pair off, then on again: each set-up is stored as the device manager's document, and
    // storing it opens the device no second time. An open of a changed set-up is a change of the
    // device manager's; the JACK device's ports connecting later may tell the device type its
    // channels changed, which the manager passes on as a change too. Those are counted apart.
    struct ChangeCounter final : juce::ChangeListener, juce::AudioIODeviceType::Listener
    {
        int changes = 0;
        int listChanges = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
        void audioDeviceListChanged() override { ++listChanges; }
    } counter;
    auto& devices = audio->getDeviceManager();
    auto* jackType = devices.getCurrentDeviceTypeObject();
    ASSERT_NE(jackType, nullptr);
    devices.addChangeListener(&counter);
    jackType->addListener(&counter);
    const juce::ScopeGuard detach { [&] {
        jackType->removeListener(&counter);
        devices.removeChangeListener(&counter);
    } };
    for (const bool on : { false, true })
    {
        auto setup = devices.getAudioDeviceSetup();
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.setRange(0, 2, on);
        const int changesBefore = counter.changes;
        const int listChangesBefore = counter.listChanges;
        ASSERT_EQ(devices.setAudioDeviceSetup(setup, true), juce::String());
        const auto expected = tarvelion_engine::AudioSettingsComponent::toSettingText(devices.createStateXml().get());
        EXPECT_TRUE(pumpUntil([&] {
            return program.manager.getValue(ids::soundcardConfiguration).getStringValue() == expected;
        })) << on;
        // Change messages posted before this one have been delivered once it is.
        const auto delivered = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([delivered] { *delivered = true; });
        ASSERT_TRUE(pumpUntil([&] { return delivered->load(); }));
        // Change messages sent before one is delivered come as one: a list change's may or may not
        // have joined the open's.
        const int listChanges = counter.listChanges - listChangesBefore;
        EXPECT_GE(counter.changes - changesBefore, 1) << on;
        EXPECT_LE(counter.changes - changesBefore, 1 + listChanges) << on << ", " << listChanges << " list changes";
    }
    const auto stored = juce::parseXML(program.manager.getValue(ids::soundcardConfiguration).getStringValue());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getTagName(), "DEVICESETUP");
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "JACK");
    EXPECT_TRUE(program.manager.getValue(ids::soundcardConfiguration)
                    .getStringValue()
                    .startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // With its server gone the device does not open and the error stays behind; the next set-up that
    // opens (the server back, the output pair switched off in the selector) is stored all the same.
    const juce::String server = std::getenv("JACK_DEFAULT_SERVER");
    auto good = devices.getAudioDeviceSetup();
    good.outputChannels.setRange(0, 2, false);
    ::setenv("JACK_DEFAULT_SERVER", "tarvelion-no-such-server", 1);
    devices.closeAudioDevice();
    audio->openFromSettings();
    ::setenv("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    ASSERT_TRUE(audio->getLastError().isNotEmpty());
    // The page says so above the selector, with the framework's error.
    EXPECT_TRUE(pumpUntil([&] { return page.getStateLine().isVisible(); }));
    EXPECT_EQ(page.getStateLine().getText(), "No output device is open. " + audio->getLastError().trim());
    EXPECT_GE(page.getSelector()->getY(), page.getStateLine().getBottom());
    for (auto* type : devices.getAvailableDeviceTypes())
        type->scanForDevices();
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (devices.getCurrentAudioDevice() == nullptr)
                devices.setAudioDeviceSetup(good, true);
            return devices.getCurrentAudioDevice() != nullptr;
        },
        20000));
    const auto reopened = tarvelion_engine::AudioSettingsComponent::toSettingText(devices.createStateXml().get());
    EXPECT_TRUE(pumpUntil([&] {
        return program.manager.getValue(ids::soundcardConfiguration).getStringValue() == reopened;
    })) << audio->getLastError();
    EXPECT_TRUE(pumpUntil([&] { return !page.getStateLine().isVisible(); }));
}

TEST(PreferencePages, TheMidiPageBindsTheVelocityAndLinksItsHintToTheDevicesPage)
{
    ProgramSettings program(ProgramSettings::audioEdition());
    tarvelion_program::getTestProgramServices().setWebsiteUrl(true, juce::URL("https://example.org/devices"));
    program.manager.setValue(ids::midiVelocityEnabled, settings::PropertyValue(false));
    tarvelion_engine::MidiSettingsContainer page;
    page.setSize(600, 400);
    auto* velocity = dynamic_cast<settings::BoolPropertyEditorComponent*>(page.getVelocityCheckBox());
    ASSERT_NE(velocity, nullptr);
    EXPECT_FALSE(velocity->getButton().getToggleState());
    EXPECT_EQ(velocity->getBounds(), juce::Rectangle<int>(560, 15, 30, 30));
    EXPECT_EQ(page.getContent().getBounds(), juce::Rectangle<int>(0, 60, 600, 340));
    ASSERT_NE(page.getContent().getLink(), nullptr);
    EXPECT_EQ(page.getContent().getLink()->getButtonText(), tarvelion_engine::MidiSettingsContainer::hintText);
    EXPECT_EQ(page.getHintAddress().toString(false), "https://example.org/devices");
    // The click goes through the program's web launcher, not the link's own address.
    EXPECT_TRUE(page.getContent().getLink()->getURL().isEmpty());
    EXPECT_TRUE(static_cast<bool>(page.getContent().getLink()->onClick));
}
