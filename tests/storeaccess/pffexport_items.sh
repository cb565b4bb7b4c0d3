# Sourced by the scripts that compare what pffexport exports of a new store with its source.
# One line per exported item: its folder below the top folder, its kind, and a digest of its files.
items() { # items EXPORT_DIR full|names-of-text
  local top mode=$2
  # The top folder (its name depends on the writer and the language) is the one holding items.
  top=$(find "$1" -mindepth 2 -type d -regex '.*/[A-Za-z]+[0-9][0-9][0-9][0-9][0-9]' -not -path '*/Attachments/*' \
          | sed "s|^$1/||; s|/.*||" | sort -u)
  [ "$(echo "$top" | grep -c .)" -le 1 ] || { echo "several top folders in $1: $top" >&2; return 1; }
  [ -n "$top" ] || return 0
  find "$1/$top" -type d -regex '.*/[A-Za-z]+[0-9][0-9][0-9][0-9][0-9]' -not -path '*/Attachments/*' | sort |
  while read -r item; do
    rel=${item#"$1/$top"}
    folder=$(dirname "$rel")
    kind=$(basename "$rel" | sed 's/[0-9]*$//')
    digest=$(cd "$item" && find . -type f | LC_ALL=C sort | while read -r f; do
               echo "== ${f//[0-9][0-9][0-9][0-9][0-9]/N}"
               if [ "$mode" = full ] || [ "${f%.txt}" = "$f" ]; then grep -av '^Size:' "$f"; fi
             done | md5sum | cut -c1-32)
    printf '%s\t%s\t%s\n' "$folder" "$kind" "$digest"
  done | LC_ALL=C sort
}

