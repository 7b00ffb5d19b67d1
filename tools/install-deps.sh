#!/usr/bin/env bash
# Installs the tools that are missing, from Debian's packages: `run` what building the program
# needs, `release` also GMime for quindle-inbox and dpkg-dev for the package, `test` (the
# default) also GMime, GoogleTest, tmux, the terminal descriptions the tests read,
# mandoc for the manual page's lint, ansilove and apngasm for the README's pictures (`make
# screenshots`), OpenSSH's server and client (the SSH test starts its own sshd) and GNU screen
# (a test runs the program in it), msmtp and python3-aiosmtpd (the mail test's sendmail and SMTP
# server), pmccabe (the functions' size under src/), `fuzz` also clang and its libFuzzer
# runtime, `windows` what
# the Windows build needs besides `run`'s (mingw-w64's compiler and GoogleTest's sources),
# `windows-test` also wine and tmux to test it, `load` also lintian for the package's check,
# Chromium for the browser tests, nginx, Caddy and openssl for the reverse proxies' test, what
# the X terminals' test starts (Xvfb, xterm, st, rxvt-unicode, xdotool, ImageMagick, the
# misc-fixed fonts, and shellinabox, the web terminal beside them), foot under cage (a Wayland
# compositor without a screen, with Xwayland, which it starts) and grim to look, and python3,
# paramiko, nftables and iproute2 for the SSH load tests (silent connections from chosen
# addresses, a client of its own making, the page's firewall rule),
# `web` Node.js and npm with the compiler tools node-pty builds with. `test`, `load` and `web`
# then install the web server's npm packages, pinned by web/package-lock.json, into
# web/node_modules (`npm ci`). Only what is needed, without the packages they merely recommend
# (those would bring systemd, dbus, X fonts and codecs).
set -euo pipefail

mode=${1:-test}
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
# quindle-inbox's mail is built with GMime; the release's package names its libraries with
# dpkg-shlibdeps (dpkg-dev). The mail test sends through msmtp to python3-aiosmtpd's server.
if [ "$mode" = release ] || [ "$mode" = test ] || [ "$mode" = fuzz ] || [ "$mode" = load ]; then
  have pkg-config || need+=(pkg-config)
  [ -f /usr/include/gmime-3.0/gmime/gmime.h ] || need+=(libgmime-3.0-dev)
fi
[ "$mode" != release ] || have dpkg-shlibdeps || need+=(dpkg-dev)
if [ "$mode" = test ] || [ "$mode" = fuzz ] || [ "$mode" = load ]; then
  have tmux || need+=(tmux)
  have infocmp || need+=(ncurses-bin)
  [ -f /usr/share/terminfo/k/kitty ] || need+=(ncurses-term)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
  have mandoc || need+=(mandoc)
  have ansilove || need+=(ansilove)
  have apngasm || need+=(apngasm)
  [ -x /usr/sbin/sshd ] || need+=(openssh-server)
  have ssh || need+=(openssh-client)
  have screen || need+=(screen)
  # The telnet door's test: telnetd, started by socat, and the telnet client.
  [ -x /usr/sbin/telnetd ] || need+=(inetutils-telnetd)
  have telnet || need+=(telnet)
  have socat || need+=(socat)
  have msmtp || need+=(msmtp)
  [ -f /usr/lib/python3/dist-packages/aiosmtpd/__init__.py ] || need+=(python3-aiosmtpd)
  have pmccabe || need+=(pmccabe)
fi
if [ "$mode" = test ] || [ "$mode" = load ] || [ "$mode" = web ]; then
  have node || need+=(nodejs)
  have npm || need+=(npm)
  have python3 || need+=(python3)
  have make || need+=(make)
fi
# `load`: what the heavy tests start besides `test`'s: lintian, Chromium; an X server without a
# screen, the X terminals, xdotool to type, xwininfo and ImageMagick to look, the 10x20 font,
# shellinabox; foot, cage, Xwayland and grim; the reverse proxies in front of the web server; python3, paramiko, nftables and iproute2 for
# the SSH service's load tests.
if [ "$mode" = load ]; then
  have lintian || need+=(lintian)
  have chromium || need+=(chromium)
  have Xvfb || need+=(xvfb)
  have xterm || need+=(xterm)
  have st || need+=(stterm)
  have urxvt || need+=(rxvt-unicode)
  have xdotool || need+=(xdotool)
  have xwininfo || need+=(x11-utils)
  { have import && have compare; } || need+=(imagemagick)
  [ -f /usr/share/fonts/X11/misc/10x20.pcf.gz ] || need+=(xfonts-base)
  [ -x /usr/bin/shellinaboxd ] || need+=(shellinabox)
  have foot || need+=(foot)
  have cage || need+=(cage)
  have Xwayland || need+=(xwayland)
  have grim || need+=(grim)
  [ -x /usr/sbin/nginx ] || need+=(nginx)
  have caddy || need+=(caddy)
  have openssl || need+=(openssl)
  have python3 || need+=(python3)
  [ -f /usr/lib/python3/dist-packages/paramiko/__init__.py ] || need+=(python3-paramiko)
  have nft || need+=(nftables)
  have ip || need+=(iproute2)
fi
if [ "$mode" = fuzz ]; then
  have clang++ || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need+=(libclang-rt-dev)
fi
if [ "$mode" = windows ] || [ "$mode" = windows-test ]; then
  have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
fi
if [ "$mode" = windows-test ]; then
  have wine || need+=(wine wine64)
  have tmux || need+=(tmux)
fi

# luit 2 (Thomas Dickey's), which shows a CP437 program in a UTF-8 terminal, for the telnet
# door's test: Debian's package of it replaces x11-utils, whose xwininfo the X terminals' test
# needs and whose own luit 1 knows no CP437, so it is unpacked apart into /opt/quindle-luit
# rather than installed.
luit_apart() {
  [ "$mode" = test ] || [ "$mode" = load ] || return 0
  [ -x /opt/quindle-luit/usr/bin/luit ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "no luit 2 in /opt/quindle-luit (the telnet test is skipped); unpack it as root" >&2
    return 0
  fi
  local download
  download=$(mktemp -d)
  chmod 755 "$download"  # apt's own user downloads into it
  echo "unpacking Debian's luit into /opt/quindle-luit" >&2
  (cd "$download" && apt-get download luit >&2 && dpkg-deb -x luit_*.deb /opt/quindle-luit) ||
    echo "luit could not be unpacked: the telnet test is skipped" >&2
  rm -rf "$download"
}

# web/node_modules as web/package-lock.json pins it, installed again when the lock is newer.
web_modules() {
  [ "$mode" = test ] || [ "$mode" = load ] || [ "$mode" = web ] || return 0
  local web
  web=$(cd "$(dirname "$0")/../web" && pwd)
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  echo "installing the web server's npm packages into $web/node_modules" >&2
  (cd "$web" && npm ci --no-audit --no-fund >&2)
}

if [ ${#need[@]} -eq 0 ]; then
  web_modules
  luit_apart
  exit 0
fi
# The recipe, one root command a line: what root runs here, and what a user is shown to run.
# The tests start sshd themselves, on loopback; the system's own SSH service stays off, as
# Debian's sshd_not_to_be_run marker keeps it (remove the file to serve SSH on this machine):
# the marker comes before the package, whose installation would otherwise start the service.
# The proxy test starts nginx and Caddy itself, the X terminals' test shellinabox, and the
# telnet test telnetd (whose package brings inetutils-inetd, with telnet off in
# /etc/inetd.conf), on loopback ports; the services their packages start on this machine are
# stopped and disabled again (enable them to serve with them here).
recipe=()
[[ " ${need[*]} " != *" openssh-server "* ]] ||
  recipe+=("mkdir -p /etc/ssh && touch /etc/ssh/sshd_not_to_be_run")
recipe+=("apt-get update" "apt-get install -y --no-install-recommends ${need[*]}")
services=()
for service in nginx caddy shellinabox inetutils-inetd; do
  package=$service
  [ "$service" != inetutils-inetd ] || package=inetutils-telnetd
  [[ " ${need[*]} " != *" $package "* ]] || services+=("$service")
done
[ ${#services[@]} -eq 0 ] ||
  recipe+=("if [ -d /run/systemd/system ]; then systemctl disable --now ${services[*]} || true; fi")

if [ "$(id -u)" -ne 0 ]; then
  echo "missing: ${need[*]}; install them with these lines, in this order, in a root shell" >&2
  echo "(for example sudo -s):" >&2
  printf '  %s\n' "${recipe[@]}" >&2
  exit 1
fi
# apt's own progress goes to the terminal: the download and unpacking take a while.
echo "installing ${need[*]} from Debian's packages" >&2
export DEBIAN_FRONTEND=noninteractive
for step in "${recipe[@]}"; do
  bash -c "$step" >&2
done
[[ " ${need[*]} " != *" openssh-server "* ]] ||
  echo "created /etc/ssh/sshd_not_to_be_run: the system's sshd is not started" >&2
[ ${#services[@]} -eq 0 ] || [ ! -d /run/systemd/system ] ||
  echo "stopped and disabled ${services[*]}: the tests start their own" >&2
web_modules
luit_apart
