#!/usr/bin/env bash
# The screenshot walk: the program on a real X server (Xvfb through
# /work/shared/tools/ui-session or $UI_SESSION) with all four simulated
# devices, every device page on every tab, the key panel, the program's
# windows, popups and menus, in one language at one scale. Each picture is
# the screen as a compositor would show it: every window captured apart
# (X draws popups and menus into their own windows) and laid over the
# screen at its place, cut to the windows' extent.
#
#   scripts/screenshot-walk.sh LANG SCALE OUTDIR     e.g. en_US.UTF-8 1.5 docs/screenshots/walk/en-150
#
# The program fits its window to the screen at any scale, so places are
# screen coordinates; they differ by language where texts differ in width
# (the function tabs, the profile control).
set -euo pipefail
cd "$(dirname "$0")/.."
lang=${1:?language}; scale=${2:?scale}; out=${3:?folder}
session=${UI_SESSION:-/work/shared/tools/ui-session}
export UI_DISPLAY=${UI_DISPLAY:-:87} UI_DIR=${UI_DIR:-/tmp/nx-walk}
mkdir -p "$out"
"$session" start build/nx-rb31 --simulate --lang="$lang" --scale="$scale" >/dev/null
trap '"$session" stop >/dev/null 2>&1 || true' EXIT
eval "$("$session" env)"

# The main window: the largest viewable top-level window.
main_window() {
  LC_ALL=C xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
    LC_ALL=C xwininfo -id "$id" | awk -v id="$id" '/IsViewable/ {v=1} /Width:/ {w=$2} /Height:/ {h=$2} END {if (v) print w*h, id}'
  done | sort -n | tail -1 | cut -d' ' -f2
}
win=$(main_window)

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.8}"; }
key() { xdotool key "$@"; sleep 0.4; }
# Moves the pointer off the window so no hover look stays in the picture.
park() { xdotool mousemove 1599 999; sleep 0.3; }

n=0
shot() {
  sleep 0.5
  n=$((n + 1))
  local name; name=$(printf '%02d-%s' "$n" "$1")
  local parts=() box
  while read -r file geometry _; do
    [ -f "$file" ] || continue
    # Listed from the top window down: each goes under those before it.
    parts=("$file" -geometry "+${geometry#*+}" -composite "${parts[@]}")
    box+="${geometry} "
  done < <("$session" windows part 2>/dev/null)
  [ "${#parts[@]}" -gt 0 ] || return 0
  # The extent of all windows, within the screen.
  read -r x0 y0 x1 y1 < <(for g in $box; do
    w=${g%%x*}; r=${g#*x}; h=${r%%+*}; r=${r#*+}; x=${r%%+*}; y=${r#*+}
    echo "$x $y $((x + w)) $((y + h))"; done |
    awk 'NR==1 {a=$1; b=$2; c=$3; d=$4} {if ($1<a) a=$1; if ($2<b) b=$2; if ($3>c) c=$3; if ($4>d) d=$4}
         END {if (a<0) a=0; if (b<0) b=0; if (c>1600) c=1600; if (d>1000) d=1000; print a, b, c, d}')
  convert -size 1600x1000 xc:'#000000' "${parts[@]}" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage \
    -strip "$out/$name.png"
  rm -f "$UI_DIR"/part_*.png
  echo "$out/$name.png"
}

# The top window other than the main window: "x y w h" (xwininfo lists
# the windows from the top down).
other_window() (
  set +eo pipefail
  LC_ALL=C xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
    [ "$id" = "$win" ] && continue
    LC_ALL=C xwininfo -id "$id" 2>/dev/null | awk '/IsViewable/ {v=1} /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
      /Width:/ {w=$2} /Height:/ {h=$2} END {if (v && w > 3) print x, y, w, h}'
  done | head -1
)

# Places by language: the tabs of the keyboard, mouse and headset pages and
# the keyboard page's profile button.
case $lang in
  zh_CN*) kb_tabs=(144 219 282 348); kb_y=544; mouse_tabs=(679 753 817 882 956 1030); hs_tabs=(618 693 767); profile=(403 364) ;;
  zh_TW*) kb_tabs=(145 219 293 367); kb_y=545; mouse_tabs=(679 753 827 900 974 1048); hs_tabs=(618 693 767); profile=(422 364) ;;
  *) kb_tabs=(170 276 376 502); kb_y=540; mouse_tabs=(704 826 942 1050 1187 1333); hs_tabs=(646 764 900); profile=(425 352) ;;
esac
tab_y=300
devices=(377 548 718 889); device_y=169

# The keyboard page: its four tabs, a key's panel with the function list
# and a function with fields, the profile control's menu.
click "${devices[1]}" $device_y; park; shot keyboard-lighting
# The colour swatch opens the colour dialog.
click 605 738 1.5; park; shot colour-dialog
read -r x y w _ < <(other_window) && click $((x + w - 24)) $((y + 24))
click "${kb_tabs[1]}" $kb_y; park; shot keyboard-keys
click 790 407; park; shot keyboard-key-panel
click 450 628; shot keyboard-key-functions
key Down Down Down Down Down Down Down Down Return; park; shot keyboard-key-pointer-swing
click "${kb_tabs[2]}" $kb_y; park; shot keyboard-macros
click "${kb_tabs[3]}" $kb_y; park; shot keyboard-settings
click "${profile[0]}" "${profile[1]}"; shot keyboard-profile-menu
# Its last button (reset) asks first; the question is left unanswered.
read -r x y w h < <(other_window) && click $((x + w - 40)) $((y + h - 30)) 1.5
shot profile-reset-question
read -r x y w h < <(other_window) && click $((x + w * 65 / 100)) $((y + h - 56))
# The mouse page, every tab.
click "${devices[0]}" $device_y
for i in 0 1 2 3 4 5; do
  click "${mouse_tabs[$i]}" $tab_y; park
  shot "mouse-$(echo lighting buttons macros recoil performance pointer | cut -d' ' -f$((i + 1)))"
done
# The pad and the headset.
click "${devices[2]}" $device_y; park; shot pad-lighting
click "${devices[3]}" $device_y
for i in 0 1 2; do
  click "${hs_tabs[$i]}" $tab_y; park
  shot "headset-$(echo lighting sound voice | cut -d' ' -f$((i + 1)))"
done
# The title bar: the skin chooser, the window's menu, the settings window.
click 1258 62; shot skin-chooser
key Escape; click 800 30
click 1378 62; shot window-menu
# The menu's middle entry: about.
read -r x y w h < <(other_window) && click $((x + w / 2)) $((y + h / 2)) 1.5
park; shot about-window
read -r x y w _ < <(other_window) && click $((x + w - 24)) $((y + 24))
click 1318 62 2; park; shot settings-window
read -r x y w _ < <(other_window) && click $((x + w - 24)) $((y + 24))
shot closed-again
# Every device unplugged: the window's notice.
for d in mouse keyboard pad headset; do
  for l in cable receiver; do "$session" sim SetPlugged string:$d string:$l boolean:false >/dev/null 2>&1 || true; done
done
sleep 3; park; shot no-device
