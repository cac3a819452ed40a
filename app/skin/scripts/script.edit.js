// The pad editor of the {{focusedName}} grid (focused pad type {{focusedType}}): its tools, the
// focused pad's properties, and the grid's focus and edit marks.

var focusedColumn{{focusedName}} = 1;
var focusedRow{{focusedName}} = 1;
var lastHighlightedColumn{{focusedName}} = -1;
var lastHighlightedRow{{focusedName}} = -1;
var lastRecordingPadColumn{{focusedName}} = -1;
var lastRecordingPadRow{{focusedName}} = -1;
var currentTool{{focusedName}} = "";
var toolBeforeEmptyPad{{focusedName}};
var lastMediaPath{{focusedName}};
var lastMediaTypeId{{focusedName}};
var lastPlayModeId{{focusedName}};
var lastFocusedColorId{{focusedName}};
var lastFocusedColorClass{{focusedName}} = "";
var lastMediaBeatsCount{{focusedName}};
var lastRecordBeatCountDown{{focusedName}};
var lastLinkGroup{{focusedName}};
var lastQuantizeIndex{{focusedName}} = -1;
var lastReplayQuantizeIndex{{focusedName}} = -1;
var videoPositionMode{{focusedName}} = 0;
var isfControlCount{{focusedName}} = 0;
var isRecording{{focusedName}} = false;

var focusedPad{{focusedName}} = "fam(FocusedPad)[0x{{focusedType}}]";
// The edition, read here: this script runs before the shared state of script.init.js exists.
var editIsVideo{{focusedName}} = hasFeature("Sorrelcast");

// Shows or hides a block by its class "visible" or "invisible", whichever of the two it had
// (a block may start with neither, or have been given one twice).
function setEditBlockInvisible{{focusedName}}(componentId, invisible) {
    modifyClasses(componentId, "visible invisible", invisible ? "invisible" : "visible");
}

function editGridSize{{focusedName}}() {
    return editIsVideo{{focusedName}} ? 8 : 10;
}

function padId{{focusedName}}(column, row) {
    return "{{focusedName}}C" + column + "L" + Number(row).toString(16);
}

function isEditPaneShown{{focusedName}}() {
    return typeof paneSelectorMode !== "undefined" && paneSelectorMode === "edit";
}

// The focus mark: the pad's focus block, and (loop grid) its pad in the recording tools' preview.
function setPadFocusMark{{focusedName}}(column, row, selected) {
    if (column < 1 || row < 1)
        return;
    var id = padId{{focusedName}}(column, row);
    setComponentsVisibility("samplerPadFocus" + id, selected);
    if ("{{focusedName}}" === "loop" && !editIsVideo{{focusedName}}) {
        var preview = "loopGridPreviewPadC" + column + "L" + row;
        if (selected)
            addClass(preview, "samplerPadFocusIndicatorPreviewStyle", true);
        else
            removeClass(preview, "samplerPadFocusIndicatorPreviewStyle", true);
    }
}

// The edit mode of a pad: the edit overlay (or the record button) while the editor pane is shown.
function setPadEditMode{{focusedName}}(column, row, selected, recording) {
    if (column < 0 || row < 0)
        return;
    var id = padId{{focusedName}}(column, row);
    var editing = isEditPaneShown{{focusedName}}();
    var recordTool = currentTool{{focusedName}} === "Record";
    var showRecordButton = editing && recordTool && selected;
    setComponentsVisibility("normalPad" + id, !editing);
    setComponentsVisibility("editPad" + id, editing && !showRecordButton);
    setComponentsVisibility(["padDuplicate" + id, "padMove" + id], editing && selected);
    if (!editIsVideo{{focusedName}}) {
        if (selected && !recordTool)
            addClass("editPad" + id, "activeEditPad", true);
        else
            removeClass("editPad" + id, "activeEditPad", true);
        setComponentsVisibility("recordingPad" + id, showRecordButton);
        if (showRecordButton)
            modifyClasses("recordingPad" + id, recording ? "activeRecordPad" : "actuallyRecordingPad",
                          recording ? "actuallyRecordingPad" : "activeRecordPad");
        else
            removeClass("recordingPad" + id, "activeRecordPad actuallyRecordingPad", true);
    }
}

function updateFocusedUI{{focusedName}}(all) {
    var column = focusedColumn{{focusedName}};
    var row = focusedRow{{focusedName}};
    if (all) {
        var size = editGridSize{{focusedName}}();
        for (var c = 1; c <= size; ++c)
            for (var r = 1; r <= size; ++r) {
                var selected = c === column && r === row;
                var recording = selected && isRecording{{focusedName}};
                setPadEditMode{{focusedName}}(c, r, selected, recording);
                setPadFocusMark{{focusedName}}(c, r, selected);
            }
    } else {
        var lastColumn = lastHighlightedColumn{{focusedName}};
        var lastRow = lastHighlightedRow{{focusedName}};
        if (lastColumn !== column || lastRow !== row) {
            setPadEditMode{{focusedName}}(lastColumn, lastRow, false, false);
            setPadFocusMark{{focusedName}}(lastColumn, lastRow, false);
        }
        var isRecordingPad = column === lastRecordingPadColumn{{focusedName}}
                             && row === lastRecordingPadRow{{focusedName}};
        setPadEditMode{{focusedName}}(column, row, true, isRecordingPad);
        setPadFocusMark{{focusedName}}(column, row, true);
    }
    lastHighlightedColumn{{focusedName}} = column;
    lastHighlightedRow{{focusedName}} = row;
}

var editTools{{focusedName}} = ["Basic", "Quick", "Advanced", "Record"];

function setActiveEditTool{{focusedName}}(tool) {
    if (tool === currentTool{{focusedName}})
        return;
    var previous = currentTool{{focusedName}};
    currentTool{{focusedName}} = tool;
    setComponentsActive("editBasicTab{{focusedName}}", tool === "Basic");
    setComponentsActive("editQuickTab{{focusedName}}", tool === "Quick");
    setComponentsActive(["editAdvancedTab{{focusedName}}", "editAdvancedTabSequence{{focusedName}}"], tool === "Advanced");
    setComponentsActive("editRecordTab{{focusedName}}", tool === "Record");
    for (var i = 0; i < editTools{{focusedName}}.length; ++i)
        setEditBlockInvisible{{focusedName}}("edit" + editTools{{focusedName}}[i] + "Tool{{focusedName}}", editTools{{focusedName}}[i] !== tool);
    updateFocusedUI{{focusedName}}(previous === "Record" || tool === "Record");
    if (typeof updateToolbarPadRecordButton === "function")
        updateToolbarPadRecordButton();
}

function toggleEditSamplePane{{focusedName}}() {
    openEditSamplePane{{focusedName}}(getComponent("editSample{{focusedName}}").visible !== true);
}

function openEditSamplePane{{focusedName}}(open) {
    setEditBlockInvisible{{focusedName}}("editSample{{focusedName}}", !open);
    setComponentsActive("editSampleButton{{focusedName}}", open);
    if (open)
        invokeMethod("editSampleTitle{{focusedName}}", "click");
}

function loadEdit{{focusedName}}PaneSetting() {
    if (editIsVideo{{focusedName}} && "{{focusedName}}" === "loop")
        setTimeout("applyVideoPositionUIType{{focusedName}}(getSettingValue('videoPositionUIType{{focusedName}}', '0'))", 500);
}

function toggleRecording{{focusedName}}() {
    toggleLogicControl(focusedPad{{focusedName}} + ".Record");
}

function focusChanged{{focusedName}}(address, value) {
    var focus = Number(value);
    var column = focus >> 16;
    var row = focus & 0xFFFF;
    if (column === focusedColumn{{focusedName}} && row === focusedRow{{focusedName}})
        return;
    focusedColumn{{focusedName}} = column;
    focusedRow{{focusedName}} = row;
    updateFocusedUI{{focusedName}}(false);
}

function playModeChanged{{focusedName}}(address, value) {
    var mode = Number(value);
    lastPlayModeId{{focusedName}} = mode;
    var modes = [["Loop", 0], ["Oneshot", 1], ["Gate", 2], ["OneshotRetrigger", 3]];
    for (var i = 0; i < modes.length; ++i) {
        var on = modes[i][1] === mode;
        setComponentsActive(["playMode" + modes[i][0] + "Icon{{focusedName}}", "playMode" + modes[i][0] + "Text{{focusedName}}"], on);
    }
    if ("{{focusedName}}" === "loop") {
        var k = lastFocusedColorId{{focusedName}} === undefined ? "" : lastFocusedColorId{{focusedName}};
        var pictures = ["playModeLoopTBImage", "playModeOneshotTBImage", "playModeGateTBImage", "playModeOneshotRetriggerTBImage"];
        removeClass("TB_PlayModeWrapper", pictures.map(function (p) { return p + k; }).join(" "), true);
        if (mode >= 0 && mode < pictures.length)
            addClass("TB_PlayModeWrapper", pictures[mode] + k, true);
        if (!editIsVideo{{focusedName}} && typeof updateSequencerPreviewPadPlayModeId === "function")
            updateSequencerPreviewPadPlayModeId(mode);
    }
}

function quantizeChanged{{focusedName}}(address, value) {
    var index = getQuantizeIndex(value);
    if (index === lastQuantizeIndex{{focusedName}})
        return;
    lastQuantizeIndex{{focusedName}} = index;
    invokeMethod("focusedQuantizeValueText{{focusedName}}", "setSelectedIdWithoutChangeMessage", index);
}

function replayQuantizeChanged{{focusedName}}(address, value) {
    var index = getQuantizeIndex(value);
    if (index === lastReplayQuantizeIndex{{focusedName}})
        return;
    lastReplayQuantizeIndex{{focusedName}} = index;
    invokeMethod("focusedReplaySequenceQuantizeValueText{{focusedName}}", "setSelectedIdWithoutChangeMessage", index);
}

function colorChanged{{focusedName}}(address, value) {
    var id = Number(value);
    if (id === -1 || id === lastFocusedColorId{{focusedName}})
        return;
    var colorClass = "focusedPadColor" + id;
    modifyClasses("focusedPadColor{{focusedName}}", lastFocusedColorClass{{focusedName}}, colorClass);
    lastFocusedColorClass{{focusedName}} = colorClass;
    lastFocusedColorId{{focusedName}} = id;
    var pages = ["padInfo{{focusedName}}"];
    if ("{{focusedName}}" === "loop") {
        pages.push("selectorRecordMode");
        if (hasTouchbarSupport)
            pages = pages.concat(["touchbar_wave", "touchbar_tune", "touchbar_recording", "touchbar_playmode",
                                  "touchbar_info"]);
    }
    setTemplateArgument(pages, "focusedPadColorId", String(id));
    if ("{{focusedName}}" === "loop" && !editIsVideo{{focusedName}} && typeof updateSequencerToolPreviewPadColor === "function")
        updateSequencerToolPreviewPadColor();
}

function mediaBeatsCountChanged{{focusedName}}(address, value) {
    lastMediaBeatsCount{{focusedName}} = value;
    if ("{{focusedName}}" === "loop" && !editIsVideo{{focusedName}}
        && typeof updateSequencerToolPreviewPadMediaBeatsCount === "function")
        updateSequencerToolPreviewPadMediaBeatsCount();
}

function recordBeatCountDownChanged{{focusedName}}(address, value) {
    var count = Number(value);
    lastRecordBeatCountDown{{focusedName}} = count;
    var countDowns = ["startPadRecordingCountDown{{focusedName}}"];
    var icons = ["startPadRecordingIcon{{focusedName}}"];
    if ("{{focusedName}}" === "loop") {
        countDowns.push("startPadRecordingCountDownDrum");
        icons.push("startPadRecordingDrumLabel");
    }
    setComponentsVisibility(countDowns, count >= 0);
    setComponentsVisibility(icons, count === -1);
}

function overdubChanged{{focusedName}}(address, value) {
    var on = value === true || value === "true" || Number(value) === 1;
    setComponentEnabled{{focusedName}}("recordLength{{focusedName}}", !on);
    if ("{{focusedName}}" === "loop")
        setComponentEnabled{{focusedName}}("sequenceRecordLength", !on);
}

function setComponentEnabled{{focusedName}}(id, enabled) {
    var component = getComponent(id);
    if (component !== undefined)
        component.enabled = enabled;
}

function mediaPathChanged{{focusedName}}(address, value) {
    var path = String(value);
    if (path === lastMediaPath{{focusedName}})
        return;
    lastMediaPath{{focusedName}} = path;
    var empty = path === "";
    // The pad's name, figures, colour and unload button are its media's: an empty pad shows the
    // tools alone.
    setComponentsVisibility("padInfoButton{{focusedName}}", !empty);
    if (empty) {
        if (toolBeforeEmptyPad{{focusedName}} === undefined)
            toolBeforeEmptyPad{{focusedName}} = currentTool{{focusedName}};
        if (!editIsVideo{{focusedName}})
            setActiveEditTool{{focusedName}}("Record");
    } else if (toolBeforeEmptyPad{{focusedName}} !== undefined) {
        var previous = toolBeforeEmptyPad{{focusedName}};
        toolBeforeEmptyPad{{focusedName}} = undefined;
        if (previous !== "")
            setActiveEditTool{{focusedName}}(previous);
    }
    ["editBasicTab{{focusedName}}", "editQuickTab{{focusedName}}", "editAdvancedTab{{focusedName}}",
     "editAdvancedTabSequence{{focusedName}}"].forEach(function (id) {
        setComponentEnabled{{focusedName}}(id, !empty);
    });
    if (!empty && lastMediaTypeId{{focusedName}} === 6)
        setComponentEnabled{{focusedName}}("editQuickTab{{focusedName}}", false);
}

function mediaTypeChanged{{focusedName}}(address, value) {
    var type = Number(value);
    if (type === lastMediaTypeId{{focusedName}})
        return;
    lastMediaTypeId{{focusedName}} = type;
    var editableBeats = type === 3 || type === 4 || type === 5;
    var sequence = type === 6;
    var playable = type !== 0 && !sequence;
    var any = type !== 0;
    setComponentsVisibility("editableMediaBeatsCount{{focusedName}}", editableBeats);
    setComponentsVisibility("readonlyMediaBeatsCount{{focusedName}}", !editableBeats);
    setComponentsVisibility("replaySequenceQuantize{{focusedName}}", sequence);
    setComponentsVisibility(["editGainWrapper{{focusedName}}", "editTimeStretchWrapper{{focusedName}}",
                             "editRepeatFreqWrapper{{focusedName}}", "editReverseWrapper{{focusedName}}",
                             "editAdvancedToolGroup{{focusedName}}A", "editAdvancedToolGroup{{focusedName}}B",
                             "editAdvancedToolGroup{{focusedName}}C"], playable);
    setComponentsVisibility("editInstrument{{focusedName}}", type === 1);
    setComponentsVisibility(["editCategory{{focusedName}}", "editPanWrapper{{focusedName}}",
                             "editTransposeWrapper{{focusedName}}", "editLoopBpmModeButton{{focusedName}}"], any);
    setEditBlockInvisible{{focusedName}}("editAdvancedTab{{focusedName}}", sequence);
    setEditBlockInvisible{{focusedName}}("editAdvancedTabSequence{{focusedName}}", !sequence);
    setComponentEnabled{{focusedName}}("editQuickTab{{focusedName}}", !sequence && lastMediaPath{{focusedName}} !== "");
    if (currentTool{{focusedName}} === "Quick")
        setActiveEditTool{{focusedName}}("Basic");
    if (editIsVideo{{focusedName}}) {
        setComponentEnabled{{focusedName}}("videoArtworkPick{{focusedName}}", type === 2 || type === 3 || type === 5);
        setComponentEnabled{{focusedName}}("videoArtworkOpen{{focusedName}}", any);
        setComponentEnabled{{focusedName}}("videoArtworkReset{{focusedName}}", any);
    }
}

function mixerChannelChanged{{focusedName}}(address, value) {
    var channel = Number(value);
    if (channel === -1)
        return;
    var button = getComponent("focusedPadDrumGroup{{focusedName}}");
    if (button === undefined)
        return;
    button.text = String(channel + 1);
    // Mixer channel channel + 1: its colour id, then that colour's record from the swatch sheets.
    var colorId = getIntegerControlState("fam(Column)[0x" + (channel + 1).toString(16) + "].ColorId");
    var record = typeof columnColors !== "undefined" ? columnColors[colorId] : undefined;
    if (record !== undefined && record.accent !== undefined) {
        button.backgroundColor = "ff" + record.accent;
        button.backgroundColorActive = "ff" + record.accent;
    }
}

function linkGroupChanged{{focusedName}}(address, value) {
    lastLinkGroup{{focusedName}} = Number(value);
    setComponentEnabled{{focusedName}}("linkLaunch{{focusedName}}", lastLinkGroup{{focusedName}} !== 0);
}

function editLoopBpmModeChanged{{focusedName}}(address, value) {
    var on = value === true || value === "true" || Number(value) === 1;
    setEditBlockInvisible{{focusedName}}("editAdvancedButtonBPM{{focusedName}}", !on);
    setEditBlockInvisible{{focusedName}}("editAdvancedButtonADSR{{focusedName}}", on);
}

function mediaBpmChanged{{focusedName}}(address, value) {
    var button = getComponent("focusedPadToggleBpmButton{{focusedName}}");
    if (button !== undefined)
        button.text = Number(value) === 0 ? "CALC" : "NONE";
}

function doubleBpmEnabledChanged{{focusedName}}(address, value) {
    setComponentEnabled{{focusedName}}("focusedDoubleBpmButton{{focusedName}}", value === true || value === "true");
}

function halveBpmEnabledChanged{{focusedName}}(address, value) {
    setComponentEnabled{{focusedName}}("focusedHalveBpmButton{{focusedName}}", value === true || value === "true");
}

function recordChanged{{focusedName}}(address, value) {
    isRecording{{focusedName}} = value === true || value === "true";
}

// The video edition's properties.
function gainStringValueChanged{{focusedName}}(address, value) {
    var label = getComponent("gainLabel{{focusedName}}");
    if (label !== undefined)
        label.text = "GAIN (" + value + ")";
}

function speedFactorValueChanged{{focusedName}}(address, value) {
    var label = getComponent("speedLabel{{focusedName}}");
    if (label !== undefined)
        label.text = "SPEED (" + value + "x)";
}

function videoKeyColorChanged{{focusedName}}(address, value) {
    invokeMethod("videoPreviewKey{{focusedName}}", "setKeyColourWithoutNotifying", String(value));
    var button = getComponent("colorPreviewKey{{focusedName}}");
    if (button !== undefined) {
        button.backgroundColor = String(value);
        button.text = String(value);
    }
}

function videoKeyParam1Changed{{focusedName}}(address, value) {
    invokeMethod("videoPreviewKey{{focusedName}}", "setKeyParam0", value);
}

function videoKeyParam2Changed{{focusedName}}(address, value) {
    invokeMethod("videoPreviewKey{{focusedName}}", "setKeyParam1", value);
}

function artworkThumbPathChanged{{focusedName}}(address, value) {
    ["videoPreviewArtwork{{focusedName}}", "videoPreviewKey{{focusedName}}"].forEach(function (id) {
        var component = getComponent(id);
        if (component !== undefined)
            component.backgroundImage = String(value);
    });
}

function videoKeyOnOffChanged{{focusedName}}(address, value) {
    setComponentsVisibility("editQuickVideoKeyDisabledLayer{{focusedName}}", !(value === true || value === "true"));
}

function hasAudioSubstituteChanged{{focusedName}}(address, value) {
    setComponentsVisibility("audioSubstituteMediaPath{{focusedName}}", value === true || value === "true");
}

function isMediaEditableChanged{{focusedName}}(address, value) {
    log("focusedPadIsMediaEditableChanged{{focusedName}} " + value);
    setComponentsVisibility("editMedia{{focusedName}}", value === true || value === "true");
}

function declareISFControlsChanged{{focusedName}}(address, value) {
    var wrapper = "isfControlsWrapper{{focusedName}}";
    removeAllChildren(wrapper);
    isfControlCount{{focusedName}} = 0;
    var text = String(value === undefined || value === null ? "" : value);
    if (text === "") {
        setEditBlockInvisible{{focusedName}}(wrapper, true);
        return;
    }
    var controls;
    try {
        controls = JSON.parse(text);
    } catch (error) {
        controls = [];
    }
    if (!Array.isArray(controls))
        controls = [];
    setEditBlockInvisible{{focusedName}}(wrapper, controls.length === 0);
    for (var n = 0; n < controls.length && isfControlCount{{focusedName}} < 4; ++n) {
        var control = controls[n];
        var i = isfControlCount{{focusedName}} + 1;
        var command = focusedPad{{focusedName}} + (control.type === "bool" ? ".VideoISFBoolControl" : ".VideoISFFloatControl") + i;
        var skinText = createISFControl(control.type, "isfControl" + n, control.name, command, control.defaultValue,
                                        control.currentValue);
        if (skinText === "")
            continue;
        appendChild(wrapper, skinText);
        isfControlCount{{focusedName}} = i;
    }
}

function openArtwork{{focusedName}}() {
    var file = fileChooser("Load image", "", "*.png;*.jpg;*.jpeg;*.bmp;*.gif;");
    if (file !== undefined)
        dispatchStringControl(focusedPad{{focusedName}} + ".ArtworkPath", file);
}

function resetArtwork{{focusedName}}() {
    if (yesNoAlert("Reset Artwork ?", "Would you like to reset sample artwork ?", "question"))
        dispatchTriggerControl(focusedPad{{focusedName}} + ".ResetArtwork");
}

function pickArtworkFrame{{focusedName}}(position) {
    invokeMethod("focusImagePicker{{focusedName}}", "seekNormal", position);
}

function applyArtworkFrame{{focusedName}}() {
    var path = getTempFilePath("image.png");
    invokeMethodSync("focusImagePicker{{focusedName}}", "save", path);
    dispatchStringControl(focusedPad{{focusedName}} + ".ArtworkPath", path);
}

function applyVideoPositionUIType{{focusedName}}(mode) {
    videoPositionMode{{focusedName}} = Number(mode) === 1 ? 1 : 0;
    setEditBlockInvisible{{focusedName}}("videoPositionPad{{focusedName}}", videoPositionMode{{focusedName}} !== 0);
    setEditBlockInvisible{{focusedName}}("videoPositionKnob{{focusedName}}", videoPositionMode{{focusedName}} !== 1);
    setSettingValue("videoPositionUIType{{focusedName}}", videoPositionMode{{focusedName}});
}

function toggleVideoPositionUIType{{focusedName}}() {
    applyVideoPositionUIType{{focusedName}}(videoPositionMode{{focusedName}} === 0 ? 1 : 0);
}

(function () {
    var F = focusedPad{{focusedName}};
    var handlers = [["Focus", "focusChanged"], ["PlayModeId", "playModeChanged"], ["QuantizeValue", "quantizeChanged"],
                    ["ColorId", "colorChanged"], ["MediaBeatsCount", "mediaBeatsCountChanged"],
                    ["RecordBeatCountDown", "recordBeatCountDownChanged"], ["Overdub", "overdubChanged"],
                    ["MediaPath", "mediaPathChanged"], ["MediaTypeId", "mediaTypeChanged"], ["Record", "recordChanged"]];
    if ("{{focusedName}}" === "drum")
        handlers.push(["MixerChannel", "mixerChannelChanged"], ["LinkGroup", "linkGroupChanged"]);
    if ("{{focusedName}}" === "loop")
        handlers.push(["ReplaySequenceQuantizeValue", "replayQuantizeChanged"]);
    if (!editIsVideo{{focusedName}})
        handlers.push(["EditLoopBpmMode", "editLoopBpmModeChanged"], ["MediaBpm", "mediaBpmChanged"],
                      ["DoubleBpmEnabled", "doubleBpmEnabledChanged"], ["HalveBpmEnabled", "halveBpmEnabledChanged"]);
    else
        handlers.push(["SpeedFactorValue", "speedFactorValueChanged"], ["ArtworkThumbPath", "artworkThumbPathChanged"],
                      ["VideoKeyOnOff", "videoKeyOnOffChanged"], ["VideoKeyColor", "videoKeyColorChanged"],
                      ["VideoKeyParam1", "videoKeyParam1Changed"], ["VideoKeyParam2", "videoKeyParam2Changed"],
                      ["GainStringValue", "gainStringValueChanged"], ["HasAudioSubstitute", "hasAudioSubstituteChanged"],
                      ["IsMediaEditable", "isMediaEditableChanged"], ["DeclareISFControls", "declareISFControlsChanged"]);
    for (var i = 0; i < handlers.length; ++i)
        registerCommandHandler(F + "." + handlers[i][0], handlers[i][1] + "{{focusedName}}");
})();

setActiveEditTool{{focusedName}}("Basic");
updateFocusedUIloop(true);
