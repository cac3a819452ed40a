// One pad of the video edition's grid.
