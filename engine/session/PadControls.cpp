/*
 * Binds a pad's control ids to its member functions, filters incoming commands, and implements the
 * handlers that open files on the host or set the drumming-grid groups. registerControls builds
 * the table from the pad's grid and the product features. A command then enters through
 * performOwnCommand, which asks isCommandAllowed about its origin and target before the base class
 * carries it out. The file handlers first reduce a path to an existing regular file through shared
 * helpers and quietly do nothing when that fails. The group setters keep the live value, the
 * attached sample pad and the published control in step.
 */
#include "control/ControlCenter.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "plinth/text/ProcessUtilities.h"
#include "settings/TarvelionSettingsProvider.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace tarvelion_engine
{
namespace
{
/** The real path of an existing regular file (links and ".." resolved); empty for anything else. */
juce::File padControlsRegularFile(const juce::String& path)
{
    // realpath would resolve a relative path against the process's working directory, so the
    // result would depend on where the program was started. Relative and empty input is therefore
    // refused before that call.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    // realpath needs room for PATH_MAX bytes when the caller supplies the buffer.
    char resolved[PATH_MAX];
    // Resolution also fails when any part of the path doesn't exist, so a missing file or a
    // dangling link ends here with an empty File.
    if (::realpath(path.toRawUTF8(), resolved) == nullptr)
        return {};
    struct stat info;
    // The resolved path is tested, not the one passed in. Folders, devices, pipes and sockets fail
    // S_ISREG: "/media/set/../loop.wav" becomes "/media/loop.wav" and passes if that is a plain
    // file, while "/media/set" is rejected when it is a folder.
    if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // The bytes are wrapped explicitly as UTF-8 because a plain char pointer is taken as ASCII by
    // juce::String, which would garble file names with accents or other non-ASCII characters.
    return juce::File(juce::CharPointer_UTF8(resolved));
}

// True when any of the three execute bits (owner, group, other) is set, whether or not this
// process could use it. Mode 0644 & 0111 is 0, so the file counts as a document; 0654 & 0111
// leaves 0010, so the group bit alone makes it executable.
bool padControlsIsExecutable(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0111) != 0;
}

/** The folder of the media file is what the file browser opens: the file itself is never started. */
void padControlsRevealFile(const juce::String& path)
{
    // Since links are resolved first, the folder that opens is the one holding the real file. A
    // pad path /music/loop.wav that links to /disk/takes/loop.wav opens /disk/takes.
    const auto file = padControlsRegularFile(path);
    // A default-constructed File is the helper's failure value, so the comparison means "nothing
    // usable was found" and the request ends without any message.
    if (file != juce::File())
        plinth::launchFile(file.getParentDirectory());
}
} // namespace

// Builds the pad's control table. A value control has a setter and a getter, an output control
// only a getter, an input control only a method to run, and a command neither. Which controls
// exist depends on isDrummingPad(), gridKind and the product features, all read once here, so the
// grid has to be settled before this call; a later change would not add or remove controls.
void Pad::registerControls()
{
    using namespace control;
    const auto& features = TarvelionSettingsProvider::getProductFeatures();
    // Only affects the flag handed to the video controls further down; they are registered either
    // way, so their ids stay valid in both cases.
    const bool hideVideo = !features.sorrelcast;

    addValueControl<StringKind>(mediaPathId, "MediaPath", "Media Path", &Pad::setMediaPath, &Pad::getMediaPathOutput);
    addValueControl<StringKind>(mediaIdId, "MediaId", "Media ID", &Pad::setMediaId, &Pad::getMediaIdOutput);
    addOutputControl<StringKind>(audioSubstituteMediaPathId, "AudioSubstituteMediaPath", "Audio Substitute MediaPath",
                                 &Pad::getAudioSubstituteMediaPathOutput);
    addInputControl(revealMediaPathId, "RevealMediaPath", "Reveal Media Path", &Pad::revealMedia, true);
    addInputControl(revealAudioSubstituteMediaPathId, "RevealAudioSubstituteMediaPath",
                    "Reveal Audio Substitute Media Path", &Pad::revealPlaybackMedia, true);
    addOutputControl<LogicKind>(isMediaEditableId, "IsMediaEditable", "Is Media Editable", &Pad::getIsMediaEditable);
    addInputControl(editMediaId, "EditMedia", "Edit Media", &Pad::editMedia);
    addInputControl(reloadMediaId, "ReloadMedia", "Reload Media", &Pad::reloadMedia, true);
    addValueControl<StringKind>(mediaNameId, "MediaName", "Media Name", &Pad::setMediaName, &Pad::getMediaName);
    addOutputControl<StringKind>(audioSubstituteMediaNameId, "AudioSubstituteMediaName", "Audio Substitute Media Name",
                                 &Pad::getAudioSubstituteMediaName);
    addValueControl<IntegerKind>(mediaBeatsCountId, "MediaBeatsCount", "Media Beats Count", &Pad::setMediaBeatsCount,
                                 &Pad::getMediaBeatsCount);
    addValueControl<RealKind>(mediaBpmId, "MediaBpm", "Media BPM", &Pad::setMediaBpm, &Pad::getMediaBpmOutput);
    addValueControl<StringKind>(mediaKeyId, "MediaKey", "Media Key", &Pad::setMediaKey, &Pad::getMediaKey);
    addOutputControl<StringKind>(mediaVideoResolutionId, "MediaVideoResolution",
                                 "Media Video Resolution (width)x(height)", &Pad::getMediaVideoResolution);
    // The id constants are the control name plus "Id", which doubles the suffix here:
    // MediaInstrumentId is mediaInstrumentIdId, while mediaInstrumentId belongs to the text output
    // MediaInstrument. Swapping the two still compiles, so check the pair when editing; the video
    // category controls follow the same pattern.
    addValueControl<IntegerKind>(mediaInstrumentIdId, "MediaInstrumentId", "Media Instrument Id",
                                 &Pad::setMediaInstrumentId, &Pad::getMediaInstrumentId);
    addOutputControl<StringKind>(mediaInstrumentId, "MediaInstrument", "Media Instrument", &Pad::getMediaInstrument);
    addValueControl<IntegerKind>(mediaSampleTypeIdId, "MediaSampleTypeId", "Media Sample Type Id",
                                 &Pad::setMediaSampleTypeId, &Pad::getMediaSampleTypeId);
    addOutputControl<IntegerKind>(mediaTypeIdId, "MediaTypeId", "Media Type Id", &Pad::getMediaTypeId);
    addOutputControl<StringKind>(mediaDurationId, "MediaDuration", "Media Duration", &Pad::getMediaDuration);
    addOutputControl<LogicKind>(mediaLoadingId, "MediaLoading", "Media Loading", &Pad::getMediaLoading);
    addOutputControl<LogicKind>(hasAudioSubstituteId, "HasAudioSubstitute", "Has an Audio Substitute",
                                &Pad::getHasAudioSubstitute);
    addOutputControl<StringKind>(playingPackTrackId, "PlayingPackTrackId", "Playing Pack Track Id",
                                 &Pad::getPlayingPackTrackId);
    addValueControl<LogicKind>(tempoFollowId, "TempoFollow", "Follow Tempo", &Pad::setTempoFollow,
                               &Pad::getTempoFollow);
    // The trailing true fills the same parameter as hideVideo below: the control stays registered
    // for those who still address it, but is not listed.
    addValueControl<LogicKind>(timeStretchId, "TimeStretch", "Use TimeStretching (deprecated)", &Pad::setTimeStretch,
                               &Pad::getTimeStretch, true);

    // Without the feature these two ids are not registered at all, unlike the video controls,
    // which are registered and merely hidden.
    if (features.speedFactor)
    {
        addValueControl<NormalKind>(speedFactorId, "SpeedFactor", "Speed Factor", &Pad::setSpeedFactorNormal,
                                    &Pad::getSpeedFactorNormal);
        addOutputControl<StringKind>(speedFactorValueId, "SpeedFactorValue", "Speed Factor Value",
                                     &Pad::getSpeedFactorValue);
    }

    addOutputControl<StringKind>(playingTrackId, "PlayingTrackId", "Playing Track Id", &Pad::getPlayingTrackId);
    addInputControl(unloadId, "Unload", "Unload", &Pad::unloadRemovingFromPack);
    addInputControl(unloadKeepingCellId, "UnloadWithoutRemovingFromPack", "Unload Without Removing FromPack",
                    &Pad::unloadKeepingCell, true);
    addInputControl(unloadAudioSubstituteId, "UnloadAudioSubstitute", "Unload Audio Substitute",
                    &Pad::unloadAudioSubstitute);
    addValueControl<LogicKind>(stateId, "State", "State", &Pad::setState, &Pad::getStateOutput);
    addValueControl<LogicKind>(playId, "Play", "Play", &Pad::play, &Pad::getPlayOutput);
    addOutputControl<IntegerKind>(padStateId, "PadState", "PadState as 0:Empty, 1:Loaded, 2:Quantize, 3:Playing",
                                  &Pad::getPadState);
    addOutputControl<IntegerKind>(padColorStateId, "PadColorState",
                                  "Pad Color as 0:Empty, 1:Playing, 2:blue, 3:light blue...", &Pad::getPadColorState);
    addInputControl(selectId, "Select", "Select Pad", &Pad::select);
    // Shares its getter with Play, so both controls report the same value; they differ only in the
    // setter that an incoming value reaches.
    addValueControl<LogicKind>(directPlayStateId, "DirectPlayState", "Play Direct Without Quantize or Play Mode",
                               &Pad::setDirectPlayState, &Pad::getPlayOutput);
    // With a kind given, an input control passes a value to its method, here the velocity for
    // press. The input controls without a kind just trigger their method. Neither form has a
    // getter, so there is nothing to read back.
    addInputControl<NormalKind>(playAndVolumeId, "PlayAndVolume", "Play and Volume (velocity)", &Pad::press);
    addValueControl<NormalKind>(volumeId, "Volume", "Volume", &Pad::setVolume, &Pad::getVolume);
    addValueControl<LogicKind>(muteAudioId, "MuteAudio", "Mute Audio", &Pad::setMuteAudio, &Pad::getMuteAudio);
    addOutputControl<LogicKind>(pressedId, "Pressed", "Pressed", &Pad::getPressed);
    addValueControl<NormalKind>(normalPlayId, "NormalPlay", "Play With Velocity", &Pad::normalPlay,
                                &Pad::getNormalPlay);
    addValueControl<LogicKind>(playPauseId, "PlayPause", "Play / Pause", &Pad::playPause, &Pad::getPlayPause);
    addValueControl<IntegerKind>(playModeId, "PlayModeId", "Play Mode Id", &Pad::setPlayModeId, &Pad::getPlayModeId);
    addValueControl<IntegerKind>(colorIdId, "ColorId", "Color Id", &Pad::setColumnColorId, &Pad::getColumnColorId);
    addOutputControl<StringKind>(artworkThumbPathId, "ArtworkThumbPath", "", &Pad::getArtworkThumbPath);
    addValueControl<StringKind>(artworkPathId, "ArtworkPath", "", &Pad::setArtworkPath, &Pad::getArtworkPath);
    addInputControl(resetArtworkId, "ResetArtwork", "Reset Artwork", &Pad::resetArtwork);
    addValueControl<NormalKind>(mediaProgressId, "MediaProgress", "MediaProgress", &Pad::setMediaProgress,
                                &Pad::getMediaProgress);
    addOutputControl<NormalKind>(beatProgressId, "BeatProgress", "BeatProgress", &Pad::getBeatProgress);
    addOutputControl<StringKind>(playPositionId, "PlayPosition", "Current Play Position", &Pad::getPlayPosition);
    addOutputControl<StringKind>(quantizeValueStringId, "QuantizeValueString", "Quantize Value String",
                                 &Pad::getQuantizeValueString);
    addValueControl<RealKind>(quantizeValueId, "QuantizeValue", "Quantize Value", &Pad::setQuantizeValue,
                              &Pad::getQuantizeValue);
    addOutputControl<LogicKind>(quantizePendingId, "QuantizePending", "Quantized action is pending",
                                &Pad::isQuantizePending);
    addValueControl<NormalKind>(startPositionId, "StartPosition", "Normal Start Position", &Pad::setStartPosition,
                                &Pad::getStartPosition);
    addValueControl<NormalKind>(endPositionId, "EndPosition", "Normal End Position", &Pad::setEndPosition,
                                &Pad::getEndPosition);
    addValueControl<NormalKind>(attackControlId, "AttackControl", "AttackControl", &Pad::setAttackControl,
                                &Pad::getAttackControl);
    addValueControl<NormalKind>(decayControlId, "DecayControl", "DecayControl", &Pad::setDecayControl,
                                &Pad::getDecayControl);
    addValueControl<NormalKind>(sustainControlId, "SustainControl", "SustainControl", &Pad::setSustainControl,
                                &Pad::getSustainControl);
    addValueControl<NormalKind>(releaseControlId, "ReleaseControl", "ReleaseControl", &Pad::setReleaseControl,
                                &Pad::getReleaseControl);
    addInputControl(resetAdsrId, "ResetADSR", "Reset ADSR", &Pad::resetAdsr);
    // The settable control carries the number and a separate output carries its display text. A
    // client changes Gain and reads GainStringValue; the text can't be written. Panning,
    // RepeatFrequency, RecordLength and QuantizeValue are split the same way.
    addValueControl<NormalKind>(gainId, "Gain", "Gain", &Pad::setGain, &Pad::getGain);
    addOutputControl<StringKind>(gainStringValueId, "GainStringValue", "Gain String Value", &Pad::getGainStringValue);
    addValueControl<NormalKind>(panningId, "Panning", "Panning", &Pad::setPanning, &Pad::getPanning);
    addOutputControl<StringKind>(panningStringId, "PanningString", "Pan String Value", &Pad::getPanningString);
    addValueControl<LogicKind>(reverseId, "Reverse", "Reverse", &Pad::setReversed, &Pad::isReversed);
    addValueControl<IntegerKind>(repeatFrequencyId, "RepeatFrequency", "Repeat Frequency", &Pad::setRepeatFrequency,
                                 &Pad::getRepeatFrequency);
    addOutputControl<StringKind>(repeatFrequencyStringId, "RepeatFrequencyString", "Repeat Frequency String",
                                 &Pad::getRepeatFrequencyString);
    addValueControl<IntegerKind>(transposeId, "Transpose", "Transpose In Semitones", &Pad::setTranspose,
                                 &Pad::getTranspose);
    // No member function is attached to these two, so they bind a name and an id but no setter,
    // getter or action of the pad.
    addCommand(playDeniedId, "PlayDenied", "Play Denied");
    addCommand(focusChangeDeniedId, "FocusChangeDenied", "Focus Change Denied");
    addValueControl<LogicKind>(recordId, "Record", "Record", &Pad::setRecord, &Pad::getRecord);

    // Recording the drumming pads is offered from outside that grid only; on a drumming pad the id
    // is left unregistered.
    if (!isDrummingPad())
        addValueControl<LogicKind>(recordDrumPadsId, "RecordDrumPads", "Record Drumming Pads", &Pad::setRecordDrumPads,
                                   &Pad::getRecordDrumPads);

    addOutputControl<LogicKind>(recordWaitId, "RecordWait", "Quantized Wait For Recording", &Pad::getRecordWait);
    addValueControl<LogicKind>(overdubId, "Overdub", "Record Overdub", &Pad::setOverdub, &Pad::getOverdub);
    addOutputControl<StringKind>(recordLengthStringId, "RecordLengthString", "Record Length String",
                                 &Pad::getRecordLengthString);
    addValueControl<IntegerKind>(recordLengthId, "RecordLength", "Record Length", &Pad::setRecordLength,
                                 &Pad::getRecordLength);
    // Undo and clear carry no value. Each has a read-only companion flag for whether the action is
    // possible at the moment, so a client can tell without trying it.
    addInputControl(recordEventsUndoId, "RecordEventsUndo", "Record Events Undo", &Pad::undoRecordedEvents);
    addOutputControl<LogicKind>(recordEventsUndoPossibleId, "RecordEventsUndoPossible", "Record Events Undo Possible",
                                &Pad::getUndoPossible);
    addInputControl(recordEventsClearId, "RecordEventsClear", "Record Events Clear", &Pad::clearRecordedEvents);
    addOutputControl<LogicKind>(recordEventsClearPossibleId, "RecordEventsClearPossible",
                                "Record Events Clear Possible", &Pad::getClearPossible);
    addOutputControl<NormalKind>(recordProgressId, "RecordProgress", "Record Progress", &Pad::getRecordProgress);
    addOutputControl<IntegerKind>(recordBeatCountDownId, "RecordBeatCountDown", "Record Start Beat Count Down",
                                  &Pad::getRecordBeatCountDown);

    // A narrower test than isDrummingPad(): only pads with gridKind 0 get this control. The
    // integer it receives goes straight to sendToDrumPad.
    if (gridKind == 0)
        addInputControl<IntegerKind>(sendToDrumPadId, "SendToDrumPad", "Send To Drum Pad", &Pad::sendToDrumPad);

    addValueControl<RealKind>(replaySequenceQuantizeValueId, "ReplaySequenceQuantizeValue",
                              "Quantize Value For Sequence Replay", &Pad::setReplaySequenceQuantize,
                              &Pad::getReplaySequenceQuantize);
    addInputControl(dropBpmId, "DropBpm", "Drop Sample BPM", &Pad::dropBpm);
    addInputControl(calcBpmId, "CalcBpm", "Calculate Sample BPM from Loop", &Pad::calcBpm);
    addInputControl(toggleBpmId, "ToggleBpm", "Drop or calculate BPM from Loop", &Pad::toggleBpm);
    addInputControl(doubleBpmId, "DoubleBpm", "Double Sample BPM", &Pad::doubleBpm);
    addOutputControl<LogicKind>(doubleBpmEnabledId, "DoubleBpmEnabled", "Double BPM is enabled",
                                &Pad::getDoubleBpmEnabled);
    addInputControl(halveBpmId, "HalveBpm", "Halve Sample BPM", &Pad::halveBpm);
    addOutputControl<LogicKind>(halveBpmEnabledId, "HalveBpmEnabled", "Halve BPM is enabled", &Pad::getHalveBpmEnabled);
    addValueControl<IntegerKind>(mixerChannelId, "MixerChannel", "Mixer Channel", &Pad::setMixerChannel,
                                 &Pad::getMixerChannel);
    addOutputControl<IntegerKind>(channelRouteId, "ChannelRoute", "Channel Route", &Pad::getChannelRoute);
    addInputControl(resetAdsrFromTrackId, "ResetADSRFromTrack", "Reset ADSR+Start/End from track",
                    &Pad::resetAdsrFromTrack);
    addInputControl(flattenAdsrIntoTrackId, "FlattenADSRIntoTrack", "Flatten ADSR+Start/End Into track",
                    &Pad::flattenAdsrIntoTrack);

    // The setters for these three groups test isDrummingPad() again, because they can also be
    // called directly without passing through the control table.
    if (isDrummingPad())
    {
        addValueControl<IntegerKind>(linkGroupId, "LinkGroup", "Link Group", &Pad::setLinkGroup, &Pad::getLinkGroup);
        addValueControl<LogicKind>(linkLauncherId, "LinkLauncher", "Link Launcher", &Pad::setLinkLauncher,
                                   &Pad::getLinkLauncherOutput);
        addValueControl<IntegerKind>(chokeGroupId, "ChokeGroup", "Choke Group", &Pad::setChokeGroup,
                                     &Pad::getChokeGroup);
    }

    // The video controls exist in every edition; outside the video edition they are not listed.
    addValueControl<IntegerKind>(mediaVideoCategoryIdId, "MediaVideoCategoryId", "Media VideoCategory Id",
                                 &Pad::setMediaVideoCategoryId, &Pad::getMediaVideoCategoryId, hideVideo);
    addOutputControl<StringKind>(mediaVideoCategoryId, "MediaVideoCategory", "Media VideoCategory",
                                 &Pad::getMediaVideoCategory);
    addValueControl<NormalKind>(videoHueId, "VideoHue", "Video Hue", &Pad::setVideoHue, &Pad::getVideoHue, hideVideo);
    addValueControl<NormalKind>(videoContrastId, "VideoContrast", "Video Contrast", &Pad::setVideoContrast,
                                &Pad::getVideoContrast, hideVideo);
    addValueControl<NormalKind>(videoBrightnessId, "VideoBrightness", "Video Brightness", &Pad::setVideoBrightness,
                                &Pad::getVideoBrightness, hideVideo);
    addValueControl<NormalKind>(videoSaturationId, "VideoSaturation", "Video Saturation", &Pad::setVideoSaturation,
                                &Pad::getVideoSaturation, hideVideo);
    addValueControl<LogicKind>(videoKeyOnOffId, "VideoKeyOnOff", "Video Key On/Off", &Pad::setVideoKeyOnOff,
                               &Pad::getVideoKeyOnOff, hideVideo);
    addValueControl<StringKind>(videoKeyColorId, "VideoKeyColor", "Video Key Color", &Pad::setVideoKeyColor,
                                &Pad::getVideoKeyColor, hideVideo);
    addValueControl<NormalKind>(videoKeyColorRId, "VideoKeyColorR", "Video Key Color R", &Pad::setVideoKeyColorR,
                                &Pad::getVideoKeyColorR, hideVideo);
    addValueControl<NormalKind>(videoKeyColorGId, "VideoKeyColorG", "Video Key Color G", &Pad::setVideoKeyColorG,
                                &Pad::getVideoKeyColorG, hideVideo);
    addValueControl<NormalKind>(videoKeyColorBId, "VideoKeyColorB", "Video Key Color B", &Pad::setVideoKeyColorB,
                                &Pad::getVideoKeyColorB, hideVideo);
    addValueControl<NormalKind>(videoKeyParam1Id, "VideoKeyParam1", "Video Key Param1", &Pad::setVideoKeyParam1,
                                &Pad::getVideoKeyParam1, hideVideo);
    addValueControl<NormalKind>(videoKeyParam2Id, "VideoKeyParam2", "Video Key Param2", &Pad::setVideoKeyParam2,
                                &Pad::getVideoKeyParam2, hideVideo);
    addValueControl<NormalKind>(videoScaleId, "VideoScale", "Video Scale", &Pad::setVideoScale, &Pad::getVideoScale,
                                hideVideo);
    addValueControl<NormalKind>(videoXPositionId, "VideoXPosition", "video X Position", &Pad::setVideoXPosition,
                                &Pad::getVideoXPosition, hideVideo);
    addValueControl<NormalKind>(videoYPositionId, "VideoYPosition", "video Y Position", &Pad::setVideoYPosition,
                                &Pad::getVideoYPosition, hideVideo);
    addOutputControl<StringKind>(declareIsfControlsId, "DeclareISFControls", "DeclareISFControls",
                                 &Pad::getDeclareIsfControls);

    // Float and bool controls are interleaved, with n counted from 1. For n = 3 the float id is
    // the base + 4 and its bool partner base + 5; n = 4 takes base + 6 and base + 7. The eight ids
    // starting at videoIsfFloatControl1Id must therefore stay consecutive and in this order. The
    // cast is there because the arithmetic is done in int.
    const auto isfFloat = [](int n) { return (uint16_t) (videoIsfFloatControl1Id + 2 * (n - 1)); };
    // The number appears as a template argument of the setter and getter, which must be a
    // compile-time constant, so the pairs are written out rather than looped. In each call the id,
    // the name and both template arguments have to carry the same number, or a control would drive
    // another one's parameter.
    addValueControl<NormalKind>(isfFloat(1), "VideoISFFloatControl1", "Video ISF Float Control 1", &Pad::setIsfFloat<1>,
                                &Pad::getIsfFloat<1>, hideVideo);
    addValueControl<LogicKind>(isfFloat(1) + 1, "VideoISFBoolControl1", "Video ISF Bool Control 1", &Pad::setIsfBool<1>,
                               &Pad::getIsfBool<1>, hideVideo);
    addValueControl<NormalKind>(isfFloat(2), "VideoISFFloatControl2", "Video ISF Float Control 2", &Pad::setIsfFloat<2>,
                                &Pad::getIsfFloat<2>, hideVideo);
    addValueControl<LogicKind>(isfFloat(2) + 1, "VideoISFBoolControl2", "Video ISF Bool Control 2", &Pad::setIsfBool<2>,
                               &Pad::getIsfBool<2>, hideVideo);
    addValueControl<NormalKind>(isfFloat(3), "VideoISFFloatControl3", "Video ISF Float Control 3", &Pad::setIsfFloat<3>,
                                &Pad::getIsfFloat<3>, hideVideo);
    addValueControl<LogicKind>(isfFloat(3) + 1, "VideoISFBoolControl3", "Video ISF Bool Control 3", &Pad::setIsfBool<3>,
                               &Pad::getIsfBool<3>, hideVideo);
    addValueControl<NormalKind>(isfFloat(4), "VideoISFFloatControl4", "Video ISF Float Control 4", &Pad::setIsfFloat<4>,
                                &Pad::getIsfFloat<4>, hideVideo);
    addValueControl<LogicKind>(isfFloat(4) + 1, "VideoISFBoolControl4", "Video ISF Bool Control 4", &Pad::setIsfBool<4>,
                               &Pad::getIsfBool<4>, hideVideo);
}

// ---------------------------------------------------------------------------------------------------------------------
// Commands that touch local files or start processes

bool Pad::isCommandAllowed(const control::ControlCommand& command)
{
    // An origin accepted here may use any control of the pad. The switch below applies only to the
    // remaining origins, and it looks at the control id before the value.
    if (control::ControlCenter::isTrustedOrigin(command.origin))
        return true;
    switch (command.address.getControl())
    {
        // These controls either take a file path as their value or make the pad open something on
        // the host, so they are refused whatever value the command carries. The default case lets
        // unlisted controls through, which means a new control of this sort needs its own entry
        // here.
        case mediaPathId:
        case artworkPathId:
        case editMediaId:
        case revealMediaPathId:
        case revealAudioSubstituteMediaPathId: return false;
        case mediaIdId:
        {
            // Library ids, duplicates and moves stay open to controllers and remote clients; a file
            // path does not.
            control::ControlValue text(control::ControlValue::stringType);
            // Applying the action to an empty text value yields the string the command would set,
            // without touching the pad. That lets the media id be examined before any setter runs.
            command.action.applyTo(text);
            juce::String kind, value;
            // Refusal needs both conditions: the text parses as a media id and its kind is
            // "filesystem". Then the bracket is true and the result false. Any other kind, or text
            // that doesn't parse, gives true here and is left to the setter. The order matters as
            // well, since kind is only filled in by parseMediaId. The parsed value itself isn't
            // needed for the decision.
            return !(parseMediaId(text.getString(), kind, value) && kind == "filesystem");
        }
        default: return true;
    }
}

// The point where the origin rules take effect. The check sits in front of the base class, so a
// refused command returns false before any setter or action runs. Only commands are filtered: code
// that calls setMediaPath or editMedia directly does not pass through here.
bool Pad::performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    if (!isCommandAllowed(command))
        return false;
    return control::Controlled::performOwnCommand(command, modifiers);
}

// Uses the pad's own mediaPath, whereas revealPlaybackMedia asks getPlaybackMediaPath(), so the
// two can open different folders. A path that is set but no longer leads to a regular file has no
// effect.
void Pad::revealMedia()
{
    if (mediaPath.isNotEmpty())
        padControlsRevealFile(mediaPath);
}

void Pad::revealPlaybackMedia()
{
    // The path is fetched once and kept, so the test and the reveal work on the same value.
    const auto path = getPlaybackMediaPath();
    if (path.isNotEmpty())
        padControlsRevealFile(path);
}

// Unlike the reveal handlers, this one hands the file itself to the system, which opens it with
// the associated application. That is why it has stricter conditions: a loaded track of generator
// media, an existing regular file and no execute bit.
void Pad::editMedia()
{
    // The null test has to come first, as the media type is read through the same pointer. The
    // path below also comes from the track, not from mediaPath.
    if (sampleTrack == nullptr || sampleTrack->getMediaTypeId() != samples::SampleTrack::generatorMedia)
        return;
    // With links already resolved, the execute-bit test and the launch both concern the final
    // target. A link named like a document that leads to a program is judged by the program's mode
    // bits.
    const auto file = padControlsRegularFile(sampleTrack->getFilePath());
    // An executable would be started rather than opened: only documents are handed on.
    if (file == juce::File() || padControlsIsExecutable(file))
        return;
    plinth::launchFile(file);
}

// Repeats the media type condition of editMedia without touching the disk, which keeps it cheap to
// query. It says nothing about the file: with a generator track whose file has been deleted this
// is still true, and editMedia then does nothing.
bool Pad::getIsMediaEditable() const
{
    return sampleTrack != nullptr && sampleTrack->getMediaTypeId() == samples::SampleTrack::generatorMedia;
}

// ---------------------------------------------------------------------------------------------------------------------
// Groups of the drumming grid

void Pad::setLinkGroup(int group)
{
    // Besides limiting the setter to the drumming grid, this drops a repeated value. Setting group
    // 2 while it is already 2 causes no write to the sample pad and no publication, so a client
    // that sends back what it was told does not start a loop.
    if (!isDrummingPad() || group == linkGroup.load())
        return;
    // The live value is stored before anything is published, so whoever reacts to the publication
    // and reads linkGroup finds the new number.
    linkGroup.store(group);
    // Without a sample pad there is nothing to write the setting to; the pad still keeps the group
    // in memory and publishes it. autoSave is passed along with the new value.
    if (samplePad != nullptr)
        samplePad->setLinkGroup(group, autoSave);
    publishControl(linkGroupId, control::ControlValue::integer(group));
}

void Pad::setLinkLauncher(bool on)
{
    // Same guard as for the link group: no effect outside the drumming grid, and none when the
    // switch already has the requested position.
    if (!isDrummingPad() || on == linkLauncher.load())
        return;
    linkLauncher.store(on);
    // The sample pad receives the switch as a number, 1 for on and 0 for off, while the live value
    // and the published one remain logical.
    if (samplePad != nullptr)
        samplePad->setLinkLauncher(on ? 1 : 0, autoSave);
    publishLogic(linkLauncherId, on);
}

void Pad::setChokeGroup(int group)
{
    // The comparison is with the live value, not with the sample pad's. If both already hold group
    // 3, a request for 3 ends here and a request for 0 goes on to update all three places.
    if (!isDrummingPad() || group == chokeGroup.load())
        return;
    chokeGroup.store(group);
    if (samplePad != nullptr)
        samplePad->setChokeGroup(group, autoSave);
    // Published last and also when no sample pad is attached, so clients follow the live value.
    // The id must be the one registered for ChokeGroup, which exists only on drumming pads,
    // matching the guard above.
    publishControl(chokeGroupId, control::ControlValue::integer(group));
}
} // namespace tarvelion_engine
