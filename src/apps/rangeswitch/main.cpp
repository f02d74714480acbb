#include "mode_change_packets.h"
#include "range_switch_service.h"
#include "shell_command.h"
#include "stop_flag.h"

int main()
{
    install_sigint_handler();
    return run_rangeswitch({"/etc/kelvaro/", KELVARO__SET_RADAR_MODE_UDP_PORT, run_shell_command},
                           rangeswitch_stop_requested);
}
