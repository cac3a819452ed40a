// One mixer strip: channel {{stripChannel}} (hexadecimal), shown as {{stripIndex}}. Each strip has its own
// copy; its global names carry the channel's hexadecimal digit.

(function () {
    var hex = "{{stripChannel}}";
    var index = "{{stripIndex}}";
    var channel = parseInt(hex, 16);
    var state = mixerChannels[channel];
    var controlBase = "fam(Column)[0x" + hex + "].";
    var meterId = "vumeter" + hex;
    var meterRanges = ["min:0;max:0.7", "min:0.7;max:0.84", "min:0.84;max:1."];

    // The meter shows the channel's accent, or its dimmed accent while the channel is silenced: muted
    // and not solo, or another channel solo. Colour id -1 leaves the meter without ranges.
    function updateVumeterColors() {
        invokeMethod(meterId, "clearColors");
        if (state.colorId === -1)
            return;
        var record = columnColors[state.colorId];
        if (record === undefined)
            return;
        var dimmed = (state.mute && !state.solo) || isAnyOtherChannelSolo(channel);
        var colour = dimmed ? record.accentOff : record.accent;
        for (var r = 0; r < meterRanges.length; ++r)
            invokeMethod(meterId, "color", meterRanges[r] + ";value:#" + colour);
        if (isSorrelcast)
            return;
        // The drum pad editor's button for this channel wears the same colour.
        var channelButton = getComponent("previewGroupWrapperdrum" + index);
        if (channelButton !== undefined) {
            channelButton.backgroundColor = "ff" + record.accentOff;
            channelButton.backgroundColorActive = "ff" + record.accent;
            channelButton.borderColor = "ff" + record.accentOff;
            channelButton.borderColorOver = "ff" + record.accent;
        }
    }

    // The colour button, the volume slider and the knobs carry the colour's classes. Without a colour
    // (-1) they keep the ones they have: no class of that name exists; nor in the video edition, whose
    // swatches have no classes for them.
    function updateControlColors() {
        var k = state.colorId;
        if (k === -1 || isSorrelcast)
            return;
        var controls = [["channelNoButton" + hex, "channelNoButton"], ["volumeSlider" + hex, "sliderVertical"],
                        ["columnEqTreb" + hex, "eqKnob"], ["columnEqMid" + hex, "eqKnob"],
                        ["columnEqBass" + hex, "eqKnob"], ["biFilter" + hex, "filterKnob"]];
        for (var i = 0; i < controls.length; ++i) {
            var base = controls[i][1];
            modifyClasses(controls[i][0], state.classes[base], base + k, false);
        }
        var kinds = ["channelNoButton", "sliderVertical", "eqKnob", "filterKnob"];
        for (var j = 0; j < kinds.length; ++j)
            state.classes[kinds[j]] = kinds[j] + k;
    }

    function isOn(value) {
        return value === true || value === "true" || Number(value) === 1;
    }

    globalThis["updateChannel" + hex + "VumeterColors"] = updateVumeterColors;

    globalThis["mixerColumn" + hex + "ColorIdChanged"] = function (address, value) {
        state.colorId = Number(value);
        updateControlColors();
        updateVumeterColors();
    };
    globalThis["mixerColumn" + hex + "MuteChanged"] = function (address, value) {
        var mute = isOn(value);
        if (mute === state.mute)
            return;
        state.mute = mute;
        updateVumeterColors();
    };
    globalThis["mixerColumn" + hex + "SoloChanged"] = function (address, value) {
        var solo = isOn(value);
        if (solo === state.solo)
            return;
        state.solo = solo;
        updateAllChannelsVumeterColors();
    };

    registerCommandHandler(controlBase + "ColumnMute", "mixerColumn" + hex + "MuteChanged");
    registerCommandHandler(controlBase + "ColumnSolo", "mixerColumn" + hex + "SoloChanged");
    registerCommandHandler(controlBase + "ColorId", "mixerColumn" + hex + "ColorIdChanged");
})();
