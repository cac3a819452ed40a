// The pad grids.
