// The sequence recording tools: a panel over the pane selector for recording a drum sequence into
// the focused loop pad, with a preview of that pad, the record length and the undo and clear buttons.

var paneSelectorRecordModeIsVisible = false;
// The page and grid view shown when the tools opened (undefined: none remembered).
var sequenceToolsSavedPage;
var sequenceToolsSavedGridView;
var sequencePreviewColorClass = "samplerPadNormal0";
var sequencePreviewPlayModeId = -1;

function showPaneSelectorRecordMode(visible) {
    visible = Boolean(visible);
    if (visible === paneSelectorRecordModeIsVisible)
        return;
    paneSelectorRecordModeIsVisible = visible;
    var tools = getComponent("selectorRecordMode");
    if (visible) {
        sequenceToolsSavedPage = typeof paneSelectorMode === "string" ? paneSelectorMode : undefined;
        sequenceToolsSavedGridView = getIntegerControlState("fam(Session)[0x1].GridViewIndex");
        showPage("sampler");
        dispatchIntegerControl("fam(Session)[0x1].GridViewIndex", 1);
        if (tools)
            tools.animatedX = "0px";
    } else {
        var page = sequenceToolsSavedPage, gridView = Number(sequenceToolsSavedGridView);
        sequenceToolsSavedPage = undefined;
        sequenceToolsSavedGridView = undefined;
        showPage(page === undefined || page === "" ? "sampler" : page);
        dispatchIntegerControl("fam(Session)[0x1].GridViewIndex", isNaN(gridView) ? 0 : gridView);
        if (tools)
            tools.animatedX = "100%";
    }
    if (typeof updateToolbarPadRecordButton === "function")
        updateToolbarPadRecordButton();
}

function togglePaneSelectorRecordMode() {
    showPaneSelectorRecordMode(!paneSelectorRecordModeIsVisible);
}

function toggleSequenceRecordingView() {
    togglePaneSelectorRecordMode();
}

function recordEventsUndoPossibleChanged(address, value) {
    var button = getComponent("recordEventsUndoButton");
    if (button)
        button.enabled = Boolean(value);
}

function recordEventsClearPossibleChanged(address, value) {
    var button = getComponent("recordEventsClearButton");
    if (button)
        button.enabled = Boolean(value);
}

// The preview follows the focused loop pad, as the loop editor reports it.
function updateSequencerToolPreviewPadColor() {
    var id = typeof lastFocusedColorIdloop === "number" ? lastFocusedColorIdloop : 0;
    var colorClass = "samplerPadNormal" + id;
    if (colorClass === sequencePreviewColorClass)
        return;
    modifyClasses("focusedLoop_pad", sequencePreviewColorClass + " flatTire", colorClass + " flatTire");
    sequencePreviewColorClass = colorClass;
}

function updateSequencerToolPreviewPadMediaBeatsCount() {
    var count = typeof lastMediaBeatsCountloop === "undefined" ? 4 : lastMediaBeatsCountloop;
    invokeMethod("focusedLoop_Progress", "barCount", String(count));
}

function updateSequencerPreviewPadPlayModeId(mode) {
    sequencePreviewPlayModeId = Number(mode);
    var styles = ["ClockWithInactiveHandStyle", "TerminatedLine", "Line", "TerminatedArrow"];
    setComponentsVisibility(["focusedLoop_Progress"], true);
    var style = styles[sequencePreviewPlayModeId];
    if (style !== undefined)
        invokeMethod("focusedLoop_Progress", "style", style);
}

registerCommandHandler("fam(FocusedPad)[0x1].RecordEventsUndoPossible", "recordEventsUndoPossibleChanged");
registerCommandHandler("fam(FocusedPad)[0x1].RecordEventsClearPossible", "recordEventsClearPossibleChanged");
