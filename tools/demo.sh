#!/bin/sh
# Builds dsp_server and the tools, generates a short recording of a few targets, replays it through
# dsp_server inside a private network namespace and prints the point clouds a listener there
# receives. Nothing is sent off the machine. Usage: tools/demo.sh [BUILD_DIR] (default: build-demo).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$repo/build-demo"}
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 6 ] && jobs=6

"$repo/tools/install_packages.sh"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_BUILD_TESTS=OFF -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target dsp_server kelvaro_make_recording kelvaro_listen >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== Recording: 3 frames, targets (expected bins and point):"
"$build/tools/recording_generator/kelvaro_make_recording" --output demo.raw --frames 3 --peakval peakval.txt \
    --target range=12,vel=1.6,az=-30,el=0,amp=40 \
    --target range=29,vel=-6.1,az=-8,el=4,amp=40 \
    --target range=50,vel=24,az=15,el=-3,amp=40 \
    --target range=74,vel=16.4,az=40,el=8,amp=40

# Peak pruning over the whole range (by default only the nearest 15 m) leaves one point per target.
cat >replay.sh <<SCRIPT
"$build/tools/point_cloud_listener/kelvaro_listen" --seconds 60 >listener.txt 2>&1 &
listener=\$!
for _ in \$(seq 50); do grep -q listening listener.txt && break; sleep 0.1; done
"$build/src/server/dsp_server" --rawfile=demo.raw --peakval=peakval.txt --csv -Dpeak_pruning_range=120 >server.txt 2>&1
sleep 0.5
kill \$listener
SCRIPT
"$repo/tools/netns_run.sh" sh replay.sh

echo "== Point clouds received (x y z velocity snr ground_velocity):"
cat listener.txt
echo "== Frames CSV:"
cat gpu-frames.csv
