#!/usr/bin/env bash
# Sets up a Debian 12 machine for Vesko, builds it, and runs it or its tests.
#   ./setup.sh run     install, build and start veskowin
#   ./setup.sh test    install, build and run the whole test suite
#   ./setup.sh build   install and build only
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
ROOT=$PWD
MODE=${1:-build}

# An unknown mode stops here, before anything is installed or built.
case "$MODE" in
  run | test | build) ;;
  *)
    echo "usage: $0 run|test|build" >&2
    exit 2
    ;;
esac

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev
  libpq-dev postgresql
  libcurl4-openssl-dev libssl-dev zlib1g-dev libzip-dev ca-certificates openssl
  libpoppler-qt6-dev libxlsxwriter-dev fonts-liberation
  # Chinese, Japanese and Korean letters in names print through this font
  # (the smallest Debian package that has them).
  fonts-wqy-microhei
  libbenchmark-dev
  python3 python3-aiosmtpd
  xdg-utils xvfb xauth
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

build() {
  local jobs
  jobs=$(nproc)
  if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default
  fi
  cmake --build build -j "$jobs"
}

install_packages
build

case "$MODE" in
  build)
    ;;
  run)
    shift || true
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      exec xvfb-run -a build/src/veskowin "$@"
    fi
    exec build/src/veskowin "$@"
    ;;
  test)
    started_pg=""
    if [ -z "${VESKO_TEST_PG:-}" ] && [ -z "${VESKO_NO_PG:-}" ]; then
      PGDIR=$(mktemp -d /tmp/vesko-pg.XXXXXX)
      if VESKO_TEST_PG=$(scripts/test-postgres.sh start "$PGDIR"); then
        export VESKO_TEST_PG
        started_pg="$PGDIR"
        trap 'scripts/test-postgres.sh stop "$started_pg" || true' EXIT
      else
        echo "PostgreSQL could not be started; its tests will be skipped." >&2
      fi
    fi
    ccache -s 2>/dev/null | head -5 || true
    # One test per processor; VESKO_TEST_JOBS sets another number. Two per
    # processor finished no sooner: the extra processes cost as much system
    # time as the waiting they filled.
    ctest --test-dir build --output-on-failure -j "${VESKO_TEST_JOBS:-$(nproc)}" --timeout 900
    ;;
esac
