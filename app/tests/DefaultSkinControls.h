#pragma once

#include "control/ControlAction.h"
#include "control/ControlValue.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelion::test
{
/** The value type the engine gives one of its controls, by the control's name (the part after
    "]."), as the default skin's scripts and bindings use them. */
inline int skinControlType(const juce::String& alias)
{
    const auto name = alias.fromLastOccurrenceOf("].", false, false);
    const auto family = alias.fromFirstOccurrenceOf("fam(", false, false).upToFirstOccurrenceOf(")", false, false);
    static const juce::StringArray strings { "MediaId",
                                             "MediaPath",
                                             "MediaName",
                                             "MediaKey",
                                             "ImportState",
                                             "PlayingTrackId",
                                             "NewSamplePack",
                                             "ShowRecordDetails",
                                             "ImportAndLoadFile",
                                             "ImportFile",
                                             "DeclareISFControls",
                                             "VideoKeyColor",
                                             "ArtworkPath",
                                             "ArtworkThumbPath",
                                             "MediaVideoResolution",
                                             "MediaInstrument",
                                             "MediaVideoCategory",
                                             "AudioSubstituteMediaPath",
                                             "SamplePackName",
                                             "SpeedFactorValue",
                                             "SamplePackArtworkThumbPath",
                                             "RecordWarningMessage" };
    static const juce::StringArray logics { "Record",
                                            "Overdub",
                                            "TimeStretch",
                                            "Reverse",
                                            "PlayPause",
                                            "ImportRunning",
                                            "EditLoopBpmMode",
                                            "DoubleBpmEnabled",
                                            "HalveBpmEnabled",
                                            "LinkLauncher",
                                            "MuteAudio",
                                            "TempoFollow",
                                            "VideoKeyOnOff",
                                            "HasAudioSubstitute",
                                            "IsMediaEditable",
                                            "RecordDrumPads",
                                            "FreePlayPause",
                                            "OnOffControl",
                                            "LockControl",
                                            "VideoFxOnOff",
                                            "VideoFxOnLock",
                                            "ConnectExternalDisplay",
                                            "VideoEngineStarted",
                                            "StartStop",
                                            "State" };
    static const juce::StringArray triggers { "ShowNewPackDialog",
                                              "Select",
                                              "ResetADSR",
                                              "ResetADSRFromTrack",
                                              "FlattenADSRIntoTrack",
                                              "DoubleBpm",
                                              "HalveBpm",
                                              "ToggleBpm",
                                              "RevealMediaPath",
                                              "EditMedia",
                                              "UnloadAudioSubstitute",
                                              "RevealAudioSubstituteMediaPath",
                                              "ResetArtwork",
                                              "UnloadWithoutRemovingFromPack" };
    static const juce::StringArray reals { "QuantizeValue", "ReplaySequenceQuantizeValue", "MediaBpm" };
    // Sliders, knobs and progress: normal values between 0 and 1.
    static const juce::StringArray normals {
        "Gain",           "Panning",        "MediaProgress",   "ActiveADSRProperty",
        "VideoHue",       "VideoContrast",  "VideoBrightness", "VideoSaturation",
        "SpeedFactor",    "RecordProgress", "VideoKeyColorR",  "VideoKeyColorG",
        "VideoKeyColorB", "VideoKeyParam1", "VideoKeyParam2",  "VideoXPosition",
        "VideoYPosition", "VideoScale",     "ParamX",          "ParamY",
        "VideoFxParamX",  "VideoFxParamY"
    };
    // The mixer strips' controls, as the engine's columns give them.
    static const juce::StringArray mixerLogics { "ColumnMute", "ColumnSolo" };
    static const juce::StringArray mixerNormals { "ColumnVolume", "ColumnEqTreb", "ColumnEqMid",
                                                  "ColumnEqBass", "BiFilter",     "ColumnVuMeter" };
    if (mixerLogics.contains(name))
        return control::ControlValue::logicType;
    if (mixerNormals.contains(name))
        return control::ControlValue::normalType;
    if (name == "ShowPackDetails")
        return family == "Collection" ? control::ControlValue::stringType : control::ControlValue::triggerType;
    if (strings.contains(name) || name.endsWith("String") || name.endsWith("StringValue"))
        return control::ControlValue::stringType;
    if (logics.contains(name) || name.startsWith("VideoISFBoolControl") || name.startsWith("ToggleRoll"))
        return control::ControlValue::logicType;
    if (triggers.contains(name))
        return control::ControlValue::triggerType;
    if (reals.contains(name))
        return control::ControlValue::realType;
    if (normals.contains(name) || name.startsWith("VideoISFFloatControl"))
        return control::ControlValue::normalType;
    return control::ControlValue::integerType;
}

/** A control's value before the engine says otherwise: empty, off, 0, or -1 where the engine
    means "none" (no colour, no count-down, no channel). */
inline control::ControlValue initialSkinControlValue(const juce::String& alias, int type)
{
    const auto name = alias.fromLastOccurrenceOf("].", false, false);
    if (type == control::ControlValue::stringType)
        return control::ControlValue::string({});
    if (type == control::ControlValue::logicType)
        return control::ControlValue::logic(false);
    if (type == control::ControlValue::triggerType)
        return control::ControlValue::trigger();
    if (type == control::ControlValue::realType)
        return control::ControlValue::real(0.0);
    if (type == control::ControlValue::normalType)
        return control::ControlValue::normal(0.0);
    if (name == "ColorId" || name == "RecordBeatCountDown" || name == "MixerChannel")
        return control::ControlValue::integer(-1);
    return control::ControlValue::integer(0);
}

/** Every control alias the package names ("fam(Family)[0xN].Name"), the editor documents' and
    script's focused-pad placeholders taken for both grids, plus the focused pads' controls that
    the editor script names only by their last part. Sorted, each once. The package's texts are
    read as UTF-32 and the aliases gathered in a set: a String's characters by index, and a
    StringArray's look-up before each addition, would cost a walk each, for a package of several
    hundred kilobytes seconds of every suite's set-up. skinPackageAliases keeps its answer. */
inline juce::StringArray scanSkinPackageAliases(const juce::File& skinFolder)
{
    std::set<juce::String> found;
    const auto add = [&found](const juce::String& text) {
        for (const auto type : { "1", "2" })
        {
            // The UTF-32 copy lives in the string's own buffer.
            const auto replaced = text.replace("{{focusedType}}", type);
            const std::u32string_view expanded(reinterpret_cast<const char32_t*>(replaced.toUTF32().getAddress()));
            const auto at = [&expanded](size_t index, std::u32string_view what) {
                return expanded.compare(index, what.size(), what) == 0;
            };
            const auto isNameCharacter = [&expanded](size_t index) {
                return index < expanded.size()
                       && juce::CharacterFunctions::isLetterOrDigit(static_cast<juce::juce_wchar>(expanded[index]));
            };
            for (auto start = expanded.find(U"fam("); start != std::u32string_view::npos;
                 start = expanded.find(U"fam(", start + 4))
            {
                auto end = start + 4;
                while (isNameCharacter(end))
                    ++end;
                if (!at(end, U")[0x"))
                    continue;
                end += 4;
                while (isNameCharacter(end))
                    ++end;
                if (!at(end, U"]."))
                    continue;
                end += 2;
                const auto nameStart = end;
                while (isNameCharacter(end))
                    ++end;
                if (end > nameStart)
                    found.insert(juce::String(
                        juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(expanded.data() + start)),
                        end - start));
            }
        }
    };
    for (const auto& file : skinFolder.findChildFiles(juce::File::findFiles, true, "*.xml;*.js"))
        add(file.loadFileAsString());
    for (const auto* name : { "Focus",
                              "ColorId",
                              "MediaPath",
                              "MediaTypeId",
                              "RecordBeatCountDown",
                              "MixerChannel",
                              "LinkGroup",
                              "ReplaySequenceQuantizeValue",
                              "EditLoopBpmMode",
                              "MediaBpm",
                              "DoubleBpmEnabled",
                              "HalveBpmEnabled",
                              "SpeedFactorValue",
                              "ArtworkThumbPath",
                              "VideoKeyOnOff",
                              "VideoKeyColor",
                              "VideoKeyParam1",
                              "VideoKeyParam2",
                              "GainStringValue",
                              "HasAudioSubstitute",
                              "IsMediaEditable",
                              "DeclareISFControls",
                              "Record",
                              "ArtworkPath",
                              "ResetArtwork",
                              "PlayModeId",
                              "QuantizeValue",
                              "MediaBeatsCount",
                              "Overdub",
                              "VideoISFFloatControl1",
                              "VideoISFFloatControl2",
                              "VideoISFFloatControl3",
                              "VideoISFFloatControl4",
                              "VideoISFBoolControl1",
                              "VideoISFBoolControl2",
                              "VideoISFBoolControl3",
                              "VideoISFBoolControl4" })
        for (const auto* type : { "1", "2" })
            found.insert(juce::String("fam(FocusedPad)[0x") + type + "]." + name);
    // The mixer strips and meters name their column through a template argument.
    for (int column = 1; column <= 10; ++column)
        for (const auto* name : { "ColorId", "ColumnVolume", "ColumnMute", "ColumnSolo", "ColumnEqTreb", "ColumnEqMid",
                                  "ColumnEqBass", "BiFilter", "ColumnVuMeter" })
            found.insert("fam(Column)[0x" + juce::String::toHexString(column) + "]." + name);
    // The pads name their family, column and line through template arguments too.
    for (const auto* family : { "PadColumn", "DrummingPadColumn" })
        for (int column = 1; column <= 10; ++column)
            for (int line = 1; line <= 10; ++line)
                for (const auto* name :
                     { "State", "Play", "QuantizePending", "Select", "BeatProgress", "MediaName", "MediaId",
                       "MediaPath", "PlayModeId", "MediaLoading", "MediaBeatsCount", "ColorId", "PlayDenied", "Record",
                       "MediaTypeId", "QuantizeValueString", "RecordDrumPads" })
                    found.insert("fam(" + juce::String(family) + juce::String(column) + ")[0x"
                                 + juce::String::toHexString(line) + "]." + name);
    juce::StringArray aliases;
    aliases.ensureStorageAllocated(static_cast<int>(found.size()));
    for (const auto& alias : found)
        aliases.add(alias);
    aliases.sort(false);
    return aliases;
}

/** skinPackageAliases' scan, once a process for each folder: the suites' packages are the source
    tree's, which no test writes to, and every test's fixture asks for them. */
inline juce::StringArray skinPackageAliases(const juce::File& skinFolder)
{
    static std::mutex lock;
    static std::map<juce::String, juce::StringArray> scanned;
    const std::lock_guard<std::mutex> guard(lock);
    const auto path = skinFolder.getFullPathName();
    const auto found = scanned.find(path);
    if (found != scanned.end())
        return found->second;
    return scanned.emplace(path, scanSkinPackageAliases(skinFolder)).first->second;
}
} // namespace tarvelion::test
