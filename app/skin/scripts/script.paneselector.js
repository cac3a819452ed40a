// The pane selector: the session area's pages.

function loadPaneSelectorSetting() {
}
