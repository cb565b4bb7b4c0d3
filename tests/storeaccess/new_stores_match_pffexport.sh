#!/bin/bash
# libpff's pffexport on every store that storeaccess_new_stores_test wrote through the wrappers,
# beside its source: every exported item (in every folder, with its recipients, attachments and
# attached items) is there with the same text and attachment bytes. The "Size:" lines may differ:
# a copy's size is what it takes in the new file. Items are compared as a set per folder, since
# pffexport numbers them in an order of its own. An ANSI store made from a Unicode source keeps each
# item's text in that item's code page, while pffexport reads all 8-bit text as Windows-1252: there
# the text files are compared by name only (attachment bytes still in full).
#   new_stores_match_pffexport.sh OUT_DIR SAMPLES_DIR     (files OUT_DIR/<variant>__<sample>.pst)
set -u
out=$1 samples=$2
command -v pffexport >/dev/null || { echo "pffexport is not installed: skipped"; exit 0; }
ls "$out"/*.pst >/dev/null 2>&1 || { echo "no stores in $out (no samples?): skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=pffexport_items.sh
. "$here/pffexport_items.sh"

fail=0 checked=0
for new in "$out"/*.pst; do
  name=$(basename "$new" .pst)
  source="$samples/${name#*__}.pst"
  [ -f "$source" ] || { echo "no source for $name"; fail=1; continue; }
  mode=full
  case $name in ansi-*__uni-*) mode=names-of-text ;; esac
  expected="$tmp/source-${name#*__}-$mode.items"
  if [ ! -f "$expected" ]; then  # each source is exported once
    rm -rf "$tmp/src.export"
    pffexport -q -t "$tmp/src" "$source" >"$tmp/src.log" 2>&1 || { echo "pffexport failed on $source"; fail=1; continue; }
    items "$tmp/src.export" $mode >"$expected" || fail=1
  fi
  rm -rf "$tmp/new.export"
  pffexport -q -t "$tmp/new" "$new" >"$tmp/new.log" 2>&1 || { echo "pffexport failed on $name:"; tail -5 "$tmp/new.log"; fail=1; continue; }
  items "$tmp/new.export" $mode >"$tmp/new.items" || fail=1
  if [ ! -s "$expected" ]; then echo "$name: pffexport exported no item of the source"; fail=1; continue; fi
  if ! diff "$expected" "$tmp/new.items" >"$tmp/diff"; then
    echo "$name: items differ from its source's (folder, kind, digest):"; head -20 "$tmp/diff"; fail=1
  fi
  checked=$((checked + 1))
done
echo "compared $checked stores with their sources"
[ $checked -gt 0 ] || fail=1
exit $fail
