# shellcheck shell=bash
# Drives the running application on an X display as an office user does, by keyboard and, where
# a control has no key, by mouse (xdotool), for scripts/windows/e2e-check. Wine offers no
# accessibility tree, so every step waits for a state seen from outside: the main window and the
# file dialog by their titles, how many dialogs are open by the shade their scrims lay over the
# navigation menu, the page on show by the menu's highlighted entry, a search's result by its
# rows. Every wait is bounded; when one runs out, the screen is kept as failed-STEP.png in $work
# and the step is named.
#
# Needs DISPLAY, $work and a fail function from the caller. Positions are in the main window
# (1280 x 760 on a 1280 x 800 screen); those on the right side follow its width.

# The step under way, named in a failure and in the screenshot kept then.
drive_step=start

# Finds the main window (the widest of those with its title: Qt on X also names a small leader
# window so) and where it lies on the screen.
drive_window() {
  local id geometry width widest=0
  win=
  for id in $(xdotool search --name '^Zelvari Software$' 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    [ "${width:-0}" -gt "$widest" ] || continue
    widest=$width
    win=$id
    win_x=$(sed -n 's/^X=//p' <<<"$geometry")
    win_y=$(sed -n 's/^Y=//p' <<<"$geometry")
    win_w=$width
    win_h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  done
  [ -n "$win" ]
}

# Keeps the main window's picture in $1.
window_shot() { import -window "$win" "$1"; }

drive_fail() {
  import -window root "$work/failed-$drive_step.png" 2>/dev/null || true
  fail "step '$drive_step' failed: $* (screen in build-win/e2e/failed-$drive_step.png)"
}

# Runs "$@" every 0.3 s until it succeeds, for at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.3
  done
}

# The red, green and blue of the window's pixel at X Y.
pixel() {
  import -window root -crop "1x1+$((win_x + $1))+$((win_y + $2))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

# How many dialogs are open: each one's scrim darkens the navigation menu's ground (98 of red
# bare, 45 under one scrim, 21 under two, 10 under three).
dialog_depth() {
  local red
  red=$(pixel 120 580 | cut -d' ' -f1)
  [ -n "$red" ] || return 1
  if [ "$red" -gt 70 ]; then echo 0; elif [ "$red" -gt 33 ]; then echo 1
  elif [ "$red" -gt 15 ]; then echo 2; else echo 3; fi
}
depth_is() { [ "$(dialog_depth)" = "$1" ]; }
# Waits for $1 dialogs to be open, then for as long again as a question ignores the keys of hurried
# hands (Qt's keyboard input interval, 400 ms).
await_depth() {
  wait_for "${2:-20}" depth_is "$1" || drive_fail "expected $1 dialog(s) open, found $(dialog_depth)"
  sleep 0.7
}

# The navigation menu's entries, 52 pixels apart from Dashboard's.
menu_y() {
  local i=0 entry
  for entry in Dashboard Programs Students Teams Results Champion "Cloud Sync" Configs; do
    [ "$entry" = "$1" ] && { echo $((116 + 52 * i)); return; }
    i=$((i + 1))
  done
  return 1
}
menu_highlighted() {
  local red
  red=$(pixel 200 "$(menu_y "$1")" | cut -d' ' -f1)
  [ -n "$red" ] && [ "$red" -gt 120 ]
}
# Opens a page through its menu entry from the keyboard, Ctrl and the entry's number (1 for
# Dashboard … 8 for Configs), and waits for its highlight. The page opens with its search field
# focused.
open_page() {
  drive_step="open $1"
  local y
  y=$(menu_y "$1") || drive_fail "no menu entry $1"
  keys "ctrl+$(((y - 116) / 52 + 1))"
  wait_for 20 menu_highlighted "$1" || drive_fail "the menu entry $1 is not highlighted"
}

# Whether the window's rectangle X Y W H is all one colour (an empty list row).
blank() {
  local colours
  colours=$(import -window root -crop "$3x$4+$((win_x + $1))+$((win_y + $2))" -depth 8 \
    -format '%k' info: 2>/dev/null) || return 1
  [ "$colours" = 1 ]
}

keys() { xdotool key --delay 60 "$@"; }
type_text() { xdotool type --delay 40 -- "$1"; }
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

# Replaces the text of the page's search field, at the top of the page, with $1 and waits until
# the list shows one row: its first row (from window height $2) holds something and its second
# (from $3) is empty. The field has the focus when the page opens, but it is clicked all the
# same: after Wine's save dialog, the announce question that follows ignored Return when the
# field had not been clicked (a click elsewhere in the window did not help).
one_row() { ! blank 300 "$1" $((win_w - 480)) 36 && blank 300 "$2" $((win_w - 480)) 36; }
search_page() {
  click $((win_w / 2 + 120)) 44
  keys End shift+Home BackSpace
  type_text "$1"
  wait_for 20 one_row "$2" "$3" || drive_fail "the search '$1' does not show one row"
}

# Whether the participant picker shows one row: its first row holds something, its second is
# empty.
one_row_in_picker() { ! blank 360 265 500 30 && blank 360 315 500 30; }
