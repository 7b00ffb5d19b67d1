#!/usr/bin/env bash
# Behind a telnet door, as the scene's callers reach it: Debian's telnetd (inetutils), started for
# each connection by socat on 127.0.0.1 and a free port, runs the program in place of login
# (-E, the program and its arguments only, never a shell, as nobody), and Debian's telnet client
# connects.
# A caller whose terminal speaks code page 437 (TERM=ansi, which telnet sends as its terminal
# type; its CP437 shown here by luit in tmux) sees the pictures' glyphs, the menu's colours, and
# no text of a query; applies as an artist through the door, and the file lands in the inbox. A
# caller of UTF-8 (TERM=xterm-256color) gets UTF-8, as on any terminal. Skipped without telnetd,
# telnet, socat and luit 2 (tools/install-deps.sh installs them, luit 2 in /opt/quindle-luit),
# and unless root.
source "$(dirname "$0")/e2e_lib.sh" "$1"
source "$(dirname "$0")/app_files.sh"

[ "$(id -u)" = 0 ] || { echo "telnetd runs the program as nobody, which needs root: skipped"; exit 77; }
for tool in /usr/sbin/telnetd telnet socat python3 setpriv; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
# luit 2, unpacked apart where x11-utils' luit 1, which knows no CP437, is installed.
LUIT=/opt/quindle-luit/usr/bin/luit
[ -x "$LUIT" ] || LUIT=luit
"$LUIT" -V 2>&1 | grep -q 'luit - [2-9]' || { echo "no luit 2: skipped"; exit 77; }

# A door of its own on a free port of 127.0.0.1, saving into $WORK/inbox; socat carries the
# test's mark, so it and the telnetd it starts go with the test. As the README's door does,
# telnetd runs the program as nobody (setpriv), which owns the inbox.
# nobody reaches a copy of the program and the inbox by names relative to $WORK, which telnetd's
# root enters first (env -C): a directory above may be closed to nobody (a checkout under a
# private directory), and none is opened for it, since a mode changed there would outlast the
# test and make others pass or fail by the order they ran in.
start_door() {
  local port
  mkdir -p "$WORK/inbox" "$WORK/bin"
  install -m 755 "$PROGRAM" "$WORK/bin/quindle-apply"
  chown nobody:nogroup "$WORK/inbox"
  chmod 711 "$WORK"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  # telnetd splits the -E string at spaces into the program's arguments.
  cat >"$WORK/telnetd.sh" <<END
#!/bin/sh
exec /usr/sbin/telnetd --no-hostinfo --exec-login='/usr/bin/env -C $WORK /usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs bin/quindle-apply --inbox inbox --idle-timeout 600'
END
  chmod +x "$WORK/telnetd.sh"
  env QUINDLE_E2E_SERVER="$E2E_MARK" socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
    "EXEC:$WORK/telnetd.sh,nofork" 2>"$WORK/socat.log" &
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null &&
      break
    sleep 0.05
  done
  DOOR_PORT=$port
}

cp437_caller() {
  start_door
  RUN="TERM=ansi $LUIT -encoding CP437 -- telnet -8 -E 127.0.0.1 $DOOR_PORT" start_program 80 25
  wait_for_menu
  # The logo's shades and the frame as CP437 draws them, not UTF-8 read as CP437 (░ as Γûæ).
  shows "▓▄▄▄▄" && shows "░░░▒" || fail "the picture's glyphs are not there"
  shows "Γû" && fail "UTF-8 reached the CP437 terminal"
  # The items in light red, bold on ANSI.SYS: a highlight moves with Down.
  keys Down
  wait_for_highlight 2
  keys Up
  wait_for_highlight 1
  screen | grep -q '\[?\|[0-9];[0-9]*[cu]' && fail "a query's text is on the screen"
  apply_as_artist "door caller" dc
  wait_for "app saved as dc-art.app"
  keys Enter
  wait_for_menu
  keys Escape
  wait_for "upload your app to:"
  wait_for "Connection closed by foreign host."
  cmp -s "$WORK/inbox/dc-art.app" <(app_file artist "door caller" "" "" "" dc) ||
    fail "the inbox's dc-art.app is not the application typed: $(od -c "$WORK/inbox/dc-art.app" | head)"
}

utf8_caller() {
  start_door
  RUN="TERM=xterm-256color telnet -8 -E 127.0.0.1 $DOOR_PORT" start_program 80 25
  wait_for_menu
  shows "▓▄▄▄▄" || fail "the picture's glyphs are not there in UTF-8"
  keys Escape
  wait_for "upload your app to:"
  wait_status 10 >/dev/null
  grep -q "Connection closed by foreign host." "$WORK/stderr" || fail "telnet: $(cat "$WORK/stderr")"
}

each_at_once cp437_caller utf8_caller
