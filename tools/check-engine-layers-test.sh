#!/usr/bin/env bash
# Plants one include at a time into a small copy of the engine's folders and runs check-engine-layers.sh on it:
# each planted way around the folder order must fail, naming the file; the sound tree must pass.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/engine/base" "$work/engine/fs" "$work/engine/maintenance"
cp "$here/check-engine-layers.sh" "$work/tools/"
printf '#pragma once\n#include <cstdint>\n' >"$work/engine/base/Low.h"
printf '#pragma once\n#include "engine/base/Low.h"  // the base\n#include <string>\n' >"$work/engine/fs/Mid.h"
printf '#pragma once\n#include "engine/fs/Mid.h"\n' >"$work/engine/maintenance/Top.h"

failures=0
run() { (cd "$work" && bash tools/check-engine-layers.sh 2>&1); }

if ! out=$(run); then
  echo "FAIL: the sound tree was refused:"; echo "$out"; failures=$((failures + 1))
fi

planted="$work/engine/base/Planted.h"
cases=(
  'an upward include|#include "engine/fs/Mid.h"'
  'an upward include climbing out of its own folder|#include "engine/base/../fs/Mid.h"'
  'an include climbing out of imaging|#include "imaging/../engine/maintenance/Top.h"'
  'a "." step|#include "engine/./fs/Mid.h"'
  'a relative include|#include "../fs/Mid.h"'
  'an include through a macro|#define PLANTED "engine/fs/Mid.h"\n#include PLANTED'
  'a comment between include and the name|#include /* planted */ "engine/fs/Mid.h"'
  'a name in angle brackets from the top|#include <engine/fs/Mid.h>'
  'angle brackets climbing|#include <../fs/Mid.h>'
  'a stray word after the name|#include "engine/base/Low.h" junk'
)
for entry in "${cases[@]}"; do
  what=${entry%%|*}
  printf '#pragma once\n%b\n' "${entry#*|}" >"$planted"
  if out=$(run); then
    echo "FAIL: $what passed the check"; failures=$((failures + 1))
  elif [[ $out != *engine/base/Planted.h* ]]; then
    echo "FAIL: $what was refused without naming the file:"; echo "$out"; failures=$((failures + 1))
  fi
  rm -f "$planted"
done
((failures == 0)) && echo "all ${#cases[@]} planted includes refused, the sound tree passed"
exit $((failures > 0))
