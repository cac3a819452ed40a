// The main window's handlers: the body's load handler, file drops, the library's context menus,
// track loading and previewing, and helpers that several modules call.

var databaseSeparator = "{{APP_databaseSeparator}}";

// The body's load handler, run once after the whole tree is built.
function onLoad() {
    loadPaneSelectorSetting();
    updateFocusedUIloop(false);
    loadEditloopPaneSetting();
    updateLayout();
    log("Default skin loaded");
}

// Files may be dropped anywhere on the main line.
function isInterestedInFileDrop(description) {
    return true;
}

function onFileDropped(description) {
    dispatchStringControl("fam(Collection)[0x1].ImportAndLoadFile", String(description));
}

// The options buttons of the library's rows.
function openCollectionContext(packId) {
    invokeMethod("moreDotsCell" + packId, "click");
}

function openQuickCollectionContext(packId) {
    invokeMethod("moreDotsCellQuick" + packId, "click");
}

function openSampleCollectionContext(sampleId, prefix) {
    invokeMethod(prefix + "MoreDotsCell" + sampleId, "click");
}

function openUserTrackContext(sampleTrackId) {
    invokeMethod("userTrackMoreDotsCell" + sampleTrackId, "click");
}

function loadPack(packId) {
    dispatchIntegerControl("fam(Session)[0x1].SamplePackId", parseInt(packId, 10));
    showList("");
}

function deleteSampleTrack(id) {
    dispatchIntegerControl("fam(Collection)[0x1].DeleteSampleTrack", parseInt(id, 10));
}

function revealSampleTrack(id) {
    dispatchIntegerControl("fam(Collection)[0x1].RevealSampleTrack", parseInt(id, 10));
}

// Previews a library track with the preview button and progress of the browser named by prefix.
function previewFocusedSample(id, prefix) {
    previewClicked(id, "sampleTracks" + databaseSeparator + id, "previewSampleTrackButton" + prefix,
                   "previewSampleTrackProgress" + prefix);
}

// Plays the track on the preview pad, or stops and unloads it when it is the one playing. The
// buttons and progress lines follow the preview pad through their own control addresses.
function previewClicked(id, fullId, buttonPrefix, progressPrefix) {
    var wasPlaying = getLogicControlState("fam(PreviewPad)[0x1].PlayPause");
    var oldId = getStringControlState("fam(PreviewPad)[0x1].MediaId");
    var otherTrack = oldId !== fullId;
    var play = otherTrack || !wasPlaying;
    if (otherTrack)
        dispatchStringControl("fam(PreviewPad)[0x1].MediaId", fullId);
    dispatchLogicControl("fam(PreviewPad)[0x1].PlayPause", play);
    if (!play)
        dispatchTriggerControl("fam(PreviewPad)[0x1].UnloadWithoutRemovingFromPack");
}

// A track loaded from the collection closes the collection pane.
function closeCollection() {
    if (typeof paneSelectorMode !== "undefined" && paneSelectorMode === "sampleCollection"
        && typeof showSampler === "function")
        showSampler();
}

function loadFocusedSamplePackTrack(id) {
    dispatchStringControl("fam(FocusedPad)[0x1].MediaId", "samplePads" + databaseSeparator + id);
    closeCollection();
}

function loadFocusedSample(id) {
    dispatchStringControl("fam(FocusedPad)[0x1].MediaId", "sampleTracks" + databaseSeparator + id);
    closeCollection();
}

function showRecordDetails(id) {
    dispatchStringControl("fam(Collection)[0x1].ShowRecordDetails", String(id));
}

// The quantise values in beats, in the order of the quantise menus' options (first option 1).
var quantizeMenuValues = [0, 0.0625, 0.125, 0.25, 0.5, 1, 4, 8, 16, 32, 64, -1];

function getQuantizeIndex(value) {
    var index = quantizeMenuValues.indexOf(Number(value));
    if (index >= 0)
        return index + 1;
    log("getQuantizeIndex invalid " + value);
    assert(false);
    return 1;
}

// The text with the characters from start to end replaced by text.
if (String.prototype.replaceBetween === undefined) {
    String.prototype.replaceBetween = function (start, end, text) {
        return this.substring(0, start) + text + this.substring(end);
    };
}

function escapeSkinText(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// The skin text of one control that a video generator's shader declares: an on/off button for
// "bool", a knob for "float", nothing for other types.
function createISFControl(type, id, label, command, defaultValue, currentValue) {
    var wrapperId = escapeSkinText(id);
    var address = escapeSkinText(command);
    var labelBlock = "<block class=\"pictureControlLabel\">" + escapeSkinText(label) + "</block>";
    if (type === "bool")
        return "<block class=\"pictureControlWrapper\" id=\"" + wrapperId + "\">"
               + "<button id=\"ISFButton_" + wrapperId + "\" class=\"pictureControlButton\" controlAddress=\"" + address + "\">"
               + "<param name=\"onText\" value=\"ON\"/><param name=\"offText\" value=\"OFF\"/></button>"
               + labelBlock + "</block>";
    if (type === "float")
        return "<block class=\"pictureControlWrapper\" id=\"" + wrapperId + "\">"
               + "<slider-rotary-drawable id=\"ISFKnob_" + wrapperId + "\" class=\"isfControlKnob\" controlAddress=\""
               + address + "\" onValueChangedControlAddressOut=\"" + address + "\">"
               + "<param name=\"tooltipText\" value=\"" + escapeSkinText(label) + "\"/>"
               + "<param name=\"defaultPosition\" value=\"" + escapeSkinText(defaultValue) + "\"/>"
               + "<param name=\"defaultPositionStyleClass\" value=\"drawableKnobDefaultPosition\"/>"
               + "</slider-rotary-drawable>" + labelBlock + "</block>";
    return "";
}
