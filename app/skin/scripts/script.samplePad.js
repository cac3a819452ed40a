// One pad of the grids.
