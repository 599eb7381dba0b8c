#!/usr/bin/env bash
# The example end to end: wraps hello.toml into the launcher, shows what the executable
# carries, and runs it under Wine (and Xvfb, for the splash) with the recording test
# runtime of the end-to-end tests standing in for the shipped "jre". Prints the command
# line and folder that the runtime received, after the preview of the same launch on a
# simulated Windows. Usage: examples/hello/demo.sh [BUILD_DIR]
set -euo pipefail

build=$(realpath "${1:-build}")
here=$(dirname "$(realpath "$0")")
out=$build/demo
app=$out/hello

for need in "$build/pravonix" "$build/pravonix-launcher.exe" "$build/windows/recorder.exe"; do
  [ -e "$need" ] || { echo "demo: $need is missing; run make first" >&2; exit 1; }
done
for tool in wine wineboot wineserver xvfb-run; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing; tools/setup.sh installs it" >&2; exit 1; }
done

rm -rf "$app"
mkdir -p "$app/jre/bin"
"$build/pravonix" wrap "$here/hello.toml" -o "$app/hello.exe"
cp "$build/windows/recorder.exe" "$app/jre/bin/javaw.exe"
echo "note: no Windows Java runtime can be installed here, so the shipped jre\\bin\\javaw.exe"
echo "      is the recording test runtime: it writes down what it was started with."
: >"$app/hello.jar"

echo
echo "== pravonix show $app/hello.exe"
"$build/pravonix" show "$app/hello.exe"

echo
echo "== pravonix preview $app/hello.exe -- --name demo   (what it will do on a Windows machine)"
"$build/pravonix" preview "$app/hello.exe" -- --name demo

export WINEPREFIX=$out/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ ! -d "$WINEPREFIX" ]; then
  # A new prefix goes on setting itself up after wineboot returns; a launch during that
  # can fail to load the splash bitmap, so wait for it to settle.
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
echo
echo "== wine hello.exe --name demo"
status=0
# Wine's own processes are ended while the screen is still there, so they leave quietly.
xvfb-run -a sh -c 'wine "$1" --name demo; status=$?; wineserver -k 2>/dev/null; exit $status' \
  demo "$app/hello.exe" || status=$?
echo "launcher exit code: $status"
echo
echo "== what the runtime received (jre/bin/pvx-record.txt)"
grep -E '^(cmdline|arg|cwd|module)'$'\t' "$app/jre/bin/pvx-record.txt" || {
  echo "demo: the runtime left no record" >&2
  exit 1
}
