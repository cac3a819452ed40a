// The mixer.
