/*
 * Defines the process-wide record of global switches, which starts as zeros.
 */
#include "config/global_settings.h"

GlobalSettings gGlobalSettings{};
