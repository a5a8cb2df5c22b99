# Sources of render.
