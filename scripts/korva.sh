#!/usr/bin/env bash
# Installs what KORVA needs on Debian 12, builds it, and runs it (run, with the demonstration
# broadcast on COM1) or its tests (test).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libsndfile1-dev libliquid-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev vgabios console-data)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

case "${1:-}" in
  run)
    install_missing
    cmake -S . -B build -DKORVA_WERROR="$werror" >/dev/null
    cmake --build build -j "$jobs" --target korva korva_overlay_module korva_demo
    shift
    # Drive C: is drive-c/, which keeps the settings, schedule, pictures and print jobs out of
    # the source tree. The first run sets a VGA card there (an existing KORVA.DAT stays as it
    # is). COM1 hears the demonstration broadcast unless another --com1 follows.
    mkdir -p drive-c
    cd drive-c
    ../scripts/first-run.sh ../build/bin/korva
    exec ../build/bin/korva --com1 file:../build/demo/KORVA-DEMO.WAV "$@"
    ;;
  test)
    install_missing
    cmake -S . -B build -DKORVA_WERROR="$werror"
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    cmake -S . -B build-sanitize -DKORVA_SANITIZE=ON -DKORVA_BENCH=OFF -DKORVA_WERROR="$werror"
    cmake --build build-sanitize -j "$jobs"
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 run [korva options] | test" >&2
    exit 2
    ;;
esac
