// The session area.
