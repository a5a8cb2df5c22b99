# Tests of pickups.
