#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need (as root, with apt-get),
# unless they are all there already.
set -eu
packages="build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libpoco-dev libgpiod-dev libhowardhinnant-date-dev libfftw3-dev liblapack-dev
  clang clang-format-14 libclang-rt-14-dev iproute2 util-linux"
# shellcheck disable=SC2086
if ! dpkg -s $packages >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi
