// One mixer strip.
