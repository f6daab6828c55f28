#pragma once
// The engine's message numbers next to <windows.h>, whose WM_APP macro would
// otherwise rename the engine's own WM_APP constant.
#include <windows.h>

#pragma push_macro("WM_APP")
#undef WM_APP
#include "engine/volume/window_messages.h"
#pragma pop_macro("WM_APP")
