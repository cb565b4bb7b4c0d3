# Driving the real program as a user does, for scripts/split and scripts/screenshots (sourced).
#
# The program runs under wine on a private Xvfb, in a wine prefix of its own (the tests' prefix
# stays untouched, and a session here never ends wine processes of a test run). One driven session
# per prefix at a time: a second one waits for the first.
#
# What the program shows is read with wininspect (tools/wininspect: every window, its controls'
# ids, texts, states and screen rectangles, the items of lists and trees); the clicks and keys go
# through xdotool to the places it reports, so they land on the real controls. Every step waits
# for the state it needs and fails with the name of the state that did not come.
#
# The caller sets ROOT, BW (the Windows build tree) and WIZ_TOOL (its name, for messages), may set
# WIZ_IMAGE (the program file whose windows count, default CorvanePSTSplit.exe), then calls
# wiz_build, wiz_session and wiz_start.

WIZ_IMAGE=${WIZ_IMAGE:-CorvanePSTSplit.exe}
WIZ_TIMEOUT=${WIZ_TIMEOUT:-60}        # seconds for a state to come, unless a step says otherwise
WIZ_MESSAGES=stop                     # a message box in a wait: stop (its text, exit 1) or pass
WIZ_APP=""
WIZ_XVFB=""
WIZ_STATE=""
SNAP=""

wiz_fail() {
  echo "$WIZ_TOOL: $*" >&2
  wiz_failure_picture
  exit 2
}

# A picture of the screen as it was when something went wrong, for the one who reads the message.
wiz_failure_picture() {
  [ -n "${DISPLAY:-}" ] && [ -n "$WIZ_XVFB" ] || return 0
  local dir="$BW/screenshots" f
  mkdir -p "$dir"
  f="$dir/$WIZ_TOOL-failed-$(date +%Y%m%d-%H%M%S).png"
  import -window root "$f" 2>/dev/null && echo "$WIZ_TOOL: the screen at that moment: $f" >&2
  return 0
}

# Brings the named targets of the Windows tree up to date (CV_NO_BUILD=1: use them as they are).
wiz_build() {
  if [ "${CV_NO_BUILD:-0}" = 1 ]; then return 0; fi
  mkdir -p "$BW"
  if [ ! -f "$BW/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BW" -G Ninja --toolchain "$ROOT/cmake/mingw32.cmake" >"$BW/configure.log" 2>&1 ||
      { cat "$BW/configure.log" >&2; exit 2; }
  fi
  cmake --build "$BW" -j"${JOBS:-4}" --target "$@" >"$BW/build-$WIZ_TOOL.log" 2>&1 ||
    { tail -60 "$BW/build-$WIZ_TOOL.log" >&2; exit 2; }
}

wiz_cleanup() {
  if [ -n "$WIZ_APP" ]; then kill "$WIZ_APP" 2>/dev/null || true; fi
  WINEPREFIX=$CV_WINEPREFIX wineserver -k 2>/dev/null || true
  if [ -n "$WIZ_XVFB" ]; then kill "$WIZ_XVFB" 2>/dev/null || true; fi
  if [ -n "$WIZ_STATE" ]; then rm -rf "$WIZ_STATE"; fi
}

# The prefix (made and set up on first use), its lock, a private display, a fresh wine session on
# it and the store library stand-in registered.
wiz_session() {
  export CV_WINEPREFIX=${CV_GUI_WINEPREFIX:-$BW/wineprefix-gui}
  mkdir -p "$(dirname "$CV_WINEPREFIX")"
  # Descriptor 8 holds the lock; no child may keep it after this script ends.
  exec 8>"$CV_WINEPREFIX.session.lock"
  if ! flock -n 8; then
    echo "$WIZ_TOOL: waiting for the other session in $CV_WINEPREFIX to end" >&2
    flock -w 7200 8 || wiz_fail "the other session in $CV_WINEPREFIX did not end"
  fi
  WIZ_STATE=$(mktemp -d)
  trap wiz_cleanup EXIT
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WIZ_STATE/display" </dev/null \
    >"$WIZ_STATE/xvfb.log" 2>&1 8>&- &
  WIZ_XVFB=$!
  local _
  for _ in $(seq 1 200); do [ -s "$WIZ_STATE/display" ] && break; sleep 0.05; done
  [ -s "$WIZ_STATE/display" ] || { cat "$WIZ_STATE/xvfb.log" >&2; WIZ_XVFB=""; wiz_fail "Xvfb did not start"; }
  export DISPLAY=":$(tr -d '\n' <"$WIZ_STATE/display")"
  # A wine session keeps the display it started with.
  WINEPREFIX=$CV_WINEPREFIX wineserver -k 2>/dev/null || true
  "$ROOT/platform/rdo/register.sh" "$BW/wine-run.sh" "$BW/bin" >"$WIZ_STATE/register.log" 2>&1 8>&- ||
    { cat "$WIZ_STATE/register.log" >&2; wiz_fail "the store library stand-in could not be registered"; }
}

# wiz_start PROGRAM [ARGS]: starts a program of the build's bin folder.
wiz_start() {
  "$BW/wine-run.sh" "$BW/bin/$1" "${@:2}" >"$WIZ_STATE/program.log" 2>&1 8>&- &
  WIZ_APP=$!
}

wiz_inspect() { "$BW/wine-run.sh" "$BW/bin/wininspect.exe" --image "$WIZ_IMAGE" "$@" 8>&- 2>/dev/null; }

# ---- Reading the windows -------------------------------------------------------------------

# The windows now, into SNAP; asked again when the inspector itself could not run.
wiz_snapshot() {
  local tries
  for tries in 1 2 3; do
    if SNAP=$(wiz_inspect windows); then return 0; fi
  done
  SNAP=""
}

# wiz_win KIND: the topmost window of that kind in the snapshot, into WIN_HWND WIN_ENABLED WIN_X
# WIN_Y WIN_W WIN_H WIN_TITLE; 1 when there is none.
wiz_win() {
  local line
  line=$(printf '%s\n' "$SNAP" | awk -F'\t' -v k="$1" '$1 == "window" && $3 == k { print; exit }')
  [ -n "$line" ] || return 1
  IFS=$'\t' read -r _ WIN_HWND _ WIN_ENABLED WIN_X WIN_Y WIN_W WIN_H WIN_TITLE <<<"$line"
}

# wiz_ctl KIND ID: control ID of the topmost window of that kind, into CTL_HWND CTL_CLASS
# CTL_VISIBLE CTL_ENABLED CTL_CHECK CTL_X CTL_Y CTL_W CTL_H CTL_TEXT; 1 when there is none.
wiz_ctl() {
  local line
  line=$(printf '%s\n' "$SNAP" | awk -F'\t' -v k="$1" -v id="$2" '
    $1 == "window" { here = (!seen && $3 == k); if (here) seen = 1; next }
    here && $1 == "control" && $3 == id { print; exit }')
  [ -n "$line" ] || return 1
  IFS=$'\t' read -r _ CTL_HWND _ CTL_CLASS CTL_VISIBLE CTL_ENABLED CTL_CHECK CTL_X CTL_Y CTL_W CTL_H CTL_TEXT <<<"$line"
}

# Conditions for wiz_wait (on the latest snapshot).
wiz_has() { wiz_win "$1"; }
wiz_ready() { wiz_ctl "$1" "$2" && [ "$CTL_VISIBLE" = 1 ] && [ "$CTL_ENABLED" = 1 ] && wiz_win "$1" && [ "$WIN_ENABLED" = 1 ]; }
wiz_gone() { ! printf '%s\n' "$SNAP" | awk -F'\t' -v h="$1" '$1 == "window" && $2 == h { f = 1 } END { exit !f }'; }
wiz_text_is() { wiz_ctl "$1" "$2" && [ "$CTL_TEXT" = "$3" ]; }
wiz_check_is() { wiz_ctl "$1" "$2" && [ "$CTL_CHECK" = "$3" ]; }
wiz_shown() { wiz_ctl "$1" "$2" && [ "$CTL_VISIBLE" = "$3" ]; }

# What the program shows now, one window a line, for a message about a state that did not come.
wiz_describe() {
  printf '%s\n' "$SNAP" | awk -F'\t' '$1 == "window" && $3 != "tooltip" {
    n++; printf "  %s window \"%s\"%s\n", $3, $9, ($4 == "0" ? " (disabled)" : "") }
    END { if (!n) print "  no window" }'
}

# The text of a message box (its lines as they are).
wiz_message_text() { wiz_inspect text "$1" | tr -d '\r'; }

# A message box the step did not ask for: the program refused or failed. Its text goes to stdout,
# the script ends with 1.
wiz_program_message() {
  wiz_win message || return 0
  wiz_message_text "$WIN_HWND"
  echo "$WIZ_TOOL: the program showed this message" >&2
  wiz_failure_picture
  exit 1
}

# A wait in seconds, scaled by CV_DRIVER_TIMEOUT_SCALE (a slow machine, a debugger).
wiz_scaled() { awk -v s="$1" -v f="${CV_DRIVER_TIMEOUT_SCALE:-1}" 'BEGIN { printf "%d", s * f + 0.5 }'; }

# wiz_wait WHAT SECONDS COMMAND...: takes snapshots until COMMAND succeeds on one; fails naming
# WHAT after SECONDS (scaled by CV_DRIVER_TIMEOUT_SCALE), or when the program ends, or (unless
# WIZ_MESSAGES=pass) when a message box comes instead.
wiz_wait() {
  local what=$1 limit=$2 start=$SECONDS
  shift 2
  limit=$(wiz_scaled "$limit")
  while :; do
    wiz_snapshot
    if "$@"; then return 0; fi
    if [ "$WIZ_MESSAGES" = stop ]; then wiz_program_message; fi
    if [ -n "$WIZ_APP" ] && ! kill -0 "$WIZ_APP" 2>/dev/null; then
      wiz_fail "the program ended while waiting for $what"
    fi
    if (( SECONDS - start >= limit )); then
      echo "$WIZ_TOOL: $what did not come within $limit s; the program shows:" >&2
      wiz_describe >&2
      wiz_failure_picture
      exit 2
    fi
    sleep 0.2
  done
}

# ---- Acting on the windows -----------------------------------------------------------------

# CV_DRIVER_TRACE=1: each click is announced on stderr, with a picture of the screen just before
# it in <build>/screenshots/<tool>-trace-<time>/.
WIZ_DOING=""
WIZ_TRACE_DIR=""
WIZ_TRACE_N=0
wiz_click_at() {
  if [ "${CV_DRIVER_TRACE:-0}" = 1 ]; then
    if [ -z "$WIZ_TRACE_DIR" ]; then
      WIZ_TRACE_DIR="$BW/screenshots/$WIZ_TOOL-trace-$(date +%Y%m%d-%H%M%S)"
      mkdir -p "$WIZ_TRACE_DIR"
      echo "$WIZ_TOOL: trace pictures in $WIZ_TRACE_DIR" >&2
    fi
    WIZ_TRACE_N=$((WIZ_TRACE_N + 1))
    local name
    name=$(printf '%03d-%s' "$WIZ_TRACE_N" "$WIZ_DOING" | tr -c 'A-Za-z0-9._-' '-' | cut -c1-80)
    import -window root "$WIZ_TRACE_DIR/$name.png" 2>/dev/null || true
    echo "$WIZ_TOOL: click at $1,$2: $WIZ_DOING" >&2
  fi
  xdotool mousemove "$1" "$2" click 1
}

# wiz_click KIND ID WHAT: a click in the middle of the control once it is shown and enabled.
wiz_click() {
  WIZ_DOING=$3
  wiz_wait "$3 ($1 page, control $2) shown and enabled" "$WIZ_TIMEOUT" wiz_ready "$1" "$2"
  wiz_click_at $((CTL_X + CTL_W / 2)) $((CTL_Y + CTL_H / 2))
}

# wiz_check KIND ID 0|1 WHAT: a check box or radio button brought to that state by clicks.
wiz_check() {
  WIZ_DOING=$4
  wiz_wait "$4 ($1 page, control $2) shown and enabled" "$WIZ_TIMEOUT" wiz_ready "$1" "$2"
  [ "$CTL_CHECK" = "$3" ] && return 0
  wiz_click_at $((CTL_X + CTL_W / 2)) $((CTL_Y + CTL_H / 2))
  wiz_wait "$4 ($1 page, control $2) $([ "$3" = 1 ] && echo checked || echo cleared)" "$WIZ_TIMEOUT" \
    wiz_check_is "$1" "$2" "$3"
}

# wiz_type KIND ID TEXT WHAT: the edit control's text replaced by TEXT, typed.
wiz_type() {
  WIZ_DOING=$4
  wiz_wait "$4 ($1 page, control $2) shown and enabled" "$WIZ_TIMEOUT" wiz_ready "$1" "$2"
  [ "$CTL_TEXT" = "$3" ] && return 0
  wiz_click_at $((CTL_X + CTL_W / 2)) $((CTL_Y + CTL_H / 2))
  xdotool key --delay 20 End shift+Home BackSpace
  [ -z "$3" ] || xdotool type --delay 12 -- "$3"
  wiz_wait "$4 ($1 page, control $2) showing \"$3\"" "$WIZ_TIMEOUT" wiz_text_is "$1" "$2" "$3"
}

# Lines of wininspect's items for a control, into ITEMS.
wiz_items() { ITEMS=$(wiz_inspect items "$1") || ITEMS=""; }

# wiz_choose KIND ID exact|prefix TEXT WHAT: the combo box's first row whose text is TEXT (or
# begins with it), without regard to case, chosen with a click in its open list.
wiz_choose() {
  local kind=$1 id=$2 how=$3 text=$4 what=$5 row
  WIZ_DOING=$what
  wiz_wait "$what ($kind page, control $id) shown and enabled" "$WIZ_TIMEOUT" wiz_ready "$kind" "$id"
  local combo=$CTL_HWND cx=$((CTL_X + CTL_W / 2)) cy=$((CTL_Y + CTL_H / 2))
  wiz_items "$combo"
  row=$(printf '%s\n' "$ITEMS" | HOW=$how TEXT=$text awk -F'\t' '
    BEGIN { t = tolower(ENVIRON["TEXT"]); h = ENVIRON["HOW"] }
    $1 == "item" && ((h == "exact" && tolower($9) == t) || (h == "prefix" && index(tolower($9), t) == 1)) {
      print $2; exit }')
  if [ -z "$row" ]; then
    wiz_fail "$what: no row \"$text\"; the rows are: $(printf '%s\n' "$ITEMS" | cut -f9 | paste -sd '|')"
  fi
  wiz_combo_row "$combo" "$row" && return 0
  wiz_click_at "$cx" "$cy"
  wiz_wait "the open list of $what" "$WIZ_TIMEOUT" wiz_has dropdown
  local tries=0 line vis x y w h
  while :; do
    wiz_items "$combo"
    line=$(printf '%s\n' "$ITEMS" | awk -F'\t' -v r="$row" '$2 == r { print; exit }')
    IFS=$'\t' read -r _ _ _ vis x y w h _ <<<"$line"
    if [ "$vis" = 1 ]; then break; fi
    # A row below the open list's end: the wheel brings it up.
    tries=$((tries + 1))
    [ $tries -le 200 ] || wiz_fail "$what: its row \"$text\" did not come into the open list"
    xdotool mousemove "$((WIN_X + WIN_W / 2))" "$((WIN_Y + WIN_H / 2))" click 5
  done
  wiz_click_at $((x + w / 2)) $((y + h / 2))
  wiz_wait "$what showing \"$text\"" "$WIZ_TIMEOUT" wiz_combo_row "$combo" "$row"
}
wiz_combo_row() {
  wiz_items "$1"
  printf '%s\n' "$ITEMS" | awk -F'\t' -v r="$2" '$1 == "item" && $2 == r && $3 == "1" { f = 1 } END { exit !f }'
}

# A message box answered: No when it asks, else OK (or its only button); waits until it is gone.
wiz_answer_message() {
  local box=$WIN_HWND id
  for id in 7 1 2 6; do
    if wiz_ctl message "$id" && [ "$CTL_VISIBLE" = 1 ]; then
      wiz_click_at $((CTL_X + CTL_W / 2)) $((CTL_Y + CTL_H / 2))
      local saved=$WIZ_MESSAGES
      WIZ_MESSAGES=pass
      wiz_wait "the message box to close" "$WIZ_TIMEOUT" wiz_gone "$box"
      WIZ_MESSAGES=$saved
      return 0
    fi
  done
  wiz_fail "a message box without a button to answer it"
}

# ---- Paths between this machine and wine ---------------------------------------------------

# A path of this machine as the program sees it (Z: is the root).
wiz_winpath() { local p; p=$(realpath -m -- "$1"); echo "Z:${p//\//\\}"; }

# A path as the program shows it, back on this machine (through the prefix's drive links).
wiz_linuxpath() {
  local p=$1 drive target
  drive=$(printf '%s' "${p:0:2}" | tr 'A-Z' 'a-z')
  target=$(readlink -f "$CV_WINEPREFIX/dosdevices/$drive" 2>/dev/null) || target=""
  [ -n "$target" ] || { echo "$p"; return; }
  [ "$target" = / ] && target=""
  local rest=${p:2}
  echo "$target${rest//\\//}"
}

# ---- Trees and date pickers ----------------------------------------------------------------

# wiz_tree_read KIND ID: the tree's items (wininspect's lines) into ITEMS, its rectangle into
# TREE_*; 1 while it is hidden or empty.
wiz_tree_read() {
  wiz_ctl "$1" "$2" && [ "$CTL_VISIBLE" = 1 ] || return 1
  TREE_KIND=$1 TREE_ID=$2 TREE_HWND=$CTL_HWND TREE_X=$CTL_X TREE_Y=$CTL_Y TREE_W=$CTL_W TREE_H=$CTL_H
  wiz_items "$TREE_HWND"
  [ -n "$ITEMS" ]
}
# The line of the tree's Nth item (in the order of the walk, 1 first).
wiz_tree_line() { printf '%s\n' "$ITEMS" | sed -n "$1p"; }
wiz_tree_changed() { wiz_tree_read "$TREE_KIND" "$TREE_ID" && [ "$(wiz_tree_line "$1" | cut -f4)" != "$2" ]; }

# wiz_tree_set N STATE: the box of the Nth item of the tree read last clicked until it shows
# STATE (1 cleared, 2 checked; a partly checked box takes two clicks to clear). An item out of
# sight is brought in with the wheel.
wiz_tree_set() {
  local n=$1 want=$2 clicks=0 line index state vis bx by y path
  while :; do
    line=$(wiz_tree_line "$n")
    IFS=$'\t' read -r _ index _ state _ vis bx by _ y _ _ path <<<"$line"
    [ "$state" = "$want" ] && return 0
    [ "$index" != -1 ] || wiz_fail "the folder \"$path\" is inside a closed folder of the tree"
    clicks=$((clicks + 1))
    if [ "$vis" != 1 ]; then
      [ $clicks -le 400 ] || wiz_fail "the folder \"$path\" did not come into sight in the tree"
      xdotool mousemove $((TREE_X + TREE_W / 2)) $((TREE_Y + TREE_H / 2)) \
        click "$([ "$y" -lt "$TREE_Y" ] && echo 4 || echo 5)"
      wiz_wait "the folder tree" "$WIZ_TIMEOUT" wiz_tree_read "$TREE_KIND" "$TREE_ID"
    else
      [ $clicks -le 8 ] || wiz_fail "the check box of \"$path\" does not take the state $want"
      WIZ_DOING="the check box of $path"
      wiz_click_at "$bx" "$by"
      wiz_wait "the check box of \"$path\" to change" "$WIZ_TIMEOUT" wiz_tree_changed "$n" "$state"
    fi
  done
}

# The fields of the date pickers in their order (the locale's short date format), e.g. "M d yyyy".
WIZ_DATE_FIELDS=""
wiz_date_fields() {
  [ -n "$WIZ_DATE_FIELDS" ] && return 0
  local format
  format=$(wiz_inspect dateformat | tr -d '\r')
  WIZ_DATE_FIELDS=$(printf '%s' "$format" | sed "s/'[^']*'//g" | grep -o '[dMy]\+' | paste -sd ' ')
  local f letters="" ok=1
  for f in $WIZ_DATE_FIELDS; do
    letters+=${f:0:1}
    case $f in M|MM|d|dd|y|yy|yyy|yyyy) ;; *) ok=0 ;; esac   # MMM, ddd: names, not digits
  done
  [ "$(printf '%s' "$letters" | grep -o . | LC_ALL=C sort | paste -sd '')" = Mdy ] || ok=0
  [ $ok = 1 ] || wiz_fail "the date pickers' format \"$format\" has no day, month and year in digits to type"
}
wiz_picker_is() { wiz_items "$1"; [ "$(printf '%s\n' "$ITEMS" | cut -f2)" = "$2" ]; }

# wiz_set_date KIND ID YYYY-MM-DD: the date picker's fields typed. A click where no field is
# selects its last one, Right goes round to the first; a field takes its digits once they are all
# typed. Twice round, since a day that does not fit the month on the way (31 in a month of 30) is
# refused the first time.
wiz_set_date() {
  local kind=$1 id=$2 day=$3 what="the date picker $2" pass f
  wiz_wait "$what ($kind page) shown and enabled" "$WIZ_TIMEOUT" wiz_ready "$kind" "$id"
  local picker=$CTL_HWND px=$((CTL_X + CTL_W - 25)) py=$((CTL_Y + CTL_H / 2))
  wiz_picker_is "$picker" "$day" && return 0
  wiz_date_fields
  WIZ_DOING=$what
  wiz_click_at "$px" "$py"
  xdotool key Right
  for pass in 1 2; do
    for f in $WIZ_DATE_FIELDS; do
      case $f in
        yyy*) xdotool type --delay 30 "${day:0:4}" ;;
        y*) xdotool type --delay 30 "${day:2:2}" ;;
        M*) xdotool type --delay 30 "${day:5:2}" ;;
        d*) xdotool type --delay 30 "${day:8:2}" ;;
      esac
      xdotool key Right
    done
  done
  wiz_wait "$what showing $day" "$WIZ_TIMEOUT" wiz_picker_is "$picker" "$day"
}
