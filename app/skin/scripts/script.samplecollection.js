// The sample collection: one browser per tab, and the library commands of the pack and recording
// lists' options.

var currentBrowsePage;
var browsePageNames = ["Packs", "Loops", "Drums", "Usersounds", "Sequences", "Files", "Live", "Picture", "Clips",
                       "Audio"];

// Shows the browser of one tab and makes its tab active; the others are hidden and inactive.
function browse(name) {
    if (name === currentBrowsePage)
        return;
    currentBrowsePage = name;
    var active = [];
    var inactive = [];
    var visible = [];
    var invisible = [];
    for (var i = 0; i < browsePageNames.length; ++i) {
        var page = browsePageNames[i];
        var tab = ["browse" + page + "Button", "browse" + page + "Icon", "browse" + page + "Text"];
        var shown = ["browseBy" + page, "browse" + page + "ActiveMenu"];
        if (page === name) {
            active = active.concat(tab);
            visible = visible.concat(shown);
        } else {
            inactive = inactive.concat(tab);
            invisible = invisible.concat(shown);
        }
    }
    setComponentsActive(inactive, false);
    setComponentsActive(active, true);
    setComponentsVisibility(invisible, false);
    setComponentsVisibility(visible, true);
}

// The "Sequences" tab is shown but cannot be chosen yet: it has no browser.
function disableBrowseSequences() {
    getComponent("browseSequencesButton").enabled = false;
}

function resetPack(id) {
    log("resetPack: " + id);
    dispatchIntegerControl("fam(Collection)[0x1].ResetPack", parseInt(id, 10));
}

function duplicatePack(id) {
    log("duplicatePack: " + id);
    dispatchIntegerControl("fam(Collection)[0x1].DuplicatePack", parseInt(id, 10));
}

function editCurrentPack() {
    exitModalState();
    dispatchTriggerControl("fam(Session)[0x1].ShowPackDetails");
}

function createNewPackDialog() {
    dispatchTriggerControl("fam(Collection)[0x1].ShowNewPackDialog");
}

function editPack(id) {
    dispatchStringControl("fam(Collection)[0x1].ShowPackDetails", String(id));
}

function deletePack(id) {
    log("deletePack: " + id);
    dispatchIntegerControl("fam(Collection)[0x1].DeletePack", parseInt(id, 10));
}

function exportPack(id) {
    dispatchIntegerControl("fam(Collection)[0x1].ExportPack", parseInt(id, 10));
}

function deleteRecording(id) {
    log("deleteRecording: " + id);
    dispatchIntegerControl("fam(Collection)[0x1].DeleteSessionRecorging", parseInt(id, 10));
}

function browseFileTo(path) {
    invokeMethod("browseByFiles", "setRootFolder", path);
}
