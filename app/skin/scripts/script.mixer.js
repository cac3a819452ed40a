// The mixer: the strips' shared state and the level meters' colours, which follow each channel's
// colour and the mute and solo states of all channels.

var mixerChannelCount = isSorrelcast ? 8 : 10;
// Per channel (1 to 10): its colour id, its last mute and solo states and the colour classes its
// controls carry now. The strips' scripts keep them.
var mixerChannels = [];
for (var mixerChannel = 1; mixerChannel <= 10; ++mixerChannel)
    mixerChannels[mixerChannel] = {
        colorId: 0,
        mute: false,
        solo: false,
        classes: { channelNoButton: "channelNoButton", sliderVertical: "sliderVertical", eqKnob: "eqKnob",
                   filterKnob: "filterKnob" }
    };

function isAnyOtherChannelSolo(channel) {
    for (var n = 1; n <= mixerChannelCount; ++n)
        if (n !== Number(channel) && mixerChannels[n].solo)
            return true;
    return false;
}

function updateAllChannelsVumeterColors() {
    for (var n = 1; n <= mixerChannelCount; ++n) {
        var update = globalThis["updateChannel" + n.toString(16) + "VumeterColors"];
        if (typeof update === "function")
            update();
    }
}
