#!/usr/bin/env bash
# Holds the engine's folders to their order: a file includes engine headers of its own folder and of folders
# below it only. details/ and labels/ stand side by side and include neither the other. Every engine file sits
# in a layer folder, and every engine include names one. Since each include must go to a lower rank, no circle
# between folders can form. Includes are written from the top in quotes (engine/ and imaging/ headers only);
# in angle brackets only headers of the system and of libraries. Exits non-zero and lists each offending include.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder rank, bottom to top
declare -A rank=([base]=0 [volume]=1 [tree]=2 [details]=3 [labels]=3 [fs]=4 [maintenance]=5)
folders="base/ volume/ tree/ details/ labels/ fs/ maintenance/"
sources=(--include='*.h' --include='*.cpp' --include='*.c')

folder_of() {  # engine/FOLDER/...: FOLDER in REPLY, empty when the path is in no layer folder
  local rest=${1#engine/}
  REPLY=
  if [[ $rest == */* && -n ${rank[${rest%%/*}]+set} ]]; then REPLY=${rest%%/*}; fi
}

status=0
while IFS= read -r file; do
  folder_of "$file"
  if [[ -z $REPLY ]]; then
    echo "$file: not in an engine layer folder ($folders)"
    status=1
  fi
done < <(find engine -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"(engine/[^"]*)"'
while IFS=: read -r file line text; do
  [[ $text =~ $include ]] || continue
  target=${BASH_REMATCH[1]}
  folder_of "$file"
  folder=$REPLY
  folder_of "$target"
  used=$REPLY
  [[ -n $folder ]] || continue  # reported above
  if [[ -z $used ]]; then
    echo "$file:$line: includes $target, which is in no engine layer folder"
    status=1
  elif [[ $used != "$folder" ]] && ((rank[$used] >= rank[$folder])); then
    echo "$file:$line: includes $target: $folder/ may not include $used/"
    status=1
  fi
done < <(grep -rnE "${sources[@]}" "$include" engine | sort -t: -k1,1 -k2,2n)

# Written any other way (relative, bare, climbing with "..", through a macro, with a comment before the name, or
# in angle brackets), an include would pass the test above unseen: every include line has one of the two plain
# forms, at most a // comment after it; in quotes only engine/ and imaging/ headers, none with a "." or ".."
# step; in angle brackets only the system's and libraries' headers.
quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"[[:space:]]*(//.*)?$'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>[[:space:]]*(//.*)?$'
ours='^(\.\.?/|(app|bench|browsers|engine|imaging|online|pictures|platform|program|resources|tests|tools)/)'
climbs='(^|/)\.\.?(/|$)'
while IFS=: read -r file line text; do
  text=${text%$'\r'}
  if [[ $text =~ $quoted ]]; then
    target=${BASH_REMATCH[1]}
    if [[ $target =~ $climbs ]]; then
      echo "$file:$line: includes \"$target\": no \".\" or \"..\" steps; write the path from the top"
      status=1
      continue
    fi
    [[ $target == engine/* || $target == imaging/* ]] && continue
    echo "$file:$line: includes \"$target\": write engine and imaging headers from the top (\"engine/...\")"
    status=1
  elif [[ $text =~ $angled ]]; then
    target=${BASH_REMATCH[1]}
    if [[ $target =~ $climbs ]]; then
      echo "$file:$line: includes <$target>: no \".\" or \"..\" steps"
      status=1
      continue
    fi
    [[ $target =~ $ours ]] || continue
    echo "$file:$line: includes <$target>: the program's own headers go in quotes, from the top"
    status=1
  else
    echo "$file:$line: an include of another form: $text"
    status=1
  fi
done < <(grep -rnE "${sources[@]}" '^[[:space:]]*#[[:space:]]*include' engine | sort -t: -k1,1 -k2,2n)
exit $status
