// A keeper file that reaches into the menu: the layer check must refuse it.
#include "menu/MainMenu.h"
