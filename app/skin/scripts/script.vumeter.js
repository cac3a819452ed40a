// The level meters.
