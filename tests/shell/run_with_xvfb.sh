#!/bin/sh
# Runs a test program on an X server of its own (Xvfb), so that it sees a real display server:
# its keyboard extension, its placement of windows. Usage: run_with_xvfb.sh PROGRAM [ARG]...
command -v Xvfb >/dev/null 2>&1 || {
    echo "Xvfb is missing (scripts/setup.sh installs xvfb)" >&2
    exit 1
}
dir=$(mktemp -d) || exit 1
# -displayfd picks a free display and writes its number once the server is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
i=0
while [ ! -s "$dir/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.05
done
# Under AddressSanitizer: libxkbcommon-x11, which Qt's xcb plugin loads the keymap with, copies
# names with strndup from buffers that hold no NUL, which strict string checks count as reading
# past them; they stay off for the system's libraries here.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
export DISPLAY=":$(head -n1 "$dir/display")"
# A window manager, as on a desktop: without one the input focus falls to the root window once
# a dialog closes and later keys go nowhere (openbox: scripts/setup.sh).
if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >"$dir/wm.log" 2>&1 &
    wm=$!
    trap 'kill "$wm" 2>/dev/null; kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
    sleep 0.3
fi
QT_QPA_PLATFORM=xcb "$@"
