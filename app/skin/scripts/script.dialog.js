// The full-screen new-pack dialog: a grid preview, the pack's name and its grid size. Shown only
// by a script that sets "fullScreenDialog" visible; the package's own commands open the program's
// new-pack window instead.

var newGridEditorColumnCount = 8;
var newGridEditorRowCount = 8;

function newGridEditorMaximum() {
    return isSorrelcast ? 8 : 10;
}

function clampNewGridEditorCount(count) {
    return Math.max(1, Math.min(newGridEditorMaximum(), Math.round(Number(count)) || 1));
}

function updateNewGridEditor() {
    var maximum = newGridEditorMaximum();
    getComponent("newGridEditorColumnCount").text = String(newGridEditorColumnCount);
    getComponent("newGridEditorRowCount").text = String(newGridEditorRowCount);
    var shown = [];
    var hidden = [];
    for (var c = 1; c <= maximum; ++c) {
        var column = "newGridPreviewColumn" + c;
        (c <= newGridEditorColumnCount ? shown : hidden).push(column);
        for (var r = 1; r <= maximum; ++r)
            (r <= newGridEditorRowCount ? shown : hidden).push(column + "Row" + r);
    }
    // The video edition's grids are at most 8 by 8: its extra preview cells stay hidden.
    for (var extra = maximum + 1; extra <= 10; ++extra) {
        hidden.push("newGridPreviewColumn" + extra);
        for (var row = 1; row <= 10; ++row)
            hidden.push("newGridPreviewColumn" + row + "Row" + extra);
    }
    setComponentsVisibility(shown, true);
    setComponentsVisibility(hidden, false);
}

function setNewGridEditorSize(columns, rows) {
    newGridEditorColumnCount = clampNewGridEditorCount(columns);
    newGridEditorRowCount = clampNewGridEditorCount(rows);
    updateNewGridEditor();
}

function addNewGridEditorColumn() {
    setNewGridEditorSize(newGridEditorColumnCount + 1, newGridEditorRowCount);
}

function removeNewGridEditorColumn() {
    setNewGridEditorSize(newGridEditorColumnCount - 1, newGridEditorRowCount);
}

function addNewGridEditorRow() {
    setNewGridEditorSize(newGridEditorColumnCount, newGridEditorRowCount + 1);
}

function removeNewGridEditorRow() {
    setNewGridEditorSize(newGridEditorColumnCount, newGridEditorRowCount - 1);
}

function discard() {
    setComponentsVisibility("fullScreenDialog", false);
    Message(listenerPool).trigger("aModalComponentIsShown", [false]);
}

function createNewPack() {
    discard();
    var description = {
        name: String(getComponent("newGridName").text),
        columnCount: newGridEditorColumnCount,
        rowCount: newGridEditorRowCount
    };
    dispatchStringControl("fam(Session)[0x1].NewSamplePack", JSON.stringify(description));
}
