// The sequence recording tools.
