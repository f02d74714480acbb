#!/bin/sh
# Runs a command in a private network namespace whose loopback carries broadcasts to
# 255.255.255.255, so that point clouds sent there reach listeners in the same namespace and
# nothing leaves the machine. Usage: netns_run.sh COMMAND [ARGS...]; the command's exit code is kept.
set -eu
if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 64
fi
# Without root, a user namespace grants the rights to configure the new network namespace.
user_ns=""
if [ "$(id -u)" -ne 0 ]; then
    user_ns="--map-root-user"
fi
exec unshare $user_ns --net sh -c '
    ip link set lo up &&
    ip route add 255.255.255.255/32 dev lo &&
    exec "$@"' netns_run "$@"
