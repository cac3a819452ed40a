#pragma once

#include "settings/SettingsProvider.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** The ids of the engine's settings (0xff020000 to 0xff020037), used directly by the engine, the
    shell and the preference pages. */
namespace settingIds
{
constexpr int first = static_cast<int>(0xff020000u);
constexpr int language = first + 0x00;
constexpr int masterVolume = first + 0x01;
constexpr int securityMode = first + 0x02;
constexpr int alwaysAskBeforeQuitting = first + 0x03;
constexpr int lastInstalledPackVersion = first + 0x04;
constexpr int soundcardConfiguration = first + 0x05;
constexpr int keyboardControllerMapping = first + 0x06;
/** Slot n (0 to numMidiControllerSlots - 1) is firstMidiControllerMapping + n. */
constexpr int firstMidiControllerMapping = first + 0x07;
constexpr int numMidiControllerSlots = 8;
constexpr int showTooltips = first + 0x0f;
constexpr int preferencesWindowLastBounds = first + 0x10;
constexpr int preferencesAreOpened = first + 0x11;
constexpr int ormolayInternalSettings = first + 0x12;
constexpr int ormolayDataSourcesSettings = first + 0x13;
constexpr int exclusiveColumnMode = first + 0x14;
constexpr int oneShotRetriggerMode = first + 0x15;
constexpr int midiVelocityEnabled = first + 0x16;
constexpr int masterClockNumBeats = first + 0x17;
constexpr int recBasePath = first + 0x18;
constexpr int recAudioFormatIsEnabledToUser = first + 0x19;
constexpr int recAudioFormatIsForcedTo = first + 0x1a;
constexpr int recAudioFormat = first + 0x1b;
constexpr int recQuality = first + 0x1c;
constexpr int recAutoStart = first + 0x1d;
constexpr int drumPadRecordingMode = first + 0x1e;
constexpr int recLengthInBeats = first + 0x1f;
constexpr int recOverdub = first + 0x20;
constexpr int videoOutputRatioMode = first + 0x21;
constexpr int recordVideoOutput = first + 0x22;
constexpr int generatorResolution = first + 0x23;
constexpr int videoOutputIsFullscreen = first + 0x24;
constexpr int syphonOutput = first + 0x25;
constexpr int videoPerspective = first + 0x26;
constexpr int videoOutputHue = first + 0x27;
constexpr int videoOutputContrast = first + 0x28;
constexpr int videoOutputBrightness = first + 0x29;
constexpr int videoOutputSaturation = first + 0x2a;
constexpr int syncWithHost = first + 0x2b;
constexpr int adsrEditSnap = first + 0x2c;
constexpr int autopilotPattern = first + 0x2d;
constexpr int autopilotAdvanceSpeed = first + 0x2e;
constexpr int autopilotMaxNumberOfPlayingPads = first + 0x2f;
constexpr int generatorsReactToAudioInputFeatures = first + 0x30;
constexpr int displayAbletonLinkButton = first + 0x31;
constexpr int metronomeSound = first + 0x32;
constexpr int focusPadOnPlay = first + 0x33;
constexpr int lastStandaloneBinary = first + 0x34;
constexpr int sendAnonymousData = first + 0x35;
/** The threads that render the session's columns, the audio thread included (0: the machine's
    cores less one, at most 8; 1: the audio thread alone). */
constexpr int audioRenderThreads = first + 0x36;
/** The installation's analytics client id: a random UUID made on the first start, hidden. */
constexpr int analyticsClientId = first + 0x37;
constexpr int last = analyticsClientId;
constexpr int count = last - first + 1;
} // namespace settingIds

/** The build's switches and folders that decide which engine settings are shown and under which
    keys. The feature record belongs to the shell, above this library, so the shell registers its
    values at start-up (setProductFeatures); until then these defaults apply. */
struct ProductFeatures
{
    bool sorrelcast = false;              // the video edition
    bool audioPluginSpec = false;         // the plug-in build
    bool videoScreenSharing = false;      // video screen sharing
    bool recording = true;                // the recorder exists
    bool drumming = true;                 // the drumming grid exists (a second grid per session)
    bool tarvelionAudioFx = true;         // the session processor's mini and roll effects
    bool tarvelionSpec = true;            // recording source A's file names carry the edition's suffix
    bool speedFactor = true;              // pads offer their playback speed factor (SpeedFactor)
    bool macAppStoreRestrictions = false; // sandboxed file access: readers check read access first
    /** The program's documents folder, root of recordings; empty: the user's music folder, then
        "Tarvelion". */
    juce::File documentsFolder;
};

/** Defines the engine's 54 settings: keys, defaults, editors and the texts of their preference
    rows. Stateless apart from the features it was built with; the shell creates one, adds it to
    the settings manager and destroys it. */
class TarvelionSettingsProvider : public settings::SettingsProvider
{
public:
    /** With the features registered by the shell. */
    TarvelionSettingsProvider();
    explicit TarvelionSettingsProvider(const ProductFeatures& features);
    ~TarvelionSettingsProvider() override = default;

    int getNumSettings() override { return settingIds::count; }
    /** Appends the ids in ascending order. */
    void getSettingIds(juce::Array<int>& ids) override;
    /** Marks the record persistent and, for one of the provider's ids, defines it. */
    void defineSetting(int id, settings::Setting& setting) override;

    /** Start-up, before the provider is created. */
    static void setProductFeatures(const ProductFeatures& features);
    static ProductFeatures getProductFeatures();

    /** The documents folder of the features, or its default. */
    static juce::File getDocumentsFolder(const ProductFeatures& features);

private:
    ProductFeatures features;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvelionSettingsProvider)
};
} // namespace tarvelion_engine
