// The pad editor of the {{focusedName}} grid (focused pad type {{focusedType}}).

function updateFocusedUI{{focusedName}}(all) {
}

function loadEdit{{focusedName}}PaneSetting() {
}
