#!/bin/bash
# scripts/split, the driver of the whole program, on real files: the program's refusals come back
# as its message with exit 1, and each mode runs with the options asked for (folders, senders,
# ranges, size, format, password), its new files listed and sound.
#   split_driver_test.sh BUILD_WIN SAMPLES_DIR
# The driver starts its own Xvfb and wine session in its own prefix; the files are checked with
# the build's pstcheck.exe and read with its pstdump.exe. Without the samples, only the runs on a
# generated store.
set -u
bw=$1 samples=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
sample="$samples/uni-2003-permute-pw.pst"
export CV_BUILD_WIN=$bw CV_NO_BUILD=1
run="$bw/wine-run.sh"
tmp=$(mktemp -d "$bw/split-driver-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
winpath() { echo "Z:${1//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; sed 's/^/  driver: /' "$tmp/err"; failures=$((failures + 1)); }

# split NAME ARGS...: the driver's printed lines in OUT, its exit code in RC.
split() {
  local name=$1 t=$SECONDS
  shift
  RC=0
  OUT=$("$root/scripts/split" "$@" 2>"$tmp/err") || RC=$?
  echo "$name: exit $RC in $((SECONDS - t)) s"
}
# sound FILE...: each file there and without a fault.
sound() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || { fail "$f was listed but is not there"; continue; }
    "$run" "$bw/bin/pstcheck.exe" --quiet "$(winpath "$f")" >"$tmp/check" 2>&1 ||
      { fail "pstcheck on $f"; cat "$tmp/check"; }
  done
}
names() { printf '%s\n' "$OUT" | sed 's|.*/||' | sort | paste -sd ' '; }
# The senders of the items of a file, one a line.
senders() { "$run" "$bw/bin/pstdump.exe" --items "$(winpath "$1")" "${@:2}" | tr -d '\r' | awk -F'\t' '$1 == "" && $2 ~ /^[0-9]+$/ { print $5 }'; }

mkdir -p "$tmp/folders" "$tmp/per-folder" "$tmp/size" "$tmp/date" "$tmp/sender"
store="$tmp/store.pst"
"$run" "$bw/bin/pstgen.exe" "$(winpath "$store")" --size-mb 12 --quiet >/dev/null || { echo "FAIL: pstgen"; exit 1; }

# ---- Refusals: the program's message, exit 1 --------------------------------------------------

split "no destination" "$store" "$tmp/missing" --mode folders
[ $RC = 1 ] && [ "$OUT" = "Please select valid destination path to save new PST files." ] ||
  fail "a missing destination: exit $RC, printed \"$OUT\""
split "size too small" "$store" "$tmp" --mode size --size 4MB
[ $RC = 1 ] && [ "$OUT" = "Please enter size greater than or equal to 5 MB" ] ||
  fail "a size below 5 MB: exit $RC, printed \"$OUT\""

# ---- A password-protected sample: a wrong password, then into one file, ANSI, best encryption ---

if [ -f "$sample" ]; then
  split "wrong password" "$sample" "$tmp" --mode folders --password wrong
  [ $RC = 1 ] && [ "$OUT" = "Please enter correct password." ] || fail "a wrong password: exit $RC, printed \"$OUT\""
  split "folders" "$sample" "$tmp/folders" --mode folders --password quickquick --format ansi --encryption best
  if [ $RC = 0 ] && [ "$(printf '%s\n' "$OUT" | grep -c .)" = 1 ]; then
    sound "$OUT"
    # The header: wVer 14 (ANSI), bCryptMethod 2 (best).
    [ "$(od -An -tu1 -j10 -N1 "$OUT" | tr -d ' ')" = 14 ] || fail "the new file is not ANSI"
    [ "$(od -An -tu1 -j461 -N1 "$OUT" | tr -d ' ')" = 2 ] || fail "the new file has not the best encryption"
    [ "$(senders "$OUT" | wc -l)" = 32 ] || fail "the new file has not the sample's 32 items"
  else
    fail "folders: exit $RC, printed \"$OUT\""
  fi
else
  echo "no sample files in $samples: the runs on a sample skipped"
fi

# ---- The generated store: chosen folders, a size, ranges, a sender -----------------------------

# A folder's box checks the folders inside it too.
split "per-folder" "$store" "$tmp/per-folder" --mode per-folder --folder 'Inbox\Projects' --folder Journal
[ $RC = 0 ] && [ "$(names)" = "Journal.pst Older.pst Projects.pst" ] || fail "per-folder: exit $RC, files $(names)"
[ $RC = 0 ] && while IFS= read -r f; do sound "$f"; done <<<"$OUT"

split "size" "$store" "$tmp/size" --mode size --size 5MB --new-password geheim
[ $RC = 0 ] && [ "$(printf '%s\n' "$OUT" | grep -c .)" -ge 2 ] || fail "size: exit $RC, files $(names)"
[ $RC = 0 ] && while IFS= read -r f; do
  sound "$f"
  "$run" "$bw/bin/pstdump.exe" "$(winpath "$f")" >/dev/null 2>&1 && fail "$f opens without its password"
done <<<"$OUT"

split "date" "$store" "$tmp/date" --mode date --range 2000-01-31:2015-02-28 --range 2015-03-01:2031-12-31
[ $RC = 0 ] && [ "$(printf '%s\n' "$OUT" | grep -c .)" = 2 ] || fail "date: exit $RC, files $(names)"
[ $RC = 0 ] && while IFS= read -r f; do sound "$f"; done <<<"$OUT"

# The address in other letter case: the rows of that address, and no other, are checked.
address=$(senders "$store" | grep @ | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
split "sender" "$store" "$tmp/sender" --mode sender --sender "$(printf '%s' "$address" | tr 'a-z' 'A-Z')"
if [ $RC = 0 ] && [ "$(printf '%s\n' "$OUT" | grep -c .)" = 1 ]; then
  sound "$OUT"
  others=$(senders "$OUT" | awk -v a="$address" 'tolower($0) != tolower(a)' | sort -u)
  [ -z "$others" ] && [ -n "$(senders "$OUT")" ] || fail "sender $address: the new file has items of: $others"
else
  fail "sender: exit $RC, printed \"$OUT\""
fi

[ $failures = 0 ] && echo "all passed"
exit $((failures > 0))
