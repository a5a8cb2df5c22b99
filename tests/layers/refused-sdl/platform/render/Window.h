// An engine header that would hand SDL to whatever game file includes it.
#pragma once

#include <SDL2/SDL.h>
