#!/usr/bin/env bash
# The first run in the current folder, KORVA's drive C: when there is no KORVA.DAT yet, KORVA
# itself makes one on its configuration screen (scripts/first-run-vga.keys, run headless) with
# a VGA card and display, so that the first chart shows 16 grays. A KORVA.DAT that exists is
# never touched. Usage: first-run.sh KORVA-BINARY
set -uo pipefail
korva=${1:?usage: first-run.sh KORVA-BINARY}
[ -e KORVA.DAT ] && exit 0
if ! "$korva" --headless --keys "$(dirname "$0")/first-run-vga.keys" >/dev/null; then
  echo "first-run.sh: KORVA could not set up its VGA card; it starts with the settings' defaults" >&2
fi
exit 0
