// The video pane: the master preview, the transition and effect of the video mixer, and the
// full-screen output window.

var isOneScreenFullscreenEnabled = true;
var isMasteFullscreen;
var escapeTimeout;
var videoEngineStarted = false;
// Whether full-screen changes wait for the video engine, and the last request made meanwhile.
var fullscreenChangePrevention = true;
var pendingFullscreenRequest = null;

function escapeFullscreen() {
    dispatchLogicControl("fam(Video)[0x1].ConnectExternalDisplay", false);
}

function unbindFullscreenEscape() {
    escapeTimeout = undefined;
    unregisterKeyPressHandler("escape", "escapeFullscreen");
}

// Shows the component full screen in the desktop mode given (3 unless told), or hides it; the
// request waits while the video engine has not started.
function setFullscreenOrHidden(componentId, fullscreen, desktopMode) {
    if (fullscreenChangePrevention) {
        pendingFullscreenRequest = { componentId: componentId, fullscreen: fullscreen, desktopMode: desktopMode };
        return;
    }
    if (escapeTimeout !== undefined) {
        clearTimeout(escapeTimeout);
        escapeTimeout = undefined;
    }
    var component = getComponent(componentId);
    if (fullscreen) {
        var mode = desktopMode === undefined ? 3 : desktopMode;
        if (getMonitorCount() === 1)
            registerKeyPressHandler("escape", "escapeFullscreen");
        if (component)
            component.isOnDesktop = mode;
        setComponentsVisibility([componentId], true);
    } else {
        if (getMonitorCount() === 1)
            escapeTimeout = setTimeout("unbindFullscreenEscape()", 1000);
        if (component)
            component.isOnDesktop = 1;
        setComponentsVisibility([componentId], false);
    }
}

function connectExternalDisplay(connected) {
    var wanted = Boolean(connected);
    if (wanted === isMasteFullscreen)
        return;
    isMasteFullscreen = wanted;
    if (wanted)
        setFullscreenOrHidden("videoMasterWindow", true, isOneScreenFullscreenEnabled ? 4 : 3);
    else
        setFullscreenOrHidden("videoMasterWindow", false);
}

function connectExternalDisplayChanged(address, value) {
    connectExternalDisplay(value);
}

function videoEngineStartedChanged(address, value) {
    var started = Boolean(value);
    var justStarted = started && !videoEngineStarted;
    videoEngineStarted = started;
    fullscreenChangePrevention = !started;
    if (started) {
        var master = getComponent("videoMasterWindow");
        if (master && master.isOnDesktop !== 1)
            master.isOnDesktop = 1;
    }
    if (justStarted && pendingFullscreenRequest !== null) {
        var request = pendingFullscreenRequest;
        pendingFullscreenRequest = null;
        setFullscreenOrHidden(request.componentId, request.fullscreen, request.desktopMode);
    }
    setComponentsVisibility(["videoPreviewInitPlaceholder"], !started);
}

// The muxing of a video recording, drawn in the toolbar's record button.
function recordMuxProgressChanged(address, value) {
    var progress = Number(value);
    var bar = getComponent("recordingMuxerProgress");
    if (!bar)
        return;
    if (progress >= 1 || progress < 0) {
        if (bar.visible)
            bar.animateVisible = false;
    } else if (!bar.visible) {
        bar.visible = true;
    }
}

function recordWarningMessageChanged(address, value) {
    var text = value === undefined || value === null ? "" : String(value);
    var warning = getComponent("recordingWarning");
    if (!warning)
        return;
    warning.tooltip = text;
    warning.animateVisible = text !== "";
}

// A native view covers whatever is drawn over it: the preview hides while a dialog shows.
function modalComponentShownChanged(event, shown) {
    setComponentsVisibility(["videoMasterPreview"], !shown);
}

function showVideoPane(visible) {
    var shown = Boolean(visible);
    setComponentsVisibility(["video"], shown);
    setComponentsActive(["videoPaneButton"], shown);
    setSettingValue("videoPaneVisibility", shown ? "true" : "false");
}

function toggleVideoPane() {
    var video = getComponent("video");
    showVideoPane(!(video && video.visible));
}

// Makes a component active, as a text field that takes the keys.
function selectEditComponentText(componentId) {
    setComponentsActive([componentId], true);
}

registerCommandHandler("fam(Video)[0x1].ConnectExternalDisplay", "connectExternalDisplayChanged");
registerCommandHandler("fam(Video)[0x1].RecordMuxProgress", "recordMuxProgressChanged");
registerCommandHandler("fam(Video)[0x1].RecordWarningMessage", "recordWarningMessageChanged");
registerCommandHandler("fam(Video)[0x1].VideoEngineStarted", "videoEngineStartedChanged");
Message(listenerPool).bind("aModalComponentIsShown", modalComponentShownChanged);
