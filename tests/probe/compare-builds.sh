#!/usr/bin/env bash
# The Linux build (stand-in) and the Windows build (under Wine) read the same
# machine: every identity the probe prints must agree.
set -euo pipefail
linux=$1 windows=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
for what in $("$linux" --list); do
  a=$("$linux" "$what" | tr -d '\r')
  b=$("$here/../../scripts/wine-run.sh" "$windows" "$what" | tr -d '\r')
  if [ "$a" != "$b" ]; then
    echo "$what differs: linux '$a', windows '$b'"
    status=1
  else
    echo "$what: '$a'"
  fi
done
exit $status
