#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build and the tests need.
# Quiet and quick when all of it is already there; runs apt only for what is missing.
#     tools/setup.sh [bench]     (bench: also what only `make bench` needs)
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

have_cmd cmake || need+=(cmake)
have_cmd make || need+=(make)
have_cmd g++ || need+=(g++)
have_cmd i686-w64-mingw32-g++ || need+=(g++-mingw-w64-i686)
have_cmd x86_64-w64-mingw32-g++ || need+=(g++-mingw-w64-x86-64)   # the 64-bit launcher
have_cmd clang++ || need+=(clang)
have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
have_pkg libtomlplusplus-dev || need+=(libtomlplusplus-dev)
have_pkg zlib1g-dev || need+=(zlib1g-dev)   # the tool reads an embedded jar's deflated manifest
have_cmd Xvfb || need+=(xvfb)
have_cmd xauth || need+=(xauth)   # xvfb-run (make demo) needs it; xvfb only recommends it
have_cmd xwd || need+=(x11-apps)   # screenshots of the splash in the end-to-end tests
have_cmd wine || need+=(wine)
have_pkg wine64 || need+=(wine64)   # its loader lives in /usr/lib/wine, not on PATH
have_pkg wine32:i386 || need+=(wine32:i386)
have_cmd valgrind || need+=(valgrind)
[ -x /usr/bin/time ] || need+=(time)   # peak memory of the tool in the benchmarks
have_pkg python3-pefile || need+=(python3-pefile)
[ -x /usr/bin/python3 ] || need+=(python3)   # the end-to-end harness
# Readers of an executable that carries a jar, in the tests: javac and jar build the test
# application and java runs it; unzip and osslsigncode (with openssl for a test key) judge it.
have_cmd javac || need+=(openjdk-17-jdk-headless)
have_cmd unzip || need+=(unzip)
have_cmd osslsigncode || need+=(osslsigncode)
have_cmd openssl || need+=(openssl)
# The Maven plugin and the Maven and Gradle examples, built offline from Debian's packages:
# Maven with the plugins its lifecycle uses, the plugin tools, and Gradle.
have_cmd mvn || need+=(maven)
for pkg in libmaven-clean-plugin-java libmaven-resources-plugin-java libmaven-compiler-plugin-java \
           libsurefire-java libmaven-jar-plugin-java libmaven-install-plugin-java libmaven-plugin-tools-java; do
  have_pkg "$pkg" || need+=("$pkg")
done
have_cmd gradle || need+=(gradle)
# `make bench` alone (tools/setup.sh bench): a real Swing application from Debian's packages
# for the start-up cache's figures.
if [ "${1:-}" = bench ]; then
  [ -f /usr/share/jedit/jedit.jar ] || need+=(jedit)
fi

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if have_cmd sudo; then SUDO=sudo; else
    echo "setup: missing packages (${need[*]}); run as root to install them" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "setup: installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
