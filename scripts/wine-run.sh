#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix inside the build
# folder (NUXO_WINEPREFIX, else beside the program). The first run makes the
# prefix; a lock keeps parallel tests from making it twice.
set -euo pipefail
prog=$1; shift
prefix=${NUXO_WINEPREFIX:-$(cd "$(dirname "$prog")" && pwd)/wineprefix}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
) 9>"$prefix.lock"
exec wine "$prog" "$@"
