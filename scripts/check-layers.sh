#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it or beside it.
# The core: foundation < model < webapi < Managers. The program's windows:
# widgets < chat, screens < shell, where chat and screens stay apart.
# Usage: check-layers.sh [core folder] [program folder]
set -euo pipefail
core=${1:-"$(dirname "$0")/../QuorvelCore"}
gui=${2:-"$core/../Quorvel"}
status=0

# forbid FOLDER LAYER...: FOLDER includes no header of any of the LAYERs.
forbid() {
  local folder=$1 lower=$2 upper hits
  shift 2
  [ -d "$folder/$lower" ] || return 0
  for upper in "$@"; do
    if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$upper/" "$folder/$lower" \
                --include='*.h' --include='*.cpp'); then
      printf '%s reaches into %s:\n%s\n' "$lower" "$upper" "$hits" >&2
      status=1
    fi
  done
}

forbid "$core" foundation model webapi Managers
forbid "$core" model webapi Managers
forbid "$core" webapi Managers
forbid "$gui" widgets chat screens shell
forbid "$gui" chat screens shell
forbid "$gui" screens chat shell

# The local service speaks to the program over the wire only: it shares none
# of the program's model, web-service or manager code.
service="$core/../LocalService"
if [ -d "$service" ] &&
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(model|webapi|Managers)/" \
    "$service" --include='*.h' --include='*.cpp'); then
  printf 'the local service borrows the program'"'"'s code:\n%s\n' "$hits" >&2
  status=1
fi
# The stream scanner under both carries no code of either.
scanner="$core/../XmlStream"
if [ -d "$scanner" ] &&
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(foundation|model|webapi|Managers)/" \
    "$scanner" --include='*.h' --include='*.cpp'); then
  printf 'the stream scanner borrows code of its users:\n%s\n' "$hits" >&2
  status=1
fi
[ $status -eq 0 ] && echo "layers: no upward include under $core nor $gui"
exit $status
