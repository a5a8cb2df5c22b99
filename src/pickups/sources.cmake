# Sources of pickups.
