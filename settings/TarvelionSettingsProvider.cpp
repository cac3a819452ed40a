/*
 * Turns a setting id into its definition: key, default value and, for a setting shown on a page,
 * editor, description, group and section. The features come first: setProductFeatures stores them
 * in one process-wide record, and a provider built without arguments copies that record. From then
 * on defineSetting reads the provider's own copy. It handles one id per call, the controller slots
 * by arithmetic and the others through a switch whose cases end in visible, visibleIf or
 * defineHidden. The registered record is the only mutable state shared between providers, and a
 * mutex guards it.
 */
#include "settings/TarvelionSettingsProvider.h"

#include "settings/ControllerMappingPropertyValue.h"
#include "settings/PlaneTransformPropertyEditor.h"
#include "settings/PropertyEditors.h"
#include "settings/Setting.h"

#include <mutex>

namespace tarvelion_engine
{
namespace
{
using settings::PropertyValue;
using settings::Setting;

constexpr int rowHeight = 20; // pixels of a row on a property page
// The perspective editor's row is ten times the normal height; the other rows take rowHeight
// through the default argument of visible and visibleIf.
constexpr int perspectiveHeight = 200;

// Guards the record behind registeredFeatures. That function does not lock by itself, so its
// callers take this mutex first.
std::mutex featuresLock;
// Hands out a reference to the shared record, so the caller must hold featuresLock for as long as
// it uses the result. Before the first registration the record holds the member defaults of
// ProductFeatures.
ProductFeatures& registeredFeatures()
{
    static ProductFeatures features;
    return features;
}

// The item lists are built once and copied into each editor.
const juce::StringArray& languageItems()
{
    static const juce::StringArray items { "English" };
    return items;
}

const juce::StringArray& ratioModeItems()
{
    static const juce::StringArray items { "Preserve", "Crop", "Stretch" };
    return items;
}

const juce::StringArray& videoQualityItems()
{
    static const juce::StringArray items { "Very Low-quality (240p)",   "Low quality (360p)",
                                           "Medium quality (480p)",     "Good quality (720p)",
                                           "High quality (1080p)",      "Very High quality (1440p)",
                                           "Ultra High quality (2160p)" };
    return items;
}

// Makes a new editor on each call, because the setting takes ownership of the one it is given.
std::unique_ptr<settings::PropertyEditor> checkBox()
{
    return std::make_unique<settings::BoolPropertyEditor>(juce::String(), false, false);
}

// Several rows, Metronome Sound and Autopilot Pattern among them, pass no items. Their editor
// starts with an empty list, and nothing in this function fills it.
std::unique_ptr<settings::PropertyEditor> list(const juce::StringArray& items = {})
{
    return std::make_unique<settings::ListPropertyEditor>(items);
}

// Widening 0.0001f gives about 0.0000999999975, which is not the same double as the literal
// 0.0001. Dropping the f or the cast would therefore alter the step slightly.
std::unique_ptr<settings::PropertyEditor> slider01()
{
    // The step is a single-precision 0.0001 widened to double, as the pages have always used.
    return std::make_unique<settings::DoublePropertyEditor>(0, 0, 0.0, 1.0, static_cast<double>(0.0001f));
}

/** A row of a property page; its description doubles as the tooltip. */
void visible(Setting& setting, const juce::String& key, const PropertyValue& defaultValue,
             std::unique_ptr<settings::PropertyEditor> editor, const juce::String& description,
             const juce::String& group, const juce::String& section = {}, int height = rowHeight)
{
    // Section and height trade places here: define takes the editor and height before the section,
    // while visible takes the section before the height so that either can be left to its default.
    // The editor pointer is empty after the move.
    setting.define(key, defaultValue, description, group, std::move(editor), height, section);
}

/** Visible only when the condition holds; hidden under the same key and default otherwise. */
void visibleIf(bool condition, Setting& setting, const juce::String& key, const PropertyValue& defaultValue,
               std::unique_ptr<settings::PropertyEditor> editor, const juce::String& description,
               const juce::String& group, const juce::String& section = {}, int height = rowHeight)
{
    // The caller has built the editor before the condition is tested. In the hidden case it is not
    // passed on and is destroyed with the argument.
    if (condition)
        visible(setting, key, defaultValue, std::move(editor), description, group, section, height);
    else
        setting.defineHidden(key, defaultValue);
}

// Shared by the keyboard mapping and the MIDI controller slots, so all of them start from the same
// default-constructed mapping.
PropertyValue defaultControllerMapping() { return PropertyValue(settings::ControllerMappingPropertyValue()); }
} // namespace

// Takes a copy at construction. A later setProductFeatures call does not reach a provider that
// already exists, which is why registration has to come first.
TarvelionSettingsProvider::TarvelionSettingsProvider() : features(getProductFeatures()) {}

// Bypasses the registered record, so a caller can choose features, such as a documents folder of
// its own, without changing them for the rest of the process.
TarvelionSettingsProvider::TarvelionSettingsProvider(const ProductFeatures& productFeatures) : features(productFeatures)
{
}

void TarvelionSettingsProvider::setProductFeatures(const ProductFeatures& productFeatures)
{
    // The whole record is assigned under the lock, so a concurrent getProductFeatures sees either
    // the old features or the new ones, not a mixture.
    const std::lock_guard<std::mutex> guard(featuresLock);
    registeredFeatures() = productFeatures;
}

ProductFeatures TarvelionSettingsProvider::getProductFeatures()
{
    const std::lock_guard<std::mutex> guard(featuresLock);
    // Returns by value on purpose of the lock: the copy is complete before the guard is released,
    // and no reference to the shared record escapes.
    return registeredFeatures();
}

juce::File TarvelionSettingsProvider::getDocumentsFolder(const ProductFeatures& productFeatures)
{
    // A default-constructed File stands for "not set". The folder is not checked for existence
    // here, and nothing in this function creates it.
    if (productFeatures.documentsFolder != juce::File())
        return productFeatures.documentsFolder;
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory).getChildFile("Tarvelion");
}

void TarvelionSettingsProvider::getSettingIds(juce::Array<int>& ids)
{
    // The ids are negative as int, since 0xff020000 becomes -16646144, but they still ascend by
    // one up to first + 0x37. That makes 56 ids, the same number as getNumSettings returns.
    for (int id = settingIds::first; id <= settingIds::last; ++id)
        ids.add(id);
}

void TarvelionSettingsProvider::defineSetting(int id, Setting& s)
{
    namespace ids = settingIds;
    // Comes before the range check, so a record with a foreign id is marked persistent too,
    // although it gets no key or default.
    s.setPersistent(true);
    // Keeps foreign ids away from the assertion in the switch's default branch.
    if (id < ids::first || id > ids::last)
        return;

    const bool video = features.sorrelcast;

    // Covers first + 0x07 to first + 0x0e; the upper bound is exclusive because the next id is
    // showTooltips. For first + 0x09 the slot is 9 - 7 = 2, so the key is
    // "midiControllerMapping2", or "vst_midiControllerMapping2" in the plug-in.
    if (id >= ids::firstMidiControllerMapping && id < ids::firstMidiControllerMapping + ids::numMidiControllerSlots)
    {
        // The plug-in keeps its own controller slots beside the standalone program's in one file.
        const auto key = juce::String(features.audioPluginSpec ? "vst_" : "") + "midiControllerMapping"
                         + juce::String(id - ids::firstMidiControllerMapping);
        s.defineHidden(key, defaultControllerMapping());
        // The switch has no cases for the slots, so falling through to it would hit the assertion.
        return;
    }

    // Keys follow no single pattern ("Language", "masterVolume", "PreferencesWindowLastBounds")
    // and settings are persistent, so treat each spelling as fixed. The type of the default
    // matters as well: 1.0 is passed on as a double, 1 as an int and false as a bool.
    switch (id)
    {
        case ids::language: visible(s, "Language", 0, list(languageItems()), "Language", "General"); break;
        case ids::masterVolume: s.defineHidden("masterVolume", 1.0); break;
        case ids::securityMode: visible(s, "Security Mode", false, checkBox(), "Security Mode", "General"); break;
        case ids::alwaysAskBeforeQuitting:
            visible(s, "Always Ask Before Quitting", true, checkBox(), "Always Ask Before Quitting", "General");
            break;
        case ids::lastInstalledPackVersion: s.defineHidden("Last Installed Pack Version", 0); break;
        case ids::soundcardConfiguration: s.defineHidden("soundcardConfiguration", juce::String()); break;
        case ids::keyboardControllerMapping:
            s.defineHidden("keyboardControllerMapping", defaultControllerMapping());
            break;
        case ids::showTooltips: visible(s, "Show Tooltips", false, checkBox(), "Show Tooltips", "Display"); break;
        case ids::preferencesWindowLastBounds: s.defineHidden("PreferencesWindowLastBounds", juce::String()); break;
        case ids::preferencesAreOpened: s.defineHidden("preferencesAreOpened", false); break;
        case ids::ormolayInternalSettings: s.defineHidden("Ormolay Internal Settings", juce::String()); break;
        case ids::ormolayDataSourcesSettings: s.defineHidden("Ormolay DataSources Settings", juce::String()); break;
        // Key and description differ here, so the wording of the row can change without touching
        // the key.
        case ids::exclusiveColumnMode:
            visible(s, "Exclusive Column Mode", 1, list(), "Exclusive Mode", "General");
            break;
        case ids::oneShotRetriggerMode:
            visible(s, "One Shot Retrigger Mode", false, checkBox(), "One Shot Retrigger Mode", "General");
            break;
        case ids::midiVelocityEnabled:
            visible(s, "MIDI Velocity Enabled", true, checkBox(), "MIDI Velocity Enabled", "General");
            break;
        case ids::masterClockNumBeats:
            visible(s, "Master Clock Num Beats", 0, list(), "Master Clock Num Beats", "General");
            break;
        // The default is worked out from this provider's features when the setting is defined.
        // With no documents folder set, it is the full path of Tarvelion/Recordings inside the
        // user's music folder.
        case ids::recBasePath:
            s.defineHidden("recBasePath", getDocumentsFolder(features).getChildFile("Recordings").getFullPathName());
            break;
        case ids::recAudioFormatIsEnabledToUser: s.defineHidden("recAudioFormatIsEnabledToUser", true); break;
        case ids::recAudioFormatIsForcedTo: s.defineHidden("recAudioFormatIsForcedTo", -1); break;
        case ids::recAudioFormat: s.defineHidden("recAudioFormat", 1); break;
        case ids::recQuality: s.defineHidden("recQuality", 3); break;
        case ids::recAutoStart: s.defineHidden("recAutoStart", false); break;
        case ids::drumPadRecordingMode:
            visible(s, "Drum Pad Recording Mode", 0, list(), "Drum Pad Recording Mode", "General");
            break;
        case ids::recLengthInBeats: s.defineHidden("recLengthInBeats", 16); break;
        case ids::recOverdub: s.defineHidden("recOverdub", true); break;
        case ids::videoOutputRatioMode:
            visible(s, "Video output ratio mode", 1, list(ratioModeItems()), "Select video output ratio mode", "Video",
                    "General");
            break;
        case ids::recordVideoOutput: s.defineHidden("Record video output", 4); break;
        case ids::generatorResolution:
            visible(s, "Generator resolution", 3, list(videoQualityItems()), "Select generator resolution", "Video",
                    "General");
            break;
        case ids::videoOutputIsFullscreen: s.defineHidden("videoOutputIsFullscreen", false); break;
        // Depends on videoScreenSharing alone, not on the flag that governs the picture controls
        // below.
        case ids::syphonOutput:
            visibleIf(features.videoScreenSharing, s, "Syphon output", false, checkBox(), "Syphon output", "Video",
                      "General");
            break;
        case ids::videoPerspective:
            // The key ends in a blank; its "---" makes a page give the editor the full row.
            if (video)
                visible(s, "---Video Perspective--- ", juce::String("0,0;1,0;1,1;0,1"),
                        std::make_unique<settings::PlaneTransformPropertyEditor>(), "Perspective editor", "Video",
                        "Picture control", perspectiveHeight);
            else
                s.defineHidden("---Video Perspective--- ", true);
            break;
        // Hue, contrast, brightness and saturation share one pattern: a default of 0.5, the middle
        // of the slider's range from 0 to 1, and the same key and default when hidden.
        case ids::videoOutputHue:
            visibleIf(video, s, "Video output hue", 0.5, slider01(), "Video output hue", "Video", "Picture control");
            break;
        case ids::videoOutputContrast:
            visibleIf(video, s, "Video output contrast", 0.5, slider01(), "Video output contrast", "Video",
                      "Picture control");
            break;
        case ids::videoOutputBrightness:
            visibleIf(video, s, "Video output brightness", 0.5, slider01(), "Video output brightness", "Video",
                      "Picture control");
            break;
        case ids::videoOutputSaturation:
            visibleIf(video, s, "Video output saturation", 0.5, slider01(), "Video output saturation", "Video",
                      "Picture control");
            break;
        // Outside the plug-in the setting still exists and defaults to true, but has no row.
        case ids::syncWithHost:
            visibleIf(features.audioPluginSpec, s, "Sync with Host", true, checkBox(), "Sync with Host", "General");
            break;
        case ids::adsrEditSnap: visible(s, "ADSR edit snap", 1, list(), "ADSR edit snap", "General"); break;
        case ids::autopilotPattern: visible(s, "Autopilot Pattern", 0, list(), "Autopilot Pattern", "General"); break;
        case ids::autopilotAdvanceSpeed:
            visible(s, "Autopilot Advance Speed", 1, list(), "Autopilot Advance Speed", "General");
            break;
        case ids::autopilotMaxNumberOfPlayingPads:
            visible(s, "Autopilot Max Number of Playing Pads", 1, list(), "Autopilot Max Number of Playing Pads",
                    "General");
            break;
        case ids::generatorsReactToAudioInputFeatures:
            s.defineHidden("Generators React to Audio Input Features", false);
            break;
        case ids::displayAbletonLinkButton:
            visible(s, "Display Ableton Link button", false, checkBox(), "Display Ableton Link button", "General");
            break;
        case ids::metronomeSound: visible(s, "Metronome Sound", 0, list(), "Metronome Sound", "General"); break;
        case ids::focusPadOnPlay:
            visible(s, "Focus Pad On Play", false, checkBox(), "Focus Pad On Play", "General");
            break;
        case ids::lastStandaloneBinary: s.defineHidden("lastStandaloneBinary", juce::String()); break;
        case ids::sendAnonymousData:
            // Off until the user opts in: nothing is reported without that consent.
            visible(s, "Send anonymous data", false, checkBox(), "Help improve app by sending anonymous usage data.",
                    "Privacy");
            break;
        case ids::audioRenderThreads: s.defineHidden("audioRenderThreads", 0); break;
        // Only the empty default is set here; no id is generated in this function.
        case ids::analyticsClientId: s.defineHidden("analyticsClientId", juce::String()); break;
        // Reached when an id inside the range has no case. The assertion stops debug builds only;
        // elsewhere the setting would stay without a key or default, so a new id needs a case here
        // as well as a place in the range.
        default:
            jassertfalse; // every id of the range is handled above
            break;
    }
}
} // namespace tarvelion_engine
