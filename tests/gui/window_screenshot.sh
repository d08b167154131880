#!/usr/bin/env bash
# Starts the real program against the practice forum and keeps the picture it
# saves of its window once the built-in list is loaded and the forum page is
# shown. Run inside scripts/gui-session.sh.
#
#   window_screenshot.sh PROGRAM PRACTICE_FORUM OUTPUT.png
set -u
program="$1"
forum="$2"
out="$3"

work="$(mktemp -d /tmp/vantrel-shot.XXXXXX)"
program_pid=""
source "$(dirname "$0")/practice_forum.sh"
stop() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  stop_practice_forum
  rm -rf "$work"
}
trap stop EXIT
start_practice_forum "$forum"

rm -f "$out"
# Private folders: the built-in list's scratch file, and what the program keeps, go there.
use_private_folders
"$program" --forum-base "$base" --maker-site "$maker" --screenshot "$out" >"$work/program.log" 2>&1 &
program_pid=$!

# The picture is complete once it reads as a PNG.
shot=""
for _ in $(seq 1 600); do
  if [ -s "$out" ] && shot="$(identify -format '%m %w %h' "$out" 2>/dev/null)"; then break; fi
  shot=""
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before it saved its window"
  sleep 0.1
done
[ -n "$shot" ] || fail "no picture of the window after 60 s"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after saving its window"

read -r format width height <<<"$shot"
[ "$format" = PNG ] || fail "$out is $format, not PNG"
# The window's outer size, give or take a frame that a window manager adds.
if ((width < 985 || width > 995 || height < 645 || height > 680)); then
  fail "$out is ${width}x${height}, not about 989x650"
fi
# The browser box asked the forum for its page, and the box is not blank.
grep -q '^GET /forum.php HTTP/1.1$' "$work/forum.log" || fail "the forum never received the browser's page request"
spread="$(convert "$out" -crop 456x432+512+24 +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the browser box in $out is blank (spread $spread)"

echo "window screenshot: $out (${width}x${height})"
