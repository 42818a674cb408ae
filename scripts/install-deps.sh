#!/usr/bin/env bash
# Installs what building, testing and benchmarking Nodrell needs on a Debian 12 machine.
# Usage: scripts/install-deps.sh [build|test|bench|fuzz|lint]...
set -euo pipefail
pkgs=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev)
for want in "$@"; do
    case "$want" in
    build) ;;
    test) pkgs+=(libgtest-dev libgmock-dev xvfb xdotool x11-utils xauth libx11-6 python3 valgrind locales xclip fonts-dejavu-core) ;;
    bench) pkgs+=(libbenchmark-dev miller time xvfb xauth fonts-dejavu-core) ;;
    fuzz) pkgs+=(clang libclang-rt-dev) ;;
    lint) pkgs+=(clang-tidy clang-format pyflakes3) ;;
    *) echo "unknown group: $want" >&2; exit 2 ;;
    esac
done
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The character-set tests run under a UTF-8 and a Latin-1 locale; they skip when these are missing.
for want in "$@"; do
    if [ "$want" = test ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        locale -a 2>/dev/null | grep -qix 'en_US.utf8' || $sudo localedef -i en_US -f UTF-8 en_US.UTF-8
        locale -a 2>/dev/null | grep -qix 'en_US.iso88591' || $sudo localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
    fi
done
