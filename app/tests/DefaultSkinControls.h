#pragma once

#include "control/ControlAction.h"
#include "control/ControlValue.h"

#include <juce_core/juce_core.h>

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
    the editor script names only by their last part. Sorted, each once. */
inline juce::StringArray skinPackageAliases(const juce::File& skinFolder)
{
    juce::StringArray aliases;
    const auto add = [&aliases](const juce::String& text) {
        for (const auto type : { "1", "2" })
        {
            auto expanded = text.replace("{{focusedType}}", type);
            for (int start = expanded.indexOf("fam("); start >= 0; start = expanded.indexOf(start + 4, "fam("))
            {
                int end = start + 4;
                const auto isNameCharacter = [](juce::juce_wchar c) {
                    return juce::CharacterFunctions::isLetterOrDigit(c);
                };
                while (end < expanded.length() && isNameCharacter(expanded[end]))
                    ++end;
                if (!expanded.substring(end).startsWith(")[0x"))
                    continue;
                end += 4;
                while (end < expanded.length() && juce::CharacterFunctions::isLetterOrDigit(expanded[end]))
                    ++end;
                if (!expanded.substring(end).startsWith("]."))
                    continue;
                end += 2;
                const int nameStart = end;
                while (end < expanded.length() && isNameCharacter(expanded[end]))
                    ++end;
                if (end > nameStart)
                    aliases.addIfNotAlreadyThere(expanded.substring(start, end));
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
            aliases.addIfNotAlreadyThere(juce::String("fam(FocusedPad)[0x") + type + "]." + name);
    // The mixer strips and meters name their column through a template argument.
    for (int column = 1; column <= 10; ++column)
        for (const auto* name : { "ColorId", "ColumnVolume", "ColumnMute", "ColumnSolo", "ColumnEqTreb", "ColumnEqMid",
                                  "ColumnEqBass", "BiFilter", "ColumnVuMeter" })
            aliases.addIfNotAlreadyThere("fam(Column)[0x" + juce::String::toHexString(column) + "]." + name);
    // The pads name their family, column and line through template arguments too.
    for (const auto* family : { "PadColumn", "DrummingPadColumn" })
        for (int column = 1; column <= 10; ++column)
            for (int line = 1; line <= 10; ++line)
                for (const auto* name :
                     { "State", "Play", "QuantizePending", "Select", "BeatProgress", "MediaName", "MediaId",
                       "MediaPath", "PlayModeId", "MediaLoading", "MediaBeatsCount", "ColorId", "PlayDenied", "Record",
                       "MediaTypeId", "QuantizeValueString", "RecordDrumPads" })
                    aliases.addIfNotAlreadyThere("fam(" + juce::String(family) + juce::String(column) + ")[0x"
                                                 + juce::String::toHexString(line) + "]." + name);
    aliases.sort(false);
    return aliases;
}
} // namespace tarvelion::test
