#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and uses what was installed:
# the version of rn38ctl, the installed default skin through rn38 --check-skin
# (once by file, once by name from an empty working folder, which proves the
# program finds its shared data relative to itself), the desktop entry, the
# man pages and the icons.
# Arguments: BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr

cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$prefix/bin/rn38ctl" --version)
[[ $out == *"$version"* ]] || fail "rn38ctl --version printed '$out', not $version"

skin=$prefix/share/rn38/skins/default.skin
[[ -f $skin ]] || fail "no installed default skin at $skin"
"$prefix/bin/rn38" --check-skin "$skin" > "$scratch/check.txt" || fail "rn38 --check-skin $skin: $(cat "$scratch/check.txt")"

mkdir "$scratch/work"
(cd "$scratch/work" && "$prefix/bin/rn38" --check-skin default > "$scratch/byname.txt") \
  || fail "rn38 --check-skin default from an empty folder: $(cat "$scratch/byname.txt")"

desktop-file-validate "$prefix/share/applications/rn38.desktop" || fail "desktop entry"
for page in man1/rn38.1.gz man1/rn38ctl.1.gz man1/rn38-sim.1.gz; do
  text=$(MANWIDTH=80 man -l "$prefix/share/man/$page" 2>/dev/null) || fail "man -l $page"
  [[ $text == *NAME* && $text == *OPTIONS* || $text == *NAME*DESCRIPTION* ]] || fail "$page has no sections"
done
for size in 48x48 128x128 256x256; do
  [[ -s $prefix/share/icons/hicolor/$size/apps/rn38.png ]] || fail "no $size icon"
done
[[ -s $prefix/share/icons/hicolor/scalable/apps/rn38.svg ]] || fail "no scalable icon"
[[ -s $prefix/share/bash-completion/completions/rn38ctl ]] || fail "no bash completion"
echo "installed and used from $prefix"
