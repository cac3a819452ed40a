// The session area: the grid size shows and hides the columns, pads, mixer channels and meters.

var columnCount = 0;
var rowCount = 0;

function hexDigit(n) {
    return Number(n).toString(16);
}

function gridSizeChanged(address, value) {
    var columns = Number(value) >> 16, rows = Number(value) & 0xFFFF;
    if (columns === columnCount && rows === rowCount)
        return;
    columnCount = columns;
    rowCount = rows;
    var shown = [], hidden = [];
    var show = function (id, visible) {
        (visible ? shown : hidden).push(id);
    };
    var maxColumns = isSorrelcast ? 8 : 10, maxRows = isSorrelcast ? 8 : 10;
    for (var n = 1; n <= maxColumns; ++n) {
        var inside = n <= columns;
        show("samplerloopColumn" + n, inside);
        if (!isSorrelcast) {
            show("loopGridPreviewColumn" + n, inside);
            show("samplerdrumColumn" + n, inside);
            show("previewGroupWrapperdrum" + n, inside);
        }
        show("channelSelectorButton" + n, inside);
        // The meter's column too: a hidden meter's empty column would still take its share of the
        // strip, and the meters would stand off their pad columns.
        show("vumeterColumn" + hexDigit(n), inside);
        show("vumeter" + hexDigit(n), inside);
        show("mixerColumn" + hexDigit(n), inside);
        if (!inside)
            continue;
        var separators = ["verticalloopSeparator" + n, "verticaldrumSeparator" + n,
                          "verticalMixerSeparator" + hexDigit(n)];
        for (var s = 0; s < separators.length; ++s) {
            if (n < columns)
                modifyClasses(separators[s], "verticalSeparatorInvisible", "verticalSeparator");
            else
                modifyClasses(separators[s], "verticalSeparator", "verticalSeparatorInvisible");
        }
        for (var r = 1; r <= maxRows; ++r) {
            var rowInside = r <= rows;
            show("padloopC" + n + "L" + hexDigit(r) + "Wrapper", rowInside);
            if (!isSorrelcast) {
                show("loopGridPreviewPadC" + n + "L" + r, rowInside);
                show("paddrumC" + n + "L" + hexDigit(r) + "Wrapper", rowInside);
            }
            if (!rowInside)
                continue;
            var types = isSorrelcast ? ["loop"] : ["loop", "drum"];
            for (var t = 0; t < types.length; ++t) {
                var restyle = globalThis["updatePad" + types[t] + "C" + n + "L" + hexDigit(r) + "Style"];
                if (typeof restyle === "function")
                    restyle(undefined, undefined, true);
            }
        }
    }
    setComponentsVisibility(shown, true);
    setComponentsVisibility(hidden, false);
    var empty = columns === 0 && rows === 0;
    setComponentsVisibility(["emptySessionLogo"], empty);
    if (!empty && typeof setNewGridEditorSize === "function")
        setNewGridEditorSize(columns, rows);
}

function autopilotChanged(address, value) {
    setComponentsVisibility(["autopilotOverlay"], Boolean(value));
}

function currentGridTypeChanged(event, type) {
    var refresh = globalThis["updateFocusedUI" + type];
    if (typeof refresh === "function")
        refresh(false);
    setInvisible("padInfoloop", type !== "loop");
    setInvisible("padInfodrum", type !== "drum");
}

registerCommandHandler("fam(Session)[0x1].GridSize", "gridSizeChanged");
registerCommandHandler("fam(Session)[0x1].StartStopAutopilot", "autopilotChanged");
Message(listenerPool).bind("currentGridType", currentGridTypeChanged);
