#!/usr/bin/env bash
# The example end to end: wraps hello.toml into the launcher, shows what the executable
# carries, and runs it under Wine (and Xvfb, for the splash) with the recording test
# runtime of the end-to-end tests standing in for the shipped "jre". Prints the command
# line and folder that the runtime received, after the preview of the same launch on a
# simulated Windows. Usage: examples/hello/demo.sh [BUILD_DIR] [--folder-only]
# --folder-only writes the example's folder (BUILD_DIR/demo/hello) and stops there.
set -euo pipefail

build=$(realpath "${1:-build}")
folder_only=${2:-}
here=$(dirname "$(realpath "$0")")
out=$build/demo
app=$out/hello

for need in "$build/pravonix" "$build/pravonix-launcher.exe" "$build/windows/recorder.exe" "$build/windows/recorder-console.exe" "$build/windows/jli.dll"; do
  [ -e "$need" ] || { echo "demo: $need is missing; run make first" >&2; exit 1; }
done
for tool in wine wineserver xvfb-run xwd; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing; tools/setup.sh installs it" >&2; exit 1; }
done

rm -rf "$app"
mkdir -p "$app"
"$build/pravonix" wrap "$here/hello.toml" -o "$app/hello.exe"
sh "$here/../../tools/recording-runtime.sh" "$build" "$app/jre" >/dev/null
echo "note: no Windows Java runtime can be installed here, so the shipped jre\\bin\\javaw.exe"
echo "      is the recording test runtime: it writes down what it was started with."
: >"$app/hello.jar"
[ "$folder_only" = --folder-only ] && exit 0

echo
echo "== pravonix show $app/hello.exe"
"$build/pravonix" show "$app/hello.exe"

echo
echo "== pravonix preview $app/hello.exe -- --name demo   (what it will do on a Windows machine)"
"$build/pravonix" preview "$app/hello.exe" -- --name demo

export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Its program files are shared with the tests' 64-bit prefixes (tools/wine_prefix.py).
  /usr/bin/python3 "$here/../../tools/wine_prefix.py" "$build" win64 "$WINEPREFIX"
fi
# The same executable without the runtime beside it fails, with its message.
broken=$out/broken
rm -rf "$broken"
mkdir -p "$broken"
cp "$app/hello.exe" "$broken/hello.exe"
shots=$out/shots
rm -rf "$shots"
mkdir -p "$shots"

echo
echo "== wine hello.exe --name demo, then the same without its jre folder"
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -br" sh "$here/on-screen.sh" "$app/hello.exe" "$broken/hello.exe" "$shots" ||
  status=$?
echo "launcher exit code: $status"
# The README's pictures: the splash, and the message of the failed launch.
for picture in splash failure; do
  if [ -f "$shots/$picture.png" ]; then
    cp "$shots/$picture.png" "$here/../../docs/images/$picture.png"
    echo "picture: docs/images/$picture.png"
  else
    echo "demo: no $picture picture was taken; docs/images/$picture.png stays as it was" >&2
  fi
done
echo
echo "== what the runtime received (jre/bin/pvx-record.txt)"
/usr/bin/python3 "$here/print_record.py" "$app/jre/bin/pvx-record.txt"
