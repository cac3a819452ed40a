// The new-pack dialog.
