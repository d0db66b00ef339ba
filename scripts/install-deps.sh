#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Quenby need.
set -e
SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  cmake ninja-build g++ pkg-config clang-format \
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev sound-theme-freedesktop \
  libical-dev libicu-dev libphonenumber-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth dbus dbus-x11 dunst trayer xdg-utils khal \
  tzdata locales ca-certificates
