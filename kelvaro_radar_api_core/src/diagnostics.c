/*
 * Routes library warnings and errors to user callbacks, or to stderr while none is set. The
 * callbacks are process-wide and unlocked, so install them before other threads report.
 */
#include "kelvaro_radar_api_core/diagnostics.h"

#include <stddef.h>

static kelvaro_diagnostic_callback on_warning = NULL;
static kelvaro_diagnostic_callback on_error = NULL;

void kelvaro_set_on_warning_callback(kelvaro_diagnostic_callback callback)
{
    on_warning = callback;
}

void kelvaro_set_on_error_callback(kelvaro_diagnostic_callback callback)
{
    on_error = callback;
}

void kelvaro_log_message(FILE* stream, const char* level, const char* message, kelvaro_diagnostic_callback callback)
{
    /* A callback replaces the stream output and gets the bare message, without level or prefix. */
    if (callback != NULL) {
        callback(message);
        return;
    }
    /* One formatted write, so lines from several threads do not interleave. */
    fprintf(stream, "[kelvaro_radar_api_core %s] %s\n", level, message);
}

void kelvaro_warning(const char* message)
{
    kelvaro_log_message(stderr, "warning", message, on_warning);
}

void kelvaro_error(const char* message)
{
    kelvaro_log_message(stderr, "error", message, on_error);
}
