// The last script before the body's onLoad: the whole tree is built.

function inited() {
    if (isSorrelcast) {
        var visible = getSettingValue("videoPaneVisibility", "true");
        showVideoPane(visible === true || visible === "true");
    }
}

inited();
