#!/bin/sh
# Installs the recording test runtime as a Java runtime folder, for trying a wrapped
# executable under Wine where no Windows Java runtime is at hand: DEST/bin/javaw.exe (a GUI
# program), DEST/bin/java.exe (its console form, for executable.console = true) and the
# DEST/bin/jli.dll that both import, as a runtime's launchers import theirs. Started, the
# runtime writes down how it was started in DEST/bin/pvx-record.txt and ends with exit code
# 0; examples/hello/print_record.py prints that record.
#
#     tools/recording-runtime.sh BUILD_DIR DEST     (make recording-runtime JRE=DEST)
set -eu

if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: tools/recording-runtime.sh BUILD_DIR DEST  (or: make recording-runtime JRE=DEST)" >&2
  exit 2
fi
windows=$1/windows
for need in recorder.exe recorder-console.exe jli.dll; do
  [ -f "$windows/$need" ] || { echo "recording-runtime: $windows/$need is missing; run make first" >&2; exit 1; }
done
mkdir -p "$2/bin"
cp "$windows/recorder.exe" "$2/bin/javaw.exe"
cp "$windows/recorder-console.exe" "$2/bin/java.exe"
cp "$windows/jli.dll" "$2/bin/jli.dll"
echo "recording runtime in $2 (its record: $2/bin/pvx-record.txt)"
