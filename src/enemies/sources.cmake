# Sources of enemies.
