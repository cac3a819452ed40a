// The toolbar: pack list, tempo and clock, quantise menus and grid switch, recorder and pad-record
// buttons, and the list panel's switch.

var padRecordMode = 1;
var isFocusedLoopPadRecording = false;
var isFocusedDrumPadRecording = false;
var isFocusedLoopPadSequenceRecording = false;
var lastLoopQuantizeIndex = -1;
var lastDrumQuantizeIndex = -1;
var isReactToAudioInput = false;
var isAudioInputBPMMode = false;

// Shows the list panel's page "packs" or "records"; any other name hides the panel.
function showList(name) {
    exitModalState();
    if (name === undefined || name === null) {
        logStack();
        name = "";
    }
    var packs = name === "packs", records = name === "records";
    if (packs || records) {
        setInvisible("listsPagePacks", !packs);
        setInvisible("listsPageRecordings", !records);
    }
    setComponentsVisibility(["listsPage"], packs || records);
    hideMenu();
    Message(listenerPool).trigger("aModalComponentIsShown", [packs || records]);
}

function createNewPackDialog() {
    setComponentsVisibility(["listsPage"], false);
    dispatchTriggerControl("fam(Collection)[0x1].ShowNewPackDialog");
    hideMenu();
}

function recordChanged(address, value) {
    var recording = Boolean(value);
    setInvisible("recLabel", recording);
    setInvisible("recTime", !recording);
    updateLayout(false, "toolbar");
}

function toggleRecordSession() {
    exitModalState();
    toggleLogicControl("fam(Recorder)[0x1].Record");
}

function packArtworkChanged(address, value) {
    var artwork = getComponent("packListCurrentArtwork");
    if (artwork)
        artwork.backgroundImage = value === undefined || value === null ? "" : String(value);
}

function updateToolbarQuantize() {
    if (isSorrelcast)
        return;
    setInvisible("packLoopQuantizeValue", currentGridType !== "loop");
    setInvisible("packDrumQuantizeValue", currentGridType !== "drum");
}

function loopQuantizeChanged(address, value) {
    var index = getQuantizeIndex(value);
    if (index === lastLoopQuantizeIndex)
        return;
    lastLoopQuantizeIndex = index;
    invokeMethod("packLoopQuantizeValue", "setSelectedIdWithoutChangeMessage", String(index));
    updateToolbarQuantize();
}

function drumQuantizeChanged(address, value) {
    var index = getQuantizeIndex(value);
    if (index === lastDrumQuantizeIndex)
        return;
    lastDrumQuantizeIndex = index;
    invokeMethod("packDrumQuantizeValue", "setSelectedIdWithoutChangeMessage", String(index));
    updateToolbarQuantize();
}

// The menus' option ids are the quantise indices: the value is the index's entry.
function quantizeValueOfIndex(index) {
    var value = quantizeMenuValues[Number(index) - 1];
    return value === undefined ? 0 : value;
}

function sendNewPackLoopQuantizeValue(index) {
    dispatchRealControl("fam(Session)[0x1].QuantizeValue", quantizeValueOfIndex(index));
}

function sendNewPackDrumQuantizeValue(index) {
    dispatchRealControl("fam(Session)[0x1].DrumQuantizeValue", quantizeValueOfIndex(index));
}

function gridViewIndexChanged(address, value) {
    setGridViewType(Number(value) === 0 ? "loop" : "drum");
}

function abletonLinkPeersChanged(address, value) {
    var peers = Number(value) || 0;
    var text = peers === 0 ? "LINK" : peers === 1 ? peers + " LINK" : peers + " LINKS";
    var button = getComponent("abletonLinkButton");
    if (button)
        button.text = text;
}

// Hidden, the button keeps its place in the toolbar with no height (nothing to see or click), so
// the tempo section beside it stays where it is whether the button shows or not.
function displayAbletonLinkChanged(name, value) {
    if (value === true || value === "true" || value === 1 || value === "1")
        modifyClasses("abletonLinkButton", "linkButtonHidden", "linkButton");
    else
        modifyClasses("abletonLinkButton", "linkButton", "linkButtonHidden");
}

function syncWithHostChanged(name, value) {
    var on = value === true || value === "true" || value === 1 || value === "1";
    setInvisible("sessionMinusTempoButton", on);
    setInvisible("sessionPlusTempoButton", on);
}

function updateInputVumeter() {
    setInvisible("inputVumeter", !(isReactToAudioInput || isAudioInputBPMMode));
}

function reactToAudioInputChanged(address, value) {
    isReactToAudioInput = Boolean(value);
    updateInputVumeter();
}

function audioInputBPMChanged(address, value) {
    isAudioInputBPMMode = Boolean(value);
    updateInputVumeter();
}

function masterClockNumBeatsHandler(name, value) {
    var beats = 4;
    if (Number(value) === 1)
        beats = 16;
    else if (Number(value) !== 0)
        log("masterClockNumBeatsHandler: unknown beats ID=" + value);
    invokeMethod("masterClock", "barCount", String(beats));
}

// --- pad recording ---

// The pad editor keeps a tool per grid ("loop", "drum"): currentTool<grid> and setActiveEditTool<grid>
// in script.edit.js, whose copies are named after the grid they edit.
function getCurrentEditTool(gridType) {
    var tool = globalThis["currentTool" + gridType];
    return typeof tool === "string" ? tool : "";
}

function selectEditTool(gridType, tool) {
    var select = globalThis["setActiveEditTool" + gridType];
    if (typeof select === "function")
        select(tool);
}

function isEditRecordToolShown() {
    return typeof paneSelectorMode !== "undefined" && paneSelectorMode === "edit"
           && getCurrentEditTool(currentGridType) === "Record";
}

function isSequenceToolShown() {
    return typeof paneSelectorRecordModeIsVisible !== "undefined" && paneSelectorRecordModeIsVisible === true;
}

function showEditRecordTool() {
    if (typeof showPage === "function")
        showPage("edit");
    selectEditTool(currentGridType, "Record");
}

function setPadRecordMode(mode) {
    padRecordMode = Number(mode);
    var label = getComponent("recordArrowButtonLabel");
    if (padRecordMode === 0) {
        if (label)
            label.text = "MIC";
        modifyClasses("recordTypeButton", "recordSequenceIcon", "recordMicIcon");
        showCurrentGridRecordOnPad();
    } else {
        if (label)
            label.text = "SEQ";
        modifyClasses("recordTypeButton", "recordMicIcon", "recordSequenceIcon");
        toggleSequenceRecord();
    }
    updateLayout(false, "toolbar");
    updateToolbarPadRecordButton();
}

function recPadButtonClicked() {
    if (padRecordMode === 0)
        toggleCurrentGridRecordOnPad();
    else
        toggleSequenceRecord();
}

function recPadButtonArrowClicked() {
    invokeMethod("recordArrowButton", "showPopover");
}

function toggleCurrentGridRecordOnPad() {
    exitModalState();
    if (isEditRecordToolShown()) {
        if (typeof showPage === "function")
            showPage("sampler");
    } else {
        showEditRecordTool();
    }
    updateToolbarPadRecordButton();
}

function showCurrentGridRecordOnPad() {
    exitModalState();
    showEditRecordTool();
    updateToolbarPadRecordButton();
}

function toggleSequenceRecord() {
    exitModalState();
    if (typeof togglePaneSelectorRecordMode === "function")
        togglePaneSelectorRecordMode();
    updateToolbarPadRecordButton();
}

// What the record buttons show now: every pad's record state calls the update below (a pack's load
// sends them all), and only a change reaches the widgets.
var shownRecordButtons = { active: null, micIcon: null, sequenceIcon: null, recording: null };

// Lights or darkens one record-type icon, when it is not so already.
function showRecordTypeIcon(key, id, active) {
    if (shownRecordButtons[key] === active)
        return;
    shownRecordButtons[key] = active;
    if (active)
        addClass(id, "recTypeButtonActive");
    else
        removeClass(id, "recTypeButtonActive");
}

function updateToolbarPadRecordButton() {
    var micActive = padRecordMode === 0 && isEditRecordToolShown();
    var sequenceActive = padRecordMode === 1 && isSequenceToolShown();
    var shown = shownRecordButtons;
    if (shown.active !== (micActive || sequenceActive)) {
        shown.active = micActive || sequenceActive;
        setComponentsActive(["recordTypeButton"], shown.active);
    }
    showRecordTypeIcon("micIcon", "recordMicToLoopIcon", micActive);
    showRecordTypeIcon("sequenceIcon", "recordFDToLoop", sequenceActive);
    var recording = Boolean(isFocusedLoopPadRecording || isFocusedDrumPadRecording || isFocusedLoopPadSequenceRecording);
    if (shown.recording === recording)
        return;
    shown.recording = recording;
    var buttons = ["loopGridButton", "drumGridButton"];
    for (var i = 0; i < buttons.length; ++i) {
        var button = getComponent(buttons[i]);
        if (button)
            button.enabled = !recording;
    }
}

function focusedLoopRecordChanged(address, value) {
    isFocusedLoopPadRecording = Boolean(value);
    updateToolbarPadRecordButton();
}

function focusedDrumRecordChanged(address, value) {
    isFocusedDrumPadRecording = Boolean(value);
    updateToolbarPadRecordButton();
}

function focusedLoopSequenceRecordChanged(address, value) {
    isFocusedLoopPadSequenceRecording = Boolean(value);
    updateToolbarPadRecordButton();
}

registerCommandHandler("fam(Recorder)[0x1].Record", "recordChanged");
registerCommandHandler("fam(Session)[0x1].SamplePackArtworkThumbPath", "packArtworkChanged");
registerCommandHandler("fam(Session)[0x1].QuantizeValue", "loopQuantizeChanged");
registerCommandHandler("fam(FocusedPad)[0x1].Record", "focusedLoopRecordChanged");
registerCommandHandler("fam(FocusedPad)[0x2].Record", "focusedDrumRecordChanged");
registerCommandHandler("fam(FocusedPad)[0x1].RecordDrumPads", "focusedLoopSequenceRecordChanged");
if (!isSorrelcast) {
    registerCommandHandler("fam(Session)[0x1].GridViewIndex", "gridViewIndexChanged");
    registerCommandHandler("fam(Session)[0x1].DrumQuantizeValue", "drumQuantizeChanged");
}
registerSettingHandler("Master Clock Num Beats", "masterClockNumBeatsHandler");
if (hasFeature("AudioPluginSpec")) {
    registerSettingHandler("Sync with Host", "syncWithHostChanged");
} else {
    registerCommandHandler("fam(Session)[0x1].NumAbletonLinkPeer", "abletonLinkPeersChanged");
    registerSettingHandler("Display Ableton Link button", "displayAbletonLinkChanged");
    if (isSorrelcast) {
        registerCommandHandler("fam(Session)[0x1].ReactToAudioInput", "reactToAudioInputChanged");
        registerCommandHandler("fam(BeatClock)[0x1].AudioInputBPM", "audioInputBPMChanged");
    }
}
