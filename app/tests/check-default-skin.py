#!/usr/bin/env python3
"""Static checks of the default skin package (app/skin).

    check-default-skin.py <skin folder> <ormolay source folder>

Checks the package's files, the image set against its table (names, sizes, slice maps), the style
sheets' recolouring queries against the images, the sheets' classes against their lists, every
"inherit-from" against the defined classes, every property name against the style library's own
list (ormolay/style), and runs "xmllint --noout" over every XML document. Prints one line per fault
and exits 1 when there is any.
"""

import re
import subprocess
import sys
from pathlib import Path

# The image table: folder -> "name WxH" or "name vb W H" (a drawing given by its view box alone).
IMAGES = {
    "images": "camera_defaultartwork 70x70, logo 1242x196, logo_sorrelcast 1510.8x198, soundpack_defaultartwork 140x140",
    "images/collection": "collection_arrow 16x24, collection_arrow_back 15x24, collection_arrow_go 15x24, "
    "collection_grid_off 19x23, collection_grid_on 19x23, collection_more 800x800, collection_play 20x22, "
    "collection_quantize_off 19x23, collection_quantize_on 19x23, collection_stop 21x20, collection_topbar_clip 62x48, "
    "collection_topbar_clips 28x32, collection_topbar_custom 33x32, collection_topbar_custom_on 32x32, "
    "collection_topbar_drum 70x70, collection_topbar_folder 70x70, collection_topbar_generator 70x70, "
    "collection_topbar_generator2 48x48, collection_topbar_live 70x70, collection_topbar_loop 70x70, "
    "collection_topbar_pack 35x34, collection_topbar_pack_on 34x34, collection_topbar_picture 48x38, "
    "collection_topbar_sequence 32x32, collection_topbar_sounds 20x31, collection_topbar_user 32x32, "
    "collection_topbar_user_on 32x32, collection_treblekey_off 11x28, collection_treblekey_on 11x28, file_audio 70x70, "
    "file_image 70x70, file_text 70x70, file_video 70x70, navigationdrawer_autopilot 70x70, "
    "navigationdrawer_collection 40x40, navigationdrawer_collection_on 40x40, navigationdrawer_grid 38x38, "
    "navigationdrawer_grid_on 39x38, navigationdrawer_importitunes 42x42, navigationdrawer_importitunes_on 43x42, "
    "navigationdrawer_midi 40x23, navigationdrawer_midi_on 40x23, navigationdrawer_news 36x30, "
    "navigationdrawer_news_on 37x30, navigationdrawer_recordings 40x40, navigationdrawer_recordings_on 41x40, "
    "navigationdrawer_settings 40x40, navigationdrawer_settings_on 41x40, navigationdrawer_store 38x38, "
    "navigationdrawer_store_on 39x38, samplecollection_createnewpack 28x28, samplecollection_edit 28x28, "
    "samplecollection_packs 28x28",
    "images/edit": "artwork_film 70x70, artwork_folder 70x70, artwork_reset 70x70, pad_edit 28x28, pad_eject vb 100 77.712, "
    "pad_gate 41x4, pad_gate_on 40x4, pad_loop 37x36, pad_loop_on 36x36, pad_oneshot 45x12, pad_oneshot_on 44x12, "
    "pad_oneshot_retrigger 45x12, pad_oneshot_retrigger_on 44x12, performanceedit_tab_advanced vb 100 125, "
    "performanceedit_tab_advanced_off 42x29, performanceedit_tab_advanced_on 42x29, performanceedit_tab_basic_off 40x41, "
    "performanceedit_tab_basic_on 40x41, performanceedit_tab_quick_off 38x38, performanceedit_tab_quick_on 38x38, "
    "performanceedit_tab_record_off 23x38, performanceedit_tab_record_on 22x38",
    "images/fx": "fx_active_indicator 9x8, fx_background 460x412, fx_cursor_empty 97x96, fx_cursor_pressed 97x96, "
    "fx_cursor_unpressed 60x60, fx_cursor_unpressed2 97x96, fx_inactive_indicator 9x8, fx_indicator_hold 8x8, "
    "fx_lock 24x28, fx_lock_on 24x28",
    "images/knob": "knob_background 70x70, knob_full 70x66, knob_gauge 70x70, knob_needle 70x70",
    "images/pad": "bpm_grey 26x34, collection_selected_options 86x110, pad_addmusic 20x31, pad_duplicate 20x19, "
    "pad_live_video 70x70, pad_move 18x18, pad_music 20x31",
    "images/selector": "tabbutton_collection_hover 68x68, tabbutton_collection_off 64x64, tabbutton_collection_on 60x60, "
    "tabbutton_eq_hover 68x68, tabbutton_eq_off 64x64, tabbutton_eq_off_indicator 65x64, tabbutton_eq_on 61x60, "
    "tabbutton_eq_on_indicator 65x64, tabbutton_fx_active_off 65x64, tabbutton_fx_active_off_indicator 65x64, "
    "tabbutton_fx_active_on 65x64, tabbutton_fx_active_on_indicator 65x64, tabbutton_fx_hover 67x67, "
    "tabbutton_fx_off 65x64, tabbutton_fx_off_indicator 65x64, tabbutton_fx_on 65x64, tabbutton_fx_on_indicator 65x64, "
    "tabbutton_grid_hover 68x68, tabbutton_grid_off 64x64, tabbutton_grid_off_indicator 64x64, tabbutton_grid_on 62x62, "
    "tabbutton_grid_on_indicator 64x64, tabbutton_performanceedit_hover 68x68, tabbutton_performanceedit_off 64x64, "
    "tabbutton_performanceedit_off_indicator 65x64, tabbutton_performanceedit_on 62x62, "
    "tabbutton_performanceedit_on_indicator 65x64, tabbutton_sample_collection_off 64x64, "
    "tabbutton_sample_collection_off_indicator 64x64, tabbutton_sample_collection_on 62x62, "
    "tabbutton_sample_collection_on_indicator 64x64, tabbutton_video_active_off_indicator 101x100, "
    "tabbutton_video_active_on_indicator 101x100, tabbutton_video_off_indicator 100x100, "
    "tabbutton_video_on_indicator 100x100",
    "images/sequence": "sequence_clear 70x70, sequence_padSelect 70x70, sequence_undo 70x70",
    "images/slider": "slider_h_thumb 30x50, slider_h_thumbAlpha 30x50, slider_h_thumb_round 41x42, slider_h_track 400x400, "
    "slider_v_progress_thumb 400x400, slider_v_progress_track 400x400, slider_v_thumb 66x40, slider_v_track 36x400",
    "images/titler": "titler_font vb 100 100, titler_image 70x70, titler_imageFile 70x70, titler_text 70x70",
    "images/topbar": "bpm_minus 16x16, bpm_plus 16x16, record_fdToLoop 70x70, record_liveToAudio 70x70, record_mic 70x70, "
    "record_micToLoop 70x70, record_sequence 70x70, topbar_bpm 26x34, topbar_dropdown_closed 18x12, "
    "topbar_dropdown_open 18x12, topbar_dropup_closed 18x12, topbar_dropup_open 18x12, topbar_drum 70x70, "
    "topbar_drumming vb 100 100, topbar_liveInputBPM 70x70, topbar_menu 40x40, topbar_pad 84x87, topbar_rec_off 22x22, "
    "topbar_rec_on 22x22, topbar_rec_warning 70x70, topbar_resetBPM 70x70, topbar_tapeRecorder 126x92, "
    "topbar_tapeRecorder2 48x34, topbar_taptempo 70x70, topbar_video_fullscreen 41x34, "
    "topbar_video_fullscreen_old 70x70, topbar_video_fullscreen_on 41x34, topbar_video_toggle-off 27.5x27.5, "
    "topbar_video_toggle-on 27.5x27.5",
    "images/video": "video_fx-grid 360x360, video_fx-pane 34x22, video_mix-pane 48x22",
}
FOLDER_COUNTS = {"images": 4, "images/collection": 53, "images/edit": 22, "images/fx": 10, "images/knob": 4,
                 "images/pad": 7, "images/selector": 35, "images/sequence": 3, "images/slider": 8, "images/titler": 4,
                 "images/topbar": 29, "images/video": 3}
SLICED = {"images/slider/slider_h_track.svg", "images/slider/slider_v_progress_track.svg",
          "images/slider/slider_v_track.svg"}
SLICE_MAP = "80, 160, 240, 320, 80, 160, 240, 320"
SLICE_MAPS = {"images/slider/slider_v_track.svg": "0, 0, 36, 36, 12, 200, 200, 388"}

ROOT_FILES = {"application.xml", "manifest.xml", "touchbar.xml", "touchbar_info.xml", "touchbar_playmode.xml",
              "touchbar_tune.xml", "touchbar_tune_video.xml", "touchbar_wave.xml", "touchbar_recording.xml"}
MODULES = ("channelSelector columnColor dialog edit editPad fx gridFocusSelector gridFocusSelectorPad init inited "
           "lists menu mixer mixerColumn notification padChannel paneselector samplecollection sampler samplerColumn "
           "samplerPad samplerPadVideo sequenceRecordTools session toolbar video vumeter vumeters").split()
SCRIPTS = ("dialog edit fx init inited main menu mixer mixerColumn notification paneselector samplePad samplePadShared "
           "samplePadVideo samplecollection sampler sequenceRecordTools session toolbar tools video vumeter").split()

# Classes defined by each sheet ("{{name}}" is the swatch's colour id).
CLASS_COUNTS = {"generic": 47, "main": 98, "session": 26, "sampler": 40, "samplerVideo": 52, "samplerSwatch": 35,
                "samplerVideoSwatch": 28, "mixer": 22, "fx": 16, "vumeters": 6, "toolbar": 120, "menu": 16, "lists": 8,
                "samplecollection": 42, "edit": 138, "paneselector": 11, "sequenceRecordTools": 20,
                "gridFocusSelector": 2, "dialog": 17, "notification": 1, "video": 79}

GENERIC_CLASSES = ("stackFromTop stackFromBottom stackFromRight stackFromLeft stackFromMiddle stackFromCenter centered "
                   "line column fullSize fullsize invisible visible desaturate red green blue white black whiteText "
                   "blackText h1 h2 h3 h3_5 h4 h5 h6 autoH").split() + [
                       "H%d" % p for p in (10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 65, 70, 75, 80, 85, 90, 95, 100)]

SWATCH_CLASSES = ("swatchColor focusedPadColor channelNoButton channelNo samplerPadNormal samplerPadNormalWaiting "
                  "samplerPadPlaying samplerPadPlayingWaiting sampleTitleColorPlayingWaiting padProgressColorPlayingWaiting "
                  "editInfoTab editBasicTab editQuickTab editAdvancedTab editAdvancedTabSequence editRecordTab "
                  "playModeLoopIcon playModeOneshotIcon playModeOneshotRetriggerIcon playModeGateIcon playModeText "
                  "editSingleLineValue linkChokeGroupValue editAdvancedButton smallEditAdvancedButton "
                  "editAdvancedToolDisplay playModeTBButton playModeTBProgress playModeLoopTBImage "
                  "playModeOneshotTBImage playModeOneshotRetriggerTBImage playModeGateTBImage sliderVertical eqKnob "
                  "filterKnob").split()
NOT_IN_VIDEO_SWATCH = set("editAdvancedTabSequence linkChokeGroupValue channelNo sliderVertical eqKnob filterKnob "
                          "channelNoButton".split())

CLASS_NAMES = {
    "main": """
        globalBorderRadius bgFont bg bodyComponent mediumBorder drawableKnob drawableKnobDefaultPosition drawableKnobFromZero
        sliderVertical verticalSeparator verticalSeparatorInvisible clock tableRowSeparator tableRow smallTableRow tableRowText
        samplesTableRow goArrow fileIcon moreDotsCell smallMoreDotsCell moreDotsLeftCell moreDots smallMoreDots
        moreDotsTmp tableCellWithoutMargin tableCell tableCellRight tableCellStatic tableCellSmallStatic tableCellLargeStatic tableCellBpm
        collectionCellWithIconWrapper artworkCell smallArtworkCell loadedPackMarker iconCollectionWrapper tempoIconCollection keyIconCollection quantizeIconCollection
        gridIconCollection comboArrow comboArrowWhite centeredComboArrow centeredComboArrowWhite centeredComboArrowUp horSlider recordingPlayPausePreview
        databaseColumnNavigation capitalize filledButton roundedButtonWithoutBG roundedButton roundedButtonCenter roundedButtonLeft roundedButtonRight
        roundedButtonTop roundedButtonBottom roundedButtonTopLeft roundedButtonBottomLeft roundedButtonTopRight roundedButtonBottomRight editToolbarTab editAdvancedToolSelector
        editAdvancedToolSelectorSmall editAdvancedToolSelectorVerySmall editAdvancedButtonOpen editAdvancedButtonClose editAdvancedButtonMiddle flatTire editSingleLineValue linkChokeGroupValue
        centeredText
    """,
    "session": """
        session splitterH splitterHLeft splitterHRight emptySessionLogo emptySessionLogoVideo autopilotOverlay autopilotInfo
        autopilotInfoIcon autopilotInfoLabel autopilotStopButton emptySessionButtonsLine emptySessionButton emptySessionButtonSeparator emptySessionButtonLabel emptySessionButtonIconWrapper
        emptySessionButtonIcon emptySessionCollectionIcon emptySessionStoreIcon channelNo eqKnobPosition eqKnob filterKnobPosition filterKnob
        channelNoButtonPosition channelNoButton
    """,
    "sampler": """
        sampler loopGrid fingerDrumGrid samplerColumn samplerPadWrapper samplerPad samplerPadNormal samplerPadPlaying
        samplerPadPlayingWaiting samplerPadNormalWaiting sampleTitleColorPlayingWaiting padProgressColorPlayingWaiting samplerPadArtwork samplerPadFocusIndicatorStyle samplerPadFocusIndicatorPreviewStyle samplerPadFocusIndicator
        samplerPadShadow colorSwatch samplerDropPadHighlight lastColumnSamplerPad sampleTitle sampleTitleColor padQuantizeValue padProgress
        padProgress2 padProgressColor normalPad editPad activeEditPad recordingPad activeRecordPad actuallyRecordingPad
        padDuplicateLineWrapper padDuplicateLine padDuplicateIcon padMoveLineWrapper padMoveLine padMoveIcon padLeftColumnLine padIsSequence
    """,
    "mixer": """
        mixer mixerColumn mixerLabelsStart mixerLabelsEnd mixerLabel audioOnlyMixerControls audioOnlyMixerControlsVideo audioOnlyMixerControlsLabel
        audioOnlyMixerControlsLabelVideo eqWrapper eqKnobLabel filterKnobLabel volumeSliderPosition volumeSlider volumeSliderLabel soloMuteWrapper
        soloMuteButtonWrapper soloButton muteButton focusedPadColorPopoverDescription focusedPadColorContainerWraper focusedPadColorContainer
    """,
    "fx": """
        fx fxTool masterSelectorButton masterActiveFxIndicator fxControl channelSelector fxPadWrapper fxName
        fxLock fxPad fxPadButton beatrepeatPads channelSelectorButtonWrapper activeFxIndicator channelSelectorButton beatRepeatButton
    """,
    "vumeters": """
        vumeters videoVumeters vumeterSpacer vumeterColumn videoColumnPreview vumeter
    """,
    "toolbar": """
        toolbar toolbarLeftMargin toolbarBigLeftMargin toolbarSeparator menuButton popupMenu videoPaneButton toolbarSquareSeparator
        toolbarSquareSeparatorRight toolbarVumeterSeparator1 toolbarVumeterSeparator2 currentPackName currentTempo currentClockButton currentClock syncWithHostButton
        autoPilotWrapper autoPilotIconT autoPilotLabel gridTypeAndQuantizeWrapper quantizeWrapper videoGridTypeQuantize audioGridTypeQuantize gridTypeChooser
        gridTypeChooserTop gridTypeChooserBottom gridTypeChooserLeft gridTypeChooserRight packQuantizeLabel packQuantizeValue recordSequenceWrapper drumSequencerIcon
        recWrapper recPadWrapper recIcon recLabel recTime recordingWarning recordingMuxerProgress masterVumeter
        masterVumeterL masterVumeterR masterVolume sessionTempo tempoButton plusTempoButton minusTempoButton tempoValueButton
        metronomeButton videoFullscreenToggleWrapper videoShareWrapper exitLearningButton linkButton linkButtonHidden pluginReactToAudioInput sessionPackListToolbar sessionPackListButton
        sessionPackListEditPackButton sessionPackListNewPackButton sessionPackListNewPackIcon sessionPackListIcon sessionPackListEditIcon sessionPackListNewPackText sessionPackEditLine packListCurrentArtwork
        packListCurrentPackName sessionPackPopoverDescription sessionPackContainerWraper sessionPackContainer tapTempoPopoverDescription tapTempoContainerWraper tapTempoContainer tempoTapButton
        tempoResetButton tempoLineInButton lineInBPMGeneratorButtonWithoutMargins lineInBPMGeneratorButton lineInBPMGeneratorButtonWithRightMargin menuPopoverDescription menuContainerWraper menuContainer
        pictureControlMenu pictureControlPopoverDescription pictureControlContainerWraper pictureControlContainer masterPictureControlKnob masterPictureControlLabel inputVumeter bpmButtonLabels
        bpmButtonsIcon taptempoIcon liveInputBPMIcon resetBPMIcon recordMainButton recordPadButton recordMainButtonRecording recordMainButtonRecordingPad
        recordLabelButton recordLabelButtonRecording recordLabelButtonRecordingPad recordTypeButton recordArrowButton recordArrowButtonLabel recordArrow recordMainButtonIcon
        recordMainButtonLabel recordMainButtonTime tem recPopoverDescription recContainerWraper recContainer recTypeTitle recTypeButton
        recTypeButtonActive recordTypeIcon recordLiveToAudio recordMicToLoopIcon recordFDToLoop recordMicIcon recordSequenceIcon
    """,
    "menu": """
        menuPage menu menuToolbar nonNativeMenu menuEntry learningMenu aboutMenu menuEntryText
        menuEntryIcon menuSeparator packsIcon recordsIcon storeIcon settingsIcon midiIcon autoPilotIcon
    """,
    "lists": """
        listsPage listPageToolBar toolbarDoneButton toolbarNewPackButton toolbarNewPackText toolbarNewPackIcon toolbarStoreButton toolbarStoreIcon
    """,
    "samplecollection": """
        browsingWrapper browsingTabs browsingTabsButton browseTabText browseActiveMenu changeActiveFolder browseIcon browsePacksIcon
        browseLoopsIcon browseDrumsIcon browseUsersoundsIcon browseSequencesIcon browseFilesIcon browseLiveIcon browsePictureIcon browseClipsIcon
        browseAudioIcon rightBrowser horCollection collectionTable sampleMainText sampleSecondaryLine sampleSecondaryText sampleFolderText smallampleSecondaryText
        browseCellWithIconWrapper iconBrowseWrapper tempoIconBrowse keyIconBrowse sampleType1IconBrowse sampleType2IconBrowse sampleType3IconBrowse sampleType4IconBrowse
        previewSampleButtonWrapper previewSampleButton previewSampleButtonIcon previewSampleButtonWithIcon previewVideoSampleButton userTrackDots userTrackMoreDots previewProgressLine
        previewProgress
    """,
    "edit": """
        edit padInfoloop padInfodrum padInfo padInfoColumn editLine currentPadNameLine currentPadName
        currentPadInfo currentPadInfoColumn previewGroupChannelLabel focusedPadColor focusedPadGroup focusedPadGroupPopoverDescription focusedPadGroupContainerWraper focusedPadGroupContainer
        currentPadInfoBpmIcon currentPadInfoBpm currentPadInfoKeyIcon currentPadInfoKey currentPadInfoVideoResolution ejectIcon padInfoUnloadButton padInfoUnloadButtonIcon
        padInfoUnloadButtonLabel editToolbar editBasicTool editQuickTool editAdvancedTool editRecordTool toolTitle playModesWrapper
        playModesWrapperVideo playModesTitle playModes playMode editSingleLine editSingleLineLabel editGainWrapper replaySequenceQuantize
        linkChokeGroupWrapper linkChokeGroupWrapperColumn linkChokeGroupLabel editDualLine editDualLineColumn editDualLineFirstColumn editDualLineLastColumn editDualLineLabelLine
        editDualLineValue editDualControlLine gainSliderMin gainSliderMax gainSliderVideo gainSlider editSampleButton editQuickTranspose
        editQuickPan editQuickVideoPictureControl editQuickVideoISFControl editQuickVideoKeyOnOff editQuickVideoKeyControl editQuickVideoKeyDisabledLayer editQuickTransport pictureControlButton
        editQuickTransposeButton editQuickTransposeButtonMinus editQuickTransposeButtonPlus editQuickTransposeLabel editQuickTransposeValue panLabelLine panLabel panValue
        panSliderLine panSlider panSliderMinMax editLineLabel transportLabel transportLabelSlider transportLabelSliderFull editAdvancedValue
        editAdvancedToolControl editRecordStartWrapper sampleRecordBorders startPadRecording sampleRecordProgress startPadRecordingIcon startPadRecordingCountDown editRecordProperties
        editSample editSampleHeader editSampleFooter editTrackPropertyColor editSampleTitle editSampleDoneButton editSampleActionButton editSamplePropertyLine
        editSampleDoublePropertyLine editSamplePropertyName editSamplePropertyLineName editSamplePropertyValue editSamplePropertyValueReadonly editSamplePropertyValueReadonlyClickable editSamplePropertyLineValue editSamplePropertyValueArtwork
        editAdvancedToolSelectorLine editAdvancedButtonADSR editAdvancedButtonBPM videoPreviewKeyColumn colorPreviewKeyColumn colorPreviewKey colorPreviewKeyArrow videoPreviewKeyWrapper
        videoPreviewKey videoPreviewKeySlider advancedPreviewKeyPopoverDescription advancedPreviewKeyContainerWraper advancedPreviewKeyContainer colorKeyEditor colorLabel colorSlider
        colorKeySeparator videoArtworkActionColumn videoArtworkActionPick videoArtworkActionReset videoArtworkActionBrowse TB_PageSelector TB_ActivePageSelector TB_PageSelector_info
        TB_PageSelector_playmode TB_PageSelector_tune TB_PageSelector_wave TB_PageSelector_recording audioSubstituteMediaPath ejectAudioSubstitute editMediaIcon editMedia
        previewGroupWrapper editableMediaBpm
    """,
    "paneselector": """
        selector mainSelector selectorButton halfSelectorButton gridIcon mixeIcon fxIcon fxIconActive
        editIcon sampleCollectionIcon videoIcon
    """,
    "sequenceRecordTools": """
        selectorRecordMode closeSequenceRecordingView sequenceButtonLabel sequenceButton sequenceButtonBottom gridFocusSelector gridFocusSelectorLabel gridFocusSelectorPopoverDescription
        gridFocusSelectorContainerWraper gridFocusSelectorContainer startSequencePadRecording startPadRecordingLabel sequenceRecordProgress sequencePadRecordingLength samplerPreviewPad overdubButton
        clearIcon clearButton undoIcon undoButton
    """,
    "gridFocusSelector": """
        loopGridPreview loopGridPreviewPad
    """,
    "dialog": """
        fullScreenDialog dialog dialogTitle dialogContent dialogActionButton dialogButtonLine newGridPreviewLine newGridPreview
        newGridPreviewColumn newGridPreviewRow gridEditorColumn newGridName newGridEditor newGridEditorWrapper newGridEditorNumber newGridEditorButtons
        newGridEditorButton
    """,
    "notification": """
        notificationZone
    """,
    "video": """
        video videoLineWrapper videoLine videoMaster videoInitPlaceholder videoMasterWindow videoMasterWindowWindows videoMasterOnDesktop
        connectExternalVideoButton videoTransition pictureControl pictureControlWrapper pictureControlKnob isfControlKnob pictureControlLabel videoPositionControlKnob
        videoPositionControlLabel videoPositionControlKnobSeparator titlerWrapper videoMasterFX videoMasterFXNameAndLock videoMasterFXLock videoMasterFXName videoMasterFXPad
        videoFxPad videoFxPadButton videoPositionPadButton videoPositionPad videoPositionKnobs titlerButton titlerImageIcon titlerTextIcon
        titlerTextFontIcon titlerImageFileIcon titlerFontIcon titlerPopoverDescription titlerImageEditorContainerWraper titlerImageEditorContainer titlerTextEditorContainerWraper titlerTextEditorContainer
        titlerLine outlineLabel titlerONOFF titlerTextEditWrapper titlerTextEdit titlerTextEditOptions titlerTextEditOptionsIcon moreTitlerTextEditOptions
        titlerImageLoad presetLine titlerPreset titlerPresetArrow titlerPresetSave titlerFontList titlerFontStyle titlerFontArrow
        titlerPlacementWrapper titlerPlacement titlerImagePlacement verticalSpeed horizontalSpeed titlerPlacementButton sizeAndAlphaColumn titlerKnob
        titlerKnobLabel titlerBigEditPopoverDescription titlerBigEditContainerWraper titlerBigEditContainer titlerTextEditOptionsPopoverDescription titlerTextEditOptionsContainerWraper titlerTextEditOptionsContainer textOutlineWrapper
        textColorPicker textOutlineColorPicker textOutlineSizeColumn videoTransitionWrapper videoLabel videoLabelMix videoLabelFx
    """,
}


def visible_if_classes():
    """The "visible_if" classes of style.main and whether each makes its component visible."""
    pairs = {}
    for a in "1234":
        for b in "1234":
            pairs[a + "_equal_" + b] = a == b
    pairs.update({"loop_equal_loop": True, "drum_equal_drum": True, "loop_equal_drum": False,
                  "drum_equal_loop": False, "0_equal_1": False})
    pairs.update({"_equal_" + b: False for b in "1234"})
    return {"visible_if_" + pair: visible for pair, visible in pairs.items()}


def expected_classes():
    names = {sheet: text.split() for sheet, text in CLASS_NAMES.items()}
    names["main"] += list(visible_if_classes())
    names["generic"] = GENERIC_CLASSES
    dropped = {"padProgress2", "padIsSequence", "samplerPadFocusIndicatorStyle", "samplerPadFocusIndicatorPreviewStyle"}
    names["samplerVideo"] = [n for n in names["sampler"] if n not in dropped] + VIDEO_EXTRA.split()
    names["samplerSwatch"] = [n + "{{name}}" for n in SWATCH_CLASSES]
    names["samplerVideoSwatch"] = [n + "{{name}}" for n in SWATCH_CLASSES if n not in NOT_IN_VIDEO_SWATCH]
    return names


VIDEO_EXTRA = ("samplerPadArtworkLine samplerPadArtworkVideo samplerPadAudioArtworkWrapper samplerPadAudioArtwork "
               "samplerPadLiveVideoArtwork padProgressAudio sampleTitleLine sampleTitleEdit padRightColumnLine "
               "padIsGenerator padIsPicture hasAudioSubstitute normalPadOverlay editPadPositionner "
               "focusImagePickerSlider focusImagePickerApply")

SWATCH_ARGUMENTS = {"{{name}}": "3", "{{accent}}": "00FF68", "{{accent2}}": "00FC92", "{{accentOff}}": "005A25"}


def parse_images():
    table = {}
    for folder, entries in IMAGES.items():
        for entry in entries.split(","):
            parts = entry.split()
            if len(parts) == 4 and parts[1] == "vb":
                table[folder + "/" + parts[0] + ".svg"] = (None, (parts[2], parts[3]))
            else:
                width, height = parts[1].split("x")
                table[folder + "/" + parts[0] + ".svg"] = ((width, height), None)
    return table


def same_number(a, b):
    try:
        return abs(float(a) - float(b)) < 1e-6
    except (TypeError, ValueError):
        return False


class Checker:
    def __init__(self, skin, ormolay):
        self.skin = skin
        self.ormolay = ormolay
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    def files(self):
        present = {p.relative_to(self.skin).as_posix() for p in self.skin.rglob("*") if p.is_file()}
        root = {p for p in present if "/" not in p}
        expected = {
            "root": ROOT_FILES,
            "modules": {"modules/module.%s.xml" % n for n in MODULES},
            "styles": {"styles/lookAndFeel.xml"} | {"styles/style.%s.xml" % n for n in CLASS_COUNTS},
            "scripts": {"scripts/message.js"} | {"scripts/script.%s.js" % n for n in SCRIPTS},
        }
        if len(MODULES) != 28 or len(SCRIPTS) != 22 or len(CLASS_COUNTS) != 21:
            self.fault("the checker's own lists are wrong")
        for folder, names in expected.items():
            have = root if folder == "root" else {p for p in present if p.startswith(folder + "/")}
            for missing in sorted(names - have):
                self.fault("missing file " + missing)
            for extra in sorted(have - names):
                self.fault("unexpected file " + extra)

    def images(self):
        table = parse_images()
        if len(table) != 182:
            self.fault("the image table holds %d images" % len(table))
        present = {p.relative_to(self.skin).as_posix() for p in (self.skin / "images").rglob("*") if p.is_file()}
        # The icon set's licence and the glyphs taken from it go with the images.
        if "images/LICENSES" not in present:
            self.fault("missing file images/LICENSES")
        present.discard("images/LICENSES")
        for missing in sorted(set(table) - present):
            self.fault("missing image " + missing)
        for extra in sorted(present - set(table)):
            self.fault("unexpected file under images: " + extra)
        for folder, count in FOLDER_COUNTS.items():
            if sum(1 for p in table if p.rsplit("/", 1)[0] == folder) != count:
                self.fault("folder %s should hold %d images" % (folder, count))
        sliced = set()
        for path in sorted(set(table) & present):
            text = (self.skin / path).read_text()
            svg = re.search(r"<svg\b[^>]*>", text)
            if svg is None:
                self.fault(path + ": no svg element")
                continue
            attributes = dict(re.findall(r'([\w:-]+)="([^"]*)"', svg.group(0)))
            size, view_box = table[path]
            if size is not None:
                if not (same_number(attributes.get("width"), size[0]) and same_number(attributes.get("height"), size[1])):
                    self.fault("%s: width/height %s x %s, not %s x %s" % (path, attributes.get("width"),
                                                                         attributes.get("height"), *size))
            else:
                box = attributes.get("viewBox", "").replace(",", " ").split()
                if len(box) != 4 or not (same_number(box[2], view_box[0]) and same_number(box[3], view_box[1])):
                    self.fault("%s: view box %s, not 0 0 %s %s" % (path, attributes.get("viewBox"), *view_box))
            maps = re.findall(r'<brennock-data\s+slice-map="([^"]*)"\s*/>', text)
            if maps:
                sliced.add(path)
                if maps != [SLICE_MAPS.get(path, SLICE_MAP)]:
                    self.fault(path + ": slice map " + ", ".join(maps))
            if "<text" in text:
                self.fault(path + ": draws font text")
        if sliced != SLICED:
            self.fault("slice maps in " + ", ".join(sorted(sliced)) + "; expected the three slider tracks")

    def sheet_texts(self):
        return {p.name[len("style."):-len(".xml")]: p.read_text() for p in sorted((self.skin / "styles").glob("style.*.xml"))}

    def recolouring(self):
        # A sheet that recolours one picture in several classes has its fault told once.
        told = set()
        for path in sorted((self.skin / "styles").glob("*.xml")):
            text = path.read_text()
            for image, query in re.findall(r'([\w./-]+\.svg)\?([^"\s]*)', text):
                target = self.skin / image
                if not target.is_file():
                    self.fault("%s: %s is no image of the package" % (path.name, image))
                    continue
                drawing = target.read_text().lower()
                for pair in query.replace("&amp;", "&").split("&"):
                    name = pair.split("=", 1)[0]
                    message = "%s: %s holds no %s" % (path.name, image, name)
                    if name.startswith("#") and name.lower() not in drawing and message not in told:
                        told.add(message)
                        self.fault(message)

    def property_names(self):
        header = (self.ormolay / "style" / "LayoutComponentStyle.h").read_text()
        names = set(re.findall(r'visit\("([^"]+)", &LayoutComponentStyle::', header))
        source = (self.ormolay / "style" / "LayoutComponentStyle.cpp").read_text()
        names |= set(re.findall(r'\{ "([a-z-]+)", "[a-z-]+-top', source))
        if len(names) < 90 or "margin" not in names:
            self.fault("the style library's property list could not be read (%d names)" % len(names))
        return names

    def classes(self):
        properties = self.property_names()
        expected = expected_classes()
        defined = {}
        inherits = []
        for sheet, text in self.sheet_texts().items():
            style = re.search(r"<style>(.*?)</style>", text, re.S)
            if style is None:
                self.fault("style.%s.xml: no style element" % sheet)
                continue
            elements = re.findall(r"<([\w{}]+)((?:\s+[\w:-]+=\"[^\"]*\")*)\s*/>", style.group(1))
            names = [name for name, _ in elements]
            if len(names) != len(set(names)):
                self.fault("style.%s.xml defines a class twice" % sheet)
            if len(names) != CLASS_COUNTS.get(sheet, -1):
                self.fault("style.%s.xml defines %d classes, not %s" % (sheet, len(names), CLASS_COUNTS.get(sheet)))
            for missing in [n for n in expected.get(sheet, []) if n not in names]:
                self.fault("style.%s.xml lacks class %s" % (sheet, missing))
            for extra in [n for n in names if n not in expected.get(sheet, [])]:
                self.fault("style.%s.xml defines the unlisted class %s" % (sheet, extra))
            for name, attributes in elements:
                defined[name] = sheet
                for attribute, value in re.findall(r'([\w:-]+)="([^"]*)"', attributes):
                    if attribute.startswith("_") or attribute.endswith("_"):
                        continue
                    if attribute not in properties:
                        self.fault("style.%s.xml: %s has the unknown property %s" % (sheet, name, attribute))
                    if attribute == "inherit-from":
                        inherits += [(sheet, name, base) for base in value.split()]
        for sheet, name, base in inherits:
            if base not in defined:
                self.fault("style.%s.xml: %s inherits from the undefined %s" % (sheet, name, base))
        main = self.sheet_texts().get("main", "")
        for name, visible in visible_if_classes().items():
            if not re.search(r'<%s visible="%s"/>' % (name, "true" if visible else "false"), main):
                self.fault("style.main.xml: %s is not visible=%s" % (name, visible))

    def xml_documents(self):
        for path in sorted(self.skin.rglob("*")):
            if path.suffix not in (".xml", ".svg"):
                continue
            text = path.read_text()
            if "Swatch" in path.name:
                # Tag names carry the swatch's colour id: check one instance.
                for name, value in SWATCH_ARGUMENTS.items():
                    text = text.replace(name, value)
            result = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True, text=True)
            if result.returncode != 0:
                self.fault("xmllint %s: %s" % (path.relative_to(self.skin), result.stderr.strip()[:300]))

    def look_and_feel(self):
        text = (self.skin / "styles" / "lookAndFeel.xml").read_text()
        if not re.search(r"<lookAndFeelCalatog>\s*<lookAndFeel id=\"lookAndFeel\" name=\"lookAndFeel\">", text):
            self.fault("lookAndFeel.xml: no lookAndFeelCalatog holding the lookAndFeel definition")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    checker = Checker(Path(sys.argv[1]), Path(sys.argv[2]))
    checker.files()
    checker.images()
    checker.recolouring()
    checker.classes()
    checker.xml_documents()
    checker.look_and_feel()
    for fault in checker.faults:
        print(fault)
    print("%d faults" % len(checker.faults))
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
