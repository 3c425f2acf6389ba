#!/usr/bin/env bash
# rn38ctl's bash completion: commands, sub-commands and device names from maps/.
# Argument: the completion script.
set -euo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/maps" "$scratch/other/maps"
touch "$scratch/maps/Studio1.cfg" "$scratch/maps/Tx_North.cfg" "$scratch/other/maps/Remote_B.cfg"
cd "$scratch"

complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _rn38ctl
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local want=$1; shift
  local got
  got=$(complete_line "$@")
  [[ $got == "$want" ]] || { echo "FAIL: '$*' completed to '$got', want '$want'" >&2; exit 1; }
}

expect "devices " rn38ctl dev
expect "Studio1 Tx_North " rn38ctl --device ""
expect "Tx_North " rn38ctl --device T
expect "Remote_B " rn38ctl --workdir other --device ""
expect "presets " rn38ctl --device Studio1 pre
expect "take " rn38ctl presets ta
expect "--json " rn38ctl --js
echo ok
