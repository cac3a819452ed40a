// The notification zone.
