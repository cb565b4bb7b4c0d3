#!/bin/bash
# The independent readers on every file the engine runs left in OUT_DIR: our structural check, then
# libpff's pffinfo and libpst's readpst must open each one and take every item; the files of splits
# of real samples into one file (mode4__<sample>.pst) must give pffexport the very items of their
# source (new_stores_match_pffexport.sh), and so must the files of a split of a sample per folder
# (mode5__<sample>__<n>.pst) taken together, each item in one of them.
#   engine_runs_readers.sh WINE_RUN BIN_DIR OUT_DIR SAMPLES_DIR
set -u
run=$1 bin=$2 out=$3 samples=$4
here=$(cd "$(dirname "$0")" && pwd)
ls "$out"/*.pst >/dev/null 2>&1 || { echo "no files in $out: skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
fail=0 checked=0
for f in "$out"/*.pst; do
  name=$(basename "$f")
  "$run" "$bin/pstcheck.exe" "$(winpath "$f")" --strict >"$tmp/check" 2>&1 || { echo "pstcheck: $name"; tail -5 "$tmp/check"; fail=1; }
  if command -v pffinfo >/dev/null; then
    pffinfo "$f" >"$tmp/info" 2>&1 || { echo "pffinfo cannot open $name"; tail -5 "$tmp/info"; fail=1; }
  fi
  if command -v readpst >/dev/null; then
    rm -rf "$tmp/readpst" && mkdir "$tmp/readpst"
    # One process: readpst's parallel mode is flaky in itself.
    readpst -j 0 -D -q -o "$tmp/readpst" "$f" >"$tmp/readpst.log" 2>&1 || { echo "readpst failed on $name"; tail -5 "$tmp/readpst.log"; fail=1; }
  fi
  checked=$((checked + 1))
done
echo "checked $checked files with pstcheck, pffinfo and readpst"
mkdir "$tmp/mode4"
for f in "$out"/mode4__*.pst; do [ -e "$f" ] && ln -s "$f" "$tmp/mode4/$(basename "$f")"; done
if ls "$tmp/mode4"/*.pst >/dev/null 2>&1 && [ -d "$samples" ]; then
  "$here/../storeaccess/new_stores_match_pffexport.sh" "$tmp/mode4" "$samples" || fail=1
fi

# A split per folder: the items of all its files together are the source's, each once.
. "$here/../storeaccess/pffexport_items.sh"
if command -v pffexport >/dev/null && [ -d "$samples" ]; then
  for sample in $(ls "$out"/mode5__*__*.pst 2>/dev/null | sed 's|.*/mode5__||; s|__[0-9]*\.pst$||' | sort -u); do
    rm -rf "$tmp/src.export"
    pffexport -q -t "$tmp/src" "$samples/$sample.pst" >/dev/null 2>&1 || { echo "pffexport failed on $sample"; fail=1; continue; }
    items "$tmp/src.export" full >"$tmp/expected"
    : >"$tmp/union"
    for f in "$out"/mode5__"$sample"__*.pst; do
      rm -rf "$tmp/new.export"
      pffexport -q -t "$tmp/new" "$f" >/dev/null 2>&1 || { echo "pffexport failed on $(basename "$f")"; fail=1; continue; }
      items "$tmp/new.export" full >>"$tmp/union"
    done
    LC_ALL=C sort -o "$tmp/union" "$tmp/union"
    if ! diff "$tmp/expected" "$tmp/union" >"$tmp/diff"; then
      echo "the split per folder of $sample: its files' items differ from the source's:"; head -20 "$tmp/diff"; fail=1
    else
      echo "the split per folder of $sample: $(wc -l <"$tmp/union") items, every one in one file"
    fi
  done
fi
exit $fail
