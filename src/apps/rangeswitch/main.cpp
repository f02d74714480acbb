/*
 * Starts the range-mode switching service on its fixed UDP port and lets SIGINT end it.
 */
#include "rangeswitch/mode_change_packets.h"
#include "rangeswitch/range_switch_service.h"
#include "shell_command.h"
#include "stop_flag.h"

int main()
{
    installSigintHandler();
    return runRangeswitch({"/etc/kelvaro/", KELVARO__SET_RADAR_MODE_UDP_PORT, runShellCommand},
                          rangeswitch_stop_requested);
}
