#!/bin/sh
# Installs whatever is missing of the Debian packages that the named jobs need.
#
# usage: setup.sh build|run|test|lint|bench|fuzz|arm ...
set -eu

packages_for() {
    case $1 in
        build) echo g++ cmake ninja-build nasm python3 pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev ;;
        run) echo xfonts-efont-unicode fonts-ipafont-gothic freepats ;;
        test) echo libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils openbox ;;
        lint) echo clang-format clang-tidy ;;
        bench) echo valgrind ;;
        fuzz) echo clang libclang-rt-dev llvm ;;
        # The cross compiler, qemu-user, and the armhf libraries that the tests link and load, beside the host's.
        arm) echo g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf libubsan1:armhf \
            libsdl2-dev:armhf libfreetype-dev:armhf libfontconfig-dev:armhf \
            libgtest-dev:armhf libgmock-dev:armhf libbenchmark-dev:armhf ;;
        *) echo "setup.sh: no such job: $1" >&2; exit 2 ;;
    esac
}

wanted=
for job in "$@"; do
    wanted="$wanted $(packages_for "$job")"
done

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "This is no Debian system, so nothing is installed for you. You need your system's equivalents of:"
    printf '    %s\n' $wanted
    exit 0
fi

# A bare name means the host's architecture (or none), beside which another's may be installed: name:armhf.
native=$(dpkg --print-architecture)
is_installed() {
    case $1 in
        *:*) architecture=${1##*:} ;;
        *) architecture=$native ;;
    esac
    dpkg-query -W -f '${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
        grep -qx -e "installed $architecture" -e 'installed all'
}

missing=
for package in $wanted; do
    is_installed "$package" || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

as_root=
if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Packages are missing and there is no sudo. As root, run:" >&2
        case $missing in
            *:armhf*) echo "    dpkg --add-architecture armhf" >&2 ;;
        esac
        echo "    apt-get update && apt-get install$missing" >&2
        exit 1
    fi
    as_root=sudo
fi

echo "Installing:$missing"
case $missing in
    *:armhf*) dpkg --print-foreign-architectures | grep -qx armhf || $as_root dpkg --add-architecture armhf ;;
esac
$as_root apt-get update -qq
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
