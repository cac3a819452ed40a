// The state every script of the skin shares.

// Named messages: Message(listenerPool).bind / trigger ("currentGridType", "aModalComponentIsShown").
var listenerPool = {};
// Colour records by colour id, filled by the colour swatch sheets.
var columnColors = [];
var hasTouchbarSupport = true;
// The video edition: scripts take its branches on this flag.
var isSorrelcast = hasFeature("Sorrelcast");
