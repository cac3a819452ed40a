// The toolbar.

function showList(name) {
}
