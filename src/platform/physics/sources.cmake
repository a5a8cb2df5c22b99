# Sources of physics.
