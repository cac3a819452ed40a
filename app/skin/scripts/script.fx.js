// The effect pad: which effect slots are on, shown on the pane selector's effect button and on
// the channel selectors' indicators.

// On/off by the slot's control address.
var fxStates = {};
var activeFxCount = 0;
var isAnyFxActive = false;

// Slot 1 is the master's (indicator 0), slots 2 to 11 the effects of channels 1 to 10.
function fxOnOffChanged(address, value) {
    var text = String(address);
    fxStates[text] = Boolean(value);
    var count = 0;
    for (var key in fxStates)
        if (fxStates[key])
            ++count;
    activeFxCount = count;
    var anyActive = count > 0;
    if (anyActive !== isAnyFxActive) {
        isAnyFxActive = anyActive;
        log("anyFxIsActiveChanged " + anyActive);
        if (anyActive)
            modifyClasses("fxSelectorButton", "fxIcon", "fxIconActive");
        else
            modifyClasses("fxSelectorButton", "fxIconActive", "fxIcon");
    }
    var slot = parseInt(text.substring(text.indexOf("[0x") + 3, text.indexOf("]")), 16);
    if (slot >= 1)
        setComponentsActive("activeFxIndicator" + (slot - 1), fxStates[text]);
}

for (var fxSlot = 1; fxSlot <= 11; ++fxSlot)
    registerCommandHandler("fam(Fx)[0x" + fxSlot.toString(16) + "].OnOffControl", "fxOnOffChanged");
