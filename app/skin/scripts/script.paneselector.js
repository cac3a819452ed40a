// The pane selector: the session area's pages, one shown at a time (or side by side while the
// copy modifier key is held), and the page kept in the setting "paneSelectorMode".

var paneSelectorMode = "sampler";
// What each page component shows, as this script last set it.
var paneSelectorVisibility = { sampler: true, mixer: false, fx: false, edit: false, sampleCollection: false };
var paneSelectorButtons = {
    sampler: "samplerSelectorButton",
    mixer: "mixerSelectorButton",
    fx: "fxSelectorButton",
    edit: "editSelectorButton",
    sampleCollection: "sampleCollectionSelectorButton"
};

function paneSelectorHasPage(page) {
    return getComponent(page) !== undefined;
}

function showPage(name, force) {
    if (name === undefined || name === null || name === "")
        return;
    if (name === paneSelectorMode && !force)
        return;
    var editorsWereShown = paneSelectorVisibility.edit || paneSelectorVisibility.sampleCollection;
    paneSelectorMode = name;

    var wanted = {
        sampler: name === "sampler" || name === "edit" || name === "video" || name === "sampleCollection",
        mixer: name === "mixer",
        fx: name === "fx",
        edit: name === "edit",
        sampleCollection: name === "sampleCollection"
    };
    var sideBySide = isCopyModifierKeyDown();
    for (var page in wanted) {
        if (sideBySide && page !== name)
            continue;
        if (page === "fx" && !paneSelectorHasPage("fx"))
            continue;
        paneSelectorVisibility[page] = wanted[page];
        setComponentsVisibility(page, wanted[page]);
    }

    var shown = paneSelectorVisibility;
    setComponentsActive(paneSelectorButtons.sampler, shown.sampler && !shown.edit && !shown.sampleCollection);
    setComponentsActive(paneSelectorButtons.mixer, shown.mixer);
    if (paneSelectorHasPage("fx"))
        setComponentsActive(paneSelectorButtons.fx, shown.fx);
    setComponentsActive(paneSelectorButtons.edit, shown.edit);
    setComponentsActive(paneSelectorButtons.sampleCollection, shown.sampleCollection);

    var all = editorsWereShown || shown.edit || shown.sampleCollection;
    if (typeof updateFocusedUIloop === "function")
        updateFocusedUIloop(all);
    if (!isSorrelcast && typeof updateFocusedUIdrum === "function")
        updateFocusedUIdrum(all);

    setSettingValue("paneSelectorMode", name);
    if (typeof updateToolbarPadRecordButton === "function")
        updateToolbarPadRecordButton();
}

function showSampler() {
    showPage("sampler");
}

function showMixer() {
    showPage("mixer");
}

function showFx() {
    showPage("fx");
}

function showEdit() {
    showPage("edit");
}

function showSampleCollection() {
    showPage("sampleCollection");
}

// The stored page comes back once the grids, editors and collection have their first states.
function loadPaneSelectorSetting() {
    setTimeout("showPage(getSettingValue('paneSelectorMode', 'sampler'), true)", 500);
}
