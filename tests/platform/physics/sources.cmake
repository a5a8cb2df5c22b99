# Tests of physics.
