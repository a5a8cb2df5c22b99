// A game file that reaches SDL through an engine header: the layer check must refuse it.
#include "platform/render/Window.h"
