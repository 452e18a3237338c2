#!/usr/bin/env bash
# Installs what KORVA needs on Debian 12, builds it, and runs it (run, with the demonstration
# broadcast on COM1) or its tests (test: the suite, the suite under the sanitizers, and a short
# run of each fuzz target when clang and its libFuzzer can be had).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libsdl2-dev libsndfile1-dev libliquid-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev vgabios console-data)

# The fuzz targets need clang and its runtime libraries (libFuzzer); without them the tests run
# all the same.
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "$@"; do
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
    install_missing "${packages[@]}"
    cmake -S . -B build -DKORVA_WERROR="$werror" >/dev/null
    cmake --build build -j "$jobs" --target korva korva_overlay_module korva_sdl korva_demo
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
    install_missing "${packages[@]}"
    cmake -S . -B build -DKORVA_WERROR="$werror"
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    cmake -S . -B build-sanitize -DKORVA_SANITIZE=ON -DKORVA_BENCH=OFF -DKORVA_WERROR="$werror"
    cmake --build build-sanitize -j "$jobs"
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    install_missing "${fuzz_packages[@]}" || true
    if command -v clang++ >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
        clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
      # clang warns where GCC does not; the fuzz build is there to find faults, not warnings.
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKORVA_FUZZ=ON -DKORVA_TESTS=OFF -DKORVA_BENCH=OFF
      cmake --build build-fuzz -j "$jobs" --target korva_fuzz_targets
      ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
    else
      echo "korva.sh: no clang with libFuzzer: the fuzz targets are not built" >&2
    fi
    ;;
  *)
    echo "usage: $0 run [korva options] | test" >&2
    exit 2
    ;;
esac
