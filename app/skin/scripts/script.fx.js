// The effect pad.
