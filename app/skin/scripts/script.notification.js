// The notification zone: it slides up from below the window's bottom edge while files are
// imported, showing the import's state, and back down when the import ends. Once the import has
// ended (the paths of one choice count as one import until the last of them ends), the sample
// collection opens on the rows it brought, at once: the zone slides down over whichever page
// shows.

var importRunning = false;

function importRunningChanged(address, running) {
    var on = running === true || running === "true";
    // Told again with every file the import is at: only a change moves the zone.
    if (on === importRunning)
        return;
    importRunning = on;
    // The zone is gone once the skin is being taken down at the program's end.
    var zone = getComponent("notificationZone");
    if (zone)
        zone.animatedY = on ? "95%" : "100%";
    if (!on)
        showImportedRows();
}

// The packs browser on the rows of the imports, selected; when it has some (its text names them
// after ": "), the collection beside the grids on its packs tab.
function showImportedRows() {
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
