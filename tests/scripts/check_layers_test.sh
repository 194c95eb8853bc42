#!/usr/bin/env bash
# Runs scripts/check-layers on a small scratch tree, one include at a time, and checks that it
# passes or names the broken rule.
# Usage: tests/scripts/check_layers_test.sh [checkout]
set -uo pipefail
checkout="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for header in engine/core/e.h foundation/f.h masterserver/net/y.h masterserver/modules/x.h \
  content/settings/c.h playerdata/p.h character/animation/a.h combat/w.h match/m.h \
  ai/soldiers/s.h safezone/z.h gameserver/replication/r.h gameserver/transport/t.h \
  gameserver/network/n.h gameserver/hosting/h.h client/session/s.h client/playerdata/m.h \
  ui/hud/u.h ui/menus/u.h ui/toolkit/k.h gameops/g.h; do
  mkdir -p "$scratch/src/$(dirname "$header")"
  : >"$scratch/src/$header"
done
mkdir -p "$scratch/apps/korvane"

# file | include | "ok" or a part of the message the check must print
cases='
src/playerdata/case.cpp|content/settings/c.h|ok
src/playerdata/case.cpp|client/playerdata/m.h|records must not include roles
src/content/settings/case.cpp|character/animation/a.h|records must not include play
src/match/case.cpp|combat/w.h|ok
src/ai/soldiers/case.cpp|character/animation/a.h|ok
src/safezone/case.cpp|gameserver/replication/r.h|ok
src/safezone/case.cpp|ai/soldiers/s.h|ok
src/character/animation/case.cpp|match/m.h|character must not include match
src/gameserver/replication/case.cpp|character/animation/a.h|replication must not include character
src/combat/case.cpp|match/m.h|combat must not include match
src/match/case.cpp|ai/soldiers/s.h|match must not include ai
src/ai/soldiers/case.cpp|safezone/z.h|ai must not include safezone
src/ui/toolkit/case.cpp|content/settings/c.h|ok
src/ui/toolkit/case.cpp|match/m.h|ok
src/ui/toolkit/case.cpp|client/session/s.h|the interface toolkit must not include
src/ui/toolkit/case.cpp|safezone/z.h|the interface toolkit must not include
src/ui/toolkit/case.cpp|ui/menus/u.h|the interface toolkit must not include
src/ui/menus/case.cpp|ui/toolkit/k.h|ok
src/character/animation/case.cpp|playerdata/p.h|ok
src/match/case.cpp|gameserver/network/n.h|play must not include netmanagers
src/gameserver/replication/case.cpp|gameserver/transport/t.h|play must not include netmanagers
src/gameserver/network/case.cpp|match/m.h|ok
src/gameserver/network/case.cpp|gameserver/hosting/h.h|netmanagers must not include roles
src/gameserver/hosting/case.cpp|gameserver/network/n.h|ok
src/gameserver/hosting/case.cpp|client/session/s.h|the server role must not include the client role
src/gameserver/hosting/case.cpp|ui/hud/u.h|the server role must not include the client role
src/gameserver/hosting/case.cpp|gameops/g.h|the server role must not include the master role
src/gameops/case.cpp|playerdata/p.h|ok
src/gameops/case.cpp|client/playerdata/m.h|the master role must not include the client role
src/gameops/case.cpp|../client/session/s.h|the master role must not include the client role
src/gameops/case.cpp|gameserver/hosting/h.h|the master role must not include the server role
src/client/session/case.cpp|gameserver/network/n.h|ok
src/client/session/case.cpp|gameserver/hosting/h.h|the client role must not include the server role
src/client/session/case.cpp|gameops/g.h|the client role must not include the master role
src/ui/hud/case.cpp|client/session/s.h|ok
src/masterserver/modules/case.cpp|playerdata/p.h|modules must not include records
src/masterserver/net/case.cpp|masterserver/modules/x.h|net must not include modules
src/engine/core/case.cpp|foundation/f.h|engine must not include foundation
apps/korvane/case.cpp|gameops/g.h|ok
src/gameserver/admission/case.cpp||its folder has no layer
src/newthing/case.cpp||its folder has no layer
'

failures=0
while IFS='|' read -r file include expected; do
  [ -n "$file" ] || continue
  mkdir -p "$scratch/$(dirname "$file")"
  if [ -n "$include" ]; then printf '#include "%s"\n' "$include" >"$scratch/$file"; else : >"$scratch/$file"; fi
  output=$("$checkout/scripts/check-layers" "$scratch" 2>&1)
  code=$?
  rm -f "$scratch/$file"
  if [ "$expected" = ok ]; then
    if [ $code -ne 0 ]; then
      echo "FAIL $file includes $include: expected to pass, got exit $code: $output"
      failures=$((failures + 1))
    fi
  elif [ $code -eq 0 ] || [[ "$output" != *"$expected"* ]]; then
    echo "FAIL $file includes $include: expected \"$expected\" and exit 1, got exit $code: $output"
    failures=$((failures + 1))
  fi
done <<<"$cases"

[ $failures -eq 0 ] && echo "every case as expected"
exit $((failures > 0))
