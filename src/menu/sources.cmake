# Sources of menu.
