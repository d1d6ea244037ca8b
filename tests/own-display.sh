#!/usr/bin/env bash
# Runs one test program on an X server of its own (Xvfb picks a free display number itself),
# so that tests running side by side never see each other's windows, pointer or focus.
set -u
dir=$(mktemp -d /tmp/pelagon-x.XXXXXX)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
display=""
read -r -t 20 display <"$dir/display" || true
if [ -z "$display" ]; then
    echo "own-display: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    kill "$xpid" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$display" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$dir"
exit "$rc"
