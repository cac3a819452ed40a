// The video pane.

function showVideoPane(visible) {
}

function toggleVideoPane() {
}
