#!/bin/sh
# Run by demo.sh under xvfb-run: the example with its splash, then a launch that fails with
# its message, each photographed (docs/images) while it is on the screen. Exits with the
# first launch's exit code.   on-screen.sh HELLO.EXE BROKEN.EXE SHOTS_DIR
here=$(dirname "$0")
app=$1 broken=$2 shots=$3

# Photographs the screen into NAME.png once something stands on it, and once more half a
# second later, when it is drawn; says so when nothing showed up within ten seconds.
photograph() {
  tries=0
  until xwd -root -silent >"$shots/$1.xwd" && /usr/bin/python3 "$here/screenshot.py" "$shots/$1.xwd" "$shots/$1.png" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -lt 40 ] || { echo "demo: nothing showed on the screen for the $1 picture" >&2; return 1; }
    sleep 0.25
  done
  sleep 0.5
  xwd -root -silent >"$shots/$1.xwd" && /usr/bin/python3 "$here/screenshot.py" "$shots/$1.xwd" "$shots/$1.png"
}

# Wine draws the windows' frames itself (there is no window manager) and closes boxes at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The stand-in runtime stays a few seconds, so that the splash is there to be seen.
PVX_STAY_MS=4000 wine "$app" --name demo &
launch=$!
photograph splash
wait $launch
status=$?
wine "$broken" &
photograph failure
# Ends the failed launch with its message box, and Wine's own processes while the screen
# is still there, so they leave quietly.
wineserver -k 2>/dev/null
wait 2>/dev/null
exit $status
