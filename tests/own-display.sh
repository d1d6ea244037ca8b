#!/usr/bin/env bash
# Runs one test program on an X server of its own (Xvfb picks a free display number itself),
# so that tests running side by side never see each other's windows, pointer or focus.
set -u
dir=$(mktemp -d /tmp/pelagon-x.XXXXXX)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!

# True once the server has ended (it stays a zombie until it is waited for, so its number cannot
# go to another process meanwhile).
ended() {
    [ ! -e "/proc/$xpid" ] || grep -q '^State:[[:space:]]*Z' "/proc/$xpid/status" 2>/dev/null
}

# Xvfb looks for a termination request just before it sleeps: a SIGTERM that lands between that
# look and the sleep leaves it asleep until its next timer (the screen saver's, ten minutes
# away). So the request is repeated until it has gone, and after ten seconds it is killed.
stop_server() {
    kill "$xpid" 2>/dev/null
    local tries=0
    until ended; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            kill -KILL "$xpid" 2>/dev/null
            break
        fi
        sleep 0.05
        kill "$xpid" 2>/dev/null
    done
    wait "$xpid" 2>/dev/null
}

# A loaded machine can take a while to start the server.
display=""
read -r -t 60 display <"$dir/display" || true
if [ -z "$display" ]; then
    echo "own-display: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    stop_server
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$display" "$@"
rc=$?
stop_server
rm -rf "$dir"
exit "$rc"
