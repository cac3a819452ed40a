// The notification zone: it slides up from below the window's bottom edge while files are
// imported, showing the import's state, and back down when the import ends.

function importRunningChanged(address, running) {
    // The zone is gone once the skin is being taken down at the program's end.
    var zone = getComponent("notificationZone");
    if (zone)
        zone.animatedY = running === true || running === "true" ? "95%" : "100%";
}

registerCommandHandler("fam(Collection)[0x1].ImportRunning", "importRunningChanged");
