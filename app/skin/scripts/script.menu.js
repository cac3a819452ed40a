// The main menu.

function hideMenu() {
    exitModalState();
}

function showPrefs() {
    dispatchLogicControl("fam(Session)[0x1].ShowPrefs", true);
    hideMenu();
}

function showStore() {
    dispatchLogicControl("fam(Session)[0x1].ShowStore", true);
    hideMenu();
}

function showAbout() {
    dispatchAppControl("app(About)");
    hideMenu();
}

function showControlLearningLayer() {
    toggleLogicControl("fam(ControlLearning)[0x1].ShowControlLearningLayer");
}

function pluggedControllerCountChanged(address, value) {
    var plugged = Number(value) > 0;
    setInvisible("learningMenu", !plugged);
    setInvisible("learningMenuSeparator", !plugged);
    updateLayout(false, "menu");
}

function controlLearningLayerChanged(address, value) {
    setInvisible("exitLearningButton", !Boolean(value));
}

function menuEscapePressed() {
    showList("");
}

registerCommandHandler("fam(ControlLearning)[0x1].PluggedControllerCount", "pluggedControllerCountChanged");
registerCommandHandler("fam(ControlLearning)[0x1].ShowControlLearningLayer", "controlLearningLayerChanged");
registerKeyPressHandler("escape", "menuEscapePressed");
