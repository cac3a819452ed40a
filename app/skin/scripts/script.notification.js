// The notification zone: it slides up from below the window's bottom edge while files are
// imported, showing the import's state, and back down when the import ends. Once the imports have
// ended (none starts again within a second: several chosen files run as several jobs, each of which
// comes and goes), the sample collection opens on the rows they brought.

var importShowTimer = null;
var importSeenRunning = false;

function importRunningChanged(address, running) {
    var on = running === true || running === "true";
    // The zone is gone once the skin is being taken down at the program's end.
    var zone = getComponent("notificationZone");
    if (zone)
        zone.animatedY = on ? "95%" : "100%";
    if (importShowTimer !== null) {
        clearTimeout(importShowTimer);
        importShowTimer = null;
    }
    if (on)
        importSeenRunning = true;
    else if (importSeenRunning)
        importShowTimer = setTimeout("showImportedRows()", 1000);
}

// The packs browser on the rows of the imports, selected; when it has some (its text names them
// after ": "), the collection beside the grids on its packs tab.
function showImportedRows() {
    importShowTimer = null;
    importSeenRunning = false;
    if (!getComponent("browseByPacks"))
        return;
    invokeMethodSync("browseByPacks", "showImportedRows");
    var browser = getComponent("browseByPacks");
    if (!browser || String(browser.text).indexOf(": ") < 0)
        return;
    showPage("sampleCollection");
    browse("Packs");
}

registerCommandHandler("fam(Collection)[0x1].ImportRunning", "importRunningChanged");
