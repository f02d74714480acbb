#ifndef KELVARO_RADAR_API_CORE_DIAGNOSTICS_H
#define KELVARO_RADAR_API_CORE_DIAGNOSTICS_H

/* The library's two process-wide message sinks. Set the callbacks once, before other threads use
 * the library: the slots are plain pointers without a lock. */

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the message text alone, without level or prefix. */
typedef void (*kelvaro_diagnostic_callback)(const char* message);

/* Null restores printing to standard error. */
void kelvaro_set_on_warning_callback(kelvaro_diagnostic_callback callback);
void kelvaro_set_on_error_callback(kelvaro_diagnostic_callback callback);

void kelvaro_warning(const char* message);
void kelvaro_error(const char* message);

/* Calls callback with the message when set, else prints "[kelvaro_radar_api_core <level>] <message>". */
void kelvaro_log_message(FILE* stream, const char* level, const char* message, kelvaro_diagnostic_callback callback);

#ifdef __cplusplus
}
#endif

#endif
