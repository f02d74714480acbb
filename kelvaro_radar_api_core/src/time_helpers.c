/*
 * Reads the wall clock and converts time differences, negative when a precedes b.
 */
#include "kelvaro_radar_api_core/protocol_fields.h"

#include <errno.h>
#include <stddef.h>

int kelvaro_gettimeofday(struct timeval* tv)
{
    if (gettimeofday(tv, NULL) == 0)
        return 0;
    return errno != 0 ? errno : -1;
}

int64_t kelvaro_time_interval_ns(const struct timeval* a, const struct timeval* b)
{
    return ((int64_t)a->tv_sec - (int64_t)b->tv_sec) * 1000000000LL +
           ((int64_t)a->tv_usec - (int64_t)b->tv_usec) * 1000LL;
}

float kelvaro_nanoseconds_to_seconds(int64_t ns)
{
    /* Integer division first drops anything below a millisecond: 1999999 ns gives 0.001 s. */
    return (float)(ns / 1000000) / 1000.0f;
}
