#include "global_settings.h"

GlobalSettings gGlobalSettings{};
