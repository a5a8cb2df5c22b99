# Sources of ui.
