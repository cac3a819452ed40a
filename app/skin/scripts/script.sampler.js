// The pad grids: the loop grid and, outside the video edition, the drum grid beside it.

var currentGridType = "loop";
var padQuantizedActionBlinkSpeed = 200;
// The pad each grid is recording into (-1: none), kept by the pads' scripts.
var lastRecordingPadColumnloop = -1;
var lastRecordingPadRowloop = -1;
var lastRecordingPadColumndrum = -1;
var lastRecordingPadRowdrum = -1;
// Whether the pads' clock runs (the transport's StartStop, which follows the clock's own starts and
// stops), and the pads' functions that restyle their dials when that changes.
var gridClockRunning = false;
var gridClockListeners = [];

function gridClockChanged(address, value) {
    var running = Boolean(value);
    if (running === gridClockRunning)
        return;
    gridClockRunning = running;
    for (var i = 0; i < gridClockListeners.length; ++i)
        gridClockListeners[i]();
}

// A drag from the library or a pad handle: the pad loads what the description names.
function loadPadFromDB(address, description) {
    dispatchStringControl(address, String(description));
}

function loadPadFromFile(address, description) {
    dispatchStringControl(address, String(description));
}

function selectLoopPad(column, row) {
    dispatchIntegerControl("fam(FocusedPad)[0x1].Focus", Number(column) * 65536 + Number(row));
}

function selectDrumPad(column, row) {
    dispatchIntegerControl("fam(FocusedPad)[0x2].Focus", Number(column) * 65536 + Number(row));
}

// The focused pad of a grid, as its column and row (the pad editor keeps them once it is there).
function focusedPadOfGrid(type) {
    var focusedColumn = globalThis["focusedPadColumn" + type], focusedRow = globalThis["focusedPadRow" + type];
    if (typeof focusedColumn === "number" && typeof focusedRow === "number")
        return { column: focusedColumn, row: focusedRow };
    var focus = getIntegerControlState(type === "drum" ? "fam(FocusedPad)[0x2].Focus" : "fam(FocusedPad)[0x1].Focus");
    focus = Number(focus) || 0;
    return { column: Math.floor(focus / 65536), row: focus % 65536 };
}

// A press on a pad's edit overlay or "Rec" button: the focused pad plays while the mouse is down;
// any other pad is focused by the press.
function selectOrPlayPadWithFocus(type, column, row, down) {
    var focused = focusedPadOfGrid(type);
    var focusedPad = type === "drum" ? "fam(FocusedPad)[0x2]" : "fam(FocusedPad)[0x1]";
    if (focused.column === column && focused.row === row)
        dispatchLogicControl(focusedPad + ".Play", Boolean(down));
    else if (down)
        dispatchIntegerControl(focusedPad + ".Focus", column * 65536 + row);
}

function selectOrPlayPadloop(column, row, down) {
    selectOrPlayPadWithFocus("loop", column, row, down);
}

function selectOrPlayPaddrum(column, row, down) {
    selectOrPlayPadWithFocus("drum", column, row, down);
}

function setGridViewType(type) {
    if (type === currentGridType || isSorrelcast)
        return;
    currentGridType = type;
    var sampler = getComponent("sampler");
    var x = type === "drum" && sampler ? sampler.width : 0;
    scrollComponentTo("sampler", x, 0, 100);
    if (typeof updateToolbarQuantize === "function")
        updateToolbarQuantize();
    Message(listenerPool).trigger("currentGridType", [type]);
}

function toggleFingerDrumGrid() {
    setGridViewType(currentGridType === "loop" ? "drum" : "loop");
}

registerCommandHandler("fam(BeatClock)[0x1].StartStop", "gridClockChanged");
