#!/usr/bin/env bash
# What a terminal of code page 437 gets (--cp437, as where TERM is ansi): the bytes the program
# writes, read from tmux as they left it, up to the menu and then to the exit picture, drawn by
# ansilove (as the scene's viewers draw such a stream) into the same pixels as the README's
# pictures of those screens; and nothing in the bytes but CP437 characters and ANSI.SYS's own
# sequences: no UTF-8, no query, no xterm mode, no colour beyond the 16 (bright as bold). TERM
# ansi-bbs, pcansi-25 and syncterm are taken for such a terminal too, xterm-256color not.
source "$(dirname "$0")/e2e_lib.sh" "$1"

pictures=$(cd "$(dirname "$0")/../../docs/screenshots" && pwd)
command -v ansilove >/dev/null || { echo "no ansilove: skipped"; exit 77; }

# Every CSI sequence is CSI H with two numbers, A to D, 2 J, K, or SGR of ANSI.SYS's parameters.
ansi_sys_only() {
  python3 - "$1" <<'END'
import re, sys
data = open(sys.argv[1], "rb").read()
problems = []
if "░".encode() in data or "▓".encode() in data:
    problems.append("UTF-8 glyphs")
for m in re.finditer(rb"\x1b(\[([0-9;?<=>]*)([ -/]*)([@-~])|.)", data, re.S):
    if m.group(2) is None:
        problems.append(f"ESC {m.group(1)!r}")
        continue
    params, final = m.group(2).decode(), m.group(4).decode()
    if m.group(3) or any(c in params for c in "?<=>"):
        problems.append(f"CSI {params}{m.group(3).decode()}{final}")
    elif final == "m":
        if any(p and not (p in ("0", "1") or 30 <= int(p) <= 37 or 40 <= int(p) <= 47)
               for p in params.split(";")):
            problems.append(f"SGR {params}")
    elif final == "H":
        if params and not re.fullmatch(r"\d+(;\d+)?", params):
            problems.append(f"CSI {params}H")
    elif final == "J":
        if params != "2":
            problems.append(f"CSI {params}J")
    elif final == "K":
        if params:
            problems.append(f"CSI {params}K")
    elif final not in "ABCD":
        problems.append(f"CSI {params}{final}")
if problems:
    print(sorted(set(problems))[:10])
    sys.exit(1)
END
}

# The output has not grown for a second: longer than the title's pause before the menu (the
# pane's text, CP437 read as UTF-8, cannot tell the title's hint from the menu).
output_quiet() {
  local before
  before=$(stat -c %s "$WORK/output" 2>/dev/null || echo 0)
  sleep 1
  [ "$before" != 0 ] && [ "$(stat -c %s "$WORK/output")" = "$before" ]
}

menu_and_exit() {
  local shown
  HOLD=1 PROGRAM_ARGS=--cp437 start_program 80 25
  release_program
  wait_for_menu
  wait_until 15 "the program's output did not settle on the menu" output_quiet
  cp "$WORK/output" "$WORK/menu.ans"
  ansilove -q -o "$WORK/menu.png" "$WORK/menu.ans" >/dev/null
  shown=$(python3 "$(dirname "$0")/same_pixels.py" "$WORK/menu.png" "$pictures/menu.png") ||
    fail "the CP437 stream up to the menu, drawn by ansilove, is not the README's menu: $shown"
  keys Escape
  [ "$(wait_status 10)" = 0 ] || fail "Escape on the menu did not end the program with 0"
  cp "$WORK/output" "$WORK/exit.ans"
  ansilove -q -o "$WORK/exit.png" "$WORK/exit.ans" >/dev/null
  shown=$(python3 "$(dirname "$0")/same_pixels.py" "$WORK/exit.png" "$pictures/exit.png") ||
    fail "the whole CP437 stream, drawn by ansilove, is not the README's exit picture: $shown"
  shown=$(ansi_sys_only "$WORK/output") || fail "not ANSI.SYS's alone: $shown"
  expect_settings_restored
}

# The terminal types taken for a CP437 terminal, and one that is not: its first frame's logo in
# UTF-8 or not.
terminal_types() {
  local type expected
  for type in ansi-bbs pcansi-25 syncterm ANSI xterm-256color; do
    expected=cp437
    [ "$type" = xterm-256color ] && expected=utf-8
    PANE_TERM=$type start_program 80 25
    wait_for_menu
    keys Escape
    wait_status 10 >/dev/null
    if grep -q "▓▄▄▄▄" "$WORK/output"; then got=utf-8; else got=cp437; fi
    [ "$got" = "$expected" ] || fail "TERM=$type got $got, not $expected"
    stop_server
  done
}

each_at_once menu_and_exit terminal_types
