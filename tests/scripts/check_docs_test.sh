#!/usr/bin/env bash
# Runs scripts/check-docs on a small scratch checkout, one README line at a time, and checks
# that it passes or names the line's broken name.
# Usage: tests/scripts/check_docs_test.sh [checkout]
set -uo pipefail
checkout="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/src/ui" "$scratch/data/match" "$scratch/docs"
printf 'class Widget {\n  void Draw();\n};\n' >"$scratch/src/ui/widget.h"
: >"$scratch/data/match/Soldier.prefab"
: >"$scratch/data/match/Medic.variant"

# line|expected ("ok" or a fragment of the report)
cases='
The widget is `src/ui/widget.h`.|ok
Below src/ alone: `ui/widget.h`, a folder `src/ui/`, a pattern `src/ui/*.h`.|ok
A template made from a variant: `data/match/Medic.prefab`.|ok
`Widget::Draw` and `Widget::Draw()` and `Korvane::Widget::Draw`.|ok
Placeholders and build output: `data/match/<Name>.prefab`, `build/debug/bundles`.|ok
Not a path: `Content/Text`, `Root/Child/Leaf`.|ok
Gone: `src/ui/gadget.h`.|`src/ui/gadget.h` is no file
Gone below src/: `ui/gadget.h`.|`ui/gadget.h` is no file
Renamed: `Widget::Paint`.|`Widget::Paint` names nothing
No such class: `Gadget::Draw(x)`.|`Gadget::Draw(x)` names nothing
'

failures=0
while IFS='|' read -r line expected; do
  [ -n "$line" ] || continue
  for page in README.md docs/page.md; do
    rm -f "$scratch/README.md" "$scratch/docs/page.md"
    printf '# Page\n\n%s\n' "$line" >"$scratch/$page"
    output=$("$checkout/scripts/check-docs" "$scratch" 2>&1)
    code=$?
    if [ "$expected" = ok ]; then
      if [ $code -ne 0 ]; then
        echo "FAIL $page \"$line\": expected to pass, got exit $code: $output"
        failures=$((failures + 1))
      fi
    elif [ $code -eq 0 ] || [[ "$output" != *"$page:3: $expected"* ]]; then
      echo "FAIL $page \"$line\": expected \"$expected\" and exit 1, got exit $code: $output"
      failures=$((failures + 1))
    fi
  done
done <<<"$cases"

# A code block is shown, not named.
rm -f "$scratch/docs/page.md"
printf '# Page\n\n```\n`src/ui/gadget.h`\n```\n' >"$scratch/README.md"
if ! output=$("$checkout/scripts/check-docs" "$scratch" 2>&1); then
  echo "FAIL a code block was checked: $output"
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case as expected"
