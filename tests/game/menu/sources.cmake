# Tests of the menu.
