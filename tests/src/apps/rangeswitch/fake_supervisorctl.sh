#!/bin/sh
# Stands in for supervisorctl. Every call is appended to $FAKE_SUPERVISORCTL_DIR/calls.
# A group runs when the file running.<group> exists there; restart exits with the number in
# restart_status (0 without it) after sleeping restart_delay seconds (none without it).
state="$FAKE_SUPERVISORCTL_DIR"
echo "$*" >> "$state/calls"
# With record_fds present, the descriptors this call inherited are appended to inherited_fds.
[ -e "$state/record_fds" ] && ls -l /proc/$$/fd >> "$state/inherited_fds"
group="${2%:\*}"
case "$1" in
status)
    if [ -e "$state/running.$group" ]; then
        echo "$group:dsp_server                 RUNNING   pid 4242, uptime 0:01:00"
        exit 0
    fi
    echo "$group:dsp_server                 STOPPED   Not started"
    exit 3
    ;;
restart)
    [ -e "$state/restart_delay" ] && sleep "$(cat "$state/restart_delay")"
    [ -e "$state/restart_status" ] && exit "$(cat "$state/restart_status")"
    exit 0
    ;;
esac
exit 0
